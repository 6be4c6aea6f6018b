/*
 * Checks how a column is computed from an expression over the other fields and written back to the
 * table. The lowest layer turns a double into cell text; above it evaluateColumn gives texts or an
 * error without touching the table, and setColumn writes them through a TableHistory as one undo
 * step or refuses and writes nothing. Most tests share the small table of units(), whose header
 * takes two rows, so the first unit is row 2. Tests of refusals compare the column and the length
 * of the undo stack with what they were before.
 */
#include "tablerows.h"

#include "celltable.h"
#include "columnexpression.h"
#include "numbertext.h"
#include "setcolumn.h"
#include "shownrows.h"
#include "tableeditor.h"
#include "tablehistory.h"
#include "workprogress.h"

#include <QJSEngine>
#include <QTest>

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

using namespace tabwick;
using namespace Qt::StringLiterals;

namespace {

// Columns of the units table below.
constexpr int Name = 0;
// These numbers have to follow the order of the first row in units(), as the tests address cells
// by them.
constexpr int Faction = 1;
constexpr int Cost = 2;
constexpr int Speed = 3;

// Field names, their descriptions, then three units.
Rows units()
{
    // Rows 0 and 1 are names and descriptions, so Fighter is row 2, Raider 3 and Hauler 4. The
    // values are chosen for edge cases: a negative speed, a cost that gives 5.5 when multiplied by
    // 1.1, a cell written as 1e3, and a field name with a blank, which can only be reached through
    // field().
    return {
        { "name", "faction", "cost", "speed", "armor", "shield front" },
        { "Unit name", "Who builds it", "Credits", "m/s", "Plates", "Front shield" },
        { "Fighter", "Empire", "100", "120", "35", "7.5" },
        { "Raider", "Pirates", "20", "-80", "4", "0" },
        { "Hauler", "Guild", "5", "30", "100", "1e3" },
    };
}

// Reads the unit rows only, so the header cells are left out and the result has one entry for each
// unit, in row order.
QByteArrayList columnOf(const CellTable &table, int column)
{
    QByteArrayList cells;
    for (const int row : unitRows(table))
        cells.append(table.cell(column, row).toByteArray());
    return cells;
}

// Gives the texts in the order the changes are held; the positions that belong to them are checked
// apart, in expressions().
QByteArrayList textsOf(const CellChanges &cells)
{
    QByteArrayList texts;
    for (int i = 0; i < cells.count(); ++i)
        texts.append(cells.text(i).toByteArray());
    return texts;
}

// Says stop the first time it is asked.
class StopAtOnce final : public WorkProgress
{
public:
    // The answer is the same at each call, so the counter shows whether the caller asked again
    // after it had been told to stop.
    bool keepGoing(qint64, qint64) override
    {
        ++asked;
        return false;
    }
    int asked = 0;
};

// An expression that never ends.
const QString Endless = u"(function () { while (true) {} })()"_s;

} // namespace

class TestCompute : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void numberTexts_data();
    void numberTexts();
    void variableNames_data();
    void variableNames();
    void expressions_data();
    void expressions();
    void failures_data();
    void failures();
    void windows1252Texts();
    void endlessExpressionStopped();
    void endlessExpressionTimedOut();
    void oneUndoStep();
    void writtenColumn_data();
    void writtenColumn();
    void unreadableCellWritesNothing_data();
    void unreadableCellWritesNothing();
    void fieldNamesStayData();
    void unitRowsSkipHeader_data();
    void unitRowsSkipHeader();
};

// The rows sit on the borders where the notation changes: whole numbers keep plain digits below
// 1e21, fractions down to 1e-6, and beyond these an exponent is written. An empty text stands for
// a value that has none.
void TestCompute::numberTexts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("text"); // empty: no text

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    QTest::newRow("zero") << 0.0 << "0"_ba;
    QTest::newRow("minus zero is written as zero") << -0.0 << "0"_ba;
    QTest::newRow("one") << 1.0 << "1"_ba;
    QTest::newRow("minus one") << -1.0 << "-1"_ba;
    QTest::newRow("a whole number: no decimal point") << 110.0 << "110"_ba;
    // 1.1 has no exact double, so the product is the next double above 110. Its shortest digits
    // that read back the same are these seventeen, and the text must not hide the difference.
    QTest::newRow("100 * 1.1, not quite 110") << 100 * 1.1 << "110.00000000000001"_ba;
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << "0.30000000000000004"_ba;
    QTest::newRow("shortest digits of 0.1") << 0.1 << "0.1"_ba;
    QTest::newRow("negative fraction") << -123.45 << "-123.45"_ba;
    QTest::newRow("2^53") << 9007199254740992.0 << "9007199254740992"_ba;
    QTest::newRow("2^53 + 2") << 9007199254740994.0 << "9007199254740994"_ba;
    QTest::newRow("last plain whole number, 1e21 less a step")
        << 999999999999999868928.0 << "999999999999999900000"_ba;
    QTest::newRow("1e20: plain digits") << 1e20 << "100000000000000000000"_ba;
    QTest::newRow("1e21: the first exponent") << 1e21 << "1e21"_ba;
    QTest::newRow("-1.5e21") << -1.5e21 << "-1.5e21"_ba;
    QTest::newRow("largest double")
        << std::numeric_limits<double>::max() << "1.7976931348623157e308"_ba;
    QTest::newRow("1e-6: the smallest plain fraction") << 1e-6 << "0.000001"_ba;
    QTest::newRow("1.5e-6") << 1.5e-6 << "0.0000015"_ba;
    QTest::newRow("1e-7: the first small exponent") << 1e-7 << "1e-7"_ba;
    QTest::newRow("-2.5e-7") << -2.5e-7 << "-2.5e-7"_ba;
    QTest::newRow("smallest normal double")
        << std::numeric_limits<double>::min() << "2.2250738585072014e-308"_ba;
    QTest::newRow("smallest subnormal double")
        << std::numeric_limits<double>::denorm_min() << "5e-324"_ba;
    QTest::newRow("NaN has no text") << nan << QByteArray();
    QTest::newRow("infinity has no text") << infinity << QByteArray();
    QTest::newRow("minus infinity has no text") << -infinity << QByteArray();
}

// Holds each text against three measures: the expected bytes, the double it reads back to, and
// what JavaScript writes for the same number.
void TestCompute::numberTexts()
{
    QFETCH(double, value);
    QFETCH(QByteArray, text);
    const std::optional<QByteArray> written = numberText(value);
    if (text.isEmpty()) {
        QVERIFY(!written);
        return;
    }
    QVERIFY(written);
    QCOMPARE(*written, text);
    double readBack = 0;
    // The end pointer must be the end of the text: from_chars stops at the first character it
    // cannot use, so an error code alone would let trailing characters pass.
    const auto [end, error] = std::from_chars(written->cbegin(), written->cend(), readBack);
    QCOMPARE(error, std::errc());
    QCOMPARE(end, written->cend());
    // Values are compared, not bits: minus zero is written as 0, reads back as plus zero, and the
    // two compare equal.
    QCOMPARE(readBack, value);
    // As JavaScript writes the number, less the '+' of an exponent.
    QJSEngine engine;
    const QString javaScript = engine.evaluate(u"(function (x) { return String(x); })"_s)
                                   .call({ QJSValue(value) })
                                   .toString();
    // JavaScript writes 1e+21 where numberText writes 1e21, so the plus is dropped before the
    // comparison. Negative exponents such as 1e-7 are the same in both.
    QCOMPARE(QString::fromLatin1(*written), QString(javaScript).replace(u"e+"_s, u"e"_s));
}

// A name that is no variable can still be reached with field(). The refused ones would not parse,
// cannot be bound, or would hide something the expressions need, such as round or undefined. The
// check is for exact case: Class passes, class does not.
void TestCompute::variableNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("variable");

    QTest::newRow("letters") << u"cost"_s << true;
    QTest::newRow("underscore and digits") << u"shield_2"_s << true;
    QTest::newRow("dollar first") << u"$x"_s << true;
    QTest::newRow("upper case reserved word is a name") << u"Class"_s << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("a blank inside") << u"shield front"_s << false;
    QTest::newRow("digit first") << u"2nd"_s << false;
    QTest::newRow("letter beyond ASCII") << u"vitesse_é"_s << false;
    QTest::newRow("reserved word") << u"class"_s << false;
    QTest::newRow("strict mode cannot bind it") << u"arguments"_s << false;
    QTest::newRow("hides a value of the language") << u"undefined"_s << false;
    QTest::newRow("the expressions' own function") << u"round"_s << false;
    QTest::newRow("field()") << u"field"_s << false;
    QTest::newRow("code") << u"a);while(1){}(b"_s << false;
}

void TestCompute::variableNames()
{
    QFETCH(QString, name);
    QFETCH(bool, variable);
    QCOMPARE(isVariableName(name), variable);
}

// The expected cells stand in the order Fighter, Raider, Hauler, whose costs are 100, 20 and 5 and
// whose speeds are 120, -80 and 30.
void TestCompute::expressions_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QByteArrayList>("cells"); // the three units' new cells

    QTest::newRow("cost * 1.1") << Cost << u"cost * 1.1"_s
                                << QByteArrayList { "110.00000000000001", "22", "5.5" };
    QTest::newRow("round(cost * 1.1), halves away from zero")
        << Cost << u"round(cost * 1.1)"_s << QByteArrayList { "110", "22", "6" };
    QTest::newRow("round to one digit")
        << Cost << u"round(cost / 3, 1)"_s << QByteArrayList { "33.3", "6.7", "1.7" };
    // A negative digit count rounds left of the point: 20 * 123 is 2460 and becomes 2500, 5 * 123
    // is 615 and becomes 600.
    QTest::newRow("round to hundreds")
        << Cost << u"round(cost * 123, -2)"_s << QByteArrayList { "12300", "2500", "600" };
    // -80 / 32 is -2.5, which goes away from zero to -3. JavaScript's own Math.round would give
    // -2.
    QTest::newRow("round of a negative half")
        << Speed << u"round(speed / 32)"_s << QByteArrayList { "4", "-3", "1" };
    // The double nearest to 1.005 lies slightly below it, so scaling by 100 and rounding would
    // give 1. Working on the digits as written gives 1.01.
    QTest::newRow("round(1.005, 2) on the decimal digits")
        << Cost << u"round(1.005, 2)"_s << QByteArrayList { "1.01", "1.01", "1.01" };
    QTest::newRow("round(-2.675, 2)")
        << Cost << u"round(-2.675, 2)"_s << QByteArrayList { "-2.68", "-2.68", "-2.68" };
    // Ten to the power of 400 is beyond a double, so a result scaled by it would be infinite. With
    // more places asked for than the number has digits, it stays as it is.
    QTest::newRow("round beyond a double's digits")
        << Cost << u"round(cost / 7, 400)"_s
        << QByteArrayList { "14.285714285714286", "2.857142857142857", "0.7142857142857143" };
    QTest::newRow("round far left of the point")
        << Cost << u"round(cost, -400)"_s << QByteArrayList { "0", "0", "0" };
    QTest::newRow("round of a whole large number")
        << Cost << u"round(cost * 1e300, 2)"_s << QByteArrayList { "1e302", "2e301", "5e300" };
    QTest::newRow("round of a small negative is 0, not -0")
        << Cost << u"round(-0.4)"_s << QByteArrayList { "0", "0", "0" };
    QTest::newRow("speed + armor / 10")
        << Speed << u"speed + armor / 10"_s << QByteArrayList { "123.5", "-79.6", "40" };
    QTest::newRow("a text") << Faction << u"\"Pirates\""_s
                            << QByteArrayList { "Pirates", "Pirates", "Pirates" };
    QTest::newRow("name + \"_mk2\"")
        << Name << u"name + \"_mk2\""_s
        << QByteArrayList { "Fighter_mk2", "Raider_mk2", "Hauler_mk2" };
    QTest::newRow("field(\"shield front\")")
        << Cost << u"field(\"shield front\")"_s << QByteArrayList { "7.5", "0", "1000" };
    QTest::newRow("field() of an identifier")
        << Cost << u"field(\"armor\") * 2"_s << QByteArrayList { "70", "8", "200" };
    // For Fighter this is 50 + 120 + 120 = 290, for Raider 20 + 0 + 80 = 100, for Hauler 5 + 30 +
    // 30 = 65.
    QTest::newRow("min, max, abs") << Cost << u"min(cost, 50) + max(speed, 0) + abs(speed)"_s
                                   << QByteArrayList { "290", "100", "65" };
    QTest::newRow("a comparison gives 1 or 0")
        << Cost << u"cost > 10"_s << QByteArrayList { "1", "1", "0" };
    QTest::newRow("text compared with ===")
        << Cost << u"faction === \"Pirates\" ? cost * 2 : cost"_s
        << QByteArrayList { "100", "40", "5" };
    QTest::newRow("a number cell joined to a text")
        << Name << u"name + \" \" + cost"_s
        << QByteArrayList { "Fighter 100", "Raider 20", "Hauler 5" };
    QTest::newRow("1e3 in a cell reads as 1000")
        << Cost << u"field(\"shield front\") + 1"_s << QByteArrayList { "8.5", "1", "1001" };
    QTest::newRow("an integral result of a fraction")
        << Cost << u"cost * 0.5 * 2"_s << QByteArrayList { "100", "20", "5" };
    QTest::newRow("JavaScript's own functions")
        << Name << u"name.toUpperCase()"_s << QByteArrayList { "FIGHTER", "RAIDER", "HAULER" };
    QTest::newRow("a template literal")
        << Name << u"`${name} ${cost}`"_s
        << QByteArrayList { "Fighter 100", "Raider 20", "Hauler 5" };
    // The comment runs to the end of its line, so whatever source is put after the expression must
    // start on a new one.
    QTest::newRow("a comment") << Cost << u"cost // doubled later"_s
                               << QByteArrayList { "100", "20", "5" };
}

void TestCompute::expressions()
{
    QFETCH(int, column);
    QFETCH(QString, expression);
    QFETCH(QByteArrayList, cells);
    const CellTable table = tableOf(units());
    const std::vector<int> rows = unitRows(table);
    const ColumnResults results = evaluateColumn(table, column, rows, expression);
    QCOMPARE(results.error, QString());
    QCOMPARE(results.status, ColumnResults::Status::Done);
    QCOMPARE(textsOf(results.cells), cells);
    // Each result names the cell it is for, in the order of the rows given. Without this, texts
    // could be right and still land in another unit's row.
    for (int i = 0; i < results.cells.count(); ++i)
        QCOMPARE(results.cells.cell(i), (CellPosition { column, rows[size_t(i)] }));
}

// An error names the first unit that fails. One that does not depend on the cells shows up at
// Fighter; one caused by the changed cost shows up at Raider, after Fighter has been computed
// without trouble.
void TestCompute::failures_data()
{
    QTest::addColumn<QByteArray>("raiderCost"); // the second unit's cost cell
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("error");

    QTest::newRow("an unknown name")
        << "20"_ba << u"costs * 2"_s
        << u"The expression fails for unit \"Fighter\", field \"cost\":\r"
           "ReferenceError: costs is not defined"_s;
    QTest::newRow("a syntax error")
        << "20"_ba << u"cost *"_s << u"The expression cannot be read:\rSyntaxError: "_s;
    QTest::newRow("an empty expression") << "20"_ba << u"  "_s << u"Type an expression."_s;
    QTest::newRow("a text cell in arithmetic")
        << "n/a"_ba << u"cost * 1.1"_s
        << u"The expression needs a number from unit \"Raider\", field \"cost\", which holds "
           "\"n/a\"."_s;
    // JavaScript turns an empty text into 0, a text with blanks around it into its number, and
    // 0x14 into 20. Those cells are refused here, so a blank or oddly written cell never counts as
    // a number unnoticed.
    QTest::newRow("an empty cell is no number")
        << ""_ba << u"round(cost * 1.1)"_s
        << u"The expression needs a number from unit \"Raider\", field \"cost\", which holds "
           "\"\"."_s;
    QTest::newRow("blanks around digits are no number")
        << " 20"_ba << u"cost - 1"_s
        << u"The expression needs a number from unit \"Raider\", field \"cost\", which holds "
           "\" 20\"."_s;
    QTest::newRow("hexadecimal is no number")
        << "0x14"_ba << u"min(cost, 5)"_s << u"field \"cost\", which holds \"0x14\"."_s;
    QTest::newRow("through field()")
        << "many"_ba << u"speed + field(\"cost\") / 10"_s
        << u"The expression needs a number from unit \"Raider\", field \"cost\", which holds "
           "\"many\"."_s;
    QTest::newRow("no field of that name")
        << "20"_ba << u"field(\"shield back\")"_s
        << u"The expression fails for unit \"Fighter\", field \"cost\":\r"
           "ReferenceError: no field is named \"shield back\""_s;
    // With a cost of 0 Raider divides 0 by 0, which is NaN, while in the next row -80 / 0 is
    // infinite. The two get different messages.
    QTest::newRow("NaN from numbers")
        << "0"_ba << u"cost / cost"_s
        << u"The expression gives no number (NaN) for unit \"Raider\", "
           "field \"cost\"."_s;
    QTest::newRow("a division by zero") << "0"_ba << u"speed / cost"_s
                                        << u"The expression gives an infinite number for unit "
                                           "\"Raider\", field \"cost\" (a division by zero?)."_s;
    QTest::newRow("undefined") << "20"_ba << u"undefined"_s
                               << u"The expression gives neither a number nor a text for unit "
                                  "\"Fighter\", field \"cost\" (undefined)."_s;
    QTest::newRow("an object") << "20"_ba << u"({})"_s
                               << u"neither a number nor a text for unit \"Fighter\""_s;
    QTest::newRow("a thrown error")
        << "20"_ba << u"(function () { throw new Error(\"no\"); })()"_s
        << u"The expression fails for unit \"Fighter\", field \"cost\":\r"
           "Error: no"_s;
}

void TestCompute::failures()
{
    QFETCH(QByteArray, raiderCost);
    QFETCH(QString, expression);
    QFETCH(QString, error);
    CellTableEditor editor(tableOf(units()));
    // Row 3 is Raider. The cell is set straight in the table before the history exists, so the
    // undo stack still starts empty.
    editor.table().setCell(Cost, 3, raiderCost);
    TableHistory history(editor);
    const std::vector<int> rows = unitRows(editor.table());
    const QByteArrayList before = columnOf(editor.table(), Cost);

    const SetColumnOutcome outcome = setColumn(history, Cost, rows, expression, nullptr);
    // Some rows give only a part of the message, so the text is searched for and not compared
    // whole.
    QVERIFY2(outcome.refusal.contains(error), qPrintable(outcome.refusal));
    QVERIFY(outcome.refusal.endsWith(u"\r\rNothing has been changed."_s));
    QVERIFY(!outcome.stopped);
    QCOMPARE(columnOf(editor.table(), Cost), before);
    QCOMPARE(history.stack().count(), 0);
}

void TestCompute::windows1252Texts()
{
    CellTableEditor editor(tableOf(units()));
    editor.table().setEncoding(TextEncoding::Windows1252);
    TableHistory history(editor);
    const std::vector<int> rows = unitRows(editor.table());

    QCOMPARE(setColumn(history, Name, rows, u"name + \"é\""_s, nullptr).refusal, QString());
    // One byte for the added letter: the text is stored in the encoding of the table, not in
    // UTF-8.
    QCOMPARE(columnOf(editor.table(), Name),
        (QByteArrayList { "Fighter\xe9", "Raider\xe9", "Hauler\xe9" }));

    // The name in the message already ends with the letter the first call added. The refused call
    // adds no step, so the count below stays at 1.
    const SetColumnOutcome refused = setColumn(history, Name, rows, u"name + \"ł\""_s, nullptr);
    QVERIFY2(
        refused.refusal.startsWith(
            u"The text the expression gives for unit \"Fighter\xe9\", field \"name\" holds the "
            "character ł (U+0142), which this file's encoding, Windows-1252, cannot store."_s),
        qPrintable(refused.refusal));
    QCOMPARE(history.stack().count(), 1);
}

void TestCompute::endlessExpressionStopped()
{
    CellTableEditor editor(tableOf(units()));
    TableHistory history(editor);
    const std::vector<int> rows = unitRows(editor.table());
    StopAtOnce progress;
    // Only Fighter costs more than 50, so the very first unit runs into the endless part. Being
    // stopped is no refusal: the outcome says stopped, the message is empty, and nothing has been
    // written.
    const SetColumnOutcome outcome
        = setColumn(history, Cost, rows, u"cost > 50 ? "_s + Endless + u" : 1"_s, &progress);
    QVERIFY(outcome.stopped);
    QCOMPARE(outcome.refusal, QString());
    QCOMPARE(progress.asked, 1);
    QCOMPARE(columnOf(editor.table(), Cost), (QByteArrayList { "100", "20", "5" }));
    QCOMPARE(history.stack().count(), 0);
}

void TestCompute::endlessExpressionTimedOut()
{
    const CellTable table = tableOf(units());
    const std::vector<int> rows = unitRows(table);
    // No progress object is given here, so the time limit of 100 ms is the one thing that can end
    // the expression. No cells are handed back, not even those of finished rows.
    const ColumnResults results
        = evaluateColumn(table, Cost, rows, Endless, { nullptr, std::chrono::milliseconds(100) });
    QCOMPARE(results.status, ColumnResults::Status::TimedOut);
    QCOMPARE(results.cells.count(), 0);
}

// Undo and redo move the whole column at once. The second call gets row 3 alone and must leave the
// other units as they are, which also shows the singular in the step's text.
void TestCompute::oneUndoStep()
{
    CellTableEditor editor(tableOf(units()));
    TableHistory history(editor);
    const std::vector<int> rows = unitRows(editor.table());
    const QByteArrayList before = columnOf(editor.table(), Cost);

    QCOMPARE(setColumn(history, Cost, rows, u"round(cost * 1.1)"_s, nullptr).refusal, QString());
    QCOMPARE(history.stack().count(), 1);
    QCOMPARE(history.stack().text(0), u"Set cost in 3 rows"_s);
    QCOMPARE(columnOf(editor.table(), Cost), (QByteArrayList { "110", "22", "6" }));
    QCOMPARE(editor.table().cell(Cost, 1), "Credits"); // the description row stays

    history.stack().undo();
    QCOMPARE(columnOf(editor.table(), Cost), before);
    history.stack().redo();
    QCOMPARE(columnOf(editor.table(), Cost), (QByteArrayList { "110", "22", "6" }));

    // Only the rows given: as a filter gives the shown ones.
    const std::vector<int> second { 3 };
    QCOMPARE(setColumn(history, Faction, second, u"\"Guild\""_s, nullptr).refusal, QString());
    QCOMPARE(history.stack().text(1), u"Set faction in 1 row"_s);
    QCOMPARE(columnOf(editor.table(), Faction), (QByteArrayList { "Empire", "Guild", "Guild" }));
}

// A column whose cells would all stay the same adds no step. A text with a comma is stored with
// quotes around it, because the bare comma would split the cell when the file is read again.
void TestCompute::writtenColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QByteArrayList>("cells"); // the three units' cells afterwards
    QTest::addColumn<int>("steps");

    QTest::newRow("the same cells are no step")
        << Cost << u"cost"_s << QByteArrayList { "100", "20", "5" } << 0;
    QTest::newRow("the same cells through field() are no step")
        << Cost << u"field(\"cost\") * 1"_s << QByteArrayList { "100", "20", "5" } << 0;
    QTest::newRow("a comma: quoted to read back")
        << Name << u"name + \", \" + faction"_s
        << QByteArrayList { "\"Fighter, Empire\"", "\"Raider, Pirates\"", "\"Hauler, Guild\"" }
        << 1;
}

void TestCompute::writtenColumn()
{
    QFETCH(int, column);
    QFETCH(QString, expression);
    QFETCH(QByteArrayList, cells);
    QFETCH(int, steps);
    CellTableEditor editor(tableOf(units()));
    TableHistory history(editor);
    const std::vector<int> rows = unitRows(editor.table());
    QCOMPARE(setColumn(history, column, rows, expression, nullptr).refusal, QString());
    QCOMPARE(columnOf(editor.table(), column), cells);
    QCOMPARE(history.stack().count(), steps);
}

// In the first row only Hauler, with cost 5, gets the text with the odd quote. Fighter and Raider
// must stay unwritten all the same, so all texts have to be checked before the first is stored.
void TestCompute::unreadableCellWritesNothing_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("refusal"); // how the refusal begins
    QTest::addColumn<QString>("reason"); // what it says is wrong

    // The first two units' texts are fine; the third one's odd quote is not.
    QTest::newRow("an odd quote in the last unit's text")
        << u"cost < 10 ? \"5\\\" gun\" : \"plain\""_s
        << u"The text for the cell of unit \"Hauler\", field \"name\" cannot be written"_s
        << u"odd number of double quotes"_s;
    QTest::newRow("a line break")
        << u"name + \"\\n\""_s
        << u"The text for the cell of unit \"Fighter\", field \"name\" cannot be written"_s
        << u"line break"_s;
}

void TestCompute::unreadableCellWritesNothing()
{
    QFETCH(QString, expression);
    QFETCH(QString, refusal);
    QFETCH(QString, reason);
    CellTableEditor editor(tableOf(units()));
    TableHistory history(editor);
    const std::vector<int> rows = unitRows(editor.table());
    const SetColumnOutcome outcome = setColumn(history, Name, rows, expression, nullptr);
    QVERIFY2(outcome.refusal.startsWith(refusal), qPrintable(outcome.refusal));
    QVERIFY2(outcome.refusal.contains(reason), qPrintable(outcome.refusal));
    QCOMPARE(columnOf(editor.table(), Name), (QByteArrayList { "Fighter", "Raider", "Hauler" }));
    QCOMPARE(history.stack().count(), 0);
}

void TestCompute::fieldNamesStayData()
{
    // Field names that would be code if they were pasted into the source.
    const QByteArray names[] = { "a); throw 1; (", "x\ny", "\") + (\"", "cost" };
    // Row 2 holds 1, 2, 3 and 4, the last in the field cost. Column 0 then gives 1 * 10 + 4 = 14,
    // column 1 gives 24 and column 2 gives 34, so a wrong field would show in the tens.
    CellTable table(4, 3);
    for (int column = 0; column < 4; ++column) {
        table.setCell(column, 0, names[column]);
        table.setCell(column, 2, QByteArray::number(column + 1));
    }
    table.setFixedRows(1);
    const std::vector<int> rows { 2 };
    for (int column = 0; column < 3; ++column) {
        // The name is escaped into a string literal of the expression: a line feed becomes a
        // backslash and n, a quote gets a backslash before it. After parsing, field() gets the
        // very bytes of the name again.
        const QString expression = u"field(%1) * 10 + cost"_s.arg(u"\""_s
            + QString::fromUtf8(names[column]).replace(u'\n', u"\\n"_s).replace(u'"', u"\\\""_s)
            + u"\""_s);
        const ColumnResults results = evaluateColumn(table, 0, rows, expression);
        QCOMPARE(results.error, QString());
        QCOMPARE(
            textsOf(results.cells), QByteArrayList { QByteArray::number((column + 1) * 10 + 4) });
    }
}

// One fixed row means a header of two rows, names and descriptions. A table without a fixed row
// has no header, so its rows count from 0.
void TestCompute::unitRowsSkipHeader_data()
{
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<int>("fixedRows");
    QTest::addColumn<std::vector<int>>("rows");

    QTest::newRow("the field names fixed: units below the descriptions")
        << 5 << 1 << std::vector<int> { 2, 3, 4 };
    QTest::newRow("only the two header rows") << 2 << 1 << std::vector<int> {};
    QTest::newRow("no fixed row: every row") << 3 << 0 << std::vector<int> { 0, 1, 2 };
    QTest::newRow("no rows") << 0 << 0 << std::vector<int> {};
}

void TestCompute::unitRowsSkipHeader()
{
    QFETCH(int, rowCount);
    QFETCH(int, fixedRows);
    QFETCH(std::vector<int>, rows);
    CellTable table(2, rowCount);
    table.setFixedRows(fixedRows);
    QCOMPARE(unitRows(table), rows);
}

QTEST_GUILESS_MAIN(TestCompute)
#include "tst_compute.moc"
