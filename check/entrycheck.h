#pragma once

#include "cellposition.h"
#include "referencefiles.h"
#include "referencenames.h"
#include "textcodec.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>
#include <span>
#include <vector>

namespace tabwick {

class CellTable;
class TableHistory;

// The names each reference list knows, built once: the lists never change
// after start-up.
class KnownEntries
{
public:
    explicit KnownEntries(const ReferenceLists &lists);

    const ReferenceNames &list(int index) const { return *m_lists[size_t(index)]; }

private:
    std::array<std::unique_ptr<const ReferenceNames>, ReferenceFileCount> m_lists;
};

// One thing wrong in a keyword cell: a piece that is not an entry, or an
// entry whose name the column's reference list does not know.
struct EntryProblem
{
    enum class Kind : quint8 { NotAnEntry, NoName, UnknownName };

    CellPosition cell;
    quint32 start; // where the piece begins in the cell
    quint32 length;
    quint32 nameLength;
    qint32 suggestion; // a name of the list to put in its place, or -1
    quint8 list; // the column's reference list
    Kind kind;
};

// What a check found, in table order: rows down, columns left to right,
// pieces left to right. Each problem's piece is kept as it was found, so
// the list reads the same while the table changes, and a fix can tell
// whether its cell still holds it.
class EntryCheck
{
public:
    int count() const { return int(m_problems.size()); }
    const EntryProblem &problem(int line) const { return m_problems[size_t(line)]; }
    QByteArrayView pieceOf(int line) const;
    // The units (rows) with a problem.
    int units() const { return m_units; }
    // Whether any column of the table takes a reference list.
    bool keywordColumns() const { return m_keywordColumns; }

private:
    friend class EntryChecker;
    friend EntryCheck checkEntries(const CellTable &table, const KnownEntries &known);

    std::vector<EntryProblem> m_problems;
    std::vector<qsizetype> m_pieceEnds; // where each piece ends in m_pieces
    QByteArray m_pieces;
    int m_units = 0;
    bool m_keywordColumns = false;
};

// Checks every cell of every keyword column below the header rows against
// the list its field name takes (the column keyword table). Names compare
// byte for byte; a nameless entry gets no suggestion. On many rows two
// threads each check half of them.
EntryCheck checkEntries(const CellTable &table, const KnownEntries &known);

// The problem as its line says it: "unknown entry lazer (laser?)", "not an
// entry: text", with the bytes shown in `encoding`.
QString problemText(
    const EntryCheck &check, int line, const KnownEntries &known, TextEncoding encoding);

// Puts each given line's suggestion in place of its unknown name, keeping
// the rest of the entry, as one step "Fix 3 entries". Lines without a
// suggestion, and lines whose cell no longer holds the piece as it was
// found, are left. The number of entries fixed.
int fixEntries(TableHistory &history, const EntryCheck &check, std::span<const int> lines,
    const KnownEntries &known);

} // namespace tabwick
