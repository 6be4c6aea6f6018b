/*
 * Drives the main window's Compare command as a user would: a second file is chosen in a scripted
 * dialog, and the tests then read the list, the status line and the grid. CompareWindow writes
 * both files and gives short access to the dialog's controls. Answers for the file dialog and the
 * failure box have to be queued before the key press or click that uses them, as the command asks
 * while it runs. Dialog and grid work on the same table, so changes taken in the one and an undo
 * in the other show in both.
 */
#include "sidewindowfixture.h"

#include "comparedialog.h"
#include "tablehistory.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QUndoStack>

using namespace Qt::StringLiterals;

namespace {

// The two tables differ in Wasp's speed, 5 here and 6 there, in Gnat, which is only here, and in
// Bee, which is only there. Theirs also has cargo before speed, but column order is no difference,
// so the list has three lines.
const QByteArray Mine = "name,speed,cargo\nUnit,m/s,Goods\nWasp,5,Food\nGnat,1,\n";
const QByteArray Theirs = "name,cargo,speed\nUnit,Goods,m/s\nBee,Ore,2\nWasp,Food,6\n";

// The main window with a units file open, and its Compare window once opened.
class CompareWindow : public SideWindowFixture
{
public:
    CompareWindow()
        : SideWindowFixture(u"mine.csv"_s, Mine)
    {
        writeFile(u"theirs.csv"_s, Theirs);
    }

    // Dereferences a pointer that is null until a first comparison has opened the window, so a
    // test checks compareDialog() itself before that. Close only hides the window, and this still
    // works afterwards.
    CompareDialog &dialog() const { return *window->compareDialog(); }
    template <typename Control = QWidget> Control *control(const QString &name) const
    {
        return controlNamed<Control>(dialog(), name);
    }
    QLabel *statusLine() const { return statusLineOf(dialog(), u"Compare status"_s); }
    QTableView *list() const { return control<QTableView>(u"Differences"_s); }
};

} // namespace

class TestCompareWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensByKeysAndMenu();
    void failedReadShowsTheBoxAndNoWindow();
    void lineMakesItsCellCurrent();
    void takeAllThenUndoInTheMainWindow();
};

void TestCompareWindow::opensByKeysAndMenu()
{
    CompareWindow w;
    QVERIFY(!w.window->compareDialog());
    // Cancelled: no window.
    w.prompter.fileAnswers.enqueue(QString());
    QTest::keyClick(&w.grid(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w.prompter.dialogTitles.last(), u"Compare with file"_s);
    QVERIFY(!w.window->compareDialog());

    w.prompter.fileAnswers.enqueue(w.path(u"theirs.csv"_s));
    QTest::keyClick(&w.grid(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(w.dialog().isVisible());
    QVERIFY(!w.dialog().isModal());
    QCOMPARE(w.dialog().windowTitle(), u"Compare"_s);
    // A file name is part of this text, so it has to be shown as it is and not read as markup.
    QCOMPARE(w.statusLine()->textFormat(), Qt::PlainText);
    QCOMPARE(w.statusLine()->text(), u"theirs.csv: 1 unit changed, 1 only here, 1 only there"_s);
    QCOMPARE(w.list()->model()->rowCount(), 3);
    for (const QString &caption :
        { u"Take Theirs"_s, u"Take Theirs for All"_s, u"Compare Again"_s, u"Close"_s })
        QVERIFY2(w.control<QPushButton>(caption), qPrintable(caption));

    // From the grid's menu, after Filter Rows; the dialog starts at the last file.
    const QList<QAction *> menu = w.grid().actions();
    QCOMPARE(menu.at(menu.indexOf(w.window->CompareWithAction) - 1), w.window->FilterRowsAction);
    QCOMPARE(w.window->CompareWithAction->text(), u"Compare With..."_s);
    QCOMPARE(w.window->CompareWithAction->shortcut(), QKeySequence(u"Ctrl+Shift+D"_s));
    w.control<QPushButton>(u"Close"_s)->click();
    QVERIFY(!w.dialog().isVisible());
    w.prompter.fileAnswers.enqueue(w.path(u"mine.csv"_s));
    w.window->CompareWithAction->trigger();
    QCOMPARE(w.prompter.dialogStartNames.last(), w.path(u"theirs.csv"_s));
    QVERIFY(w.dialog().isVisible());
    QCOMPARE(w.statusLine()->text(), u"mine.csv: The files hold the same units and fields"_s);
}

void TestCompareWindow::failedReadShowsTheBoxAndNoWindow()
{
    CompareWindow w;
    w.prompter.fileAnswers.enqueue(w.path(u"missing.csv"_s));
    w.prompter.failureAnswers.enqueue(true);
    w.window->CompareWithAction->trigger();
    QCOMPARE(w.prompter.failures.size(), 1);
    // Either no dialog was made or it is hidden. The order matters: dialog() may only be called
    // once the pointer is known to be set.
    QVERIFY(!w.window->compareDialog() || !w.dialog().isVisible());
    // A folder is no regular file.
    w.prompter.fileAnswers.enqueue(w.folder.path());
    w.prompter.failureAnswers.enqueue(true);
    w.window->CompareWithAction->trigger();
    QCOMPARE(w.prompter.failures.size(), 2);
    QVERIFY2(w.prompter.failures.last().contains(u"is not a regular file"_s),
        qPrintable(w.prompter.failures.last()));
}

void TestCompareWindow::lineMakesItsCellCurrent()
{
    CompareWindow w;
    w.prompter.fileAnswers.enqueue(w.path(u"theirs.csv"_s));
    w.window->compareWith();
    QCOMPARE(w.list()->model()->index(2, 0).data().toString(),
        u"changed: Wasp, speed: here 5 / there 6"_s);
    w.list()->setCurrentIndex(w.list()->model()->index(2, 0));
    QTest::keyClick(w.list(), Qt::Key_Return);
    // The point holds column and row: column 1 is speed, row 2 is Wasp, below the names and the
    // descriptions.
    QCOMPARE(QPoint(w.grid().currentColumn(), w.grid().currentRow()), QPoint(1, 2));
    QCOMPARE(w.ui().Edit->text(), u"5"_s);
    // A unit only there has no cell here: nothing moves.
    w.list()->setCurrentIndex(w.list()->model()->index(1, 0));
    QTest::keyClick(w.list(), Qt::Key_Return);
    QCOMPARE(QPoint(w.grid().currentColumn(), w.grid().currentRow()), QPoint(1, 2));
}

// Two changes are taken at once: Wasp's speed becomes 6, and Bee is added as row 4 with Ore in
// column 2, cargo's place here, though it is column 1 in the other file. Gnat remains as the one
// line left. A single undo takes both back, so together they are one step.
void TestCompareWindow::takeAllThenUndoInTheMainWindow()
{
    CompareWindow w;
    w.prompter.fileAnswers.enqueue(w.path(u"theirs.csv"_s));
    w.window->compareWith();
    w.control<QPushButton>(u"Take Theirs for All"_s)->click();
    QCOMPARE(w.grid().cell(1, 2).toByteArray(), "6"_ba);
    QCOMPARE(w.grid().rowCount(), 5);
    QCOMPARE(w.grid().cell(0, 4).toByteArray(), "Bee"_ba);
    QCOMPARE(w.grid().cell(2, 4).toByteArray(), "Ore"_ba);
    QCOMPARE(w.statusLine()->text(), u"theirs.csv: Took 2 changes; 1 unit only here"_s);
    QCOMPARE(w.list()->model()->rowCount(), 1);
    QCOMPARE(w.status(), u" File has unsaved changes"_s);

    QTest::keyClick(&w.grid(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.grid().rowCount(), 4);
    QCOMPARE(w.grid().cell(1, 2).toByteArray(), "5"_ba);
    // The rows moved: the list is forgotten until compared again.
    QCOMPARE(w.list()->model()->rowCount(), 0);
    w.control<QPushButton>(u"Compare Again"_s)->click();
    QCOMPARE(w.list()->model()->rowCount(), 3);
}

QTEST_MAIN(TestCompareWindow)
#include "tst_comparewindow.moc"
