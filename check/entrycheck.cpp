/*
 * Checks the cells of keyword columns against the reference lists and can write suggested names
 * back. checkEntries assigns lists to columns, runs one or two EntryCheckers over separate row
 * ranges and joins their results in row order. In an EntryCheck, the problems and the piece ends
 * run in parallel, so one line number addresses both. fixEntries takes such line numbers later and
 * compares each saved piece with the table as it then stands before replacing a name.
 */
#include "entrycheck.h"

#include "cellchanges.h"
#include "celltable.h"
#include "columnkeywords.h"
#include "countedtext.h"
#include "entrygrammar.h"
#include "fileerror.h"
#include "sortrows.h"
#include "tableeditor.h"
#include "tablehistory.h"
#include "typedcell.h"
#include "writecells.h"

#include <algorithm>
#include <future>
#include <thread>

namespace tabwick {

namespace {

// Below this many rows one thread checks: a second one costs more than it saves.
constexpr int TwoThreadsFrom = 65536;

} // namespace

KnownEntries::KnownEntries(const ReferenceLists &lists)
{
    // Keeps the order of `lists`, because ColumnKeyword::referenceList is used as the index here
    // too.
    for (size_t i = 0; i < lists.size(); ++i)
        m_lists[i] = std::make_unique<const ReferenceNames>(lists[i]);
}

QByteArrayView EntryCheck::pieceOf(int line) const
{
    const qsizetype begin = line == 0 ? 0 : m_pieceEnds[size_t(line) - 1];
    return QByteArrayView(m_pieces.constData() + begin, m_pieceEnds[size_t(line)] - begin);
}

// Checks rows into an EntryCheck of its own.
class EntryChecker
{
public:
    // Keeps references and a span, so the table, the known names and the column map must outlive
    // the checker.
    EntryChecker(const CellTable &table, const KnownEntries &known, std::span<const int> listOf)
        : m_table(table)
        , m_known(known)
        , m_listOf(listOf)
    {
    }

    EntryCheck checkRows(int first, int last)
    {
        const auto keyword = [](int list) { return list >= 0; };
        const int from
            = int(std::find_if(m_listOf.begin(), m_listOf.end(), keyword) - m_listOf.begin());
        // base() of the reverse iterator lies one past the element found, so `to` is exclusive.
        // Lists {-1, 2, -1, 0, -1} give from 1 and to 4.
        const int to = int(
            std::find_if(m_listOf.rbegin(), m_listOf.rend(), keyword).base() - m_listOf.begin());
        for (int row = first; row < last; ++row) {
            // A row's names are all hashed, and their slots and then their
            // known names asked for, before the first is looked up: the
            // lookups then wait on memory together.
            m_rowPieces.clear();
            int column = from;
            // `column` is counted by hand, so it relies on the cells coming in order without gaps;
            // returning false keeps the scan going to the end of the range.
            m_table.findInRow(row, from, to, [&](QByteArrayView cell) {
                const int list = m_listOf[size_t(column)];
                if (list >= 0 && !cell.isEmpty())
                    gatherPieces(cell, column, list);
                ++column;
                return false;
            });
            for (const RowPiece &piece : m_rowPieces) {
                if (piece.piece.isEntry())
                    m_known.list(piece.list).prefetchNameInSlot(piece.nameHash);
            }
            const int before = m_check.count();
            for (const RowPiece &piece : m_rowPieces)
                checkPiece(piece, row);
            // Counts rows, not problems: a row with three problems adds one.
            m_check.m_units += m_check.count() > before;
        }
        // Moves the result out of the member, so a checker serves a single call.
        return std::move(m_check);
    }

private:
    // A piece of a keyword cell of the row being checked.
    struct RowPiece
    {
        // A view of the bytes the row scan passed in; they must stay valid until checkPiece has
        // run for this row.
        QByteArrayView cell;
        EntryPiece piece;
        size_t nameHash; // entries only
        int column;
        int list;
    };

    void gatherPieces(QByteArrayView cell, int column, int list)
    {
        const ReferenceNames &names = m_known.list(list);
        forEachEntryPiece(cell, [&](const EntryPiece &piece) {
            size_t nameHash = 0;
            if (piece.isEntry()) {
                nameHash = ReferenceNames::hashOf(piece.nameIn(cell));
                names.prefetchSlot(nameHash);
            }
            m_rowPieces.push_back({ cell, piece, nameHash, column, list });
        });
    }

    void checkPiece(const RowPiece &rowPiece, int row)
    {
        const EntryPiece &piece = rowPiece.piece;
        const QByteArrayView cell = rowPiece.cell;
        // Starts out as a piece that is no entry: no name length, no suggestion. The branch below
        // overwrites this for entries.
        EntryProblem problem { { rowPiece.column, row }, quint32(piece.start),
            quint32(piece.length), 0, -1, quint8(rowPiece.list), EntryProblem::Kind::NotAnEntry };
        if (piece.isEntry()) {
            const ReferenceNames &names = m_known.list(rowPiece.list);
            const QByteArrayView name = piece.nameIn(cell);
            // Known names leave before anything is recorded, so the check holds problems only.
            if (names.contains(name, rowPiece.nameHash))
                return;
            problem.nameLength = quint32(name.size());
            problem.kind
                = name.isEmpty() ? EntryProblem::Kind::NoName : EntryProblem::Kind::UnknownName;
            if (!name.isEmpty())
                problem.suggestion = names.suggestionFor(name);
        }
        // These three appends belong together: pieceOf finds a problem's text by the problem's own
        // index. The bytes are copied so that fixEntries can tell whether the cell has changed
        // since.
        m_check.m_problems.push_back(problem);
        m_check.m_pieces.append(cell.sliced(piece.start, piece.length));
        m_check.m_pieceEnds.push_back(m_check.m_pieces.size());
    }

    const CellTable &m_table;
    const KnownEntries &m_known;
    std::span<const int> m_listOf;
    std::vector<RowPiece> m_rowPieces;
    EntryCheck m_check;
};

EntryCheck checkEntries(const CellTable &table, const KnownEntries &known)
{
    // The list each column takes, by its field name, or -1.
    std::vector<int> listOf(size_t(table.columnCount()), -1);
    bool keywordColumns = false;
    if (table.rowCount() > 0) {
        for (int column = 0; column < table.columnCount(); ++column) {
            if (const ColumnKeyword *keyword = columnKeywordFor(table.cell(column, 0))) {
                listOf[size_t(column)] = keyword->referenceList;
                keywordColumns = true;
            }
        }
    }
    EntryCheck check;
    if (keywordColumns) {
        const int first = firstSortedRow(table);
        const int last = table.rowCount();
        // hardware_concurrency may return 0 when the number is unknown, which also selects one
        // thread.
        if (last - first < TwoThreadsFrom || std::thread::hardware_concurrency() < 2) {
            check = EntryChecker(table, known, listOf).checkRows(first, last);
        } else {
            const int middle = first + (last - first) / 2;
            // Forces a real thread; a deferred call would run only at get(). Both checkers just
            // read the shared data and collect into their own result. Should the first half throw,
            // the future's destructor waits for the thread before the captured locals go.
            auto later = std::async(std::launch::async,
                [&] { return EntryChecker(table, known, listOf).checkRows(middle, last); });
            check = EntryChecker(table, known, listOf).checkRows(first, middle);
            const EntryCheck second = later.get();
            // Taken before the append below, since the second half's ends count from 0. After 100
            // bytes in the first half, ends 5 and 12 become 105 and 112.
            const qsizetype offset = check.m_pieces.size();
            check.m_problems.insert(
                check.m_problems.end(), second.m_problems.begin(), second.m_problems.end());
            check.m_pieces.append(second.m_pieces);
            for (const qsizetype end : second.m_pieceEnds)
                check.m_pieceEnds.push_back(end + offset);
            // The halves share no row, so the counts simply add up.
            check.m_units += second.m_units;
        }
    }
    // Set last because the assignments above replace the whole object. It tells a table without
    // keyword columns from one without problems.
    check.m_keywordColumns = keywordColumns;
    return check;
}

QString problemText(
    const EntryCheck &check, int line, const KnownEntries &known, TextEncoding encoding)
{
    const EntryProblem &problem = check.problem(line);
    const QByteArrayView piece = check.pieceOf(line);
    switch (problem.kind) {
    case EntryProblem::Kind::NotAnEntry:
        return QStringLiteral("not an entry: ") + previewText(piece, encoding);
    case EntryProblem::Kind::NoName:
        return QStringLiteral("entry without a name");
    case EntryProblem::Kind::UnknownName:
        break;
    }
    QString text = QStringLiteral("unknown entry ")
        + previewText(piece.sliced(1, problem.nameLength), encoding);
    if (problem.suggestion >= 0)
        text += QStringLiteral(" (")
            + previewText(known.list(problem.list).name(problem.suggestion), encoding)
            + QStringLiteral("?)");
    return text;
}

int fixEntries(TableHistory &history, const EntryCheck &check, std::span<const int> lines,
    const KnownEntries &known)
{
    std::vector<int> ordered(lines.begin(), lines.end());
    // The lines may come in any order and repeated. Sorting groups those of one cell, as the check
    // records problems row by row; a repeated line would ask for a stretch that begins behind
    // `copied`.
    std::sort(ordered.begin(), ordered.end());
    ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
    const CellTable &table = history.editor().table();
    CellChanges changes;
    int fixed = 0;
    // Lines in table order: a cell's lines follow each other, left to right.
    for (size_t i = 0; i < ordered.size();) {
        const CellPosition cell = check.problem(ordered[i]).cell;
        // The table may have shrunk since the check; a cell now outside it reads as empty.
        const QByteArrayView text = cell.row < table.rowCount() && cell.column < table.columnCount()
            ? table.cell(cell.column, cell.row)
            : QByteArrayView();
        QByteArray fixedText;
        qsizetype copied = 0;
        for (; i < ordered.size() && check.problem(ordered[i]).cell == cell; ++i) {
            const EntryProblem &problem = check.problem(ordered[i]);
            // Skips a line without a suggestion or whose bytes have changed since the check. The
            // length test comes first so that sliced gets a valid range.
            if (problem.suggestion < 0 || qsizetype(problem.start) + problem.length > text.size()
                || text.sliced(problem.start, problem.length) != check.pieceOf(ordered[i]))
                continue;
            // Copies up to and including the piece's first byte, then puts the suggestion in place
            // of the name. For a piece at 10 with a 5-byte name, bytes 0 to 10 are copied and
            // `copied` becomes 16, so the rest of the piece is kept.
            fixedText.append(text.sliced(copied, problem.start + 1 - copied));
            fixedText.append(known.list(problem.list).name(problem.suggestion));
            copied = problem.start + 1 + problem.nameLength;
            ++fixed;
        }
        // Each fix sets `copied` to at least 1, so 0 means that nothing in this cell was fixed.
        if (copied > 0) {
            fixedText.append(text.sliced(copied));
            changes.add(cell, fixedText);
        }
    }
    // A known name may hold a comma: the cell then needs its quotes.
    if (QString refusal = quoteCellsToReadBack(table, changes); !refusal.isEmpty())
        throw Refusal(refusal);
    // A refusal has thrown by now, so one unwritable cell keeps all the fixes out of the table.
    writeCells(
        history, QStringLiteral("Fix ") + counted(fixed, u"entry", u"entries"), std::move(changes));
    return fixed;
}

} // namespace tabwick
