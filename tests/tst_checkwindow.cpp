/*
 * Drives the Check Entries window through a real main window: a small units table holds three
 * wrong entries, and each test builds its own window over it, so no state passes between tests.
 * The tests open the window, read its problem list and status line, and press its buttons. They
 * then look at the grid's cells to see that a jump, a fix or an undo reached the table itself.
 */
#include "sidewindowfixture.h"

#include "checkentriesdialog.h"
#include "tablehistory.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Rows count from 0 with the header, so Wasp is row 2, Moth 3 and Gnat 4. The three problems, in
// list order, are lazer at column 1 row 2, the markup text at column 2 row 3, and flac at column 1
// row 4. The expected counts and positions below all rest on this.
const QByteArray Units = "name,mounts,cargo\n"
                         "Unit name,Weapon mounts,Goods carried\n"
                         "Wasp,{lazer;1;1},{Food;1}\n"
                         "Moth,{flak;1;1},<b>x</b>\n"
                         "Gnat,{laser;1;1}{flac;2;2},\n";

// Mounts and cargo alike know laser, flak and Food.
const QByteArray References = "\"Light laser\",\"{laser;1;1}\",\n\"Flak\",\"{flak;1;1}\",\n"
                              "\"Food\",\"{Food;Consumer;25}\",\n";

// The main window with a units file open, and its Check Entries window once opened.
class CheckWindow : public SideWindowFixture
{
public:
    CheckWindow()
        : SideWindowFixture(u"units.csv"_s, Units, References)
    {
    }

    // The pointer is null until the window has first been opened, so open it before calling this
    // or the helpers built on it.
    CheckEntriesDialog &dialog() const { return *window->checkEntriesDialog(); }
    template <typename Control = QWidget> Control *control(const QString &name) const
    {
        return controlNamed<Control>(dialog(), name);
    }
    QLabel *statusLine() const { return statusLineOf(dialog(), u"Check Entries status"_s); }
    QByteArray cell(int column, int row) const { return grid().cell(column, row).toByteArray(); }
};

} // namespace

class TestCheckWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensByKeysAndMenu();
    void lineMakesItsCellCurrent();
    void fixAllThenUndoInTheMainWindow();
};

void TestCheckWindow::opensByKeysAndMenu()
{
    CheckWindow w;
    QVERIFY(!w.window->checkEntriesDialog());
    QTest::keyClick(&w.grid(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(w.dialog().isVisible());
    QVERIFY(!w.dialog().isModal());
    QCOMPARE(w.dialog().windowTitle(), u"Check Entries"_s);
    QCOMPARE(w.statusLine()->text(), u"3 problems in 3 units"_s);
    QCOMPARE(w.statusLine()->textFormat(), Qt::PlainText);
    QTableView *list = w.control<QTableView>(u"Problems"_s);
    QCOMPARE(list->model()->rowCount(), 3);
    // Text from a cell is shown as it is, never as markup.
    QCOMPARE(list->model()->index(1, 3).data().toString(), u"not an entry: <b>x</b>"_s);
    for (const QString &caption : { u"Check Again"_s, u"Fix"_s, u"Fix All"_s, u"Close"_s })
        QVERIFY2(w.control<QPushButton>(caption), qPrintable(caption));

    // Closed, then opened from the grid's menu, right after Find and Replace:
    // it checks the table as it is now.
    w.control<QPushButton>(u"Close"_s)->click();
    // Closing only hides the window: the same dialog can still be asked, and is shown again below.
    QVERIFY(!w.dialog().isVisible());
    // Column 1, row 2 is Wasp's lazer; putting it right by hand leaves two of the three problems.
    w.grid().selectCell(1, 2);
    w.ui().Edit->setText(u"{laser;1;1}"_s);
    QTest::keyClick(w.ui().Edit, Qt::Key_Return);
    const QList<QAction *> menu = w.grid().actions();
    const qsizetype at = menu.indexOf(w.window->CheckEntriesAction);
    QCOMPARE(menu.at(at - 1), w.window->FindReplaceAction);
    QCOMPARE(w.window->CheckEntriesAction->text(), u"Check Entries..."_s);
    QCOMPARE(w.window->CheckEntriesAction->shortcut(), QKeySequence(u"Ctrl+Shift+K"_s));
    w.window->CheckEntriesAction->trigger();
    QVERIFY(w.dialog().isVisible());
    QCOMPARE(w.statusLine()->text(), u"2 problems in 2 units"_s);
}

void TestCheckWindow::lineMakesItsCellCurrent()
{
    CheckWindow w;
    w.window->showCheckEntries();
    QTableView *list = w.control<QTableView>(u"Problems"_s);
    // The third line is Gnat's flac, so Return must land on column 1, row 4.
    list->setCurrentIndex(list->model()->index(2, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(QPoint(w.grid().currentColumn(), w.grid().currentRow()), QPoint(1, 4));
    QCOMPARE(w.ui().Edit->text(), u"{laser;1;1}{flac;2;2}"_s);
}

void TestCheckWindow::fixAllThenUndoInTheMainWindow()
{
    CheckWindow w;
    w.window->showCheckEntries();
    QTableView *list = w.control<QTableView>(u"Problems"_s);
    // Fix takes the selected lines only.
    list->selectRow(2);
    // Only flac becomes flak; lazer in row 2 stays until Fix All.
    w.control<QPushButton>(u"Fix"_s)->click();
    QCOMPARE(w.cell(1, 4), "{laser;1;1}{flak;2;2}"_ba);
    QCOMPARE(w.cell(1, 2), "{lazer;1;1}"_ba);
    w.control<QPushButton>(u"Fix All"_s)->click();
    QCOMPARE(w.cell(1, 2), "{laser;1;1}"_ba);
    // The markup text has no fix, so it remains as the one problem.
    QCOMPARE(w.statusLine()->text(), u"Fixed 1 entry; 1 problem in 1 unit"_s);
    QCOMPARE(w.status(), u" File has unsaved changes"_s);

    w.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    w.grid().setFocus();
    // One undo takes back Fix All alone; the earlier Fix is a step of its own and stays.
    QTest::keyClick(&w.grid(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.cell(1, 2), "{lazer;1;1}"_ba);
    QCOMPARE(w.cell(1, 4), "{laser;1;1}{flak;2;2}"_ba);

    // Inserting a row makes the lines name other cells: the list is dropped.
    w.ui().Button_I->click();
    QCOMPARE(list->model()->rowCount(), 0);
    QCOMPARE(w.statusLine()->text(), u"Rows or columns changed since the check: Check Again"_s);
}

QTEST_MAIN(TestCheckWindow)
#include "tst_checkwindow.moc"
