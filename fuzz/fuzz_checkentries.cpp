// Check Entries on small tables and lists: the problems found, with their
// suggestions, equal those of a plain model that marks the entries of each
// cell byte by byte and measures every known name by a full table of edits;
// Fix All mends exactly the problems with a suggestion, into the model's
// bytes, as one step whose undo gives back the table.
//
// Input: a flags byte (bit 0: the header row is fixed), then lines: the
// mounts list's values up to an empty line, the cargo list's values up to
// another, then the units, each line a mounts cell and a cargo cell
// separated by a tab.

#include "celltable.h"
#include "csvparser.h"
#include "entrycheck.h"
#include "fileerror.h"
#include "fuzzcheck.h"
#include "tableeditor.h"
#include "tablehistory.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

using namespace tabwick;

namespace {

using fuzzcheck::require;

constexpr int MountsList = 0;
constexpr int CargoList = 5;

struct Piece
{
    qsizetype start;
    qsizetype length;
    bool entry;
};

// Marks the bytes of each entry: a '{' whose next brace is a '}'. Runs of
// unmarked bytes between them are the pieces that are no entry.
std::vector<Piece> plainPieces(const QByteArray &cell)
{
    std::vector<Piece> pieces;
    qsizetype textStart = -1;
    for (qsizetype i = 0; i < cell.size(); ++i) {
        qsizetype close = -1;
        if (cell[i] == '{') {
            for (qsizetype j = i + 1; j < cell.size(); ++j) {
                if (cell[j] == '{')
                    break;
                if (cell[j] == '}') {
                    close = j;
                    break;
                }
            }
        }
        if (close < 0) {
            if (textStart < 0)
                textStart = i;
            continue;
        }
        if (textStart >= 0)
            pieces.push_back({ textStart, i - textStart, false });
        textStart = -1;
        pieces.push_back({ i, close + 1 - i, true });
        i = close;
    }
    if (textStart >= 0)
        pieces.push_back({ textStart, cell.size() - textStart, false });
    return pieces;
}

QByteArray plainName(const QByteArray &cell, const Piece &piece)
{
    const QByteArray inside = cell.mid(piece.start + 1, piece.length - 2);
    const qsizetype semicolon = inside.indexOf(';');
    return semicolon < 0 ? inside : inside.left(semicolon);
}

std::vector<QByteArray> plainKnownNames(const QList<QByteArray> &values)
{
    std::vector<QByteArray> names;
    for (const QByteArray &value : values) {
        for (const Piece &piece : plainPieces(value)) {
            const QByteArray name = plainName(value, piece);
            if (piece.entry && std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
    }
    return names;
}

int plainEditDistance(const QByteArray &a, const QByteArray &b)
{
    std::vector<std::vector<int>> edits(
        size_t(a.size()) + 1, std::vector<int>(size_t(b.size()) + 1));
    for (qsizetype i = 0; i <= a.size(); ++i) {
        for (qsizetype j = 0; j <= b.size(); ++j) {
            if (i == 0 || j == 0)
                edits[i][j] = int(i + j);
            else
                edits[i][j] = std::min({ edits[i - 1][j] + 1, edits[i][j - 1] + 1,
                    edits[i - 1][j - 1] + (a[i - 1] != b[j - 1]) });
        }
    }
    return edits[size_t(a.size())][size_t(b.size())];
}

// -1, or the first known name of the least rank: 0 for the same letters in
// another case, else its edits up to two.
int plainSuggestion(const std::vector<QByteArray> &names, const QByteArray &unknown)
{
    int best = -1;
    int bestRank = 3;
    for (size_t i = 0; i < names.size(); ++i) {
        const int rank
            = names[i].toLower() == unknown.toLower() && names[i].size() == unknown.size()
            ? 0
            : plainEditDistance(names[i], unknown);
        if (rank < bestRank) {
            best = int(i);
            bestRank = rank;
        }
    }
    return best;
}

struct PlainProblem
{
    CellPosition cell;
    qsizetype start;
    qsizetype length;
    EntryProblem::Kind kind;
    std::optional<QByteArray> suggestion; // the empty name may be one
    bool operator==(const PlainProblem &) const = default;
};

std::vector<PlainProblem> plainCheck(
    const CellTable &table, const std::array<std::vector<QByteArray>, 2> &known)
{
    std::vector<PlainProblem> problems;
    const int first = table.fixedRows() > 0 ? std::min(2, table.rowCount()) : 0;
    for (int row = first; row < table.rowCount(); ++row) {
        for (int column = 1; column <= 2; ++column) {
            const QByteArray cell = table.cell(column, row).toByteArray();
            const std::vector<QByteArray> &names = known[size_t(column - 1)];
            for (const Piece &piece : plainPieces(cell)) {
                PlainProblem problem { { column, row }, piece.start, piece.length,
                    EntryProblem::Kind::NotAnEntry, {} };
                if (piece.entry) {
                    const QByteArray name = plainName(cell, piece);
                    if (std::find(names.begin(), names.end(), name) != names.end())
                        continue;
                    problem.kind = name.isEmpty() ? EntryProblem::Kind::NoName
                                                  : EntryProblem::Kind::UnknownName;
                    const int suggestion = name.isEmpty() ? -1 : plainSuggestion(names, name);
                    if (suggestion >= 0)
                        problem.suggestion = names[size_t(suggestion)];
                }
                problems.push_back(problem);
            }
        }
    }
    return problems;
}

std::vector<PlainProblem> found(const EntryCheck &check, const KnownEntries &known)
{
    std::vector<PlainProblem> problems;
    for (int line = 0; line < check.count(); ++line) {
        const EntryProblem &problem = check.problem(line);
        problems.push_back({ problem.cell, qsizetype(problem.start), qsizetype(problem.length),
            problem.kind,
            problem.suggestion < 0
                ? std::nullopt
                : std::optional(known.list(problem.list).name(problem.suggestion).toByteArray()) });
    }
    return problems;
}

// Whether the reader gives `text` back as one cell, whatever comes after it.
bool readsBack(const QByteArray &text)
{
    const CellTable read = parseCsv(text + ',' + text + '\n');
    return read.columnCount() == 2 && read.cell(0, 0) == text && read.cell(1, 0) == text
        && (read.rowCount() == 1 || read.isRowEmpty(1));
}

// What a fixed cell is written as: itself, in double quotes, or nothing when
// neither reads back and the whole Fix is refused.
std::optional<QByteArray> written(const QByteArray &text)
{
    if (readsBack(text))
        return text;
    const QByteArray quoted = '"' + text + '"';
    return readsBack(quoted) ? std::optional(quoted) : std::nullopt;
}

std::vector<std::vector<QByteArray>> cellsOf(const CellTable &table)
{
    std::vector<std::vector<QByteArray>> cells;
    for (int row = 0; row < table.rowCount(); ++row) {
        auto &line = cells.emplace_back();
        for (int column = 0; column < table.columnCount(); ++column)
            line.push_back(table.cell(column, row).toByteArray());
    }
    return cells;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzcheck::ensureCoreApplication();
    if (size < 1)
        return 0;
    const bool fixedHeader = data[0] & 1;
    const QList<QByteArray> lines
        = QByteArray(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1).split('\n');
    ReferenceLists lists;
    qsizetype at = 0;
    for (const int list : { MountsList, CargoList }) {
        for (; at < lines.size() && !lines[at].isEmpty(); ++at)
            lists[size_t(list)].Values.append(lines[at]);
        ++at;
    }
    const int units = int(std::max<qsizetype>(0, lines.size() - at));
    CellTable table(3, 2 + units);
    table.setCell(0, 0, "name");
    table.setCell(1, 0, "mounts");
    table.setCell(2, 0, "CARGO");
    table.setCell(1, 1, "Weapon mounts");
    for (int unit = 0; unit < units; ++unit) {
        const QList<QByteArray> cells = lines[at + unit].split('\t');
        table.setCell(0, 2 + unit, "u");
        for (int column = 1; column <= 2 && column <= cells.size(); ++column)
            table.setCell(column, 2 + unit, cells[column - 1]);
    }
    table.setFixedRows(fixedHeader ? 1 : 0);

    const KnownEntries known(lists);
    const std::array<std::vector<QByteArray>, 2> plainKnown {
        plainKnownNames(lists[MountsList].Values), plainKnownNames(lists[CargoList].Values)
    };
    const EntryCheck check = checkEntries(table, known);
    const std::vector<PlainProblem> expected = plainCheck(table, plainKnown);
    require(found(check, known) == expected);

    // Fix All: each suggestion in its name's place, the rest of each cell kept.
    std::vector<std::vector<QByteArray>> fixedCells = cellsOf(table);
    int suggestions = 0;
    for (auto problem = expected.rbegin(); problem != expected.rend(); ++problem) {
        if (!problem->suggestion)
            continue;
        QByteArray &cell = fixedCells[size_t(problem->cell.row)][size_t(problem->cell.column)];
        const QByteArray name = plainName(cell, { problem->start, problem->length, true });
        cell.replace(problem->start + 1, name.size(), *problem->suggestion);
        ++suggestions;
    }
    const std::vector<std::vector<QByteArray>> before = cellsOf(table);
    // Each changed cell must read back as itself: quoted, or the Fix refused.
    bool refused = false;
    bool quoted = false;
    for (size_t row = 0; row < before.size(); ++row) {
        for (size_t column = 0; column < before[row].size(); ++column) {
            QByteArray &cell = fixedCells[row][column];
            if (cell == before[row][column])
                continue;
            const std::optional<QByteArray> asWritten = written(cell);
            refused = refused || !asWritten;
            quoted = quoted || (asWritten && *asWritten != cell);
            if (asWritten)
                cell = *asWritten;
        }
    }
    CellTableEditor editor(std::move(table));
    TableHistory history(editor);
    std::vector<int> every(size_t(check.count()));
    std::iota(every.begin(), every.end(), 0);
    if (refused) {
        bool threw = false;
        try {
            fixEntries(history, check, every, known);
        } catch (const Refusal &) {
            threw = true;
        }
        require(threw && cellsOf(editor.table()) == before && history.stack().count() == 0);
        return 0;
    }
    require(fixEntries(history, check, every, known) == suggestions);
    require(cellsOf(editor.table()) == fixedCells);
    require(history.stack().count() == (suggestions > 0 ? 1 : 0));
    // What had no suggestion is all that is left.
    std::vector<PlainProblem> left;
    for (const PlainProblem &problem : plainCheck(editor.table(), plainKnown))
        left.push_back({ problem.cell, 0, problem.length, problem.kind, problem.suggestion });
    std::vector<PlainProblem> unfixable;
    for (const PlainProblem &problem : expected) {
        if (!problem.suggestion)
            unfixable.push_back({ problem.cell, 0, problem.length, problem.kind, {} });
    }
    // Quotes around a cell are text outside its entries: problems of their own.
    require(quoted || left == unfixable);
    if (suggestions > 0)
        history.stack().undo();
    require(cellsOf(editor.table()) == before);
    return 0;
}
