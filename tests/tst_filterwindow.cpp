/*
 * Drives the main window and its Filter Rows window with key presses and button clicks, then
 * checks what the grid, the status texts and the saved file show. A fixture opens a small table of
 * units and the filter window, and its helper fills in one condition and clicks Filter. The tests
 * then run row, sort, replace, undo and document commands with the filter on. Two row numberings
 * meet here: cells are selected and read by table row, hidden rows counted, while the list of
 * shown names follows the lines of the grid's model.
 */
#include "sidewindowfixture.h"

#include "fieldbox.h"
#include "filtercommands.h"
#include "filterrowsdialog.h"
#include "findreplacedialog.h"
#include "tablehistory.h"
#include "tform2.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>

using namespace tabwick;
using namespace Qt::StringLiterals;

namespace {

// Compared whole with the main window's status text, so the leading blank counts.
const QString NoChanges = u" File has no changes"_s;
const QString Unsaved = u" File has unsaved changes"_s;

// Rows: 0 field names (fixed), 1 descriptions, 2 to 7 units.
const QByteArray Units = "name,faction,cost\n"
                         "type,side,credits\n"
                         "Wasp,Pirates,100\n"
                         "Hornet,Navy,250\n"
                         "Mule,pirates,80\n"
                         "Shade,Traders,-0\n"
                         "Raven,Pirates,1e3\n"
                         "Ox,Navy,\n";

// The main window with the units file open and its Filter Rows window.
class FilterWindow : public SideWindowFixture
{
public:
    // The focus goes to the grid before Ctrl+Shift+L, which opens the Filter Rows window there.
    // The tests rely on it being open as soon as the fixture is built.
    FilterWindow()
        : SideWindowFixture(u"units.csv"_s, Units)
    {
        grid().setFocus();
        QTest::keyClick(&grid(), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    }

    FilterRowsDialog &dialog() const { return window->filterRowsDialog(); }
    // Looks a control up by its caption in the given window. The tests use this form for the Find
    // and Replace window, and the one below for the Filter Rows window.
    template <typename Control = QWidget>
    Control *control(QWidget &owner, const QString &caption) const
    {
        return controlNamed<Control>(owner, caption);
    }
    template <typename Control = QWidget> Control *control(const QString &caption) const
    {
        return control<Control>(dialog(), caption);
    }
    // A missing label gives a text no test expects, so the comparison fails with a readable
    // difference instead of a null pointer being read.
    QString statusLine() const
    {
        const QLabel *line = statusLineOf(dialog(), u"Filter Rows status"_s);
        return line ? line->text() : u"(no status line)"_s;
    }
    QLabel &shownPanel() const { return window->filterCommands().shownPanel(); }

    // Sets up one condition as a user would and clicks Filter. The column is an index in the
    // Column: list, which follows the table's columns: 0 name, 1 faction, 2 cost.
    void filter(int column, const QString &condition, const QString &value, bool add = false)
    {
        control<QComboBox>(u"Column:"_s)->setCurrentIndex(column);
        QComboBox *conditions = control<QComboBox>(u"Condition:"_s);
        // findText() gives -1 for a condition the list does not hold, which leaves the box with
        // nothing selected, so the names must be spelled as the window shows them.
        conditions->setCurrentIndex(conditions->findText(condition));
        control<QLineEdit>(u"Value:"_s)->setText(value);
        // Set on each call, also to false, so that a box checked for an earlier condition does not
        // carry over to this one.
        control<QCheckBox>(u"Add to the filter"_s)->setChecked(add);
        control<QPushButton>(u"Filter"_s)->click();
    }

    // The unit names of the rows the grid shows, line by line.
    QStringList shownNames() const
    {
        // The model has no line for the fixed row of field names. Unfiltered, the 8 table rows
        // give 7 names, the first of them "type" from the description row.
        QStringList names;
        const QAbstractItemModel &model = *grid().model();
        for (int line = 0; line < model.rowCount(); ++line)
            names.append(model.index(line, 0).data().toString());
        return names;
    }
    // cell() takes the column first, then the table row, the same numbering as selectCell().
    QString currentName() const { return QString::fromUtf8(grid().cell(0, grid().currentRow())); }
    QUndoStack &steps() const { return window->history().stack(); }
};

} // namespace

// Qt Test runs a slot once for each row its _data() partner adds. Every run builds its own
// FilterWindow, so no table, filter or undo stack is carried from one to the next.
class TestFilterWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filterShowsTheUnitsThatMeetIt();
    void conditionsCombine();
    void valueThatIsNoNumber();
    void rowCommandsUnderAFilter_data();
    void rowCommandsUnderAFilter();
    void deleteKeepsHiddenRowsHidden_data();
    void deleteKeepsHiddenRowsHidden();
    void sortKeepsTheFilter();
    void replaceAllInShownRowsOnly_data();
    void replaceAllInShownRowsOnly();
    void undoShowsAHiddenRow();
    void documentCommandsEndTheFilter_data();
    void documentCommandsEndTheFilter();
    void columnListFollowsTheFields();
};

// A filter is a view: no step, nothing unsaved, and Save writes every row.
void TestFilterWindow::filterShowsTheUnitsThatMeetIt()
{
    FilterWindow w;
    QVERIFY(w.dialog().isVisible());
    QCOMPARE(w.dialog().windowTitle(), u"Filter Rows"_s);
    // Hornet's cost, 250: a row the coming filter hides, in a column other than the first, so that
    // the move of the current cell can be seen.
    w.grid().selectCell(2, 3);
    // Case is ignored: "pirates" takes Wasp, Mule and Raven, though only Mule's cell is spelled
    // that way. The description row stays although "side" does not meet the condition.
    w.filter(1, u"is"_s, u"pirates"_s);
    QCOMPARE(w.shownNames(), (QStringList { u"type"_s, u"Wasp"_s, u"Mule"_s, u"Raven"_s }));
    // Hornet was current and is hidden: the first shown unit is current.
    QCOMPARE(w.currentName(), u"Wasp"_s);
    // Wasp's cost: the current cell changed its row but kept its column, and the edit line
    // followed.
    QCOMPARE(w.ui().Edit->text(), u"100"_s);
    // Field names and descriptions are no units: 8 rows less 2 make 6.
    QCOMPARE(w.statusLine(), u"3 of 6 units shown"_s);
    QVERIFY(w.shownPanel().isVisible());
    QCOMPARE(w.shownPanel().text(), u" 3 of 6 units shown"_s);
    // right() is the last pixel column inside the panel, so a value below the neighbour's x means
    // that the two do not overlap.
    QVERIFY(w.shownPanel().geometry().right() < w.ui().StatPanel1->x());
    QCOMPARE(w.status(), NoChanges);
    QCOMPARE(w.steps().count(), 0);

    // The answer must be queued before the click, because Save asks for its file name while the
    // click is being handled.
    w.prompter.fileAnswers.enqueue(w.path(u"saved.csv"_s));
    w.ui().Button_S->click();
    // The file equals the loaded bytes, with the hidden Hornet, Shade and Ox in their places.
    QCOMPARE(w.readFile(u"saved.csv"_s), Units);
    QCOMPARE(w.shownNames().size(), 4);

    // Escape in the window shows every row again; the current unit stays.
    QTest::keyClick(&w.dialog(), Qt::Key_Escape);
    QCOMPARE(w.shownNames().size(), 7);
    QCOMPARE(w.currentName(), u"Wasp"_s);
    QVERIFY(!w.shownPanel().isVisible());
    QCOMPARE(w.statusLine(), u"6 of 6 units shown"_s);
}

void TestFilterWindow::conditionsCombine()
{
    FilterWindow w;
    w.filter(1, u"contains"_s, u"PIRATES"_s);
    // Of the three pirates, Wasp's 100 just meets the edge, Mule's 80 falls below it and Raven's
    // 1e3 is read as 1000.
    w.filter(2, u">="_s, u"100"_s, true);
    QCOMPARE(w.shownNames(), (QStringList { u"type"_s, u"Wasp"_s, u"Raven"_s }));
    // Without "Add to the filter" the condition replaces the filter.
    w.filter(2, u"<="_s, u"0"_s);
    // Shade's -0 counts as 0. Ox has an empty cost, which is no number and so meets no numeric
    // condition.
    QCOMPARE(w.shownNames(), (QStringList { u"type"_s, u"Shade"_s }));
    w.filter(1, u"matches expression"_s, u"^NAVY$"_s);
    QCOMPARE(w.shownNames(), (QStringList { u"type"_s, u"Hornet"_s, u"Ox"_s }));
    // Show All ends it.
    w.control<QPushButton>(u"Show All"_s)->click();
    QCOMPARE(w.shownNames().size(), 7);
}

void TestFilterWindow::valueThatIsNoNumber()
{
    FilterWindow w;
    // A numeric condition with a text that is no number is refused: the reason goes to the status
    // line and all rows stay shown.
    w.filter(2, u"<"_s, u"cheap"_s);
    QCOMPARE(w.statusLine(), u"\"cheap\" is not a number."_s);
    QCOMPARE(w.shownNames().size(), 7);
    QVERIFY(!w.shownPanel().isVisible());
}

// Duplicate, Insert and Delete act on the table at the current row; the
// rows they add stay shown.
void TestFilterWindow::rowCommandsUnderAFilter_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<QString>("status");
    // The copy goes to the end of the table, behind the hidden Ox, and is shown after Raven. The
    // units grow from 6 to 7 and the shown ones from 3 to 4.
    QTest::newRow("Duplicate") << u"Button_D"_s
                               << QStringList { u"type"_s, u"Wasp"_s, u"Mule"_s, u"Raven"_s,
                                      u"Mule"_s }
                               << u"Mule"_s << Units + "Mule,pirates,80\n"
                               << u"4 of 7 units shown"_s;
    // The new row takes Mule's place, table row 4, and is stored as ",,". Its empty faction does
    // not meet the filter, yet it is shown and current, hence the empty name.
    QTest::newRow("Insert") << u"Button_I"_s
                            << QStringList { u"type"_s, u"Wasp"_s, QString(), u"Mule"_s,
                                   u"Raven"_s }
                            << QString()
                            << QByteArray("name,faction,cost\ntype,side,credits\nWasp,Pirates,100\n"
                                          "Hornet,Navy,250\n,,\nMule,pirates,80\nShade,Traders,-0\n"
                                          "Raven,Pirates,1e3\nOx,Navy,\n")
                            << u"4 of 7 units shown"_s;
    // The next shown unit becomes current, never a hidden one.
    QTest::newRow("Delete") << u"Button_C"_s << QStringList { u"type"_s, u"Wasp"_s, u"Raven"_s }
                            << u"Raven"_s
                            << QByteArray("name,faction,cost\ntype,side,credits\nWasp,Pirates,100\n"
                                          "Hornet,Navy,250\nShade,Traders,-0\n"
                                          "Raven,Pirates,1e3\nOx,Navy,\n")
                            << u"2 of 5 units shown"_s;
}

void TestFilterWindow::rowCommandsUnderAFilter()
{
    QFETCH(QString, button);
    QFETCH(QStringList, shown);
    QFETCH(QString, current);
    QFETCH(QByteArray, saved);
    QFETCH(QString, status);
    FilterWindow w;
    w.filter(1, u"is"_s, u"Pirates"_s);
    // Table row 4 is Mule, although only the description row and Wasp are shown above it.
    w.grid().selectCell(1, 4);
    QCOMPARE(w.currentName(), u"Mule"_s);
    w.window->findChild<QPushButton *>(button)->click();
    QCOMPARE(w.shownNames(), shown);
    QCOMPARE(w.currentName(), current);
    QCOMPARE(w.statusLine(), status);
    w.prompter.fileAnswers.enqueue(w.path(u"saved.csv"_s));
    w.ui().Button_S->click();
    QCOMPARE(w.readFile(u"saved.csv"_s), saved);
    // Undo takes the command back whole, under the filter as without it.
    w.steps().undo();
    w.prompter.fileAnswers.enqueue(w.path(u"undone.csv"_s));
    w.ui().Button_S->click();
    // One undo must be enough to get the loaded bytes back, so each of the commands has to be a
    // single step.
    QCOMPARE(w.readFile(u"undone.csv"_s), Units);
}

// Ctrl+Delete on the rows selected from `from` to `to`: the next shown row
// becomes current, or the last shown one, never a hidden one, when done and
// again when redone; undo puts the first row back as the current one.
void TestFilterWindow::deleteKeepsHiddenRowsHidden_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("shown");
    // Shade, hidden, comes to Mule's place.
    QTest::newRow("one row, a hidden one after it")
        << u"is"_s << u"Pirates"_s << 4 << 4 << u"Raven"_s
        << QStringList { u"type"_s, u"Wasp"_s, u"Raven"_s };
    // Raven goes from row 6 and the hidden Ox moves up into it. No shown row follows, so the
    // choice falls back to Mule above.
    QTest::newRow("the last shown row, a hidden one after it")
        << u"is"_s << u"Pirates"_s << 6 << 6 << u"Mule"_s
        << QStringList { u"type"_s, u"Wasp"_s, u"Mule"_s };
    // Hornet and Mule go, and the hidden Shade moves up to row 3. Raven, one row further, is the
    // next shown one.
    QTest::newRow("two rows, a hidden one after them")
        << u"is not"_s << u"Traders"_s << 3 << 4 << u"Raven"_s
        << QStringList { u"type"_s, u"Wasp"_s, u"Raven"_s, u"Ox"_s };
    // Ox, hidden, comes to Shade's place.
    QTest::newRow("the last two shown rows, a hidden one after them")
        << u"is not"_s << u"Navy"_s << 5 << 6 << u"Mule"_s
        << QStringList { u"type"_s, u"Wasp"_s, u"Mule"_s };
}

void TestFilterWindow::deleteKeepsHiddenRowsHidden()
{
    QFETCH(QString, condition);
    QFETCH(QString, value);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, current);
    QFETCH(QStringList, shown);
    FilterWindow w;
    w.filter(1, condition, value);
    // Filtering worked on controls of the other window, so the grid gets the focus back before the
    // selection and the key press.
    w.grid().setFocus();
    w.grid().selectCell(1, from);
    // Read before the rows are deleted, as it is what undo must make current again.
    const QString first = w.currentName();
    w.grid().extendRowSelection(to);
    QTest::keyClick(&w.grid(), Qt::Key_Delete, Qt::ControlModifier);
    // The grid's own count includes hidden rows. Deleting rows 5 to 6 leaves 8 - 2 = 6.
    QCOMPARE(w.grid().rowCount(), 8 - (to - from + 1));
    QCOMPARE(w.currentName(), current);
    QCOMPARE(w.shownNames(), shown);
    w.steps().undo();
    QCOMPARE(w.currentName(), first);
    w.steps().redo();
    QCOMPARE(w.currentName(), current);
    QCOMPARE(w.shownNames(), shown);
}

void TestFilterWindow::sortKeepsTheFilter()
{
    FilterWindow w;
    // All the factions contain an "a", so the filter is on while all seven lines are shown.
    w.filter(1, u"contains"_s, u"a"_s);
    const QStringList before = w.shownNames();
    w.grid().selectCell(0, 2);
    w.window->SortAscendingAction->trigger();
    // The current cell follows its unit: Wasp goes from the first unit row to the last one when
    // the names are sorted.
    QCOMPARE(w.currentName(), u"Wasp"_s);
    // The description row takes no part in sorting, so it is left out here and put back in front
    // for the comparison.
    QStringList sorted = before.mid(1);
    sorted.sort(Qt::CaseInsensitive);
    QCOMPARE(w.shownNames(), QStringList { u"type"_s } + sorted);
    QCOMPARE(w.grid().rowCount(), 8);
    w.steps().undo();
    QCOMPARE(w.shownNames(), before);
}

// Replace All keeps to the shown rows while the box is checked, which it is
// as soon as a filter is on.
void TestFilterWindow::replaceAllInShownRowsOnly_data()
{
    QTest::addColumn<bool>("shownOnly");
    QTest::addColumn<QByteArray>("saved");
    // Only Ox changes. Hornet is in the Navy too, but hidden, and keeps its faction.
    QTest::newRow("shown rows only") << true
                                     << QByteArray("name,faction,cost\ntype,side,credits\n"
                                                   "Wasp,Pirates,100\nHornet,Navy,250\n"
                                                   "Mule,pirates,80\nShade,Traders,-0\n"
                                                   "Raven,Pirates,1e3\nOx,Fleet,\n");
    QTest::newRow("every row") << false
                               << QByteArray("name,faction,cost\ntype,side,credits\n"
                                             "Wasp,Pirates,100\nHornet,Fleet,250\n"
                                             "Mule,pirates,80\nShade,Traders,-0\n"
                                             "Raven,Pirates,1e3\nOx,Fleet,\n");
}

void TestFilterWindow::replaceAllInShownRowsOnly()
{
    QFETCH(bool, shownOnly);
    QFETCH(QByteArray, saved);
    FilterWindow w;
    FindReplaceDialog &find = w.window->findReplaceDialog();
    QCheckBox *box = w.control<QCheckBox>(find, u"In shown rows only"_s);
    // Without a filter there is nothing to keep to, so the box starts off and disabled. The
    // pointer is tested first because the lookup may find no such box.
    QVERIFY(box && !box->isEnabled() && !box->isChecked());
    w.filter(1, u"is"_s, u"Navy"_s);
    // Added to the first condition: Navy leaves Hornet and Ox, and this one takes Hornet away. A
    // Navy cell is then hidden for Replace All to pass over.
    w.filter(0, u"is not"_s, u"Hornet"_s, true);
    QCOMPARE(w.shownNames(), (QStringList { u"type"_s, u"Ox"_s }));
    QVERIFY(box->isEnabled() && box->isChecked());
    // Must come after the filters, since turning one on checks the box by itself.
    box->setChecked(shownOnly);
    w.window->showFindReplace();
    w.control<QLineEdit>(find, u"Find:"_s)->setText(u"Navy"_s);
    w.control<QLineEdit>(find, u"Replace with:"_s)->setText(u"Fleet"_s);
    w.control<QPushButton>(find, u"Replace All"_s)->click();
    // One step however many cells changed: with the box off, both Hornet and Ox are replaced.
    QCOMPARE(w.steps().count(), 1);
    w.prompter.fileAnswers.enqueue(w.path(u"saved.csv"_s));
    w.ui().Button_S->click();
    QCOMPARE(w.readFile(u"saved.csv"_s), saved);
    // Show All leaves the box off and out of use.
    w.control<QPushButton>(u"Show All"_s)->click();
    QVERIFY(!box->isEnabled() && !box->isChecked());
}

// A step undone on a row the filter hides makes that row current: it is
// shown, and stays shown.
void TestFilterWindow::undoShowsAHiddenRow()
{
    FilterWindow w;
    w.grid().selectCell(2, 3);
    // Typing on the grid starts an edit that replaces the cell's text, and Return in the edit line
    // ends it. The cell then holds "9", not "2509".
    QTest::keyClicks(&w.grid(), u"9"_s);
    QTest::keyClick(w.ui().Edit, Qt::Key_Return);
    QCOMPARE(w.grid().cell(2, 3), "9");
    w.filter(1, u"is"_s, u"Pirates"_s);
    QVERIFY(!w.shownNames().contains(u"Hornet"_s));
    QTest::keyClick(&w.grid(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.grid().cell(2, 3), "250");
    QCOMPARE(w.currentName(), u"Hornet"_s);
    // Hornet comes back at its place in table order, between Wasp and Mule, although its faction
    // still does not meet the condition.
    QCOMPARE(
        w.shownNames(), (QStringList { u"type"_s, u"Wasp"_s, u"Hornet"_s, u"Mule"_s, u"Raven"_s }));
    QCOMPARE(w.statusLine(), u"4 of 6 units shown"_s);
    // Undoing the only step returns to the loaded state, so the file counts as unchanged again.
    QCOMPARE(w.status(), NoChanges);
}

void TestFilterWindow::documentCommandsEndTheFilter_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("New") << u"Button_N"_s;
    QTest::newRow("Open") << u"Button_O"_s;
    QTest::newRow("Revert") << u"Button_R"_s;
}

void TestFilterWindow::documentCommandsEndTheFilter()
{
    QFETCH(QString, button);
    FilterWindow w;
    w.filter(1, u"is"_s, u"Navy"_s);
    QVERIFY(w.shownPanel().isVisible());
    // The answers to a file question and to a modal box are both set before the click, the same
    // for all three buttons. The cast below relies on the modal box being a TForm2.
    w.prompter.fileAnswers.enqueue(w.path(u"units.csv"_s));
    w.prompter.modalAnswer
        = [](QDialog &dialog) { static_cast<TForm2 &>(dialog).Sel_OKClick(nullptr); };
    w.window->findChild<QPushButton *>(button)->click();
    QVERIFY(!w.grid().shownRows().isFiltered());
    QVERIFY(!w.shownPanel().isVisible());
    // Without a filter each row below the fixed ones has its line in the model.
    QCOMPARE(w.grid().model()->rowCount(), w.grid().rowCount() - w.grid().fixedRows());
}

// A field deleted or renamed while the window is open changes its list: the
// window never filters by a column the table no longer has, nor names
// another one.
void TestFilterWindow::columnListFollowsTheFields()
{
    FilterWindow w;
    w.grid().selectCell(2, 3);
    // Pressed again with the window already open, the shortcut selects the grid's current column
    // in the list, here "cost".
    QTest::keyClick(&w.grid(), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    QComboBox *columns = w.control<QComboBox>(u"Column:"_s);
    QCOMPARE(columns->currentText(), u"cost"_s);
    // actions() returns a list of its own, so triggering an action that changes the table does not
    // disturb the loop.
    for (QAction *action : w.grid().actions()) {
        if (action->text().startsWith(u"Delete Field"_s))
            action->trigger();
    }
    QCOMPARE(w.grid().columnCount(), 2);
    QCOMPARE(columns->count(), 2);
    QCOMPARE(columns->itemText(1), u"faction"_s);
    // Uses whatever column the list selected after "cost" went. Only factions contain "Navy", so
    // finding Hornet and Ox shows that it is the faction column.
    w.filter(columns->currentIndex(), u"contains"_s, u"Navy"_s);
    QCOMPARE(w.shownNames(), (QStringList { u"type"_s, u"Hornet"_s, u"Ox"_s }));

    w.prompter.modalAnswer = [](QDialog &box) {
        // The cast to a reference throws if another kind of box opens, so a wrong box cannot pass
        // unnoticed.
        dynamic_cast<FieldBox &>(box).nameLine().setText(u"side"_s);
        box.accept();
    };
    w.grid().selectCell(1, 2);
    for (QAction *action : w.grid().actions()) {
        if (action->text() == u"Rename Field..."_s)
            action->trigger();
    }
    QCOMPARE(w.grid().cell(1, 0), "side");
    QCOMPARE(columns->itemText(1), u"side"_s);
    // Renaming changes the entry's text but not which column is selected.
    QCOMPARE(columns->currentIndex(), 1);
}

// Creates a QApplication, which the widgets need. The moc file is included because the class with
// Q_OBJECT is declared in this source file.
QTEST_MAIN(TestFilterWindow)
#include "tst_filterwindow.moc"
