// Find and Replace on small tables: every match Find All lists, Find Next and
// Find Previous agree with a plain model that looks at each cell alone;
// Replace All changes exactly the cells the model replaces, into the model's
// bytes (in double quotes where the reader needs them), as one step, or
// nothing when a cell's text cannot read back as itself; its undo gives
// back the table it started from.
//
// Input: an options byte, a start byte, the lengths of the find text and of
// the replacement, those bytes, then the table as CSV.

#include "cellmatcher.h"
#include "csvparser.h"
#include "fuzzcheck.h"
#include "replacecells.h"
#include "tableeditor.h"
#include "tablefind.h"
#include "tablehistory.h"

#include <QRegularExpression>

#include <optional>
#include <vector>

using namespace tabwick;

namespace {

using fuzzcheck::require;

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

// Whether a row of the text twice reads back as those two cells: the
// reader's own word on whether the text can stand in any place of a row.
bool readsBackAsItself(const QByteArray &text)
{
    const CellTable row = parseCsv(text + ',' + text);
    return row.rowCount() == 1 && row.columnCount() == 2 && row.cell(0, 0) == text
        && row.cell(1, 0) == text;
}

// Every cell of the table, row by row, as views: those of a table just read
// lie in its loaded bytes, which no later step moves.
void readCells(const CellTable &table, std::vector<QByteArrayView> &cells)
{
    cells.clear();
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int column = 0; column < table.columnCount(); ++column)
            cells.push_back(table.cell(column, row));
    }
}

bool holds(const CellTable &table, const std::vector<QByteArrayView> &cells)
{
    size_t k = 0;
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int column = 0; column < table.columnCount(); ++column) {
            if (table.cell(column, row) != cells[k++])
                return false;
        }
    }
    return true;
}

// Lives as long as the process: the history and the buffers every input reuses.
struct Fixture
{
    Fixture()
    {
        // Expressions are compiled afresh for every input and run on a few
        // short cells: PCRE2's interpreter does that faster than its JIT
        // compiler can start, and the JIT is PCRE2's own. The model runs on
        // Qt's class, the matcher on PCRE2 itself: they must agree.
        qputenv("QT_ENABLE_REGEXP_JIT", "0");
    }

    CellTableEditor editor;
    TableHistory history { editor };
    std::vector<QByteArrayView> before;
    std::vector<QByteArrayView> after;
    std::vector<QByteArray> replaced;
};

} // namespace

static void check(Fixture &fixture, const uint8_t *data, size_t size)
{
    if (size < 4)
        return;
    const uint8_t options = data[0];
    const uint8_t start = data[1];
    const size_t findLength = data[2] % 8;
    const size_t replacementLength = data[3] % 8;
    if (size < 4 + findLength + replacementLength)
        return;
    const auto *bytes = reinterpret_cast<const char *>(data);
    const QByteArrayView findBytes(bytes + 4, qsizetype(findLength));
    const QByteArrayView replacementBytes(bytes + 4 + findLength, qsizetype(replacementLength));
    const size_t csvStart = 4 + findLength + replacementLength;

    CellTable &table = fixture.editor.table();
    TableHistory &history = fixture.history;
    history.startAfterRead();
    table = parseCsv(QByteArray(bytes + csvStart, qsizetype(size - csvStart)));
    if (table.rowCount() > MaxRows || table.columnCount() > MaxColumns || table.columnCount() == 0)
        return;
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

    const CellMatcher matcher(query, encoding, CellMatcher::Engine::Interpreter);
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
    // A cell the engine gave up on is no match for Qt's class either; Replace
    // All then refuses.
    const bool tooComplex = matcher.tooComplexCells() > 0;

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
    readCells(table, fixture.before);
    std::vector<QByteArrayView> &after = fixture.after;
    after = fixture.before;
    std::vector<QByteArray> &replaced = fixture.replaced;
    replaced.clear();
    replaced.reserve(expected.size());
    int changed = 0;
    bool unreadable = false;
    for (const CellPosition &cell : expected) {
        QByteArrayView &text = after[size_t(cell.row * columns + cell.column)];
        QByteArray now = model.replaced(text);
        // A changed cell is written as it is, or in double quotes, so that
        // it reads back as itself; when neither does, nothing changes.
        if (now != text && !readsBackAsItself(now)) {
            now = '"' + now + '"';
            unreadable = unreadable || !readsBackAsItself(now);
        }
        replaced.push_back(std::move(now));
        changed += replaced.back() != text;
        text = replaced.back();
    }
    const bool refused
        = ((options & 0x40) && encoding == TextEncoding::Windows1252) || unreadable || tooComplex;
    const ReplaceOutcome outcome = replaceAll(history, matcher, replacement, scope);
    require(outcome.refusal.isEmpty() != refused);
    if (refused) {
        require(outcome.cells == 0 && history.stack().count() == 0 && holds(table, fixture.before));
        return;
    }
    require(outcome.cells == changed);
    require(history.stack().count() == (changed > 0 ? 1 : 0));
    require(holds(table, after));
    if (changed > 0) {
        history.stack().undo();
        require(holds(table, fixture.before));
        history.stack().redo();
        require(holds(table, after));
    }
    return;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Fixture fixture;
    check(fixture, data, size);
    // Nothing the input made outlives it: with as many frees as allocations,
    // libFuzzer has no reason to run it again in search of a leak.
    fixture.history.startAfterRead();
    fixture.editor.table() = {};
    fixture.replaced.clear();
    return 0;
}
