/*
 * Drives the Find and Replace window of the main window through its visible controls and checks
 * the outcome in the grid, the status texts, the undo stack and saved bytes. Each test builds its
 * own FindWindow, so no cell, step or option carries over from one test to the next. A typical
 * test selects a start cell, shows the window, calls press() and then reads back the current cell
 * and the status. The expected cells follow from the positions of "laser" in Units, so a change to
 * that table shifts results in several tests.
 */
#include "sidewindowfixture.h"

#include "editline.h"
#include "findreplacedialog.h"
#include "tablehistory.h"
#include "textcodec.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace tabwick;
using namespace Qt::StringLiterals;

namespace {

const QString NoChanges = u" File has no changes"_s;
const QString Unsaved = u" File has unsaved changes"_s;
// Shown in the main window's status. The Find and Replace window has its own line, which reads "No
// matching cells" instead, so the two failures can be told apart.
const QString NoMatches = u" No matches found"_s;

// Rows: 0 field names (fixed), 1 descriptions, 2 to 5 units.
const QByteArray Units = "name,mounts,cargo\n"
                         "type,weapons,goods\n"
                         "Wasp,{laser;1;1}{laser;1;1},ore\n"
                         "Hornet,{missile;6;6},LASER\n"
                         "Mule,{flak;1;1},none\n"
                         "Shade,{Laser;1;1},laser\n";

// The main window with a units file open, its Find and Replace window and
// the controls of that window by caption.
class FindWindow : public SideWindowFixture
{
public:
    explicit FindWindow(const QByteArray &csv = Units)
        : SideWindowFixture(u"units.csv"_s, csv)
    {
    }

    FindReplaceDialog &dialog() const { return window->findReplaceDialog(); }
    // Looks a control up by its accessible name, so a changed caption breaks the tests that use
    // it. The type has to be given when more than QWidget's own members are needed.
    template <typename Control = QWidget> Control *control(const QString &caption) const
    {
        return controlNamed<Control>(dialog(), caption);
    }
    QLineEdit *findBox() const { return control<QLineEdit>(u"Find:"_s); }
    QTableView *matchList() const { return control<QTableView>(u"Matching cells"_s); }
    // Without a status line the result is a text no test expects, so a comparison fails with a
    // readable message instead of following a null pointer.
    QString statusLabel() const
    {
        const QLabel *line = statusLineOf(dialog(), u"Find and Replace status"_s);
        return line ? line->text() : u"(no status line)"_s;
    }

    // Fills the window and presses one of its buttons.
    void press(const QString &button, const QString &text, const QString &flags = {},
        const QString &replacement = {})
    {
        findBox()->setText(text);
        control<QLineEdit>(u"Replace with:"_s)->setText(replacement);
        control<QCheckBox>(u"Whole cell"_s)->setChecked(flags.contains(u'w'));
        control<QCheckBox>(u"Match case"_s)->setChecked(flags.contains(u'c'));
        control<QCheckBox>(u"Regular expression"_s)->setChecked(flags.contains(u'r'));
        control<QCheckBox>(u"In this column only"_s)->setChecked(flags.contains(u'o'));
        control<QPushButton>(button)->click();
    }

    // A cell as a point: x is the column and y the row, so (2, 3) is "LASER" in Hornet's cargo.
    QPoint current() const { return { grid().currentColumn(), grid().currentRow() }; }
    QByteArray cell(int column, int row) const { return grid().cell(column, row).toByteArray(); }
    QUndoStack &steps() const { return window->history().stack(); }
};

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not run as a test
// itself: it fills the table for the slot of the same name, which then runs once per row.
class TestFindReplace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensWithTheSearchBoxText();
    void controlsAreNamedByTheirCaptions();
    void findNextAndPrevious_data();
    void findNextAndPrevious();
    void findAllListsTheMatches();
    void replaceAndReplaceAll();
    void replacementTheDocumentCannotHold();
    void tooComplexOrCancelledReplacesNothing();
    void successfulSearchMendsTheStatus_data();
    void successfulSearchMendsTheStatus();
    void f3RepeatsTheLastSearch();
};

void TestFindReplace::opensWithTheSearchBoxText()
{
    FindWindow w;
    // From the search box too, though a line editor reads Ctrl+H as Backspace.
    w.ui().search->setText(u"laser"_s);
    w.ui().search->setFocus();
    QTest::keyClick(w.ui().search, Qt::Key_H, Qt::ControlModifier);
    // Had the line editor taken the key as Backspace, the text would now be "lase".
    QCOMPARE(w.ui().search->text(), u"laser"_s);
    QVERIFY(w.dialog().isVisible());
    QCOMPARE(w.dialog().windowTitle(), u"Find and Replace"_s);
    QVERIFY(!w.dialog().isModal());
    QCOMPARE(w.dialog().focusWidget(), w.findBox());
    QCOMPARE(w.findBox()->text(), u"laser"_s);
    // The text taken over is selected as well, so typing at once replaces it.
    QCOMPARE(w.findBox()->selectedText(), u"laser"_s);

    // Later it keeps its own text; the grid's context menu opens it too.
    w.findBox()->setText(u"flak"_s);
    w.control<QPushButton>(u"Close"_s)->click();
    QVERIFY(!w.dialog().isVisible());
    w.ui().search->setText(u"other"_s);
    const QList<QAction *> menu = w.grid().actions();
    QAction *findReplace = *std::find_if(menu.begin(), menu.end(),
        [](const QAction *action) { return action->text() == u"Find and Replace..."_s; });
    // The menu entry and the window's action are one object, so shortcut and menu cannot drift
    // apart.
    QCOMPARE(findReplace, w.window->FindReplaceAction);
    QCOMPARE(findReplace->shortcut(), QKeySequence(u"Ctrl+H"_s));
    findReplace->trigger();
    QVERIFY(w.dialog().isVisible());
    QCOMPARE(w.findBox()->text(), u"flak"_s);
}

void TestFindReplace::controlsAreNamedByTheirCaptions()
{
    FindWindow w;
    QStringList names;
    for (const QWidget *child : w.dialog().findChildren<QWidget *>()) {
        // Labels and containers that take no focus are passed over, as are inner widgets without a
        // name. What remains is what a keyboard user can reach.
        if (child->focusPolicy() != Qt::NoFocus && !child->accessibleName().isEmpty())
            names.append(child->accessibleName());
    }
    // findChildren() follows the order of the object tree, so sorting frees the check from the
    // layout. A space sorts before a colon, which puts "Find All" ahead of "Find:".
    names.sort();
    QCOMPARE(names,
        QStringList({ u"Close"_s, u"Find All"_s, u"Find Next"_s, u"Find Previous"_s, u"Find:"_s,
            u"In shown rows only"_s, u"In this column only"_s, u"Match case"_s, u"Matching cells"_s,
            u"Regular expression"_s, u"Replace"_s, u"Replace All"_s, u"Replace with:"_s,
            u"Whole cell"_s }));
    for (const QString &caption : { u"Whole cell"_s, u"Find Next"_s, u"Replace All"_s }) {
        QAccessibleInterface *control
            = QAccessible::queryAccessibleInterface(w.control<QWidget>(caption));
        QCOMPARE(control->text(QAccessible::Name), caption);
    }
    // Each check box starts off.
    for (const QCheckBox *box : w.dialog().findChildren<QCheckBox *>())
        QVERIFY(!box->isChecked());
}

// The search runs along each row and then down. In Units "laser", in any case, is in (1, 2), (2,
// 3), (1, 5) and (2, 5), in that order; the expected cells below are steps along this list.
void TestFindReplace::findNextAndPrevious_data()
{
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QPoint>("found"); // null: none
    QTest::addColumn<QString>("status");

    const QString next = u"Find Next"_s;
    const QString previous = u"Find Previous"_s;
    const QString none = u"No matching cells"_s;
    QTest::newRow("next, inside a cell")
        << QPoint(0, 2) << next << u"LASER"_s << QString() << QPoint(1, 2) << QString();
    QTest::newRow("next, never the current cell")
        << QPoint(1, 2) << next << u"laser"_s << QString() << QPoint(2, 3) << QString();
    QTest::newRow("previous wraps round")
        << QPoint(1, 2) << previous << u"laser"_s << QString() << QPoint(2, 5) << QString();
    QTest::newRow("Match case") << QPoint(1, 2) << next << u"Laser"_s << u"c"_s << QPoint(1, 5)
                                << QString();
    // (1, 2) holds "laser" only as part of its text, so the whole-cell search passes it and stops
    // at "LASER", as case still does not count.
    QTest::newRow("whole cell") << QPoint(0, 2) << next << u"laser"_s << u"w"_s << QPoint(2, 3)
                                << QString();
    QTest::newRow("the current column only")
        << QPoint(2, 2) << next << u"laser"_s << u"o"_s << QPoint(2, 3) << QString();
    // "{laser;1" in (1, 2) fits up to the digit; "{missile;6" in (1, 3) is the first to have the
    // 6.
    QTest::newRow("expression") << QPoint(0, 2) << next << u"^\\{[a-z]+;6"_s << u"r"_s
                                << QPoint(1, 3) << QString();
    QTest::newRow("field names in the fixed row are passed by")
        << QPoint(0, 2) << next << u"cargo"_s << QString() << QPoint() << none;
    QTest::newRow("no match") << QPoint(0, 2) << next << u"beam"_s << QString() << QPoint() << none;
    QTest::newRow("empty text") << QPoint(0, 2) << next << QString() << QString() << QPoint()
                                << none;
    // The expression has six characters and the parenthesis is missed after the last one.
    // Positions in the message count from 1, hence 7.
    QTest::newRow("a bad expression")
        << QPoint(0, 2) << previous << u"(laser"_s << u"r"_s << QPoint()
        << u"The regular expression is not valid: missing closing parenthesis at character 7"_s;
}

// The found cell becomes current through the grid's selection, so the panels
// and the edit line follow; the window stays open.
void TestFindReplace::findNextAndPrevious()
{
    QFETCH(QPoint, start);
    QFETCH(QString, button);
    QFETCH(QString, text);
    QFETCH(QString, flags);
    QFETCH(QPoint, found);
    QFETCH(QString, status);

    FindWindow w;
    w.grid().selectCell(start.x(), start.y());
    w.window->showFindReplace();
    w.press(button, text, flags);

    // A null point equals (0, 0). It cannot be mistaken for a hit, because row 0 holds the fixed
    // field names, which the search passes by.
    QCOMPARE(w.current(), found.isNull() ? start : found);
    QCOMPARE(w.statusLabel(), status);
    QVERIFY(w.dialog().isVisible());
    QCOMPARE(w.ui().Edit->text(), QString::fromLatin1(w.cell(w.current().x(), w.current().y())));
    QCOMPARE(w.ui().StatPanel1->text(),
        u"Current Unit: "_s + QString::fromLatin1(w.cell(0, w.current().y())));
    // A search without a match reports in its own window only and leaves the document status
    // alone.
    QCOMPARE(w.status(), NoChanges);
}

void TestFindReplace::findAllListsTheMatches()
{
    FindWindow w;
    w.window->showFindReplace();
    QAbstractItemModel *list = w.matchList()->model();
    // Attached before the first search, so the model's signals and indexes are checked through
    // every refill, change and emptying that follows.
    QAbstractItemModelTester tester(list, QAbstractItemModelTester::FailureReportingMode::QtTest);

    w.press(u"Find All"_s, u"laser"_s);
    // Row 5 matches in both mounts and cargo, so four cells make only three rows.
    QCOMPARE(w.statusLabel(), u"4 matching cells in 3 rows"_s);
    // Joins one line of the list as unit name, field name and cell text.
    const auto line = [&](int row) {
        QStringList texts;
        for (int column = 0; column < list->columnCount(); ++column)
            texts.append(list->index(row, column).data().toString());
        return texts.join(u'|');
    };
    QCOMPARE(list->rowCount(), 4);
    QCOMPARE(line(0), u"Wasp|mounts|{laser;1;1}{laser;1;1}"_s);
    QCOMPARE(line(1), u"Hornet|cargo|LASER"_s);
    QCOMPARE(line(2), u"Shade|mounts|{Laser;1;1}"_s);
    QCOMPARE(line(3), u"Shade|cargo|laser"_s);

    // Activating a line makes its cell current.
    QTableView *view = w.matchList();
    view->setCurrentIndex(list->index(1, 0));
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(w.current(), QPoint(2, 3));
    QCOMPARE(w.ui().Edit->text(), u"LASER"_s);
    // Return in the Find box finds the next match, from there.
    QTest::keyClick(w.findBox(), Qt::Key_Return);
    QCOMPARE(w.current(), QPoint(1, 5));

    // With both options only (2, 5) is left: "LASER" differs in case and the mounts cells hold
    // more than the word.
    w.press(u"Find All"_s, u"laser"_s, u"wc"_s);
    QCOMPARE(w.statusLabel(), u"1 matching cell in 1 row"_s);
    w.press(u"Find All"_s, u"beam"_s);
    QCOMPARE(w.statusLabel(), u"No matching cells"_s);
    QCOMPARE(list->rowCount(), 0);

    // Cells written in place read again; rows that move take the places the
    // list names: it empties.
    w.press(u"Find All"_s, u"laser"_s);
    QCOMPARE(list->rowCount(), 4);
    QSignalSpy changed(list, &QAbstractItemModel::dataChanged);
    w.press(u"Replace All"_s, u"laser"_s, {}, u"beam"_s);
    // Four cells changed, yet the list reports them in one signal. The lines stay listed though
    // they no longer match "laser", since replacing does not search again.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(line(3), u"Shade|cargo|beam"_s);
    w.steps().undo();
    QCOMPARE(changed.size(), 2);
    QCOMPARE(line(3), u"Shade|cargo|laser"_s);
    w.ui().Button_C->click();
    QCOMPARE(list->rowCount(), 0);
}

void TestFindReplace::replaceAndReplaceAll()
{
    FindWindow w;
    w.window->showFindReplace();
    const QByteArray before = w.readFile(u"units.csv"_s);

    // Replace: the current cell, then on to the next match.
    w.grid().selectCell(1, 2);
    w.press(u"Replace"_s, u"laser"_s, {}, u"beam"_s);
    // Both hits inside the cell are replaced, but the status counts cells, so it says 1.
    QCOMPARE(w.cell(1, 2), "{beam;1;1}{beam;1;1}");
    QCOMPARE(w.current(), QPoint(2, 3));
    QCOMPARE(w.statusLabel(), u"Replaced 1 cell"_s);
    // The stack's index points past the last step applied, so that step is at index - 1.
    QCOMPARE(w.steps().text(w.steps().index() - 1), u"Replace"_s);
    QCOMPARE(w.status(), Unsaved);
    w.steps().undo();
    QCOMPARE(w.status(), NoChanges);

    // A capture, across the table, as one step.
    w.press(u"Replace All"_s, u"\\{(laser);"_s, u"r"_s, u"{\\1x;"_s);
    // Only "laser" between a brace and a semicolon fits, which leaves out the two cargo cells. The
    // capture puts back the text as found, so "Laser" keeps its capital.
    QCOMPARE(w.statusLabel(), u"Replaced 2 cells"_s);
    QCOMPARE(w.cell(1, 2), "{laserx;1;1}{laserx;1;1}");
    QCOMPARE(w.cell(1, 5), "{Laserx;1;1}");
    // The undone Replace was still on the stack for redo. Pushing the new step drops it, so the
    // count is 1 and not 2.
    QCOMPARE(w.steps().count(), 1);
    QCOMPARE(w.window->UndoAction->text(), u"Undo Replace All (2 cells)"_s);
    QCOMPARE(w.status(), Unsaved);

    // Ctrl+Z in the main window takes it all back.
    w.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    w.grid().setFocus();
    QTest::keyClick(&w.grid(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.status(), NoChanges);
    // The file name has to be queued before the click, as saving asks the prompter for it.
    w.prompter.fileAnswers.enqueue(w.path(u"saved.csv"_s));
    w.ui().Button_S->click();
    QCOMPARE(w.readFile(u"saved.csv"_s), before);

    // Nothing changes: no step.
    w.press(u"Replace All"_s, u"LASER"_s, u"wc"_s, u"LASER"_s);
    // (2, 3) matches, but its new text equals the old one. Only cells that really change are
    // counted.
    QCOMPARE(w.statusLabel(), u"Replaced 0 cells"_s);
    // Index 0 means no step is applied; a step pushed for nothing would have raised it to 1.
    QCOMPARE(w.steps().index(), 0);
}

void TestFindReplace::replacementTheDocumentCannotHold()
{
    // Not UTF-8: a Windows-1252 document, which cannot hold "ł".
    FindWindow w("name,mounts\ntype,w\ncaf\xE9,{laser}\n");
    w.window->showFindReplace();
    const QString replacement = QStringView(u"\u0142aser").toString();
    for (const QString &button : { u"Replace All"_s, u"Replace"_s }) {
        w.grid().selectCell(1, 2);
        w.press(button, u"laser"_s, {}, replacement);
        // Taking the message out of the list makes the second button produce its own; the first
        // one's message cannot pass for it.
        QCOMPARE(w.prompter.messages.takeLast(),
            unencodableMessage(U'\u0142', TextEncoding::Windows1252));
        QCOMPARE(w.cell(1, 2), "{laser}");
        QCOMPARE(w.steps().count(), 0);
        QCOMPARE(w.current(), QPoint(1, 2));
    }
}

// The user's case: (a+)+$ backtracks without end on forty a's and a "!".
// On one such cell PCRE2 gives up, and Replace All says so; on many, the
// run shows a progress window whose Cancel leaves everything as it was.
void TestFindReplace::tooComplexOrCancelledReplacesNothing()
{
    // The a's can be split into groups in 2^39 ways, and each fails at the "!".
    const QByteArray hard = QByteArray(40, 'a') + '!';
    {
        FindWindow w("name,x\ntype,y\nu1," + hard + "\nu2,aaa\n");
        w.window->showFindReplace();
        w.press(u"Replace All"_s, u"(a+)+$"_s, u"r"_s, u"-"_s);
        QCOMPARE(w.prompter.messages.takeLast(),
            u"The expression was too complex for 1 cell; nothing was replaced"_s);
        // "aaa" matches and could have been replaced by "-". It stays because one cell that is
        // given up on stops the whole run.
        QCOMPARE(w.cell(1, 3), "aaa");
        QCOMPARE(w.steps().count(), 0);
    }
    QByteArray csv = "name,x\ntype,y\n";
    for (int row = 0; row < 200; ++row)
        csv += "u" + QByteArray::number(row) + ',' + hard + '\n';
    FindWindow w(csv);
    w.window->showFindReplace();
    bool cancelled = false;
    // press() does not return until Replace All has ended, so the click on Cancel must come from a
    // timer that fires while the run handles events. It has to be started beforehand, and it keeps
    // looking every 20 ms until the progress window is visible.
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *progress = qobject_cast<QProgressDialog *>(top);
            if (progress && progress->isVisible() && !cancelled) {
                progress->findChild<QPushButton *>()->click();
                cancelled = true;
            }
        }
    });
    cancel.start(20);
    w.press(u"Replace All"_s, u"(a+)+$"_s, u"r"_s, u"-"_s);
    // Guards the checks below: had no progress window appeared, they would say nothing about
    // cancelling.
    QVERIFY(cancelled);
    QCOMPARE(w.statusLabel(), u"Replace All was cancelled; nothing was replaced"_s);
    // A cancelled run does not also report cells as too complex.
    QCOMPARE(w.prompter.messages.size(), 0);
    QCOMPARE(w.cell(1, 2), hard);
    QCOMPARE(w.steps().count(), 0);
    QCOMPARE(w.status(), NoChanges);
}

void TestFindReplace::successfulSearchMendsTheStatus_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("search box") << u"box"_s;
    QTest::newRow("F3") << u"F3"_s;
    QTest::newRow("Find Next") << u"Find Next"_s;
    QTest::newRow("Find All") << u"Find All"_s;
}

// A failed search of the box leaves " No matches found"; the next search that
// finds a cell puts the document status back.
void TestFindReplace::successfulSearchMendsTheStatus()
{
    QFETCH(QString, how);

    FindWindow w;
    // An edit first, so that the status to be put back differs from the one a freshly opened file
    // has.
    w.ui().Edit->setText(u"x"_s);
    QTest::keyClick(w.ui().Edit, Qt::Key_Return);
    QCOMPARE(w.status(), Unsaved);
    w.ui().search->setText(u"beam"_s);
    w.ui().Button_F->click();
    QCOMPARE(w.status(), NoMatches);

    if (how == u"box"_s) {
        w.ui().search->setText(u"ore"_s);
        w.ui().Button_F->click();
    } else if (how == u"F3"_s) {
        w.ui().search->setText(u"ore"_s);
        w.ui().search->setFocus();
        // F3 pressed in the search box looks for the text now in it, not for the failed "beam".
        QTest::keyClick(w.ui().search, Qt::Key_F3);
    } else {
        w.window->showFindReplace();
        // The row's value is also the caption of the button to press.
        w.press(how, u"ore"_s);
    }
    // Find All only lists its matches, so the current cell is not checked for it.
    if (how != u"Find All"_s)
        QCOMPARE(w.current(), QPoint(2, 2));
    QCOMPARE(w.status(), Unsaved);
}

void TestFindReplace::f3RepeatsTheLastSearch()
{
    FindWindow w;
    const auto key = [&w](Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(&w.grid(), Qt::Key_F3, modifiers);
    };
    // The search box's search: whole cells, any case; F3 never stays put.
    w.ui().search->setText(u"laser"_s);
    w.ui().Button_F->click();
    QCOMPARE(w.current(), QPoint(2, 3));
    QVERIFY(w.grid().hasFocus());
    key();
    // (1, 5) lies between but holds "{Laser;1;1}", so F3 has kept the whole-cell rule.
    QCOMPARE(w.current(), QPoint(2, 5));
    key(Qt::ShiftModifier);
    QCOMPARE(w.current(), QPoint(2, 3));

    // The window's search, with its options, also after the window closed.
    w.window->showFindReplace();
    w.press(u"Find Next"_s, u"laser"_s, u"c"_s);
    QCOMPARE(w.current(), QPoint(2, 5));
    w.control<QPushButton>(u"Close"_s)->click();
    w.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    key();
    // Wraps round to a cell that only contains "laser", so F3 now follows the window's search and
    // no longer the box's whole-cell one.
    QCOMPARE(w.current(), QPoint(1, 2));
    key();
    // "LASER" and "{Laser;1;1}" are passed over, which shows that Match case is remembered too.
    QCOMPARE(w.current(), QPoint(2, 5));
    QCOMPARE(w.status(), NoChanges);

    // No match: the box's message, the current cell stays.
    w.ui().search->setText(u"beam"_s);
    w.ui().search->setFocus();
    QTest::keyClick(w.ui().search, Qt::Key_F3);
    QCOMPARE(w.current(), QPoint(2, 5));
    QCOMPARE(w.status(), NoMatches);
}

QTEST_MAIN(TestFindReplace)
#include "tst_findreplace.moc"
