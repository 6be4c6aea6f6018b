/*
 * Compares two unit tables, lists the differences and takes the other file's side into this one. A
 * Comparing holds the table being edited, its undo history and a session that reads the other
 * table from a temporary file; a take goes through the session, changes the table as one undo step
 * and compares again. The tests check the listed lines, the resulting CSV bytes, the status text
 * and the undo stack. The last one also carries the recorded steps through the journal format and
 * replays them on a fresh table.
 */
#include "celltable.h"
#include "comparesession.h"
#include "csvparser.h"
#include "csvwriter.h"
#include "differencelistmodel.h"
#include "journalformat.h"
#include "stepreplay.h"
#include "tablecomparison.h"
#include "tableeditor.h"
#include "tablehistory.h"
#include "taketheirs.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <numeric>
#include <vector>

using namespace tabwick;
using namespace Qt::StringLiterals;

namespace {

// The lines a comparison lists, as the window shows them.
QStringList linesOf(const CellTable &here, const CellTable &there)
{
    // Works without a session or a file, so a failure here points to the comparison or the model
    // and not to reading the other file.
    DifferenceListModel model(here, there);
    model.setComparison(compareTables(here, there));
    QStringList lines;
    for (int line = 0; line < model.rowCount(); ++line)
        lines.append(model.index(line, 0).data().toString());
    return lines;
}

// The history's table with `here` read and a session comparing it with
// `there`, a file in a folder of its own.
struct Comparing
{
    // The row count must be set and the other file written before the session compares, so the
    // object is ready to use once built.
    Comparing(const QByteArray &here, const QByteArray &there)
        : editor(parseCsv(here))
        , history(editor)
        , session(history)
    {
        editor.table().setFixedRows(1);
        QFile file(folder.filePath(u"theirs.csv"_s));
        // QtTest's checks return from a test method and so do not suit a constructor; a short or
        // failed write ends the program instead of comparing with half a file.
        if (!file.open(QIODevice::WriteOnly) || file.write(there) != there.size())
            qFatal("cannot write the other file");
        // Closing flushes the buffered bytes; the session opens the file by name and must find all
        // of them.
        file.close();
        session.compareWith(file.fileName());
    }

    QStringList lines() const
    {
        QStringList texts;
        // The list is only read, so the cast lets a const Comparing be asked for its lines without
        // changing anything.
        DifferenceListModel &list = const_cast<CompareSession &>(session).differenceList();
        for (int line = 0; line < list.rowCount(); ++line)
            texts.append(list.index(line, 0).data().toString());
        return texts;
    }
    QByteArray csv() const { return csvBytes(editor.table()); }

    // The order matters: the history is built on the editor and the session on the history, and
    // they are destroyed in reverse. The folder comes first, so the other file outlives the
    // session.
    QTemporaryDir folder;
    CellTableEditor editor;
    TableHistory history;
    CompareSession session;
};

} // namespace

// QtTest runs each method ending in _data first and then calls its partner once for every row
// added there.
class TestCompare : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void differences_data();
    void differences();
    void listModelIsSound();
    void takeTheirs_data();
    void takeTheirs();
    void takeChosenLines();
    void refusesWhatCannotBeTaken_data();
    void refusesWhatCannotBeTaken();
    void stepsReplayAsTheyWereMade_data();
    void stepsReplayAsTheyWereMade();
};

void TestCompare::differences_data()
{
    QTest::addColumn<QByteArray>("here");
    QTest::addColumn<QByteArray>("there");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("status");

    const QByteArray units = "name,speed,cargo\nUnit,m/s,Goods\nWasp,5,Food\nMoth,7,\n";
    QTest::newRow("a file compared with itself")
        << units << units << QStringList() << u"The files hold the same units and fields"_s;
    // The first X pairs with the first X and they agree; the second pairs 2 with 5 and is a
    // change; the third X there has no partner. Y pairs although its row differs.
    QTest::newRow("the n-th unit of a name with the n-th of that name")
        << "name,speed\nUnit,m/s\nX,1\nY,3\nX,2\n"_ba
        << "name,speed\nUnit,m/s\nX,1\nX,5\nX,6\nY,3\n"_ba
        << QStringList { u"unit only there: X"_s, u"changed: X, speed: here 2 / there 5"_s }
        << u"1 unit changed, 1 only there"_s;
    QTest::newRow("empty names are names too")
        << "name,speed\nUnit,m/s\n,1\n,2\n"_ba
        << "name,speed\nUnit,m/s\n,1\n"_ba << QStringList { u"unit only here: "_s }
        << u"1 unit only here"_s;
    // Fields pair by name, not by column: Food equals Food across columns 2 and 1, and only speed
    // differs.
    QTest::newRow("fields in another order")
        << "name,speed,cargo\nUnit,m/s,Goods\nWasp,5,Food\n"_ba
        << "name,cargo,speed\nUnit,Goods,m/s\nWasp,Food,6\n"_ba
        << QStringList { u"changed: Wasp, speed: here 5 / there 6"_s } << u"1 unit changed"_s;
    // Wasp's speed of 5 gives no line of its own, since the missing field already tells it; only
    // cargo, held by both, is compared.
    QTest::newRow("a field only on one side is listed once")
        << "name,speed,cargo\nUnit,m/s,Goods\nWasp,5,Food\n"_ba
        << "name,cargo,light\nUnit,Goods,Lamp\nWasp,Ore,on\n"_ba
        << QStringList { u"field only here: speed"_s, u"field only there: light"_s,
               u"changed: Wasp, cargo: here Food / there Ore"_s }
        << u"1 unit changed, 1 field only here, 1 only there"_s;
    QTest::newRow("duplicate field names pair in order")
        << "name,a,a\nUnit,,\nWasp,1,2\n"_ba
        << "name,a\nUnit,\nWasp,1\n"_ba << QStringList { u"field only here: a"_s }
        << u"1 field only here"_s;
    // Units come first, then fields, then changed cells. Changed cells follow this table's row
    // order: Wasp before Moth, though the other file has Moth first.
    QTest::newRow("every kind, in the list's order")
        << "name,speed,cargo\nUnit,m/s,Goods\nWasp,5,Food\nMoth,7,\nGnat,1,\n"_ba
        << "name,speed,cargo,light\nUnit,m/s,Goods,Lamp\nMoth,7,Ore,\nBee,2,,\nWasp,6,Food,\n"_ba
        << QStringList { u"unit only here: Gnat"_s, u"unit only there: Bee"_s,
               u"field only there: light"_s, u"changed: Wasp, speed: here 5 / there 6"_s,
               u"changed: Moth, cargo: here  / there Ore"_s }
        << u"2 units changed, 1 only here, 1 only there, 1 field only there"_s;
    // Text is compared after decoding: the bytes c3 a9 here and e9 there are the same letter, so
    // the first unit is equal and only the added s in the second is listed.
    QTest::newRow("UTF-8 here, the same text in Windows-1252 there")
        << "name,cargo\nUnit,Goods\nCaf\xc3\xa9,na\xc3\xafve\nBee,\xc3\xa9t\xc3\xa9\n"_ba
        << "name,cargo\nUnit,Goods\nCaf\xe9,na\xefve\nBee,\xe9t\xe9s\n"_ba
        << QStringList { u"changed: Bee, cargo: here \u00e9t\u00e9 / there \u00e9t\u00e9s"_s }
        << u"1 unit changed"_s;
    // The byte ff cannot occur in UTF-8, so it turns the whole other file into Windows-1252, and
    // the same c3 a9 reads there as two characters.
    QTest::newRow("the same bytes that read differently in each encoding")
        << "name,cargo\nUnit,Goods\nA,\xc3\xa9\n"_ba
        << "name,cargo\nUnit,Goods\nA,\xc3\xa9\xff\n"_ba
        << QStringList { u"changed: A, cargo: here \u00e9 / there \u00c3\u00a9\u00ff"_s }
        << u"1 unit changed"_s;
    QTest::newRow("header-only files")
        << "name,speed\n"_ba
        << "name,cargo\n"_ba
        << QStringList { u"field only here: speed"_s, u"field only there: cargo"_s }
        << u"1 field only here, 1 only there"_s;
    // The description row is compared like a unit named by its first cell, so it is listed when
    // only one file has it.
    QTest::newRow("a header-only file against units")
        << "name,speed\n"_ba
        << "name,speed\nUnit,m/s\n"_ba << QStringList { u"unit only there: Unit"_s }
        << u"1 unit only there"_s;
    // The limit counts characters of the cell's text: 60 pass whole, while 61 become the first 60
    // and an ellipsis.
    const QByteArray sixty(60, 'x');
    QTest::newRow("a text of 60 characters is shown whole, one more is cut")
        << "name,a\nUnit,\nW," + sixty + "\n"
        << "name,a\nUnit,\nW," + sixty + "y\n"
        << QStringList { u"changed: W, a: here "_s + QString::fromLatin1(sixty) + u" / there "_s
               + QString::fromLatin1(sixty) + QChar(0x2026) }
        << u"1 unit changed"_s;
    QTest::newRow("cells are text, never markup")
        << "name,a\nUnit,\n<b>W</b>,1\n"_ba
        << "name,a\nUnit,\n<b>W</b>,&amp;\n"_ba
        << QStringList { u"changed: <b>W</b>, a: here 1 / there &amp;"_s } << u"1 unit changed"_s;
}

void TestCompare::differences()
{
    QFETCH(QByteArray, here);
    QFETCH(QByteArray, there);
    QFETCH(QStringList, lines);
    QFETCH(QString, status);
    Comparing comparing(here, there);
    QCOMPARE(comparing.lines(), lines);
    QCOMPARE(comparing.session.status(), status);
    // The same lines must come straight from the two parsed tables as from the session, which read
    // its side from disk.
    QCOMPARE(linesOf(parseCsv(here), parseCsv(there)), lines);
}

void TestCompare::listModelIsSound()
{
    // Four lines: Y only here, Z only there, field a only here, field b only there. X pairs, but
    // its cells are not compared, as a and b are different fields.
    Comparing comparing("name,a\nUnit,\nX,1\nY,2\n"_ba, "name,b\nUnit,\nX,1\nZ,3\n"_ba);
    // The tester has to be attached before comparing again, as it checks the signals the model
    // sends while its lines are replaced.
    QAbstractItemModelTester tester(&comparing.session.differenceList(),
        QAbstractItemModelTester::FailureReportingMode::QtTest);
    comparing.session.compareAgain();
    QCOMPARE(comparing.session.differenceList().rowCount(), 4);
    QCOMPARE(comparing.session.differenceList().headerData(0, Qt::Horizontal).toString(),
        u"Difference"_s);
}

void TestCompare::takeTheirs_data()
{
    QTest::addColumn<QByteArray>("here");
    QTest::addColumn<QByteArray>("there");
    QTest::addColumn<QByteArray>("taken");
    QTest::addColumn<QString>("stepName");
    QTest::addColumn<QStringList>("left");

    // The three changes are Wasp's speed, the unit Bee and the field light. light follows speed
    // because it does so there; Bee's cells are placed under this table's field order, with mine
    // left empty. Gnat, unknown there, gets an empty light.
    QTest::newRow("changed cells, a unit only there placed by field name at the end, a field")
        << "name,speed,cargo,mine\nUnit,m/s,Goods,\nWasp,5,Food,x\nGnat,1,,y\n"_ba
        << "name,cargo,speed,light\nUnit,Goods,m/s,Lamp\nBee,\"Ore,Gas\",2,on\nWasp,Food,6,\n"_ba
        << "name,speed,light,cargo,mine\nUnit,m/s,Lamp,Goods,\nWasp,6,,Food,x\nGnat,1,,,y\n"
           "Bee,2,on,\"Ore,Gas\",\n"_ba
        << u"Take 3 changes"_s
        << QStringList { u"unit only here: Gnat"_s, u"field only here: mine"_s };
    // A field only there goes in right after the field before it there.
    const QByteArray twoFields = "name,a,b\nUnit,A,B\nW,1,2\nG,3,4\n";
    QTest::newRow("a field only there between two shared fields")
        << twoFields << "name,a,x,b\nUnit,A,X,B\nW,1,7,2\nG,3,8,4\n"_ba
        << "name,a,x,b\nUnit,A,X,B\nW,1,7,2\nG,3,8,4\n"_ba << u"Take 1 change"_s
        << QStringList();
    // The field before x there is name, so x goes in right after it. W has no partner to take a
    // value from and gets an empty cell.
    QTest::newRow("a field only there before the first shared field")
        << twoFields << "name,x,a,b\nUnit,X,A,B\nG,8,3,4\n"_ba
        << "name,x,a,b\nUnit,X,A,B\nW,,1,2\nG,8,3,4\n"_ba << u"Take 1 change"_s
        << QStringList { u"unit only here: W"_s };
    QTest::newRow("a field only there after the last shared field")
        << twoFields << "name,a,b,x\nUnit,A,B,X\nW,1,2,7\nG,3,4,\n"_ba
        << "name,a,b,x\nUnit,A,B,X\nW,1,2,7\nG,3,4,\n"_ba << u"Take 1 change"_s
        << QStringList();
    // y goes in after a, and x after the y just placed, so W reads 1,5,7,2. Placing both after a
    // would risk turning them round.
    QTest::newRow("two adjacent fields only there keep their order")
        << twoFields << "name,a,y,x,b\nUnit,A,Y,X,B\nW,1,5,7,2\nG,3,6,8,4\n"_ba
        << "name,a,y,x,b\nUnit,A,Y,X,B\nW,1,5,7,2\nG,3,6,8,4\n"_ba << u"Take 2 changes"_s
        << QStringList();
    // Three fields, W's a from 1 to 9 and the unit B make five. The new columns shift the old
    // ones, so the changed cell and the new unit must land by the widened layout; mine stays last.
    QTest::newRow("fields, a changed cell and a unit only there in one step")
        << "name,a,b,mine\nUnit,m,n,o\nW,1,2,w\nG,3,4,g\n"_ba
        << "name,x,a,y,b,z\nUnit,X,m,Y,n,Z\nB,x1,5,y1,6,z1\nW,x2,9,y2,2,\n"_ba
        << "name,x,a,y,b,z,mine\nUnit,X,m,Y,n,Z,o\nW,x2,9,y2,2,,w\nG,,3,,4,,g\n"
           "B,x1,5,y1,6,z1,\n"_ba
        << u"Take 5 changes"_s
        << QStringList { u"unit only here: G"_s, u"field only here: mine"_s };
    // The rows type and Unit do not pair by name, yet the new field's description still goes into
    // this table's own second row. Unit is then also taken as a unit and added at the end.
    QTest::newRow("a field comes with its description where the description rows do not pair")
        << "name,a\ntype,t\nW,1\n"_ba << "name,a,x\nUnit,t,X desc\nW,1,7\n"_ba
        << "name,a,x\ntype,t,X desc\nW,1,7\nUnit,t,X desc\n"_ba << u"Take 2 changes"_s
        << QStringList { u"unit only here: type"_s };
    // Units with empty names, even one whose cells are all empty, are added as separate rows in
    // their order there.
    QTest::newRow("units only there with empty names and no cells")
        << "name,a\nUnit,\nW,1\n"_ba
        << "name,a\nUnit,\n,\n,2\nW,1\n"_ba
        << "name,a\nUnit,\nW,1\n,\n,2\n"_ba << u"Take 2 changes"_s << QStringList();
    // Taken text is written in this file's encoding: e9 becomes c3 a9, and 80, the euro sign,
    // becomes e2 82 ac.
    QTest::newRow("Windows-1252 text taken into a UTF-8 file")
        << "name,a\nUnit,\nW,\xc3\xa9t\xc3\xa9\n"_ba
        << "name,a\nUnit,\nW,caf\xe9\nB,\x80\n"_ba
        << "name,a\nUnit,\nW,caf\xc3\xa9\nB,\xe2\x82\xac\n"_ba << u"Take 2 changes"_s
        << QStringList();
    QTest::newRow("UTF-8 text taken into a Windows-1252 file")
        << "name,a\nUnit,\nW,\xe9t\xe9\n"_ba
        << "name,a\nUnit,\nW,caf\xc3\xa9 \xe2\x82\xac\n"_ba
        << "name,a\nUnit,\nW,caf\xe9 \x80\n"_ba << u"Take 1 change"_s << QStringList();
    QTest::newRow("the same file: nothing to take")
        << "name,a\nUnit,\nW,1\n"_ba
        << "name,a\nUnit,\nW,1\n"_ba
        << "name,a\nUnit,\nW,1\n"_ba << QString() << QStringList();
}

void TestCompare::takeTheirs()
{
    QFETCH(QByteArray, here);
    QFETCH(QByteArray, there);
    QFETCH(QByteArray, taken);
    QFETCH(QString, stepName);
    QFETCH(QStringList, left);
    Comparing comparing(here, there);
    const QByteArray before = comparing.csv();
    // An empty string means no refusal, both when something was taken and when there was nothing
    // to take.
    QCOMPARE(comparing.session.takeAll(), QString());
    QCOMPARE(comparing.csv(), taken);
    // Compared again: only what a take leaves.
    QCOMPARE(comparing.lines(), left);
    QUndoStack &stack = comparing.history.stack();
    // However many changes are taken, they make one undo step; a take that changes nothing leaves
    // the stack empty.
    QCOMPARE(stack.count(), stepName.isEmpty() ? 0 : 1);
    if (stepName.isEmpty())
        return;
    QCOMPARE(stack.undoText(), stepName);
    stack.undo();
    QCOMPARE(comparing.csv(), before);
    stack.redo();
    QCOMPARE(comparing.csv(), taken);
}

void TestCompare::takeChosenLines()
{
    Comparing comparing("name,a,b,z\nUnit,,,\nW,1,2,\nX,3,4,\n"_ba,
        "name,a,b,c\nUnit,,,\nW,5,6,\nY,7,8,\nX,3,9,\n"_ba);
    QCOMPARE(comparing.lines(),
        QStringList({ u"unit only there: Y"_s, u"field only here: z"_s, u"field only there: c"_s,
            u"changed: W, a: here 1 / there 5"_s, u"changed: W, b: here 2 / there 6"_s,
            u"changed: X, b: here 4 / there 9"_s }));
    // Numbers of lines in the list above, counted from 0 and in no order: X's b, the field c and
    // W's a. The outcome must not depend on the order they are chosen in.
    const int chosen[] = { 5, 2, 3 };
    QCOMPARE(comparing.session.takeTheirs(chosen), QString());
    // W keeps its b of 2 and Y is not added, as their lines were not chosen. c follows b and
    // stands before z.
    QCOMPARE(comparing.csv(), "name,a,b,c,z\nUnit,,,,\nW,5,2,,\nX,3,9,,\n"_ba);
    QCOMPARE(comparing.history.stack().undoText(), u"Take 3 changes"_s);
    QCOMPARE(comparing.session.status(),
        u"Took 3 changes; 1 unit changed, 1 only there, 1 field only here"_s);
    // Only what this table alone holds: nothing to take.
    const int onlyHere[] = { 1 };
    QCOMPARE(comparing.session.takeTheirs(onlyHere), QString());
    QCOMPARE(comparing.history.stack().count(), 1);
    QVERIFY(comparing.session.status().startsWith(u"Nothing to take in the chosen lines; "_s));
}

void TestCompare::refusesWhatCannotBeTaken_data()
{
    QTest::addColumn<QByteArray>("here");
    QTest::addColumn<QByteArray>("there");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");

    // The byte e9 makes this file Windows-1252, which has no code for U+0142. Unit B alone could
    // be taken, but one cell that cannot be held stops the whole take.
    QTest::newRow("a character this encoding cannot hold")
        << "name,a\nUnit,\nW,\xe9\n"_ba << "name,a\nUnit,\nW,\xc5\x82\nB,1\n"_ba
        << u"The character \u0142 (U+0142) in unit \"W\", field \"a\" of the other file"_s
        << u"Nothing has been taken."_s;
    // Its quote opens quoting over the rest of the row, and no writing closes it.
    QTest::newRow("a field's text that cannot read back as one cell")
        << "name,a\nUnit,\nW,1\n"_ba << "name,a,x\nUnit,,\nW,1,p\"q\n"_ba
        << u"The text of unit \"W\", field \"x\" of the other file cannot be written so that "
           "it reads back as that one cell:\rit has an odd number of double quotes"_s
        << u"Nothing has been taken."_s;
}

void TestCompare::refusesWhatCannotBeTaken()
{
    QFETCH(QByteArray, here);
    QFETCH(QByteArray, there);
    QFETCH(QString, start);
    QFETCH(QString, end);
    Comparing comparing(here, there);
    const QString refusal = comparing.session.takeAll();
    QVERIFY2(refusal.startsWith(start), qPrintable(refusal));
    QVERIFY2(refusal.endsWith(end), qPrintable(refusal));
    // Nothing may be half done after a refusal: the bytes are those read at first, and no step is
    // on the stack.
    QCOMPARE(comparing.csv(), here);
    QCOMPARE(comparing.history.stack().count(), 0);
}

void TestCompare::stepsReplayAsTheyWereMade_data()
{
    QTest::addColumn<QByteArray>("there");
    QTest::addColumn<QString>("stepName");

    QTest::newRow("cells and units") << "name,b,a\nUnit,,\nW,2,\"x,y\"\n,,\nV,,\n"_ba
                                     << u"Take 3 changes"_s;
    // Two fields, W's a and two units make five; W's b is 2 on both sides and does not count. The
    // comma in the taken text also checks that quoting survives the journal.
    QTest::newRow("fields only there, cells and units")
        << "name,x,b,c,a\nUnit,X,,C,\nW,8,2,7,\"x,y\"\n,,,,\nV,,,v,\n"_ba
        << u"Take 5 changes"_s;
}

void TestCompare::stepsReplayAsTheyWereMade()
{
    // The journal keeps each move as a step; through its format and replayed
    // on the table before it, each gives the same table: the take, then its
    // undo as a step of its own.
    QFETCH(QByteArray, there);
    QFETCH(QString, stepName);
    Comparing comparing("name,a,b\nUnit,,\nW,1,2\n"_ba, there);
    std::vector<TableStep> steps;
    // Connected before the take so that both moves are caught; each step is copied, as the
    // reference is only lent for the call.
    connect(&comparing.history, &TableHistory::moved, this,
        [&steps](TableHistory::Move, const TableStep &step) { steps.push_back(step); });
    const QByteArray before = comparing.csv();
    QCOMPARE(comparing.session.takeAll(), QString());
    const QByteArray taken = comparing.csv();
    comparing.history.stack().undo();
    // One step for the take and one for its undo, whatever the number of changes in them.
    QCOMPARE(steps.size(), size_t(2));

    CellTableEditor replayed(parseCsv(before));
    // The replay table must start as the first one did, in its fixed rows as well as its cells,
    // for the steps to fit.
    replayed.table().setFixedRows(1);
    TableHistory replayHistory(replayed);
    for (const TableStep &step : steps) {
        const QByteArray record = encodeJournalRecord({ JournalRecord::Move::Step, step });
        // A journal's opening with a single record after it can be read by itself, so each step is
        // decoded before it is replayed and nothing is shared with the recorded one.
        const Journal journal
            = readJournal(encodeJournalDocument({ QString(), 0, 0, 0, 3 }) + record);
        QCOMPARE(journal.records.size(), size_t(1));
        QVERIFY(replayStep(replayHistory, journal.records.front().step));
        // The first step must give the taken table and the second, which is the undo, the table
        // before it.
        QCOMPARE(csvBytes(replayed.table()), &step == &steps.front() ? taken : before);
    }
    QCOMPARE(replayHistory.stack().text(0), stepName);
    // The replayed steps undo and redo as the take did.
    replayHistory.stack().undo();
    // The replayed undo is itself a step on this stack: undoing it brings the taken table back,
    // and a second undo removes the take.
    QCOMPARE(csvBytes(replayed.table()), taken);
    replayHistory.stack().undo();
    QCOMPARE(csvBytes(replayed.table()), before);
    replayHistory.stack().redo();
    QCOMPARE(csvBytes(replayed.table()), taken);
}

// Runs without a GUI application, so these tests must not create widgets.
QTEST_GUILESS_MAIN(TestCompare)
#include "tst_compare.moc"
