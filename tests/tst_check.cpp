/*
 * Tests the check of a table's entries against reference lists, from splitting one cell up to
 * correcting many cells in a single undo step. The first tests call the building blocks alone:
 * they split cells into pieces, collect known names and measure how far apart two names are. The
 * later ones build a Checked, which stacks a session on a history on an editor and runs a first
 * check at once. They then compare the listed problems, the status text and the cells. After a
 * fix, the lines and the status are those of a new check.
 */
#include "tablerows.h"

#include "celltable.h"
#include "entrycheck.h"
#include "entrychecksession.h"
#include "entrygrammar.h"
#include "problemlistmodel.h"
#include "referencenames.h"
#include "tableeditor.h"
#include "tablehistory.h"

#include <QAbstractItemModelTester>
#include <QTest>

#include <initializer_list>
#include <vector>

using namespace tabwick;
using namespace Qt::StringLiterals;

namespace {

// Positions of two lists in ReferenceLists. They have to match the lists that the field names
// "mounts" and "cargo" select, or the checks would run against empty lists.
constexpr int Mounts = 0;
constexpr int Cargo = 5;

// Reference lists whose values are `mounts` and `cargo`; the other lists are empty.
ReferenceLists listsOf(const QList<QByteArray> &mounts, const QList<QByteArray> &cargo = {})
{
    // Names receives the same texts only to keep both parts equally long. Values is what supplies
    // the known entries: knownNames() and suggestion() below fill that part alone.
    ReferenceLists lists;
    lists[Mounts].Values = mounts;
    lists[Mounts].Names = mounts;
    lists[Cargo].Values = cargo;
    lists[Cargo].Names = cargo;
    return lists;
}

// A small units table: the field names, their descriptions, then units.
Rows unitsWith(std::initializer_list<std::vector<QByteArray>> units)
{
    // Two rows come before the units, so the first unit is in row 2 and its mounts cell is at
    // column 1, row 2. The cell positions in the tests below count on this.
    Rows rows { { "name", "mounts", "speed", "cargo" },
        { "Unit name", "Weapon mounts", "m/s", "Goods carried" } };
    rows.insert(rows.end(), units);
    return rows;
}

// An entry's name is what stands before its first semicolon, so these lists know laser, heavylaser
// and flak, and Food and Ore. The capitals in the goods make "food" and "ore" unknown, yet easy to
// suggest for.
const QList<QByteArray> Weapons { "{laser;1;1}", "{heavylaser;1;1}", "{flak;1;1}" };
const QList<QByteArray> Goods { "{Food;Consumer;25}", "{Ore;Raw;12}" };

// Each line as the window shows it: unit | field | entry | problem.
QStringList linesOf(const ProblemListModel &model)
{
    QStringList lines;
    for (int line = 0; line < model.rowCount(); ++line) {
        // Called without a role, data() returns the display text. A problem thus becomes one
        // string, such as "moth | mounts | x | not an entry: x".
        QStringList texts;
        for (int column = 0; column < ProblemListModel::ColumnCount; ++column)
            texts.append(model.index(line, column).data().toString());
        lines.append(texts.join(u" | "_s));
    }
    return lines;
}

// A table under a history and a session on it, as the window has them.
struct Checked
{
    Checked(const Rows &rows, const ReferenceLists &lists, int fixedRows = 1)
        : editor(tableOf(rows, fixedRows))
        , history(editor)
        , session(history, lists)
    {
        // The history starts from the filled table, so undoing a later fix leads back to a state
        // without unsaved work. The check follows, so that a test finds its problems listed as
        // soon as the object exists.
        history.startAfterRead();
        session.check();
    }

    QStringList lines() { return linesOf(session.problemList()); }
    QByteArray cell(int column, int row) const
    {
        // Copies the bytes out, so a result already taken does not depend on the table staying as
        // it is.
        return editor.table().cell(column, row).toByteArray();
    }

    // Each member is built on the one before it, so the order of declaration has to stay. They are
    // destroyed in reverse, the session first.
    CellTableEditor editor;
    TableHistory history;
    EntryCheckSession session;
};

} // namespace

class TestCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pieces_data();
    void pieces();
    void longCells();
    void knownNames();
    void suggestion_data();
    void suggestion();
    void editDistance_data();
    void editDistance();
    void listsEveryProblem_data();
    void listsEveryProblem();
    void headerRows();
    void manyRowsKeepTableOrder();
    void fixAllIsOneStep();
    void fixTakesChosenLines();
    void fixLeavesChangedCells();
    void forgetsWhenRowsMove();
    void modelIsSound();
};

// An entry runs from an open brace to the next close brace, with no other open brace between them.
// All other bytes are text, and neighbouring ones form a single piece. In "{a{b}" the second brace
// starts the entry, which leaves "{a" as text; "}{" is one text piece, not two.
void TestCheck::pieces_data()
{
    QTest::addColumn<QByteArray>("cell");
    // Each piece: E(name) for an entry, T for text that is not one, then its bytes.
    QTest::addColumn<QStringList>("pieces");
    // The helper exists because a braced list can be passed as an argument but cannot follow the
    // << operator.
    const auto row = [](const char *name, const QByteArray &cell, QStringList pieces) {
        QTest::newRow(name) << cell << pieces;
    };
    // An empty cell has no pieces at all, rather than one empty text.
    row("empty", "", {});
    // Empty braces still make an entry, with an empty name. The same goes for any entry that
    // begins with a semicolon, since the name ends there.
    row("nameless", "{}", { u"E() {}"_s });
    row("nameless with numbers", "{;}", { u"E() {;}"_s });
    row("name and numbers", "{laser;1;1}", { u"E(laser) {laser;1;1}"_s });
    row("two entries", "{a}{b;2}", { u"E(a) {a}"_s, u"E(b) {b;2}"_s });
    row("open brace left over", "{a}{", { u"E(a) {a}"_s, u"T {"_s });
    row("close before open", "}{", { u"T }{"_s });
    row("close brace alone", "}", { u"T }"_s });
    row("open brace alone", "{", { u"T {"_s });
    row("text before", "x{a}", { u"T x"_s, u"E(a) {a}"_s });
    row("text between", "{a} {b}", { u"E(a) {a}"_s, u"T  "_s, u"E(b) {b}"_s });
    row("text after", "{a};", { u"E(a) {a}"_s, u"T ;"_s });
    row("only text", "laser;1;1", { u"T laser;1;1"_s });
    row("open inside an entry", "{a{b}", { u"T {a"_s, u"E(b) {b}"_s });
    row("close after an entry", "{a}}", { u"E(a) {a}"_s, u"T }"_s });
    row("braces doubled", "{{a}}", { u"T {"_s, u"E(a) {a}"_s, u"T }"_s });
    row("semicolon first", "{;a}", { u"E() {;a}"_s });
    // The length of 7 keeps the NUL and the brace after it, at which the array would otherwise
    // stop.
    row("bytes 128-255 and NUL", QByteArray("{\xe9t\xff;\0}", 7),
        { u"E(\xe9t\xff) {\xe9t\xff;\0}"_s });
}

void TestCheck::pieces()
{
    QFETCH(QByteArray, cell);
    QFETCH(QStringList, pieces);
    QStringList found;
    qsizetype next = 0;
    // A failed comparison in this callback leaves only the callback; the walk over the pieces goes
    // on, and the test still counts as failed.
    forEachEntryPiece(cell, [&](const EntryPiece &piece) {
        // The pieces lie one after another and cover the cell.
        QCOMPARE(piece.start, next);
        next = piece.start + piece.length;
        // Latin-1 maps each byte to the character of the same number, so every byte value can be
        // compared, whatever encoding the cell is in.
        const QString bytes = QString::fromLatin1(cell.sliced(piece.start, piece.length));
        found.append(piece.isEntry()
                ? u"E(%1) %2"_s.arg(QString::fromLatin1(piece.nameIn(cell)), bytes)
                : u"T "_s + bytes);
    });
    // The comparison in the callback looks at where a piece starts, so the end of the last one is
    // checked here. For an empty cell both sides are 0.
    QCOMPARE(next, cell.size());
    QCOMPARE(found, pieces);
}

void TestCheck::longCells()
{
    // A 64 KiB cell: one entry whose name fills it, and one open brace with no end.
    const QByteArray name(65534, 'a');
    const QByteArray entry = '{' + name + '}';
    // 65534 letters and two braces. The length is one more than a 16-bit number can hold, so a
    // piece that kept it in 16 bits would fail here.
    QCOMPARE(entry.size(), 65536);
    std::vector<EntryPiece> pieces;
    forEachEntryPiece(entry, [&](const EntryPiece &piece) { pieces.push_back(piece); });
    QCOMPARE(pieces.size(), size_t(1));
    // A piece holds positions and not text, so its name has to be read from the same cell that was
    // split.
    QCOMPARE(pieces[0].nameIn(entry).toByteArray(), name);

    // 65536 open braces and no close brace: the result is one text piece, not one for each brace.
    const QByteArray open = '{' + QByteArray(65535, '{');
    pieces.clear();
    forEachEntryPiece(open, [&](const EntryPiece &piece) { pieces.push_back(piece); });
    QCOMPARE(pieces.size(), size_t(1));
    QCOMPARE(pieces[0].length, qsizetype(65536));

    // Checked, the name is unknown and one edit from a known 64 KiB name.
    Checked checked(
        unitsWith({ { "wasp", entry, "", "" } }), listsOf({ '{' + name.chopped(1) + "b;1}" }));
    // The list's name is 65533 letters "a" and a "b", so it differs from the cell's name in the
    // last byte alone.
    QCOMPARE(checked.session.problemList().check().count(), 1);
    // A suggestion is stored as an index into the known names, and 0 is the only name here.
    QCOMPARE(checked.session.problemList().check().problem(0).suggestion, 0);
}

void TestCheck::knownNames()
{
    // A value's entries name what the list knows, each once; text that is no
    // entry names nothing.
    ReferenceList list;
    // The names, in order of first appearance, are laser, a, b and the empty name from "{}". The
    // second laser adds nothing, "flak;1" has no braces, and the empty value has no pieces, so six
    // values give four names.
    list.Values = { "{laser;1;1}", "{a}{b;2}", "flak;1", "{laser;2;2}", "", "{}" };
    const ReferenceNames names(list);
    QCOMPARE(names.count(), 4);
    QCOMPARE(names.name(0).toByteArray(), "laser"_ba);
    QCOMPARE(names.name(1).toByteArray(), "a"_ba);
    QCOMPARE(names.name(2).toByteArray(), "b"_ba);
    QCOMPARE(names.name(3).toByteArray(), ""_ba);
    QVERIFY(names.contains("laser"));
    QVERIFY(names.contains(""));
    QVERIFY(!names.contains("flak"));
    // Names are compared byte for byte and without their numbers, so neither another letter case
    // nor the whole inside of the braces is known.
    QVERIFY(!names.contains("Laser"));
    QVERIFY(!names.contains("laser;1;1"));
}

// A name that differs only in the case of ASCII letters is preferred; after it comes the one with
// the fewest edits, two at most, and among equals the first in the list. From "lazr", laser is two
// edits away (s for z, and an e put in) and is suggested; from "lzr" it is three, and nothing is.
void TestCheck::suggestion_data()
{
    QTest::addColumn<QList<QByteArray>>("values");
    QTest::addColumn<QByteArray>("unknown");
    QTest::addColumn<QByteArray>("suggestion"); // empty: none
    const QList<QByteArray> weapons = Weapons;
    QTest::newRow("case only, every letter") << weapons << "LASER"_ba
                                             << "laser"_ba;
    QTest::newRow("case only, one letter") << weapons << "Flak"_ba
                                           << "flak"_ba;
    QTest::newRow("one edit: replaced") << weapons << "lazer"_ba
                                        << "laser"_ba;
    QTest::newRow("one edit: deleted") << weapons << "lser"_ba
                                       << "laser"_ba;
    QTest::newRow("one edit: inserted") << weapons << "laaser"_ba
                                        << "laser"_ba;
    QTest::newRow("two edits") << weapons << "lazr"_ba
                               << "laser"_ba;
    // Swapping two neighbours is not an edit of its own. It counts as two and so just stays within
    // the limit.
    QTest::newRow("two edits: swapped letters") << weapons << "alser"_ba
                                                << "laser"_ba;
    QTest::newRow("three edits") << weapons << "lzr"_ba
                                 << ""_ba;
    QTest::newRow("three edits, case aside") << weapons << "LZR"_ba
                                             << ""_ba;
    QTest::newRow("tie: the list's first")
        << QList<QByteArray> { "{lasek}", "{laser}" } << "lasex"_ba
        << "lasek"_ba;
    QTest::newRow("tie in case: the list's first")
        << QList<QByteArray> { "{Laser}", "{laser}" } << "LASER"_ba
        << "Laser"_ba;
    // "abxy" comes first in the list but is two replacements away, while "abcd" needs one.
    QTest::newRow("nearer beats earlier") << QList<QByteArray> { "{abxy}", "{abcd}" } << "abcx"_ba
                                          << "abcd"_ba;
    // Both names are one byte away: "Lase" lacks the r and "laser" has another first letter. By
    // distance alone the earlier one would win, so this row depends on letter case being looked at
    // first.
    QTest::newRow("case beats one edit") << QList<QByteArray> { "{Lase}", "{laser}" } << "Laser"_ba
                                         << "laser"_ba;
    // In Windows-1252 these bytes are the small and the capital form of one letter, but only ASCII
    // letters are matched without case. Counted as bytes, all three differ, which is over the
    // limit.
    QTest::newRow("case of bytes above 127 is no case")
        << QList<QByteArray> { "{\xe9t\xe9}" } << "\xc9T\xc9"_ba
        << ""_ba;
    // The two letters differ only in their second byte, 0x89 against 0xA9, so this is a single
    // edit.
    QTest::newRow("one byte of two-byte UTF-8 replaced")
        << QList<QByteArray> { "{caf\xc3\xa9}" } << "caf\xc3\x89"_ba
        << "caf\xc3\xa9"_ba;
    // The limit does not shrink with the length of the name, so two replacements may change a
    // short name completely.
    QTest::newRow("short names: two edits from nothing like")
        << QList<QByteArray> { "{ab}" } << "xy"_ba
        << "ab"_ba;
    const QByteArray turret = "turret_capital_heavy_mk2";
    // The two names are 24 bytes long and differ in the last one. Where the unknown name ends in
    // "mk2" and already needs two edits to reach the second, the first is three away and out of
    // reach.
    const QList<QByteArray> turrets { "{turret_capital_heavy_mk1}", '{' + turret + '}' };
    // One replaced byte leads to either name, so the first in the list is chosen.
    QTest::newRow("long name, end replaced") << turrets << "turret_capital_heavy_mk3"_ba
                                             << "turret_capital_heavy_mk1"_ba;
    QTest::newRow("long name, start deleted") << turrets << "urret_capital_heavy_mk2"_ba << turret;
    QTest::newRow("long name, two inserted at the start")
        << turrets << "xxturret_capital_heavy_mk2"_ba << turret;
    QTest::newRow("long name, edits either side of its 8th byte")
        << turrets << "turret_acpital_heavy_mk2"_ba << turret;
    QTest::newRow("long name, both edits in its first 8 bytes")
        << turrets << "tuxret_ccapital_heavy_mk2"_ba << turret;
    QTest::newRow("long name, edits either side of its 16th byte")
        << turrets << "turret_capitalheavy__mk2"_ba << turret;
    // An x is added in front, an r is lost and a y is added at the end, which makes three edits.
    QTest::newRow("long name, three edits") << turrets << "xturet_capital_heavy_mk2y"_ba
                                            << ""_ba;
    QTest::newRow("empty list") << QList<QByteArray> {} << "laser"_ba
                                << ""_ba;
}

void TestCheck::suggestion()
{
    QFETCH(QList<QByteArray>, values);
    QFETCH(QByteArray, unknown);
    QFETCH(QByteArray, suggestion);
    ReferenceList list;
    list.Values = values;
    const ReferenceNames names(list);
    // Makes sure that the row really asks about an unknown name; for a known one the suggestion
    // would mean nothing.
    QVERIFY(!names.contains(unknown));
    const int index = names.suggestionFor(unknown);
    // A negative index means no suggestion and must not be passed to name(). No row expects the
    // empty name itself, so an empty text can stand for none.
    QCOMPARE(index < 0 ? QByteArray() : names.name(index).toByteArray(), suggestion);
}

// The distance counts single bytes replaced, inserted or deleted, and letter case makes a
// difference here. The function is given a limit, and the value one above it says only that the
// limit was passed.
void TestCheck::editDistance_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<int>("edits"); // 3: more than two
    QTest::newRow("equal") << "laser"_ba
                           << "laser"_ba << 0;
    QTest::newRow("both empty") << ""_ba
                                << ""_ba << 0;
    QTest::newRow("from nothing, two") << ""_ba
                                       << "ab"_ba << 2;
    QTest::newRow("from nothing, three") << ""_ba
                                         << "abc"_ba << 3;
    QTest::newRow("case counts") << "a"_ba
                                 << "A"_ba << 1;
    QTest::newRow("two replaced") << "abcd"_ba
                                  << "xbcy"_ba << 2;
    QTest::newRow("three replaced") << "abcd"_ba
                                    << "xycz"_ba << 3;
    QTest::newRow("lengths two apart") << "abcd"_ba
                                       << "ab"_ba << 2;
    QTest::newRow("lengths three apart") << "abcde"_ba
                                         << "ab"_ba << 3;
    // The two differ in all eight positions, yet removing the first letter and adding one at the
    // end is enough. Comparing position by position would miss that.
    QTest::newRow("shifted by one") << "abcdefgh"_ba
                                    << "bcdefghi"_ba << 2;
    QTest::newRow("kitten, sitting") << "kitten"_ba
                                     << "sitting"_ba << 3;
    // A full table of distances between all prefixes would need more than four billion cells for
    // this row.
    QTest::newRow("64 KiB, one apart") << QByteArray(65536, 'a') << QByteArray(65535, 'a') << 1;
}

void TestCheck::editDistance()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(int, edits);
    QCOMPARE(editDistanceWithin(a, b, ReferenceNames::MostEdits), edits);
    // An insertion in one direction is a deletion in the other, so swapping the arguments must not
    // change the result.
    QCOMPARE(editDistanceWithin(b, a, ReferenceNames::MostEdits), edits);
}

void TestCheck::listsEveryProblem_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QList<QByteArray>>("mounts"); // the mounts list's values
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("status");

    // Lines are ordered by row, then by column, then by place in the cell. Only the name is
    // checked: "{flak;2;2}" is known although the list has other numbers. The hornet has empty
    // cells and no line, so the six problems belong to three of the four units.
    QTest::newRow("every problem, in table order")
        << unitsWith({
               { "wasp", "{laser;1;1}{lazer;1;1}", "420", "{Food;Consumer;25}" },
               { "hornet", "", "380", "" },
               { "moth", "{flak;2;2}x", "", "{food;Consumer;1}{Ore" },
               { "gnat", "{zzz;1}{;1}", "", "{Ore;Raw;3}" },
           })
        << Weapons
        << QStringList({
               u"wasp | mounts | {lazer;1;1} | unknown entry lazer (laser?)"_s,
               u"moth | mounts | x | not an entry: x"_s,
               u"moth | cargo | {food;Consumer;1} | unknown entry food (Food?)"_s,
               u"moth | cargo | {Ore | not an entry: {Ore"_s,
               u"gnat | mounts | {zzz;1} | unknown entry zzz"_s,
               u"gnat | mounts | {;1} | entry without a name"_s,
           })
        << u"6 problems in 3 units"_s;
    // A Windows-1252 document's é is the byte 0xE9.
    QTest::newRow("names are bytes")
        << unitsWith({ { "wasp", "{caf\xe9}", "", "" } }) << QList<QByteArray> { "{caf\xe9}" }
        << QStringList() << u"All entries are known"_s;
    // The text "{lazer}" stands under "speed", which selects no list, so it is not examined. The
    // status then says why the list is empty instead of reporting that all is known.
    QTest::newRow("no field named by a keyword")
        << Rows { { "name", "speed" }, { "Unit name", "m/s" }, { "wasp", "{lazer}" } } << Weapons
        << QStringList()
        << u"No field is named mounts, sub_units, light, upgrades, cargo_import or cargo"_s;
    // The line shows the field name as the table spells it, not as the keyword does.
    QTest::newRow("a keyword in capitals names its field")
        << Rows { { "name", "MOUNTS" }, { "Unit name", "x" }, { "wasp", "{lazer}" } } << Weapons
        << QStringList({ u"wasp | MOUNTS | {lazer} | unknown entry lazer (laser?)"_s })
        << u"1 problem in 1 unit"_s;
}

void TestCheck::listsEveryProblem()
{
    QFETCH(Rows, rows);
    QFETCH(QList<QByteArray>, mounts);
    QFETCH(QStringList, lines);
    QFETCH(QString, status);
    Checked checked(rows, listsOf(mounts, Goods));
    QCOMPARE(checked.lines(), lines);
    QCOMPARE(checked.session.status(), status);
}

void TestCheck::headerRows()
{
    // Below a fixed header row the description row is no unit either.
    Checked fixed(unitsWith({ { "wasp", "{lazer}", "", "" } }), listsOf(Weapons));
    // If the description row were checked, its "Weapon mounts" would be listed as text that is not
    // an entry.
    QCOMPARE(fixed.lines(),
        QStringList({ u"wasp | mounts | {lazer} | unknown entry lazer (laser?)"_s }));

    // A header row that is not fixed is checked as any row, and Fix All leaves
    // it as it is.
    Checked loose({ { "name", "mounts" }, { "wasp", "{lazer}" } }, listsOf(Weapons), 0);
    // Row 0 still supplies the field names although it is checked as well. Nor is the row below it
    // taken for descriptions here: wasp stands in row 1 and is listed.
    QCOMPARE(loose.lines(),
        QStringList({ u"name | mounts | mounts | not an entry: mounts"_s,
            u"wasp | mounts | {lazer} | unknown entry lazer (laser?)"_s }));
    loose.session.fixAll();
    QCOMPARE(loose.cell(1, 0), "mounts"_ba);
    QCOMPARE(loose.cell(1, 1), "{laser}"_ba);
    QCOMPARE(loose.lines(), QStringList({ u"name | mounts | mounts | not an entry: mounts"_s }));
}

void TestCheck::manyRowsKeepTableOrder()
{
    // Enough rows for two threads: the halves join in table order.
    Rows rows = unitsWith({});
    // The middle of the units lies at 35000. The rows with problems are the first, the last and
    // three around that middle, where two joined halves could lose, repeat or swap a line.
    const int units = 70000;
    for (int unit = 0; unit < units; ++unit)
        rows.push_back({ "u" + QByteArray::number(unit), "{laser;1;1}", "", "" });
    // The offset of 2 skips the field names and descriptions. Each of these cells has an unknown
    // entry and a stray x, so five units give ten problems, and the number inside the entry tells
    // which row a line came from.
    for (const int unit : { 0, 34999, 35000, 35001, units - 1 })
        rows[size_t(unit) + 2][1] = "{lazer;" + QByteArray::number(unit) + "}x";
    Checked checked(rows, listsOf(Weapons));
    QStringList expected;
    for (const int unit : { 0, 34999, 35000, 35001, units - 1 }) {
        const QString number = QString::number(unit);
        // A single arg() call fills both places marked %1.
        expected.append(u"u%1 | mounts | {lazer;%1} | unknown entry lazer (laser?)"_s.arg(number));
        expected.append(u"u%1 | mounts | x | not an entry: x"_s.arg(number));
    }
    QCOMPARE(checked.lines(), expected);
    QCOMPARE(checked.session.status(), u"10 problems in 5 units"_s);
}

void TestCheck::fixAllIsOneStep()
{
    Checked checked(unitsWith({
                        { "wasp", "{lazer;1;1}{laser;1;1}{flac;2;2}", "", "{ore;Raw;1}" },
                        { "moth", "{zzz;1}x", "", "" },
                        { "gnat", "{LASER}", "", "" },
                    }),
        listsOf(Weapons, Goods));
    // The six are lazer, flac and ore for wasp, zzz and x for moth, and LASER for gnat. All but
    // the two of moth have a suggestion, hence the four fixed entries below.
    QCOMPARE(checked.session.status(), u"6 problems in 3 units"_s);
    checked.session.fixAll();
    // Only the names are replaced; the numbers after them stay. Two entries of this cell are
    // corrected in one pass, with the correct one between them untouched.
    QCOMPARE(checked.cell(1, 2), "{laser;1;1}{laser;1;1}{flak;2;2}"_ba);
    QCOMPARE(checked.cell(3, 2), "{Ore;Raw;1}"_ba);
    QCOMPARE(checked.cell(1, 3), "{zzz;1}x"_ba);
    QCOMPARE(checked.cell(1, 4), "{laser}"_ba);
    // Checked again: what had no suggestion is left.
    QCOMPARE(checked.lines(),
        QStringList({ u"moth | mounts | {zzz;1} | unknown entry zzz"_s,
            u"moth | mounts | x | not an entry: x"_s }));
    QCOMPARE(checked.session.status(), u"Fixed 4 entries; 2 problems in 1 unit"_s);
    QUndoStack &steps = checked.history.stack();
    // Four entries in three cells make one step, so a single undo restores them all.
    QCOMPARE(steps.count(), 1);
    QCOMPARE(steps.undoText(), u"Fix 4 entries"_s);

    steps.undo();
    QCOMPARE(checked.cell(1, 2), "{lazer;1;1}{laser;1;1}{flac;2;2}"_ba);
    QCOMPARE(checked.cell(3, 2), "{ore;Raw;1}"_ba);
    QCOMPARE(checked.cell(1, 4), "{LASER}"_ba);
    // Undoing the only step returns to the state in which the history was started.
    QVERIFY(!checked.history.holdsUnsavedWork());
    steps.redo();
    QCOMPARE(checked.cell(1, 2), "{laser;1;1}{laser;1;1}{flak;2;2}"_ba);

    // Nothing left to fix makes no step.
    checked.session.fixAll();
    QCOMPARE(checked.session.status(), u"Nothing to fix: no line has a suggestion"_s);
    QCOMPARE(steps.count(), 1);
}

void TestCheck::fixTakesChosenLines()
{
    Checked checked(unitsWith({
                        { "wasp", "{lazer;1}{flac;1}", "", "" },
                        { "moth", "{heavylazer;1}", "", "" },
                    }),
        listsOf(Weapons));
    // The second line of wasp's cell, and moth's; the first stays.
    const std::vector<int> chosen { 2, 1, 1 };
    // Lines count from 0 over the whole list: lazer is 0, flac is 1 and heavylazer is 2. The
    // choice is neither sorted nor free of repeats, and the line named twice is still fixed and
    // counted once.
    checked.session.fix(chosen);
    QCOMPARE(checked.cell(1, 2), "{lazer;1}{flak;1}"_ba);
    QCOMPARE(checked.cell(1, 3), "{heavylaser;1}"_ba);
    QCOMPARE(checked.history.stack().undoText(), u"Fix 2 entries"_s);
    QCOMPARE(checked.session.status(), u"Fixed 2 entries; 1 problem in 1 unit"_s);

    // After the first fix the table was checked again, so this 0 refers to the new list, whose
    // only line is the lazer left before.
    checked.session.fix(std::vector<int> { 0 });
    QCOMPARE(checked.history.stack().undoText(), u"Fix 1 entry"_s);
    QCOMPARE(checked.session.status(), u"Fixed 1 entry; All entries are known"_s);

    // An empty choice changes only the status; the history stays at its two steps.
    checked.session.fix(std::vector<int> {});
    QCOMPARE(checked.session.status(), u"Nothing to fix: no chosen line has a suggestion"_s);
    QCOMPARE(checked.history.stack().count(), 2);
}

void TestCheck::fixLeavesChangedCells()
{
    Checked checked(unitsWith({
                        { "wasp", "{lazer;1}", "", "" },
                        { "moth", "{flac;1}", "", "" },
                    }),
        listsOf(Weapons));
    // Edited since the check: the piece found is no longer where it was.
    checked.editor.setCell(1, 2, "x{lazer;1}");
    // A fix is applied only where the cell still has what the check found. The edited cell is
    // passed over without stopping the others, and the step counts just the entry really changed.
    checked.session.fixAll();
    QCOMPARE(checked.cell(1, 2), "x{lazer;1}"_ba);
    QCOMPARE(checked.cell(1, 3), "{flak;1}"_ba);
    QCOMPARE(checked.history.stack().undoText(), u"Fix 1 entry"_s);
    // These lines come from the check that follows the fix, so they describe the edited cell and
    // include the x added to it.
    QCOMPARE(checked.lines(),
        QStringList({ u"wasp | mounts | x | not an entry: x"_s,
            u"wasp | mounts | {lazer;1} | unknown entry lazer (laser?)"_s }));
}

void TestCheck::forgetsWhenRowsMove()
{
    Checked checked(unitsWith({ { "wasp", "{lazer;1}", "", "" } }), listsOf(Weapons));
    // Called directly here; no row is really moved. Problems are kept by position, so the list is
    // emptied rather than left pointing at other cells.
    checked.session.forget();
    QCOMPARE(checked.session.problemList().rowCount(), 0);
    QCOMPARE(checked.session.status(), u"Rows or columns changed since the check: Check Again"_s);
    // With no lines left there is nothing to fix, and the cell keeps its text although its entry
    // is still unknown.
    checked.session.fixAll();
    QCOMPARE(checked.cell(1, 2), "{lazer;1}"_ba);
}

void TestCheck::modelIsSound()
{
    Checked checked(unitsWith({ { "wasp", "{lazer;1}x", "", "" } }), listsOf(Weapons));
    // From here on the tester follows the model's signals and turns any contradiction into a test
    // failure. It is declared after the model's owner, so it is destroyed first.
    QAbstractItemModelTester tester(
        &checked.session.problemList(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(checked.session.problemList().headerData(0, Qt::Horizontal).toString(), u"Unit"_s);
    QCOMPARE(checked.session.problemList().headerData(3, Qt::Horizontal).toString(), u"Problem"_s);
    // These three calls change the model while the tester watches: the fix leaves one line of two,
    // the check rebuilds the list, and the last call empties it.
    checked.session.fixAll();
    checked.session.check();
    checked.session.forget();
}

QTEST_GUILESS_MAIN(TestCheck)
#include "tst_check.moc"
