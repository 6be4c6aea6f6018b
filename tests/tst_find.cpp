/*
 * Tests searching, replacing and filtering on tables built in memory, from the byte and cell
 * matchers up to the session that reports to the user. Most tests take rows of data, build a
 * table, run one function and compare positions, texts or status lines. Expected results come from
 * hand-written data, from a plain scan of every cell, or from Qt's own functions. Large tables of
 * 100,000 rows repeat the searches where the work is split between threads, and progress objects
 * check that a stopped run leaves everything as it was. Row 0 holds field names and is passed over
 * by the match searches once it is marked as fixed.
 */
#include "bytefinder.h"
#include "caseless.h"
#include "cellmatcher.h"
#include "celltable.h"
#include "columnjump.h"
#include "csvparser.h"
#include "findsession.h"
#include "matchlistmodel.h"
#include "replacecells.h"
#include "rowfilter.h"
#include "search.h"
#include "shownrows.h"
#include "tableeditor.h"
#include "tablefind.h"
#include "tablehistory.h"
#include "textcodec.h"
#include "workprogress.h"

#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTest>

#include <algorithm>
#include <numeric>
#include <optional>

using namespace tabwick;
using namespace Qt::StringLiterals;

namespace {

// Rows given as lines of comma-separated cells; the widest line sets the
// column count. A line's cells are stored as written, so a short line keeps
// fewer stored cells than the table has columns.
CellTable tableOf(const QList<QByteArray> &lines)
{
    // A first pass finds the widest line, because the table's size is set when it is built. The
    // split is a plain one: quotes have no meaning, so a cell given here cannot hold a comma.
    qsizetype columns = 0;
    for (const QByteArray &line : lines)
        columns = std::max(columns, line.split(',').size());
    CellTable table(int(columns), int(lines.size()));
    for (int row = 0; row < lines.size(); ++row) {
        // An empty line splits into one empty cell, not into none.
        const QList<QByteArray> cells = lines[row].split(',');
        for (int column = 0; column < cells.size(); ++column)
            table.setCell(column, row, cells[column]);
    }
    return table;
}

// Find options from letters: w whole cell, c match case, r regular expression.
FindQuery queryOf(const QString &text, QStringView flags)
{
    // All the options come from the letters, so "wc" means whole cell and Match case, and no
    // letters means a case-blind search for contained text.
    FindQuery query { text, {} };
    query.options.wholeCell = flags.contains(u'w');
    query.options.matchCase = flags.contains(u'c');
    query.options.regularExpression = flags.contains(u'r');
    return query;
}

QString u16(const char16_t *text)
{
    // Reads up to the terminating zero, so a text with U+0000 inside would be cut short.
    return QString::fromUtf16(text);
}

QByteArray bytesIn(const QString &text, TextEncoding encoding)
{
    const EncodedText bytes = textToBytes(text, encoding);
    // Ends the whole run, because a text the encoding cannot hold is a mistake in the test data
    // and would make any later comparison meaningless.
    if (bytes.unencodable)
        qFatal("a test text the encoding cannot hold");
    return bytes.bytes;
}

// The cells Find Next or Find Previous meets in turn from `start`, the start
// cell itself looked at first; at most `most` of them.
QList<CellPosition> matchesInTurn(const CellTable &table, const CellMatcher &matcher,
    CellPosition start, FindDirection direction, FindScope scope, qsizetype most)
{
    QList<CellPosition> met;
    // The scope is passed by value, so this does not reach the caller. It holds for the first
    // search only: left on, the next search would find the cell it starts from again and never
    // move on.
    scope.startCellFirst = true;
    // Searches wrap round the table, so as long as anything matches there is always a next match.
    // The limit is what ends the loop then.
    for (CellPosition at = start; met.size() < most;) {
        const std::optional<CellPosition> found
            = tabwick::findMatch(table, matcher, at, direction, scope);
        if (!found)
            break;
        met.append(*found);
        at = *found;
        scope.startCellFirst = false;
    }
    return met;
}

// 100,000 rows of three cells below a header row: large enough for two threads.
CellTable largeTable(const QList<CellPosition> &hits, int rows = 100000)
{
    // The row count includes this header line, so the units are numbered 1 to rows - 1. None of
    // the filler cells contains "laser", which leaves the given hits as the only matches.
    QByteArray bytes = "name,a,b\n";
    for (int row = 1; row < rows; ++row)
        bytes += "u" + QByteArray::number(row) + ",x" + QByteArray::number(row) + ",y\n";
    CellTable table = parseCsv(bytes);
    table.setFixedRows(1);
    for (const CellPosition &hit : hits)
        table.setCell(hit.column, hit.row, "{laser}");
    return table;
}

} // namespace

// Qt Test stores the values of data columns by their meta type, so the types used as columns are
// declared to it.
Q_DECLARE_METATYPE(tabwick::FilterCondition)
Q_DECLARE_METATYPE(TextEncoding)
Q_DECLARE_METATYPE(FindDirection)

class TestFind : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filterConditions_data();
    void filterConditions();
    void stoppedFilterKeepsNoRow();
    void shownUnitsText_data();
    void shownUnitsText();
    void findInShownRowsOnly_data();
    void findInShownRowsOnly();
    void sameTextIgnoringCase_data();
    void sameTextIgnoringCase();
    void findCell_data();
    void findCell();
    void columnNamedFromEveryColumn_data();
    void columnNamedFromEveryColumn();
    void findCellInALargeTable_data();
    void findCellInALargeTable();
    void byteFinder_data();
    void byteFinder();
    void cellMatcher_data();
    void cellMatcher();
    void cellMatcherRefuses_data();
    void cellMatcherRefuses();
    void findMatch_data();
    void findMatch();
    void findMatchInALargeTable_data();
    void findMatchInALargeTable();
    void findAllMatches_data();
    void findAllMatches();
    void findingPassesOverLinesWithoutTheText_data();
    void findingPassesOverLinesWithoutTheText();
    void replacementsIn();
    void expressionReplacesAsQtDoes_data();
    void expressionReplacesAsQtDoes();
    void tooComplexCellsAreNoMisses_data();
    void tooComplexCellsAreNoMisses();
    void stoppedRunChangesNothing_data();
    void stoppedRunChangesNothing();
    void hiddenColumnsAreNeverLookedAt_data();
    void hiddenColumnsAreNeverLookedAt();
    void repeatedQuery_data();
    void repeatedQuery();
};

void TestFind::sameTextIgnoringCase_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("same");

    // Only A-Z and a-z are taken as equal. All other bytes must be the same, whatever the encoding
    // of the text.
    QTest::newRow("identical") << QByteArray("cargo") << QByteArray("cargo") << true;
    QTest::newRow("all capitals") << QByteArray("mounts") << QByteArray("MOUNTS") << true;
    QTest::newRow("mixed case both sides") << QByteArray("aBcD") << QByteArray("AbCd") << true;
    QTest::newRow("every ASCII letter") << QByteArray("abcdefghijklmnopqrstuvwxyz")
                                        << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ") << true;
    QTest::newRow("digits and punctuation exact")
        << QByteArray("sub_units 2!") << QByteArray("SUB_UNITS 2!") << true;
    QTest::newRow("both empty") << QByteArray() << QByteArray() << true;
    QTest::newRow("different letter") << QByteArray("abc") << QByteArray("abd") << false;
    QTest::newRow("empty and non-empty") << QByteArray() << QByteArray("a") << false;
    QTest::newRow("trailing blank") << QByteArray("abc") << QByteArray("abc ") << false;
    QTest::newRow("leading blank") << QByteArray(" abc") << QByteArray("abc") << false;
    QTest::newRow("prefix only") << QByteArray("cargo") << QByteArray("cargo_import") << false;
    // Pairs 0x20 apart that are not letters must stay different.
    QTest::newRow("@ and backquote") << QByteArray("@") << QByteArray("`") << false;
    // In ASCII these are 0x5B to 0x5D and 0x7B to 0x7D. Comparing with bit 0x20 masked out,
    // without asking whether the byte is a letter, would make them equal.
    QTest::newRow("brackets and braces") << QByteArray("[\\]") << QByteArray("{|}") << false;
    QTest::newRow("caret and tilde") << QByteArray("^") << QByteArray("~") << false;
    QTest::newRow("underscore and DEL") << QByteArray("_") << QByteArray("\x7f") << false;
    // The length is given because the constructor would otherwise stop at the NUL and make an
    // empty array, which differs from a blank for another reason.
    QTest::newRow("blank and NUL") << QByteArray(" ") << QByteArray("\0", 1) << false;
    // The second bytes, 0x89 and 0xA9, are 0x20 apart like a capital and its small letter, but lie
    // outside ASCII and must not fold.
    QTest::newRow("E acute in UTF-8")
        << QByteArray("\xC3\x89T\xC3\x89") << QByteArray("\xC3\xA9t\xC3\xA9") << false;
    QTest::newRow("E acute in Latin-1") << QByteArray("\xC9") << QByteArray("\xE9") << false;
    QTest::newRow("high bytes identical") << QByteArray("caf\xE9") << QByteArray("CAF\xE9") << true;
    QTest::newRow("high byte and ASCII 0x20 below")
        << QByteArray("\xC1") << QByteArray("\xE1") << false;
    // The lengths keep the bytes behind the NUL in the comparison. The next row differs only
    // there.
    QTest::newRow("NUL inside, same") << QByteArray("a\0b", 3) << QByteArray("A\0B", 3) << true;
    QTest::newRow("NUL inside, different")
        << QByteArray("a\0b", 3) << QByteArray("a\0c", 3) << false;
}

void TestFind::sameTextIgnoringCase()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, same);

    // The namespace must be written out, since the slot of the same name hides the function inside
    // the class. Both orders are tried because the result may not depend on which text comes
    // first.
    QCOMPARE(tabwick::sameTextIgnoringCase(a, b), same);
    QCOMPARE(tabwick::sameTextIgnoringCase(b, a), same);
}

void TestFind::findCell_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<int>("startColumn");
    QTest::addColumn<int>("startRow");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");

    // The cells near a match are chosen to tempt: "abc " ends in a blank, "xabcx" contains the
    // text, and "ABC" and "abc" equal it apart from case.
    const QList<QByteArray> units {
        "name,kind,size", // 0
        "type,desc,num", // 1
        "tank,Armor,abc ", // 2
        "jeep,ABC,xabcx", // 3
        "ship,abc,\xC3\x89T\xC3\x89", // 4
    };
    // Unlike Find Next further down, this search looks at the start cell first and may return it.
    QTest::newRow("start cell itself matches")
        << units << 1 << 3 << QByteArray("abc") << true << 1 << 3;
    QTest::newRow("rest of the start row")
        << units << 0 << 3 << QByteArray("abc") << true << 1 << 3;
    // From (2, 3), "xabcx" contains the text but is not equal to it, so the search goes on to
    // "abc" in row 4.
    QTest::newRow("next row when the start row has none after it")
        << units << 2 << 3 << QByteArray("abc") << true << 1 << 4;
    QTest::newRow("blank-padded and contained texts do not match")
        << units << 0 << 2 << QByteArray("abc") << true << 1 << 3;
    // The blank is part of the text: "ABC" and "abc" in rows 3 and 4 do not match, and the search
    // wraps to "abc " in row 2.
    QTest::newRow("search text keeps its blanks")
        << units << 0 << 3 << QByteArray("ABC ") << true << 2 << 2;
    QTest::newRow("wraps from the last row to a row above")
        << units << 2 << 4 << QByteArray("armor") << true << 1 << 2;
    QTest::newRow("wraps to cell (0, 0)")
        << units << 1 << 1 << QByteArray("NAME") << true << 0 << 0;
    // (0, 3) lies left of the start, so it is reached last, after the rows below and above.
    QTest::newRow("wraps to the start row, left of the start")
        << units << 2 << 3 << QByteArray("Jeep") << true << 0 << 3;
    // No row is marked as fixed in this test, and the field names are searched like any other row.
    QTest::newRow("field name in row 0") << units << 0 << 2 << QByteArray("size") << true << 2 << 0;
    QTest::newRow("description in row 1")
        << units << 0 << 2 << QByteArray("DESC") << true << 1 << 1;
    QTest::newRow("non-ASCII letters keep their case")
        << units << 0 << 0 << QByteArray("\xC3\xA9t\xC3\xA9") << false << -1 << -1;
    // The accented letters are the same bytes on both sides, and only the ASCII "t" between them
    // folds.
    QTest::newRow("non-ASCII bytes equal")
        << units << 0 << 0 << QByteArray("\xC3\x89t\xC3\x89") << true << 2 << 4;
    QTest::newRow("part of a cell does not match")
        << units << 0 << 0 << QByteArray("tan") << false << -1 << -1;
    // An empty text would equal the empty cells, so it has to be refused outright.
    QTest::newRow("empty text finds nothing, not even empty cells")
        << QList<QByteArray> { "a,,b", ",c," } << 0 << 0 << QByteArray() << false << -1 << -1;
    QTest::newRow("single cell that matches")
        << QList<QByteArray> { "x" } << 0 << 0 << QByteArray("X") << true << 0 << 0;
    QTest::newRow("single cell that does not")
        << QList<QByteArray> { "x" } << 0 << 0 << QByteArray("y") << false << -1 << -1;

    // Row 1 stores one cell of three; row 2 stores all three.
    const QList<QByteArray> shortRow { "a,b,c", "d", "e,f,g" };
    // Column 2 does not exist in the stored row 1. The search must start there without reading
    // past the row's end and go on with row 2.
    QTest::newRow("start beyond the stored cells of its row")
        << shortRow << 2 << 1 << QByteArray("g") << true << 2 << 2;
    // The only stored cell of the start row lies left of the start, so it is reached after the
    // whole round.
    QTest::newRow("wrap back to the stored cell of the start row")
        << shortRow << 2 << 1 << QByteArray("d") << true << 0 << 1;
    QTest::newRow("wrap back through every row")
        << shortRow << 1 << 1 << QByteArray("b") << true << 1 << 0;
}

void TestFind::findCell()
{
    QFETCH(QList<QByteArray>, lines);
    QFETCH(int, startColumn);
    QFETCH(int, startRow);
    QFETCH(QByteArray, text);
    QFETCH(bool, found);
    QFETCH(int, column);
    QFETCH(int, row);

    const CellTable table = tableOf(lines);
    const std::optional<CellPosition> match
        = tabwick::findCell(table, { startColumn, startRow }, QString::fromUtf8(text));
    // The position is compared only where a match is expected. The -1, -1 of the other data rows
    // is not looked at.
    QCOMPARE(match.has_value(), found);
    if (found)
        QCOMPARE(*match, (CellPosition { column, row }));
}

void TestFind::columnNamedFromEveryColumn_data()
{
    QTest::addColumn<QString>("typed");
    // The column reached from each of the columns 0 to 4 of the table, -1
    // for none.
    QTest::addColumn<QList<int>>("reached");
    QTest::newRow("one name, the current column's from there")
        << QStringLiteral("speed") << QList<int> { 2, 2, 2, 2, 2 };
    QTest::newRow("part of one name, the current column's from there")
        << QStringLiteral("am") << QList<int> { 0, 0, 0, 0, 0 };
    QTest::newRow("part of the last name, A-Z read as a-z")
        << QStringLiteral("_COST") << QList<int> { 4, 4, 4, 4, 4 };
    // Equal names come before names that merely contain the text. From column 1 the next equal one
    // is 3, from 3 it goes round to 1, and max_cost is not reached from any column.
    QTest::newRow("two equal names before one that contains it")
        << QStringLiteral("cost") << QList<int> { 1, 3, 3, 1, 1 };
    // With no equal name, the names containing the text are gone through in turn: "name" and
    // "speed" contain an "e", so columns 0 and 1 lead to 2, and columns 2 to 4 go round to 0.
    QTest::newRow("part of two names, the next after the current")
        << QStringLiteral("e") << QList<int> { 2, 2, 0, 0, 0 };
    QTest::newRow("no name") << QStringLiteral("shield") << QList<int> { -1, -1, -1, -1, -1 };
}

void TestFind::columnNamedFromEveryColumn()
{
    QFETCH(QString, typed);
    QFETCH(QList<int>, reached);
    const CellTable table = tableOf({ "name,cost,speed,COST,max_cost", "type,int,int,int,int" });
    QList<int> columns;
    // Starts once from each column, so the list shows at a glance how the answer depends on the
    // current one. The -1 stands for an empty result.
    for (int from = 0; from < table.columnCount(); ++from)
        columns.append(columnNamed(table, typed, from).value_or(-1));
    QCOMPARE(columns, reached);
}

void TestFind::findCellInALargeTable_data()
{
    QTest::addColumn<CellPosition>("start");
    QTest::addColumn<QList<CellPosition>>("hits");
    QTest::addColumn<std::optional<CellPosition>>("expected");

    // 100,000 rows: two threads search, the second one the later half of the
    // rows in search order, which wraps round at the end of the table.
    const std::optional<CellPosition> none;
    QTest::newRow("only in the later half")
        << CellPosition { 0, 0 } << QList<CellPosition> { { 1, 80000 } }
        << std::optional(CellPosition { 1, 80000 });
    // Whichever thread finishes first, the match that comes first in search order must be
    // returned: row 10,000, not row 90,000.
    QTest::newRow("in both halves, the earlier wins")
        << CellPosition { 0, 0 } << QList<CellPosition> { { 1, 90000 }, { 2, 10000 } }
        << std::optional(CellPosition { 2, 10000 });
    // From row 60,000 the earlier half covers rows 60,000 to 99,999 and then 0 to 9,999. Row
    // 70,000 comes before row 10,000, although its row number is higher.
    QTest::newRow("earlier half wraps round the end")
        << CellPosition { 0, 60000 } << QList<CellPosition> { { 0, 10000 }, { 0, 70000 } }
        << std::optional(CellPosition { 0, 70000 });
    // 60,000 + 50,000 rows, less the 100,000 of the table, is row 10,000: the very first row of
    // the later half.
    QTest::newRow("later half begins after the wrap")
        << CellPosition { 0, 60000 } << QList<CellPosition> { { 2, 10000 } }
        << std::optional(CellPosition { 2, 10000 });
    QTest::newRow("the row just above the start is searched last of all rows") << CellPosition { 0,
        60000 } << QList<CellPosition> { { 0, 59999 } } << std::optional(CellPosition { 0, 59999 });
    // The start row is looked at in two parts: from the start cell rightwards at the beginning,
    // and the cells left of it at the very end.
    QTest::newRow("left of the start in its own row, after every other row") << CellPosition { 2,
        60000 } << QList<CellPosition> { { 1, 60000 } } << std::optional(CellPosition { 1, 60000 });
    QTest::newRow("nowhere") << CellPosition { 1, 500 } << QList<CellPosition> {} << none;
}

void TestFind::findCellInALargeTable()
{
    QFETCH(CellPosition, start);
    QFETCH(QList<CellPosition>, hits);
    QFETCH(std::optional<CellPosition>, expected);

    // The filler cells "hi7" and "hit7" begin like the text but never equal it, so a comparison
    // that stops too early would find them.
    QByteArray bytes;
    for (int row = 0; row < 100000; ++row)
        bytes += "hi" + QByteArray::number(row) + ",hit" + QByteArray::number(row) + ",x\n";
    CellTable table = parseCsv(bytes);
    for (const CellPosition &hit : hits)
        table.setCell(hit.column, hit.row, "HIT");

    // The hits are stored as "HIT" and looked for as "hit", so the search in large tables has to
    // ignore case too.
    QCOMPARE(tabwick::findCell(table, start, u"hit"), expected);
}

void TestFind::byteFinder_data()
{
    QTest::addColumn<QByteArray>("needle");
    QTest::newRow("one byte") << QByteArray("x");
    QTest::newRow("two bytes") << QByteArray("xy");
    // Searched in both modes, this needle has capitals that must fold when case is ignored and
    // must not when it counts.
    QTest::newRow("a letter at each end") << QByteArray("Ab;cD");
    QTest::newRow("no letters") << QByteArray("{;1}");
    // 18 bytes, more than the 16 starts looked at together.
    QTest::newRow("longer than a block") << QByteArray("laser;1;1}{missile");
}

// Every place the needle can take in haystacks on both sides of the 16
// starts a block looks at, in both cases, with a near miss before it:
// found exactly where a plain scan finds it.
void TestFind::byteFinder()
{
    QFETCH(QByteArray, needle);

    for (const bool matchCase : { true, false }) {
        const ByteFinder finder(needle, matchCase);
        // Sizes from the needle's own up to 40 bytes more give from 1 to 41 possible starts, which
        // covers a short rest, one full block, and two blocks with a rest.
        for (qsizetype size = needle.size(); size <= needle.size() + 40; ++size) {
            for (qsizetype at = 0; at + needle.size() <= size; ++at) {
                // None of the needles contains a dot, so the filler never adds a match of its own.
                QByteArray haystack(size, '.');
                // When case is ignored the needle is placed in small letters, "Ab;cD" as "ab;cd",
                // so that finding it needs the folding.
                const QByteArray placed = matchCase ? needle : needle.toLower();
                haystack.replace(at, needle.size(), placed);
                // The needle with its last byte wrong, just before it.
                if (at >= needle.size())
                    haystack.replace(at - needle.size(), needle.size() - 1, needle.chopped(1));
                // The reference is QByteArray's own search, run on small letters on both sides
                // when case is ignored.
                const qsizetype expected = matchCase ? haystack.indexOf(needle)
                                                     : haystack.toLower().indexOf(needle.toLower());
                QCOMPARE(finder.indexIn(haystack), expected);
                // Starting one byte behind the placed needle must not report it again. The start
                // may equal the haystack's size, as with a one-byte needle in the last place.
                QCOMPARE(finder.indexIn(haystack, at + 1),
                    matchCase ? haystack.indexOf(needle, at + 1)
                              : haystack.toLower().indexOf(needle.toLower(), at + 1));
            }
        }
        // A haystack one byte shorter than the needle, which is an empty one for the one-byte
        // needle. Nothing may be read beyond its end.
        QCOMPARE(finder.indexIn(needle.chopped(1)), -1);
    }
    QCOMPARE(ByteFinder("ABC", true).indexIn("xxxxxxxxxxxxxxxxxxxxabc"), -1);
    // An empty needle finds nothing, although QByteArray's indexOf() finds an empty text at once.
    QCOMPARE(ByteFinder({}, false).indexIn("abc"), -1);
}

void TestFind::cellMatcher_data()
{
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<QString>("replaced"); // the cell when it does not match

    // Each case runs in both encodings, so its texts may hold only characters that UTF-8 and
    // Windows-1252 both have. Cases that depend on one encoding are added after the loop.
    struct Case
    {
        const char *name;
        QString cell;
        QString text;
        QString flags;
        QString replacement;
        bool matches;
        QString replaced;
    };
    const auto s = [](const char16_t *text) { return QString::fromUtf16(text); };
    // Replacing goes from left to right and resumes behind each occurrence: "aa" in "aaa" is
    // replaced once and gives "ba". A whole-cell expression must cover the cell with any of its
    // alternatives: "las|laser" matches "laser", although "las" alone stops short of the end.
    // Plain text folds only A-Z, while an expression folds accented letters as well.
    const Case cases[] = {
        { "contained text", s(u"{laser;1;1}{missile;6;6}"), s(u"laser"), {}, s(u"beam"), true,
            s(u"{beam;1;1}{missile;6;6}") },
        { "A-Z fold without Match case", s(u"{Laser;1}"), s(u"lASER"), {}, s(u"x"), true,
            s(u"{x;1}") },
        { "Match case tells the cases apart", s(u"{Laser;1}"), s(u"laser"), s(u"c"), s(u"x"), false,
            s(u"{Laser;1}") },
        { "Match case, same bytes", s(u"{laser;1}"), s(u"laser"), s(u"c"), s(u"x"), true,
            s(u"{x;1}") },
        { "every occurrence, any case", s(u"aXaxA"), s(u"a"), {}, s(u"b"), true, s(u"bXbxb") },
        { "occurrences do not overlap", s(u"aaa"), s(u"aa"), {}, s(u"b"), true, s(u"ba") },
        { "occurrence at both ends", s(u"ab;ab"), s(u"AB"), {}, s(u""), true, s(u";") },
        { "whole cell, any case", s(u"laser"), s(u"LASER"), s(u"w"), s(u"LSR"), true, s(u"LSR") },
        { "whole cell is not a contained text", s(u"lasers"), s(u"laser"), s(u"w"), s(u"x"), false,
            s(u"lasers") },
        { "whole cell with Match case", s(u"Laser"), s(u"laser"), s(u"wc"), s(u"x"), false,
            s(u"Laser") },
        { "empty text finds nothing", s(u"abc"), QString(), {}, s(u"x"), false, s(u"abc") },
        { "empty text, empty cell", QString(), QString(), s(u"w"), s(u"x"), false, QString() },
        { "pairs 0x20 apart that are no letters", s(u"[@^_]"), s(u"{`~\u007F}"), {}, s(u"x"), false,
            s(u"[@^_]") },
        { "accented capitals do not fold", s(u"CAF\u00C9"), s(u"caf\u00E9"), {}, s(u"x"), false,
            s(u"CAF\u00C9") },
        { "accented letters as typed", s(u"CAF\u00C9"), s(u"f\u00C9"), {}, s(u"ve"), true,
            s(u"CAve") },
        { "a comma inside quotes", s(u"\"a,b\""), s(u"a,b"), {}, s(u"c"), true, s(u"\"c\"") },
        { "line breaks of the replacement dropped", s(u"a"), s(u"a"), {}, s(u"x\ny\r\n"), true,
            s(u"xy") },
        { "accented replacement", s(u"cafe"), s(u"e"), {}, s(u"\u00E9"), true, s(u"caf\u00E9") },
        { "expression anywhere, with a capture", s(u"{laser;12;3}"), s(u"laser;(\\d+)"), s(u"r"),
            s(u"beam;\\1"), true, s(u"{beam;12;3}") },
        { "expression folds Unicode case", s(u"CAF\u00C9"), s(u"caf\u00E9"), s(u"r"), s(u"x"), true,
            s(u"x") },
        { "expression with Match case", s(u"Laser"), s(u"laser"), s(u"rc"), s(u"x"), false,
            s(u"Laser") },
        { "expression on the text, not its bytes", s(u"\u00E9"), s(u"^.$"), s(u"r"), s(u"e"), true,
            s(u"e") },
        { "expression, whole cell", s(u"laser"), s(u"las"), s(u"rw"), s(u"x"), false, s(u"laser") },
        { "expression, whole cell that matches", s(u"laser"), s(u"las|laser"), s(u"rw"), s(u"x"),
            true, s(u"x") },
        { "expression that matches an empty cell", QString(), s(u"^$"), s(u"r"), s(u"0"), true,
            s(u"0") },
        { "expression replacement drops line breaks", s(u"ab"), s(u"(a)"), s(u"r"), s(u"\\1\n"),
            true, s(u"ab") },
    };
    for (const Case &c : cases) {
        for (const TextEncoding encoding : { TextEncoding::Utf8, TextEncoding::Windows1252 }) {
            QTest::addRow("%s, %s", c.name, encodingName(encoding).data())
                << encoding << c.cell << c.text << c.flags << c.replacement << c.matches
                << c.replaced;
        }
    }
    // Bytes that are not text of their own: each encoding's stand-ins find them.
    QTest::newRow("UTF-8 stray byte by its stand-in")
        << TextEncoding::Utf8 << s(u"a\uF7FFb") << s(u"\uF7FF") << QString() << s(u"-") << true
        << s(u"a-b");
    // Byte 0x81 has no character in Windows-1252. It is read as U+0081, and the same character
    // typed as the search text finds it.
    QTest::newRow("Windows-1252 undefined byte")
        << TextEncoding::Windows1252 << s(u"a\u0081b") << s(u"\u0081") << QString() << s(u"-")
        << true << s(u"a-b");
    QTest::newRow("UTF-8: a letter Windows-1252 lacks")
        << TextEncoding::Utf8 << s(u"\u0142\u00F3d\u017A") << s(u"\u0142") << QString() << s(u"l")
        << true << s(u"l\u00F3d\u017A");
    // A search text that cannot be encoded cannot be in any cell of the document. That counts as
    // no match, not as an error.
    QTest::newRow("Windows-1252: text it cannot hold finds nothing")
        << TextEncoding::Windows1252 << s(u"lodz") << s(u"\u0142") << QString() << s(u"x") << false
        << s(u"lodz");
}

// Cells and texts are given as text and stored in the document's encoding.
void TestFind::cellMatcher()
{
    QFETCH(TextEncoding, encoding);
    QFETCH(QString, cell);
    QFETCH(QString, text);
    QFETCH(QString, flags);
    QFETCH(QString, replacement);
    QFETCH(bool, matches);
    QFETCH(QString, replaced);

    const CellMatcher matcher(queryOf(text, flags), encoding);
    // Encoded the same way the matcher was told, since the matcher is given bytes and has no other
    // sign of their encoding.
    const QByteArray bytes = bytesIn(cell, encoding);
    QCOMPARE(matcher.matches(bytes), matches);
    // mayMatchIn() looks at a whole line and may let a search skip it. It must therefore be true
    // whenever a cell in the line matches. A true answer for a line without a match would only
    // cost time, so that is not tested.
    if (matches)
        QVERIFY(matcher.mayMatchIn("x," + bytes + ",y"));
    // The replacement is encoded once and then used for any number of cells. A character the
    // encoding lacks is found here, before a cell has been changed.
    const CellMatcher::Replacement with = matcher.prepareReplacement(replacement);
    QVERIFY(!with.unencodable);
    // For a cell that does not match, the expected text is the cell itself.
    QCOMPARE(matcher.replaced(bytes, with), bytesIn(replaced, encoding));
    // A copy, as each thread has, matches alike.
    QCOMPARE(CellMatcher(matcher).matches(bytes), matches);
}

void TestFind::cellMatcherRefuses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("error"); // the start of the status text, or empty
    QTest::addColumn<std::optional<char32_t>>("unencodable");

    // Positions count from 1: the bracket is missing after the third character, so the message
    // names character 4.
    QTest::newRow("unclosed group")
        << QStringLiteral("a(b") << QStringLiteral("r") << QString()
        << QStringLiteral("The regular expression is not valid: missing closing parenthesis at "
                          "character 4")
        << std::optional<char32_t>();
    // The position is the same as without the whole-cell option. It refers to the expression as
    // typed, not to one with anchors put round it.
    QTest::newRow("unclosed group, whole cell")
        << QStringLiteral("a(b") << QStringLiteral("rw") << QString()
        << QStringLiteral("The regular expression is not valid: missing closing parenthesis at "
                          "character 4")
        << std::optional<char32_t>();
    // Put into a group for anchoring, this would read "(?:a)|(b)", which is valid but means
    // something else. The typed expression has to be checked by itself.
    QTest::newRow("a stray bracket that anchoring would balance")
        << QStringLiteral("a)|(b") << QStringLiteral("rw") << QString()
        << QStringLiteral("The regular expression is not valid: unmatched closing parenthesis at "
                          "character 2")
        << std::optional<char32_t>();
    QTest::newRow("nothing to repeat")
        << QStringLiteral("*a") << QStringLiteral("r") << QString()
        << QStringLiteral("The regular expression is not valid: quantifier does not follow a "
                          "repeatable item at character 1")
        << std::optional<char32_t>();
    QTest::newRow("brackets are plain text without the option") << QStringLiteral(
        "a(b") << QString() << QString() << QString() << std::optional<char32_t>();
    // The search itself is valid and has no error. Only preparing the replacement reports the
    // character the encoding lacks.
    QTest::newRow("replacement the code page cannot hold")
        << QStringLiteral("a") << QString() << QStringView(u"x\u0142").toString() << QString()
        << std::optional<char32_t>(U'\u0142');
    // The character takes two UTF-16 units and must be reported as one code point, not as half of
    // a pair.
    QTest::newRow("expression replacement the code page cannot hold")
        << QStringLiteral("(a)") << QStringLiteral("r") << QStringView(u"\\1\U0001F600").toString()
        << QString() << std::optional<char32_t>(U'\U0001F600');
}

void TestFind::cellMatcherRefuses()
{
    QFETCH(QString, text);
    QFETCH(QString, flags);
    QFETCH(QString, replacement);
    QFETCH(QString, error);
    QFETCH(std::optional<char32_t>, unencodable);

    const CellMatcher matcher(queryOf(text, flags), TextEncoding::Windows1252);
    QCOMPARE(matcher.expressionError(), error);
    QCOMPARE(matcher.findsNothing(), !error.isEmpty());
    // The cell "a(b" contains what each valid row looks for, namely "a(b", "a" or "(a)", so a
    // matcher without an error has to find it.
    QCOMPARE(matcher.matches("a(b"), error.isEmpty());
    QCOMPARE(matcher.prepareReplacement(replacement).unencodable, unencodable);
}

namespace {
// Rows 0 (fixed) to 4; "laser" in every row but 2, and in the header.
const QList<QByteArray> Lasers {
    "name,laser,other", // 0, fixed
    "desc,x laser,y", // 1
    "u2,none,none", // 2
    "u3,laser,LASER", // 3
    "u4,n,laser", // 4
};
}

void TestFind::findMatch_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<CellPosition>("from");
    QTest::addColumn<FindDirection>("direction");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<std::optional<int>>("column");
    QTest::addColumn<std::optional<CellPosition>>("expected");

    using Cell = std::optional<CellPosition>;
    // An empty value means all columns.
    const std::optional<int> all;
    const auto next = FindDirection::Next;
    const auto previous = FindDirection::Previous;
    const QString laser = QStringLiteral("laser");
    QTest::newRow("next: after the current cell in its row")
        << Lasers << CellPosition { 0, 3 } << next << laser << QString() << all << Cell({ 1, 3 });
    // The current cell matches too, but Find Next moves on from it. Otherwise repeating the
    // command would stay where it is.
    QTest::newRow("next: never the current cell, on to the next")
        << Lasers << CellPosition { 1, 3 } << next << laser << QString() << all << Cell({ 2, 3 });
    QTest::newRow("next: following rows")
        << Lasers << CellPosition { 2, 3 } << next << laser << QString() << all << Cell({ 2, 4 });
    // The header's (1, 0) also holds "laser". Going round from the last row, the search passes it
    // and stops at "x laser" in row 1.
    QTest::newRow("next: wraps round past the fixed header")
        << Lasers << CellPosition { 2, 4 } << next << laser << QString() << all << Cell({ 1, 1 });
    // The cells left of the current one are looked at last, after all other rows.
    QTest::newRow("next: wraps round to the start row's left")
        << Lasers << CellPosition { 2, 2 } << next << QStringLiteral("u2") << QString() << all
        << Cell({ 0, 2 });
    // After a full round the current cell itself is still not returned, so a single match gives
    // nothing when the search starts on it.
    QTest::newRow("next: the only match is the current cell")
        << Lasers << CellPosition { 0, 2 } << next << QStringLiteral("u2") << QString() << all
        << Cell();
    QTest::newRow("next: a match only in the fixed header is passed by")
        << Lasers << CellPosition { 0, 1 } << next << QStringLiteral("other") << QString() << all
        << Cell();
    QTest::newRow("previous: before the current cell in its row")
        << Lasers << CellPosition { 2, 3 } << previous << laser << QString() << all
        << Cell({ 1, 3 });
    // Going back from (1, 3), "u3" and the whole of row 2 do not match. Row 1 is then read from
    // right to left: "y" first, then "x laser".
    QTest::newRow("previous: the row above, its last match")
        << Lasers << CellPosition { 1, 3 } << previous << laser << QString() << all
        << Cell({ 1, 1 });
    QTest::newRow("previous: wraps round to the last row")
        << Lasers << CellPosition { 0, 1 } << previous << laser << QString() << all
        << Cell({ 2, 4 });
    // Both (1, 2) and (2, 2) hold "none". Going back, the row is entered at its right end, so
    // column 2 comes first.
    QTest::newRow("previous: wraps round to the start row's right")
        << Lasers << CellPosition { 0, 2 } << previous << QStringLiteral("none") << QString() << all
        << Cell({ 2, 2 });
    QTest::newRow("whole cell skips contained texts")
        << Lasers << CellPosition { 2, 4 } << next << laser << QStringLiteral("w") << all
        << Cell({ 1, 3 });
    QTest::newRow("Match case skips other cases")
        << Lasers << CellPosition { 1, 3 } << next << QStringLiteral("LASER") << QStringLiteral("c")
        << all << Cell({ 2, 3 });
    QTest::newRow("this column only") << Lasers << CellPosition { 2, 1 } << next << laser
                                      << QString() << std::optional(2) << Cell({ 2, 3 });
    QTest::newRow("this column only, wrapping round")
        << Lasers << CellPosition { 2, 4 } << next << laser << QString() << std::optional(2)
        << Cell({ 2, 3 });
    QTest::newRow("this column only, matches elsewhere only")
        << Lasers << CellPosition { 0, 1 } << next << laser << QString() << std::optional(0)
        << Cell();
    // From row 1 upwards there is only the fixed header, so the search goes round to the last row:
    // "n" in row 4 does not match, "laser" in row 3 does.
    QTest::newRow("this column only, previous")
        << Lasers << CellPosition { 1, 1 } << previous << laser << QString() << std::optional(1)
        << Cell({ 1, 3 });
    // Row 2 stores one cell of three: the two after it are empty.
    const QList<QByteArray> shortRow { "h,h,h", "a,b,c", "d", "e,f,g" };
    // The cells a short row does not store still count as empty cells, so "^$" finds (1, 2)
    // although only one cell of that row is stored.
    QTest::newRow("an expression finds the empty cells past the stored ones")
        << shortRow << CellPosition { 0, 2 } << next << QStringLiteral("^$") << QStringLiteral("r")
        << all << Cell({ 1, 2 });
    QTest::newRow("an expression finds them going back")
        << shortRow << CellPosition { 0, 3 } << previous << QStringLiteral("^$")
        << QStringLiteral("r") << all << Cell({ 2, 2 });
    QTest::newRow("a bad expression finds nothing")
        << shortRow << CellPosition { 0, 1 } << next << QStringLiteral("(") << QStringLiteral("r")
        << all << Cell();
}

void TestFind::findMatch()
{
    QFETCH(QList<QByteArray>, lines);
    QFETCH(CellPosition, from);
    QFETCH(FindDirection, direction);
    QFETCH(QString, text);
    QFETCH(QString, flags);
    QFETCH(std::optional<int>, column);
    QFETCH(std::optional<CellPosition>, expected);

    CellTable table = tableOf(lines);
    table.setFixedRows(1);
    const CellMatcher matcher(queryOf(text, flags), TextEncoding::Utf8);
    // The scope is limited to the given column, or covers all columns when the value is empty.
    QCOMPARE(tabwick::findMatch(table, matcher, from, direction, { column }), expected);
}

void TestFind::findMatchInALargeTable_data()
{
    QTest::addColumn<CellPosition>("from");
    QTest::addColumn<FindDirection>("direction");
    QTest::addColumn<QList<CellPosition>>("hits");
    QTest::addColumn<std::optional<CellPosition>>("expected");

    // Two threads search: the second one the later half of the rows in
    // search order, which wraps round at the end of the table.
    const auto next = FindDirection::Next;
    const auto previous = FindDirection::Previous;
    using Cell = std::optional<CellPosition>;
    QTest::newRow("next, only in the later half")
        << CellPosition { 0, 1 } << next << QList<CellPosition> { { 1, 80000 } }
        << Cell({ 1, 80000 });
    QTest::newRow("next, in both halves: the earlier wins")
        << CellPosition { 0, 1 } << next << QList<CellPosition> { { 1, 90000 }, { 2, 10000 } }
        << Cell({ 2, 10000 });
    // Next from row 60,000 reaches row 20 before row 10,000. The hits are listed the other way
    // round, so the order in which they were written cannot give the right answer by chance.
    QTest::newRow("next, wrapping into the later half")
        << CellPosition { 0, 60000 } << next << QList<CellPosition> { { 2, 10000 }, { 1, 20 } }
        << Cell({ 1, 20 });
    // Going back from row 60,000 the order is 50,000, then 10,000, and row 90,000 only after the
    // wrap.
    QTest::newRow("previous, in both halves: the nearer wins")
        << CellPosition { 0, 60000 } << previous
        << QList<CellPosition> { { 1, 10000 }, { 2, 90000 }, { 1, 50000 } } << Cell({ 1, 50000 });
    // Rows 9 to 1 come first, then the search goes on from the last row down to 60,000.
    QTest::newRow("previous, wrapping round the start")
        << CellPosition { 0, 10 } << previous << QList<CellPosition> { { 1, 60000 } }
        << Cell({ 1, 60000 });
    QTest::newRow("nowhere") << CellPosition { 1, 500 } << next << QList<CellPosition> {} << Cell();
}

void TestFind::findMatchInALargeTable()
{
    QFETCH(CellPosition, from);
    QFETCH(FindDirection, direction);
    QFETCH(QList<CellPosition>, hits);
    QFETCH(std::optional<CellPosition>, expected);

    // The hits are "{laser}" and the query is "LASER", so the match is a contained text in another
    // case.
    const CellTable table = largeTable(hits);
    const CellMatcher matcher(queryOf(QStringLiteral("LASER"), {}), TextEncoding::Utf8);
    QCOMPARE(tabwick::findMatch(table, matcher, from, direction), expected);
}

void TestFind::findAllMatches_data()
{
    QTest::addColumn<bool>("large");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<std::optional<int>>("column");
    QTest::addColumn<QList<CellPosition>>("expected");

    const std::optional<int> all;
    // Row by row and within a row from left to right. The "laser" among the field names is left
    // out because that row is fixed.
    QTest::newRow("in table order, not the header")
        << false << QStringLiteral("laser") << QString() << all
        << QList<CellPosition> { { 1, 1 }, { 1, 3 }, { 2, 3 }, { 2, 4 } };
    QTest::newRow("whole cell, Match case")
        << false << QStringLiteral("LASER") << QStringLiteral("wc") << all
        << QList<CellPosition> { { 2, 3 } };
    QTest::newRow("one column") << false << QStringLiteral("laser") << QString() << std::optional(2)
                                << QList<CellPosition> { { 2, 3 }, { 2, 4 } };
    QTest::newRow("none") << false << QStringLiteral("beam") << QString() << all
                          << QList<CellPosition> {};
    // The hits lie in the first unit rows, in the middle and in the last row, and one row has two.
    // Joining the threads' results in the wrong order or losing an edge row would show.
    QTest::newRow("two threads, both halves in order")
        << true << QStringLiteral("laser") << QString() << all
        << QList<CellPosition> { { 1, 2 }, { 2, 2 }, { 0, 50000 }, { 2, 99999 } };
}

void TestFind::findAllMatches()
{
    QFETCH(bool, large);
    QFETCH(QString, text);
    QFETCH(QString, flags);
    QFETCH(std::optional<int>, column);
    QFETCH(QList<CellPosition>, expected);

    // For the large table the expected positions are also the input: the hits are written to those
    // cells and must come back in the same order. The small table is fixed, and its expectations
    // are written out by hand.
    CellTable table = large ? largeTable(expected) : tableOf(Lasers);
    table.setFixedRows(1);
    const CellMatcher matcher(queryOf(text, flags), TextEncoding::Utf8);
    const std::vector<CellPosition> found = tabwick::findAllMatches(table, matcher, { column });
    QCOMPARE(QList<CellPosition>(found.begin(), found.end()), expected);
}

void TestFind::findingPassesOverLinesWithoutTheText_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("loadedHits");
    // The hits sit next to each other around multiples of 256 and on the last two rows, where a
    // run that starts or ends one row off would lose one.
    QTest::addRow("100,000 rows: hits at the edges of runs, a written row, a moved row")
        << 100000 << QList<int> { 2, 255, 256, 257, 511, 512, 70000, 90000, 99998, 99999 };
    // Four units: from the third, Next looks at rows 4, 1 and 2, a run that
    // wraps round yet spans as many rows as one that does not.
    QTest::addRow("4 units: one run, wrapping round") << 5 << QList<int> { 1 };
}

// Runs of loaded lines without the text are passed over whole. Finding must
// give what looking at every cell gives.
void TestFind::findingPassesOverLinesWithoutTheText()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, loadedHits);
    QByteArray bytes = "name,a,b\n";
    for (int row = 1; row < rows; ++row) {
        // The hits are part of the loaded bytes, not written afterwards, because it is loaded
        // lines that can be passed over as a run.
        bytes += "u" + QByteArray::number(row) + (loadedHits.contains(row) ? ",{LASER}" : ",x")
            + ",y\n";
    }
    CellTable table = parseCsv(bytes);
    table.setFixedRows(1);
    // The row numbers below exist only in the large table.
    if (rows > 90000) {
        // One hit is written after loading, so it is not in the loaded bytes at all. A search
        // through those bytes alone would miss it.
        table.setCell(2, 40000, "{laser}");
        // Rows 10 and 90,000 change places: the hit's line lies far from row 10's neighbours.
        std::vector<quint32> swapped(90000 - 10 + 1);
        // Starts as the order that changes nothing, 0 to 89,990. Swapping its first and last
        // entries then moves only table rows 10 and 90,000, as the entries count from row 10.
        std::iota(swapped.begin(), swapped.end(), 0u);
        std::swap(swapped.front(), swapped.back());
        table.reorderRows(10, swapped, CellTable::Reorder::Forward);
    }

    const CellMatcher matcher(queryOf(QStringLiteral("laser"), {}), TextEncoding::Utf8);
    // The reference: each cell below the header is matched by itself, row by row, with no line
    // passed over.
    std::vector<CellPosition> expected;
    for (int row = 1; row < table.rowCount(); ++row) {
        for (int column = 0; column < 3; ++column) {
            if (matcher.matches(table.cell(column, row)))
                expected.push_back({ column, row });
        }
    }
    // Guards the reference: 10 loaded hits and the written one make 11 in the large table, and the
    // small one has 1. An empty reference could otherwise agree with a search that finds nothing.
    QCOMPARE(int(expected.size()), loadedHits.size() + (rows > 90000 ? 1 : 0));
    QVERIFY(tabwick::findAllMatches(table, matcher) == expected);

    // Table order wraps round: the first match after (before) a cell, never the cell itself.
    const auto order = [](CellPosition cell) { return qint64(cell.row) * 3 + cell.column; };
    // Gives the first match that comes after the start in the order of the iterators. Failing
    // that, it takes the first match from the beginning other than the start, and nothing if there
    // is none. Reverse iterators with the opposite comparison turn the same steps into Find
    // Previous.
    const auto firstOther = [](auto begin, auto end, CellPosition from, auto comesAfter) {
        const auto found = std::find_if(begin, end, comesAfter);
        const auto wrapped
            = std::find_if(begin, end, [&](CellPosition cell) { return cell != from; });
        return found != end ? std::optional(*found)
                            : (wrapped != end ? std::optional(*wrapped) : std::nullopt);
    };
    // From every cell of a small table; from each match and the cells beside it in a large one.
    std::vector<CellPosition> starts;
    const int last = table.rowCount() - 1;
    // The row count is part of the loop condition, so the large table adds no starts here.
    // Searching from each of its cells would take far too long.
    for (int row = 1; row <= last && rows < 1000; ++row) {
        for (int column = 0; column < 3; ++column)
            starts.push_back({ column, row });
    }
    // The neighbours are the last cell of the row above and the first cell of the row below. Both
    // go round within rows 1 to the last, so the header is never a start.
    for (const CellPosition &hit : expected) {
        starts.insert(starts.end(),
            { hit, CellPosition { 2, hit.row > 1 ? hit.row - 1 : last },
                CellPosition { 0, hit.row < last ? hit.row + 1 : 1 } });
    }
    for (const CellPosition &from : starts) {
        QCOMPARE(tabwick::findMatch(table, matcher, from, FindDirection::Next),
            firstOther(expected.begin(), expected.end(), from,
                [&](CellPosition cell) { return order(cell) > order(from); }));
        QCOMPARE(tabwick::findMatch(table, matcher, from, FindDirection::Previous),
            firstOther(expected.rbegin(), expected.rend(), from,
                [&](CellPosition cell) { return order(cell) < order(from); }));
    }
}

// Only cells whose bytes change are replaced, each with its new bytes.
void TestFind::replacementsIn()
{
    CellTable table = tableOf(Lasers);
    table.setFixedRows(1);
    // Case-blind: "LASER" becomes "laser" too, but "laser" stays as it was.
    const CellMatcher matcher(queryOf(QStringLiteral("laser"), {}), TextEncoding::Utf8);
    // Four cells match, but three of them already hold "laser" in small letters and would get the
    // bytes they have. Only "LASER" at (2, 3) is a change.
    const CellChanges changes
        = tabwick::replacementsIn(table, matcher, matcher.prepareReplacement(u"laser"));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.cell(0), (CellPosition { 2, 3 }));
    QCOMPARE(changes.text(0), "laser");

    // Limited to column 1: "x laser" keeps its "x ", the cells of column 2 are left alone, and so
    // is the field name "laser" in the fixed row.
    const CellChanges beams
        = tabwick::replacementsIn(table, matcher, matcher.prepareReplacement(u"beam"), { 1 });
    QCOMPARE(beams.count(), 2);
    QCOMPARE(beams.cell(0), (CellPosition { 1, 1 }));
    QCOMPARE(beams.text(0), "x beam");
    QCOMPARE(beams.cell(1), (CellPosition { 1, 3 }));
    QCOMPARE(beams.text(1), "beam");
}

void TestFind::expressionReplacesAsQtDoes_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("replacement");

    // Qt puts the replacement at each empty place, the end included: "-a-b-c-".
    QTest::newRow("empty matches between characters") << u16(u"abc") << u16(u"x*") << u16(u"-");
    QTest::newRow("empty match after a match") << u16(u"aab") << u16(u"a*") << u16(u"-");
    // The step after an empty match must go over the whole character. Stopping between its two
    // UTF-16 units, or within its UTF-8 bytes, would tear it apart.
    QTest::newRow("empty matches pass a surrogate pair whole")
        << u16(u"a\U0001F600b") << u16(u"x*") << u16(u"-");
    // "(*CRLF)" makes the pair the line break, so no empty match falls between the two characters.
    // With the breaks dropped afterwards the result is "-a--b-". An extra match would show as a
    // third dash in the middle.
    QTest::newRow("empty matches pass CR LF whole where it is the line break")
        << u16(u"a\r\nb") << u16(u"(*CRLF)x*") << u16(u"-");
    QTest::newRow("captures, first and last") << u16(u"ab") << u16(u"(a)(b)") << u16(u"\\2\\1");
    // Only \1 refers to a capture here, so the result is "\0\2ab", with the first two references
    // kept as typed.
    QTest::newRow("\\0 and a capture the expression lacks are text")
        << u16(u"ab") << u16(u"(a)") << u16(u"\\0\\2\\1");
    // There is no tenth capture, so the reference is read as \1 followed by "0": "ab" becomes
    // "a0b". With ten captures, as in the next row, the same text gives the last one.
    QTest::newRow("\\10 with one capture is \\1 then 0")
        << u16(u"ab") << u16(u"(a)") << u16(u"\\10");
    QTest::newRow("\\10 with ten captures")
        << u16(u"abcdefghij") << u16(u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)") << u16(u"\\10\\1");
    // The optional group did not match, and its reference is replaced by nothing: "[]".
    QTest::newRow("a capture that took no part") << u16(u"b") << u16(u"(a)?b") << u16(u"[\\1]");
    QTest::newRow("a backslash at the end") << u16(u"a") << u16(u"a") << u16(u"x\\");
    // A backslash does not escape another one. The first stays as text, and the second forms \1
    // with the digit, so the result is a backslash and "a".
    QTest::newRow("an escaped backslash before a digit")
        << u16(u"a") << u16(u"(a)") << u16(u"\\\\1");
    QTest::newRow("no match") << u16(u"abc") << u16(u"z") << u16(u"-");
    // Cells of ASCII are matched as they are, others as text.
    QTest::newRow("the Kelvin sign folds to an ASCII k")
        << u16(u"k") << u16(u"\u212A") << u16(u"-");
    // Holds only when case is ignored. With Match case the cell does not match and the replacement
    // leaves it alone, which the test covers as well.
    QTest::newRow("an ASCII K folds to the Kelvin sign")
        << u16(u"\u212A") << u16(u"K") << u16(u"-");
    // The letter is one character but two bytes in UTF-8, so a dot matched against single bytes
    // would fail here.
    QTest::newRow("a non-ASCII cell, a dot") << u16(u"\u00E9") << u16(u"^.$") << u16(u"-");
    QTest::newRow("an ASCII cell, \\C") << u16(u"ab") << u16(u"^\\C\\C$") << u16(u"-");
}

// Expressions run on PCRE2 itself; matching and replacing read as
// QRegularExpression and QString::replace() have them, with either engine.
void TestFind::expressionReplacesAsQtDoes()
{
    QFETCH(QString, cell);
    QFETCH(QString, expression);
    QFETCH(QString, replacement);

    // Qt's own result serves as the expectation. The expression is built without options here, so
    // it tells cases apart, and the matcher used for replacing below has Match case on to agree
    // with it.
    QString expected = cell;
    expected.replace(QRegularExpression(expression), replacement);
    // A cell takes no line breaks.
    expected.removeIf([](QChar c) { return c == u'\r' || c == u'\n'; });
    // Both engines are asked for by name, as they must give the same answers for the same
    // expression.
    for (const CellMatcher::Engine engine :
        { CellMatcher::Engine::Jit, CellMatcher::Engine::Interpreter }) {
        for (const bool matchCase : { false, true }) {
            const QRegularExpression qt(expression,
                matchCase ? QRegularExpression::NoPatternOption
                          : QRegularExpression::CaseInsensitiveOption);
            const CellMatcher matcher(
                queryOf(expression, matchCase ? u"rc" : u"r"), TextEncoding::Utf8, engine);
            // Compared in both case modes, so a row may match in one and not in the other.
            QCOMPARE(matcher.matches(bytesIn(cell, TextEncoding::Utf8)), qt.match(cell).hasMatch());
        }
        const CellMatcher matcher(queryOf(expression, u"rc"), TextEncoding::Utf8, engine);
        const QByteArray replaced = matcher.replaced(
            bytesIn(cell, TextEncoding::Utf8), matcher.prepareReplacement(replacement));
        QCOMPARE(bytesToText(replaced, TextEncoding::Utf8), expected);
        // A cell the engine gave up on would also be returned unchanged and could look like a
        // plain miss. The count rules that out.
        QCOMPARE(matcher.tooComplexCells(), qint64(0));
    }
}

void TestFind::tooComplexCellsAreNoMisses_data()
{
    QTest::addColumn<int>("tooComplex"); // cells of forty a's and a "!"
    QTest::addColumn<QString>("findAll");
    QTest::addColumn<QString>("refusal");

    // Sixteen a's are little work: the engine finds "!" there.
    QTest::newRow("none") << 0 << u16(u"2 matching cells in 2 rows") << QString();
    QTest::newRow("one") << 1
                         << u16(u"2 matching cells in 2 rows; the expression was too complex for "
                                u"1 cell")
                         << u16(u"The expression was too complex for 1 cell; nothing was replaced");
    // The message has a singular and a plural form, so one and several cells are tested apart.
    QTest::newRow("three") << 3
                           << u16(u"2 matching cells in 2 rows; the expression was too complex "
                                  u"for 3 cells")
                           << u16(u"The expression was too complex for 3 cells; nothing was "
                                  u"replaced");
}

// A cell on which PCRE2 reaches its backtracking limit is neither a match
// nor a miss: it is counted, named, and Replace All then replaces nothing.
void TestFind::tooComplexCellsAreNoMisses()
{
    QFETCH(int, tooComplex);
    QFETCH(QString, findAll);
    QFETCH(QString, refusal);

    // There is no "c", so "(a+)+c" tries each way to divide the a's into groups before it fails.
    // The number of ways doubles with each further "a": sixteen are manageable, forty are not.
    const QByteArray hard = QByteArray(40, 'a') + '!';
    QList<QByteArray> lines { "field", QByteArray(16, 'a') + '!', "b!" };
    for (int i = 0; i < tooComplex; ++i)
        lines.append(hard);
    CellTable table = tableOf(lines);
    table.setFixedRows(1);
    // The "!" alternative would match the hard cells as well, but only after the first alternative
    // has failed at each earlier place. The limit is reached before that.
    const FindQuery query = queryOf(u16(u"(a+)+c|!"), u"r");

    const CellMatcher matcher(query, TextEncoding::Utf8);
    // The count belongs to the matcher and grows over its calls: still 0 after the easy cell, 1
    // after matching the hard one, and 2 after replacing in it, which returns the cell as it was.
    QCOMPARE(matcher.matches(lines[1]), true);
    QCOMPARE(matcher.tooComplexCells(), qint64(0));
    QCOMPARE(matcher.matches(hard), false);
    QCOMPARE(matcher.tooComplexCells(), qint64(1));
    QCOMPARE(matcher.replaced(hard, matcher.prepareReplacement(u"?")), hard);
    QCOMPARE(matcher.tooComplexCells(), qint64(2));

    // The table is moved into the editor here and is read through the editor or the history from
    // now on. The list of lines still holds the cell texts for the comparisons.
    CellTableEditor editor(std::move(table));
    TableHistory history(editor);
    QStandardItemModel shown;
    FindSession session(history, shown);
    // A filter by the expression is refused rather than hiding those cells' rows.
    const FilterOutcome filtered = rowsMeeting(history.editor().table(),
        { 0, FilterCondition::MatchesExpression, u16(u"(a+)+c|!") },
        unitRows(history.editor().table()));
    // The filter's message begins like that of Replace All and has its own ending, so the part
    // before the semicolon is reused: "The expression was too complex for 3 cells" and then "; the
    // filter was not changed".
    QCOMPARE(filtered.error,
        tooComplex > 0 ? refusal.section(u';', 0, 0) + u"; the filter was not changed"_s
                       : QString());
    // Row 1 matches too but is the description row, which is no unit, so only "b!" in row 2 is
    // kept. When a cell was too complex, no row is returned at all.
    QCOMPARE(filtered.rows, tooComplex > 0 ? std::vector<int>() : std::vector<int> { 2 });
    // Runs before Replace All, which would remove the "!" it looks for. It counts the description
    // row, so two rows match where the filter keeps one.
    QCOMPARE(session.findAll(query).status, findAll);
    const FindSession::Report replaced = session.replaceAll(query, u"?");
    QCOMPARE(replaced.refusal, refusal);
    if (tooComplex > 0) {
        // Also the two cells that did match stay as they were: with an unknown result for any
        // cell, nothing is replaced and no step is added.
        QCOMPARE(history.stack().count(), 0);
        QCOMPARE(editor.table().cell(0, 1), lines[1]);
    } else {
        QCOMPARE(replaced.status, u16(u"Replaced 2 cells"));
        QCOMPARE(editor.table().cell(0, 1), QByteArray(16, 'a') + '?');
    }
}

namespace {

// Stops a run at its `stopAt`th look at the progress (never with 0), and
// checks what it is told: never more done than the total, never less than before.
class StopAtLook final : public WorkProgress
{
public:
    // The looks are counted from 1, so a limit of 0 is never met and the run goes to its end.
    explicit StopAtLook(int stopAt)
        : m_stopAt(stopAt)
    {
    }
    bool keepGoing(qint64 done, qint64 total) override
    {
        // Equal values are allowed: a run may report the same amount twice and may report the
        // total. Going back or beyond the total is remembered, and no later look clears it.
        if (done < m_done || done > total)
            m_countsRight = false;
        m_done = done;
        return ++m_looks != m_stopAt;
    }
    int looks() const { return m_looks; }
    bool countsRight() const { return m_countsRight; }

private:
    int m_stopAt;
    int m_looks = 0;
    qint64 m_done = 0;
    bool m_countsRight = true;
};

} // namespace

void TestFind::stoppedRunChangesNothing_data()
{
    QTest::addColumn<bool>("large"); // two threads
    QTest::addColumn<int>("stopAt");

    // Three ways for each size make six rows. The small table shows that a short run also asks
    // whether to go on.
    for (const bool large : { false, true }) {
        const char *size = large ? "100,000 rows" : "50 rows";
        QTest::addRow("%s, stopped at once", size) << large << 1;
        QTest::addRow("%s, stopped at the second look", size) << large << 2;
        QTest::addRow("%s, not stopped", size) << large << 0;
    }
}

// Find All, Replace All and Find Next told to stop change nothing: not the
// table, not the history, not the match list; left alone they finish.
void TestFind::stoppedRunChangesNothing()
{
    QFETCH(bool, large);
    QFETCH(int, stopAt);

    // Both hits lie below row 50, so they exist in the small table as well as in the large one.
    const QList<CellPosition> hits { { 1, 2 }, { 2, 40 } };
    CellTable table = largeTable(hits, large ? 100000 : 50);
    // Read before the table moves into the editor, to compare with the cell after a stopped
    // Replace All.
    const QByteArray before = table.cell(1, 2).toByteArray();
    CellTableEditor editor(std::move(table));
    TableHistory history(editor);
    QStandardItemModel shown;
    FindSession session(history, shown);
    // The list holds the matches of an earlier search.
    QCOMPARE(session.findAll(queryOf(u16(u"u1"), {})).status.isEmpty(), false);
    // The earlier search for "u1" fills the list with a number of rows other than the two that
    // "laser" would give. A list changed by the stopped search would show.
    const int listed = session.matchList().rowCount();
    const FindQuery laser = queryOf(u16(u"laser"), u"r");

    // Each command gets a progress object of its own, since the looks and the amounts done are
    // counted for a single run.
    StopAtLook findAll(stopAt);
    const FindSession::Report found = session.findAll(laser, &findAll);
    StopAtLook findNext(stopAt);
    const CellMatcher matcher(laser, TextEncoding::Utf8);
    // Starts below both hits, so it has to go round the table to reach (1, 2). It must run before
    // Replace All, which leaves no "laser" to find when it is not stopped.
    const std::optional<CellPosition> next = tabwick::findMatch(
        editor.table(), matcher, { 0, 41 }, FindDirection::Next, {}, &findNext);
    StopAtLook replaceAll(stopAt);
    const FindSession::Report replaced = session.replaceAll(laser, u"beam", &replaceAll);
    for (const StopAtLook *progress : { &findAll, &replaceAll, &findNext }) {
        // A run that never asked could not be stopped, and the counts would be right only because
        // none were given.
        QVERIFY(progress->looks() > 0);
        QVERIFY(progress->countsRight());
    }
    // Not stopped, the same three runs must finish. This shows that the texts below come from
    // stopping and not from a search that fails anyway.
    if (stopAt == 0) {
        QCOMPARE(found.status, u16(u"2 matching cells in 2 rows"));
        QCOMPARE(replaced.status, u16(u"Replaced 2 cells"));
        QCOMPARE(editor.table().cell(1, 2), "{beam}");
        QCOMPARE(next, (CellPosition { 1, 2 }));
        return;
    }
    QCOMPARE(found.status, u16(u"Find All was cancelled"));
    QCOMPARE(session.matchList().rowCount(), listed);
    QCOMPARE(replaced.status, u16(u"Replace All was cancelled; nothing was replaced"));
    QCOMPARE(editor.table().cell(1, 2), before);
    QCOMPARE(history.stack().count(), 0);
    QCOMPARE(next, std::nullopt);
}

void TestFind::repeatedQuery_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<bool>("fromSearchBox");
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<bool>("boxFocused");
    QTest::addColumn<std::optional<FindQuery>>("repeated");

    // The box's query is made by its own function and so may have other options than the window's,
    // which has Match case on. The comparison covers the options along with the text.
    const FindQuery box = FindQuery::searchBox(QStringLiteral("box"));
    const FindQuery window = queryOf(QStringLiteral("window"), u"c");
    QTest::newRow("nothing yet, empty box")
        << QString() << false << QString() << false << std::optional<FindQuery>();
    // Before any search there is nothing to repeat, and the text in the box is used even though it
    // has no focus.
    QTest::newRow("nothing yet, box text")
        << QString() << false << QStringLiteral("box") << false << std::optional(box);
    QTest::newRow("window's search, box not focused")
        << QStringLiteral("window") << false << QStringLiteral("box") << false
        << std::optional(window);
    // A focused box with text in it goes before the last search.
    QTest::newRow("window's search, box focused")
        << QStringLiteral("window") << false << QStringLiteral("box") << true << std::optional(box);
    // The focus alone is not enough: an empty box has nothing to search for, so the last search is
    // repeated.
    QTest::newRow("window's search, empty box focused")
        << QStringLiteral("window") << false << QString() << true << std::optional(window);
    QTest::newRow("box's search remembered")
        << QStringLiteral("earlier") << true << QString() << false
        << std::optional(FindQuery::searchBox(QStringLiteral("earlier")));
}

void TestFind::repeatedQuery()
{
    QFETCH(QString, last);
    QFETCH(bool, fromSearchBox);
    QFETCH(QString, boxText);
    QFETCH(bool, boxFocused);
    QFETCH(std::optional<FindQuery>, repeated);

    CellTableEditor editor(tableOf(Lasers));
    TableHistory history(editor);
    QStandardItemModel shown;
    FindSession session(history, shown);
    // No cell of the table contains the texts searched for here, so the session must remember a
    // search even if it found nothing. With neither branch taken, the session has not searched
    // yet.
    if (fromSearchBox)
        session.searchBox(last);
    else if (!last.isEmpty())
        session.find(queryOf(last, u"c"), FindDirection::Next);
    QCOMPARE(session.repeatedQuery(boxText, boxFocused), repeated);
}

// Column 1 of the units holds the edges of each condition; the field name
// and the description hold what the conditions look for, and are never
// looked at.
CellTable filterFixture()
{
    // Units are rows 2 to 13. As numbers count only "10", "-0", "1e3" and "0" in rows 2, 3, 4 and
    // 9. A leading blank, a plus sign, a hexadecimal form and 1e999, which is too large, make a
    // cell no number.
    CellTable table = tableOf({
        "name,10", // 0: field names
        "laser,10", // 1: descriptions
        "u2,10",
        "u3,-0",
        "u4,1e3",
        "u5,",
        "u6, 5",
        "u7,abc",
        "u8,Laser",
        "u9,0",
        "u10,laser gun",
        "u11,+1",
        "u12,0x10",
        "u13,1e999",
    });
    table.setFixedRows(1);
    return table;
}

void TestFind::filterConditions_data()
{
    QTest::addColumn<FilterCondition>("condition");
    QTest::addColumn<QString>("value");
    QTest::addColumn<std::vector<int>>("candidates");
    QTest::addColumn<std::vector<int>>("expected");
    QTest::addColumn<bool>("refused");
    // Taken from a table of its own, built the same way as the one the test filters, so the row
    // numbers agree.
    const std::vector<int> all = unitRows(filterFixture());
    // For the negated conditions: all units except one. The row must be among the units, as its
    // position is erased without a check.
    const auto allBut = [&](int row) {
        std::vector<int> rows = all;
        rows.erase(std::find(rows.begin(), rows.end(), row));
        return rows;
    };
    using C = FilterCondition;
    const std::vector<int> none;
    QTest::newRow("contains, A-Z as a-z")
        << C::Contains << u"LASER"_s << all << std::vector<int> { 8, 10 } << false;
    // An empty text is contained in each cell, also in the empty one in row 5.
    QTest::newRow("contains nothing: every unit")
        << C::Contains << QString() << all << all << false;
    QTest::newRow("is: the whole cell")
        << C::Is << u"laser"_s << all << std::vector<int> { 8 } << false;
    QTest::newRow("is empty") << C::Is << QString() << all << std::vector<int> { 5 } << false;
    QTest::newRow("is not empty") << C::IsNot << QString() << all << allBut(5) << false;
    QTest::newRow("is not") << C::IsNot << u"Laser"_s << all << allBut(8) << false;
    // Row 6 holds " 5" with a blank in front, which is another text than "5".
    QTest::newRow("is: blanks count") << C::Is << u"5"_s << all << none << false;
    // "Laser" begins and ends as asked. "laser gun" begins with an "l" but ends in "n".
    QTest::newRow("expression, case ignored")
        << C::MatchesExpression << u"^l.*r$"_s << all << std::vector<int> { 8 } << false;
    QTest::newRow("expression for the empty cell")
        << C::MatchesExpression << u"^$"_s << all << std::vector<int> { 5 } << false;
    QTest::newRow("bad expression") << C::MatchesExpression << u"("_s << all << none << true;
    // Numbers are compared by value, not as text, so -0 and 0 are equal. "0x10" is not read as a 0
    // followed by something else.
    QTest::newRow("= 0 takes -0") << C::Equal << u"0"_s << all << std::vector<int> { 3, 9 }
                                  << false;
    QTest::newRow("= -0 takes 0") << C::Equal << u"-0"_s << all << std::vector<int> { 3, 9 }
                                  << false;
    QTest::newRow("= 1000 takes 1e3")
        << C::Equal << u"1000"_s << all << std::vector<int> { 4 } << false;
    QTest::newRow("< 0: -0 is not below 0") << C::Less << u"0"_s << all << none << false;
    QTest::newRow("<= 0") << C::LessOrEqual << u"0"_s << all << std::vector<int> { 3, 9 } << false;
    // Only 10 and 1000 are left. " 5" would not be above 5 in any case, but "0x10" is 16 and 1e999
    // is infinite if read loosely, and both would then appear.
    QTest::newRow("> 5: blanks, +1, hex and text are no numbers")
        << C::Greater << u"5"_s << all << std::vector<int> { 2, 4 } << false;
    QTest::newRow(">= 10: exactly the edge")
        << C::GreaterOrEqual << u"10"_s << all << std::vector<int> { 2, 4 } << false;
    QTest::newRow("> 10: one past it")
        << C::Greater << u"10"_s << all << std::vector<int> { 4 } << false;
    // The typed number may have an exponent as well. 1000 itself in row 4 is left out, as the
    // condition is strict.
    QTest::newRow("< 1e3 typed") << C::Less << u"1e3"_s << all << std::vector<int> { 2, 3, 9 }
                                 << false;
    // Blanks round the typed number are ignored, while a blank in a cell makes it no number.
    QTest::newRow("blanks around the typed number")
        << C::Greater << u" 5 "_s << all << std::vector<int> { 2, 4 } << false;
    QTest::newRow("typed text is no number") << C::Equal << u"abc"_s << all << none << true;
    // An empty value is refused for a numeric condition, whereas the text conditions take it as
    // the empty text.
    QTest::newRow("typed nothing is no number") << C::Less << QString() << all << none << true;
    QTest::newRow("typed infinity is no number") << C::Less << u"1e999"_s << all << none << true;
    // Row 2 with its 10 meets the condition too but is not among the candidates, so it does not
    // come back. Of rows 4, 8 and 9 only the 1000 in row 4 is above 5.
    QTest::newRow("added to a filter: only its rows")
        << C::Greater << u"5"_s << std::vector<int> { 4, 8, 9 } << std::vector<int> { 4 } << false;
    // No candidates give no rows, and that is a valid result, not an error.
    QTest::newRow("added to a filter that shows no unit")
        << C::Contains << QString() << none << none << false;
}

void TestFind::filterConditions()
{
    QFETCH(FilterCondition, condition);
    QFETCH(QString, value);
    QFETCH(std::vector<int>, candidates);
    QFETCH(std::vector<int>, expected);
    QFETCH(bool, refused);
    const CellTable table = filterFixture();
    const FilterOutcome outcome = rowsMeeting(table, { 1, condition, value }, candidates);
    QCOMPARE(outcome.rows, expected);
    // Only whether there is a message is compared. A refused condition gives no rows and a reason,
    // while a valid one that finds nothing gives no rows and no message.
    QCOMPARE(!outcome.error.isEmpty(), refused);
    QVERIFY(!outcome.stopped);
}

struct StopAt final : WorkProgress
{
    // The limit is an amount of work done, not a number of looks: the first look that reports this
    // many or more is told to stop. The amounts told are kept for the test to count.
    qint64 stopAt;
    QList<qint64> told;
    explicit StopAt(qint64 rows)
        : stopAt(rows)
    {
    }
    bool keepGoing(qint64 done, qint64) override
    {
        told.append(done);
        return done < stopAt;
    }
};

// A filter told to stop keeps no row, however far it came.
void TestFind::stoppedFilterKeepsNoRow()
{
    // No hits are needed: the condition below, an empty text to contain, is met by each row. An
    // empty result can therefore only come from stopping.
    const CellTable table = largeTable({});
    const std::vector<int> units = unitRows(table);
    StopAt stop(20000);
    const FilterOutcome outcome
        = rowsMeeting(table, { 0, FilterCondition::Contains, QString() }, units, &stop);
    QVERIFY(outcome.stopped);
    QVERIFY(outcome.rows.empty());
    // At least one look was told to go on before the one that stopped, so rows had already been
    // filtered when the result was dropped.
    QVERIFY(stop.told.size() >= 2);
    // With the limit at the number of units, each look before the last unit is told to go on, and
    // all of them are kept.
    StopAt never(qint64(units.size()));
    QCOMPARE(
        rowsMeeting(table, { 0, FilterCondition::Contains, QString() }, units, &never).rows.size(),
        units.size());
}

void TestFind::shownUnitsText_data()
{
    QTest::addColumn<qint64>("shown");
    QTest::addColumn<qint64>("units");
    QTest::addColumn<QString>("expected");
    QTest::newRow("thousands grouped")
        << qint64(498) << qint64(3000) << u"498 of 3,000 units shown"_s;
    // "unit" is singular because there is one in all. The number shown does not decide it.
    QTest::newRow("none of one") << qint64(0) << qint64(1) << u"0 of 1 unit shown"_s;
    QTest::newRow("a million") << qint64(1000000) << qint64(1000000)
                               << u"1,000,000 of 1,000,000 units shown"_s;
}

void TestFind::shownUnitsText()
{
    QFETCH(qint64, shown);
    QFETCH(qint64, units);
    QFETCH(QString, expected);
    QCOMPARE(tabwick::shownUnitsText(shown, units), expected);
}

// In shown rows only, every search passes over hidden rows; without a
// filter, or with the box off, it sees them all.
void TestFind::findInShownRowsOnly_data()
{
    QTest::addColumn<bool>("shownOnly");
    QTest::addColumn<QList<int>>("found");
    QTest::newRow("shown rows only") << true << QList<int> { 3, 6 };
    QTest::newRow("every row") << false << QList<int> { 2, 3, 5, 6 };
}

void TestFind::findInShownRowsOnly()
{
    QFETCH(bool, shownOnly);
    QFETCH(QList<int>, found);
    const CellTable table = tableOf({ "name", "x", "x2", "x3", "y4", "x5", "x6" });
    // The fixed row is set before the shown rows are built from the table, so they know the header
    // from the start.
    CellTable fixed = table;
    fixed.setFixedRows(1);
    ShownRows shown(fixed);
    // Rows 3 and 6 are the only units shown. Rows 2 and 5 contain an "x" too and must be passed
    // over, while "y4" never matches.
    shown.showUnits({ 3, 6 });
    // Holds a pointer to the shown rows, which therefore have to live as long as the scope is
    // used. Left unset, it means that all rows are searched.
    FindScope scope;
    if (shownOnly)
        scope.shownRows = &shown;
    const CellMatcher matcher(queryOf(u"x"_s, u""), TextEncoding::Utf8);
    QList<int> rows;
    for (const CellPosition &cell : tabwick::findAllMatches(fixed, matcher, scope))
        rows.append(cell.row);
    // The description row is shown under any filter.
    QCOMPARE(rows, QList<int> { 1 } + found);
    // Find Next goes round the same rows.
    QList<int> next;
    // Starting on the last match makes the first step go round the end to the description row.
    // From row 6 the filtered search meets 1, 3 and then 6 again.
    CellPosition from { 0, found.last() };
    for (int i = 0; i < found.size() + 1; ++i) {
        const std::optional<CellPosition> match
            = tabwick::findMatch(fixed, matcher, from, FindDirection::Next, scope);
        QVERIFY(match);
        next.append(match->row);
        from = *match;
    }
    QCOMPARE(next, QList<int> { 1 } + found);
    const CellMatcher::Replacement with = matcher.prepareReplacement(u"z");
    // The scope holds for replacing as well. Each match changes, since "x" becomes "z", so there
    // is one change for the description row and one for each unit found.
    QCOMPARE(tabwick::replacementsIn(fixed, matcher, with, scope).count(), found.size() + 1);
}

// Every search passes over the columns a view hides: the first and the last
// column, all but one, and a list of hidden columns shorter than the table
// (the rest shown). Each cell of the table matches, the empty ones too.
void TestFind::hiddenColumnsAreNeverLookedAt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::vector<bool>>("hidden");
    QTest::addColumn<QList<int>>("shown");

    // Matches at the start of any text, so each cell that is looked at is a match, and a hidden
    // column that is looked at shows up in the result.
    const QString anything = QStringLiteral("^");
    QTest::newRow("none") << anything << std::vector<bool> {} << QList<int> { 0, 1, 2, 3 };
    // The list has one entry for four columns. Columns beyond its end count as shown and must not
    // be read from the list.
    QTest::newRow("the first") << anything << std::vector<bool> { true } << QList<int> { 1, 2, 3 };
    QTest::newRow("the last") << anything << std::vector<bool> { false, false, false, true }
                              << QList<int> { 0, 1, 2 };
    QTest::newRow("all but column 0")
        << anything << std::vector<bool> { false, true, true, true } << QList<int> { 0 };
    // With all columns hidden there is nothing to look at, and a search going round the table
    // still has to end.
    QTest::newRow("every column") << anything << std::vector<bool> { true, true, true, true }
                                  << QList<int> {};
    QTest::newRow("a short list: the rest shown")
        << anything << std::vector<bool> { false, true } << QList<int> { 0, 2, 3 };
    // Row 2 stores two cells: its others match as empty cells.
    QTest::newRow("plain text, the last hidden")
        << QStringLiteral("x") << std::vector<bool> { false, false, false, true }
        << QList<int> { 0, 1, 2 };
}

void TestFind::hiddenColumnsAreNeverLookedAt()
{
    QFETCH(QString, text);
    QFETCH(std::vector<bool>, hidden);
    QFETCH(QList<int>, shown);

    // Plain text gets a table where "x" fills the stored cells. The expression gets one whose last
    // row stores only two of its four cells.
    const bool plain = text != QStringLiteral("^");
    CellTable table = parseCsv(plain ? "h,h,h,h\nx,x,x,x\nx,x,x,x\n" : "h,h,h,h\na,b,c,d\ne,f\n");
    table.setFixedRows(1);
    const CellMatcher matcher(queryOf(text, plain ? u"" : u"r"), TextEncoding::Utf8);
    FindScope scope;
    scope.hiddenColumns = hidden;
    // Built row by row from the shown columns, which is table order, so the lists can be compared
    // as they are.
    QList<CellPosition> expected;
    for (int row = 1; row < 3; ++row) {
        for (const int column : shown)
            expected.append({ column, row });
    }

    const std::vector<CellPosition> all = tabwick::findAllMatches(table, matcher, scope);
    QCOMPARE(QList<CellPosition>(all.begin(), all.end()), expected);

    // Next from the first cell and Previous from the last meet the same cells in turn.
    QCOMPARE(matchesInTurn(table, matcher, { 0, 1 }, FindDirection::Next, scope, expected.size()),
        expected);
    // Starts at the last cell and meets the matches backwards, so the list is turned round before
    // comparing. In some rows the start cell itself is in a hidden column and must be passed over.
    QList<CellPosition> previous
        = matchesInTurn(table, matcher, { 3, 2 }, FindDirection::Previous, scope, expected.size());
    std::reverse(previous.begin(), previous.end());
    QCOMPARE(previous, expected);
    // With nothing expected, the limit in the calls above is 0 and no search is made. This one
    // asks for a match and must come back empty.
    if (expected.isEmpty())
        QCOMPARE(matchesInTurn(table, matcher, { 0, 1 }, FindDirection::Next, scope, 1),
            QList<CellPosition>());

    // Replace changes only the cells shown.
    const CellChanges changes
        = tabwick::replacementsIn(table, matcher, matcher.prepareReplacement(u"z"), scope);
    // The new text differs in each matching cell, also in those the short row does not store: an
    // empty cell becomes "z". Matches and changes are therefore equal in number.
    QCOMPARE(changes.count(), int(expected.size()));
}

// Starts a QCoreApplication only, as nothing here opens a window. The item model and the table
// classes work without one.
QTEST_GUILESS_MAIN(TestFind)
#include "tst_find.moc"
