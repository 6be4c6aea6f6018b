// Find and Replace on small tables: every match Find All lists, Find Next and
// Find Previous agree with a plain model that looks at each cell alone;
// Replace All changes exactly the cells the model replaces, into the model's
// bytes, as one step, and its undo gives back the table it started from.
//
// Input: an options byte, a start byte, the lengths of the find text and of
// the replacement, those bytes, then the table as CSV.

#include "cellmatcher.h"
#include "csvparser.h"
#include "replacecells.h"
#include "tableeditor.h"
#include "tablefind.h"
#include "tablehistory.h"

#include <QRegularExpression>

#include <cstdlib>
#include <optional>
#include <vector>

using namespace tabwick;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr int MaxRows = 12;
constexpr int MaxColumns = 8;

bool sameLetterIgnoringCase(char a, char b)
{
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return fold(a) == fold(b);
}

bool equalAt(QByteArrayView cell, qsizetype at, QByteArrayView text, bool matchCase)
{
    for (qsizetype k = 0; k < text.size(); ++k) {
        const char c = cell[at + k];
        if (matchCase ? c != text[k] : !sameLetterIgnoringCase(c, text[k]))
            return false;
    }
    return true;
}

// What one cell gives, found byte by byte or by Qt's expression on its text.
struct PlainModel
{
    FindQuery query;
    TextEncoding encoding;
    std::optional<QByteArray> bytes; // plain text in the encoding, when it has any
    QRegularExpression expression;
    QString replacement;

    PlainModel(const FindQuery &findQuery, TextEncoding textEncoding, QString with)
        : query(findQuery)
        , encoding(textEncoding)
        , replacement(std::move(with))
    {
        replacement.removeIf([](QChar c) { return c == u'\r' || c == u'\n'; });
        if (query.text.isEmpty())
            return;
        if (!query.options.regularExpression) {
            const EncodedText encoded = textToBytes(query.text, encoding);
            if (!encoded.unencodable)
                bytes = encoded.bytes;
            return;
        }
        const QString pattern = query.options.wholeCell
            ? QStringLiteral("\\A(?:") + query.text + QStringLiteral(")\\z")
            : query.text;
        if (QRegularExpression(query.text).isValid())
            expression = QRegularExpression(pattern,
                query.options.matchCase ? QRegularExpression::NoPatternOption
                                        : QRegularExpression::CaseInsensitiveOption);
    }

    bool usesExpression() const { return query.options.regularExpression; }

    bool matches(QByteArrayView cell) const
    {
        if (usesExpression())
            return expression.isValid() && !expression.pattern().isEmpty()
                && expression.match(bytesToText(cell, encoding)).hasMatch();
        if (!bytes || bytes->isEmpty())
            return false;
        const bool matchCase = query.options.matchCase;
        if (query.options.wholeCell)
            return cell.size() == bytes->size() && equalAt(cell, 0, *bytes, matchCase);
        for (qsizetype at = 0; at + bytes->size() <= cell.size(); ++at) {
            if (equalAt(cell, at, *bytes, matchCase))
                return true;
        }
        return false;
    }

    QByteArray replaced(QByteArrayView cell) const
    {
        if (usesExpression()) {
            QString text = bytesToText(cell, encoding);
            text.replace(expression, replacement);
            return textToBytes(text, encoding).bytes;
        }
        const QByteArray with = textToBytes(replacement, encoding).bytes;
        if (query.options.wholeCell)
            return with;
        QByteArray out;
        for (qsizetype at = 0; at < cell.size();) {
            if (at + bytes->size() <= cell.size()
                && equalAt(cell, at, *bytes, query.options.matchCase)) {
                out += with;
                at += bytes->size();
            } else {
                out += cell[at++];
            }
        }
        return out;
    }
};

std::vector<std::vector<QByteArray>> cellsOf(const CellTable &table)
{
    std::vector<std::vector<QByteArray>> cells(size_t(table.rowCount()));
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int column = 0; column < table.columnCount(); ++column)
            cells[size_t(row)].push_back(table.cell(column, row).toByteArray());
    }
    return cells;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    const uint8_t options = data[0];
    const uint8_t start = data[1];
    const size_t findLength = data[2] % 8;
    const size_t replacementLength = data[3] % 8;
    if (size < 4 + findLength + replacementLength)
        return 0;
    const auto *bytes = reinterpret_cast<const char *>(data);
    const QByteArrayView findBytes(bytes + 4, qsizetype(findLength));
    const QByteArrayView replacementBytes(bytes + 4 + findLength, qsizetype(replacementLength));
    const size_t csvStart = 4 + findLength + replacementLength;

    CellTableEditor editor(parseCsv(QByteArray(bytes + csvStart, qsizetype(size - csvStart))));
    CellTable &table = editor.table();
    if (table.rowCount() > MaxRows || table.columnCount() > MaxColumns || table.columnCount() == 0)
        return 0;
    const TextEncoding encoding = options & 0x10 ? TextEncoding::Windows1252 : TextEncoding::Utf8;
    table.setEncoding(encoding);
    table.setFixedRows(options & 0x20 ? 1 : 0);
    const int fixed = table.fixedRows();
    const int rows = table.rowCount();
    const int columns = table.columnCount();

    FindQuery query { bytesToText(findBytes, encoding), {} };
    query.options.wholeCell = options & 0x01;
    query.options.matchCase = options & 0x02;
    query.options.regularExpression = options & 0x04;
    FindScope scope;
    if (options & 0x08)
        scope.column = start % columns;
    QString replacement = bytesToText(replacementBytes, encoding);
    // A letter only UTF-8 holds: Windows-1252 documents refuse the replacement.
    if (options & 0x40)
        replacement += QChar(0x0142);

    const CellMatcher matcher(query, encoding);
    const PlainModel model(query, encoding, replacement);

    // Every cell below the fixed rows in table order, and which of them match.
    std::vector<CellPosition> expected;
    for (int row = fixed; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (scope.column && column != *scope.column)
                continue;
            if (model.matches(table.cell(column, row)))
                expected.push_back({ column, row });
        }
    }
    require(findAllMatches(table, matcher, scope) == expected);

    if (rows > fixed) {
        const CellPosition from { start % columns, fixed + (start / 16) % (rows - fixed) };
        const auto order = [&](CellPosition cell) { return cell.row * columns + cell.column; };
        // The first match after the start cell, else the first of all, and
        // the last before it, else the last of all; never the start cell.
        std::optional<CellPosition> next, previous, first, last;
        for (const CellPosition &cell : expected) {
            if (cell == from)
                continue;
            if (!first)
                first = cell;
            last = cell;
            if (!next && order(cell) > order(from))
                next = cell;
            if (order(cell) < order(from))
                previous = cell;
        }
        if (!next)
            next = first;
        if (!previous)
            previous = last;
        require(findMatch(table, matcher, from, FindDirection::Next, scope) == next);
        require(findMatch(table, matcher, from, FindDirection::Previous, scope) == previous);
    }

    // Replace All against the model, then undo and redo.
    TableHistory history(editor);
    const auto before = cellsOf(table);
    auto after = before;
    int changed = 0;
    for (const CellPosition &cell : expected) {
        QByteArray &bytesOfCell = after[size_t(cell.row)][size_t(cell.column)];
        const QByteArray replaced = model.replaced(bytesOfCell);
        changed += replaced != bytesOfCell;
        bytesOfCell = replaced;
    }
    const bool refused = (options & 0x40) && encoding == TextEncoding::Windows1252;
    const ReplaceOutcome outcome = replaceAll(history, matcher, replacement, scope);
    require(outcome.unencodable.has_value() == refused);
    if (refused) {
        require(outcome.cells == 0 && history.stack().count() == 0 && cellsOf(table) == before);
        return 0;
    }
    require(outcome.cells == changed);
    require(history.stack().count() == (changed > 0 ? 1 : 0));
    require(cellsOf(table) == after);
    if (changed > 0) {
        history.stack().undo();
        require(cellsOf(table) == before);
        history.stack().redo();
        require(cellsOf(table) == after);
    }
    return 0;
}
