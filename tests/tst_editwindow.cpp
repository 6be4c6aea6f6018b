/*
 * Drives the application's main window through its real widgets and checks what the user would
 * then see and what the table holds. Each test builds an EditWindow with its own reference files,
 * opens a CSV text through the Open button with a queued file answer, and then clicks, types or
 * triggers actions. Results are read back as control texts, raw cell bytes, undo steps, document
 * status and the prompter's record of message boxes. Cells are named by column and row, where row
 * 0 is the field names row even while the grid keeps it fixed. Answers a command will ask for must
 * be queued before it runs, and the window must be active for the focus checks to mean anything.
 */
#include "mainwindowfixture.h"
#include "pipewatch.h"
#include "scriptedprompter.h"

#include "editline.h"
#include "referencefiles.h"
#include "tablehistory.h"
#include "textcodec.h"
#include "typedcell.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <functional>
#include <map>
#include <vector>

using namespace tabwick;
using namespace Qt::StringLiterals;

namespace {

// The blank at the front belongs to each status text: the tests compare the whole string, so it
// must match the window's exactly.
const QString NoChanges = QStringLiteral(" File has no changes");
const QString Unsaved = QStringLiteral(" File has unsaved changes");
const QString NoMatches = QStringLiteral(" No matches found");

// Cuts the file name at its first dot, so mounts.txt gives mounts. The stem then marks each name
// and value in that file, which shows in a failed comparison which file an entry came from.
QByteArray stemOf(int list)
{
    const QByteArray file(ReferenceFileNames[size_t(list)]);
    return file.left(file.indexOf('.'));
}

// Four names and three values: the second value is empty and the last name
// has none, as in a file with an odd number of fields.
QByteArray referenceFile(const QByteArray &stem)
{
    // For the stem mounts, entry 0 carries mounts=1, entry 1 an empty value, entry 2 mounts=2 and
    // entry 3 no value at all. The picker tests choose entries by these indexes, so the order must
    // stay as it is.
    return '"' + stem + " first\",\"" + stem + "=1\",\n\"" + stem + " blank\",\"\",\n\"" + stem
        + " second\",\"" + stem + "=2\",\n\"" + stem + " odd\",\n";
}

// The names from referenceFile() in the order the drop-down should list them. The two functions
// must change together, since tests compare the whole list.
QStringList namesOf(const char *stem)
{
    const QString s = QString::fromLatin1(stem);
    return { s + u" first"_s, s + u" blank"_s, s + u" second"_s, s + u" odd"_s };
}

// Columns: 0 unit names, then one column for each way a field name can
// meet the keywords. Row 3 has no unit name; row 4 is empty.
const QByteArray Units = "name,MOUNTS,Cargo,cargo_import,light, mounts,cargos,,sub_units,upgrades\n"
                         "type,mount list,cargo list,import list,light list,blank mounts,plural,"
                         "no name,subs,ups\n"
                         "tank,m1,c1,ci1,l1,bm1,cs1,e1,s1,u1\n"
                         ",m2,c2,ci2,l2,bm2,cs2,e2,s2,caf\xC3\xA9\n"
                         ",,,,,,,,,\n";

// Not UTF-8, so a Windows-1252 document: "café", "Æther", and the bytes 0x81
// and 0x9D that the code page leaves undefined.
const QByteArray Legacy = "name,mounts,cargo,\xC6ther\n"
                          "\xE9l\xE9ment,mount list,cargo list,\x81 and \x9D\n"
                          "caf\xE9,m1,c1,\xC6ther\n"
                          "tank,m2,c2,plain\n";

// A file of a single line: its one row is not fixed and row 0 can be current.
const QByteArray HeaderOnly = "name,mounts\n";

// The two ways to start the picker or the search. Each case in those tests is run with both, as a
// button and Enter have to end in the same state.
enum class Trigger { Button, Enter };

// The main window with reference files that differ from one another, so an
// entry taken from the wrong file shows; `references` replaces some of them.
class EditWindow : public MainWindowFixture
{
public:
    // Writes the reference files into the fixture's directory and then builds the window anew,
    // because files written after a window exists do not reach its lists. The window is left shown
    // and active, with no document opened by this class yet.
    explicit EditWindow(const std::map<QString, QByteArray> &references = {})
    {
        for (int i = 0; i < ReferenceFileCount; ++i)
            writeFile(QString::fromLatin1(ReferenceFileNames[size_t(i)]), referenceFile(stemOf(i)));
        // Comes after the loop above so that the bytes a test passes in overwrite the default
        // content of the same file name.
        for (const auto &[name, bytes] : references)
            writeFile(name, bytes);
        // The lists are read when the window is created, so it starts again.
        Unit2::Form2 = nullptr;
        // The old window is destroyed before the next one is made. The global form pointer is
        // already null by then, so nothing can reach the old form through it in between.
        window.reset();
        window = std::make_unique<TForm1>();
        Unit2::Form2 = new TForm2(window.get());
        window->show();
        // Keyboard focus belongs to the active window only. Without waiting for activation, the
        // hasFocus() checks and the shortcut tests would depend on timing.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    // Opens a CSV text the way a user does, with the prompter standing in for the file dialog. The
    // bytes are written to the same file name each time, so a second call replaces both the file
    // and the document. The status check makes sure that a test starts from an unmodified
    // document.
    void open(const QByteArray &csv)
    {
        writeFile(QStringLiteral("units.csv"), csv);
        // The click below asks for a file name at once, so the answer has to be waiting in the
        // queue.
        prompter.fileAnswers.enqueue(path(QStringLiteral("units.csv")));
        ui().Button_O->click();
        QCOMPARE(status(), NoChanges);
    }

    // Turns a grid position into a model index. The model does not count the fixed row: with one
    // fixed row, grid row 2 is model row 1, and with none the two numbers agree. A fixed row 0
    // would give model row -1 and so an invalid index.
    QModelIndex indexOf(int column, int row) const
    {
        return grid().model()->index(row - grid().fixedRows(), column);
    }

    // Selects a cell with a real mouse click in its centre, so selection, focus change and the
    // writing of typed text all run as they do for a user. A row that is fixed has no index and
    // fails the check below.
    void clickCell(int column, int row) const
    {
        const QModelIndex index = indexOf(column, row);
        QVERIFY(index.isValid());
        // Scrolling comes before visualRect() is read: a cell outside the viewport would give a
        // point that the click cannot hit.
        grid().scrollTo(index);
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, grid().visualRect(index).center());
    }

    // The stored bytes, not decoded text. This lets a test tell one Windows-1252 byte, such as E9,
    // from the two UTF-8 bytes C3 A9 for the same letter.
    QByteArray cell(int column, int row) const { return grid().cell(column, row).toByteArray(); }

    // Each row as its cells joined by commas.
    QList<QByteArray> rows() const
    {
        QList<QByteArray> rows;
        // The grid's own row count includes the fixed row, so the first entry is the field names
        // row whether it is fixed or not. A table without rows gives an empty list.
        for (int row = 0; row < grid().rowCount(); ++row) {
            QByteArrayList cells;
            for (int column = 0; column < grid().columnCount(); ++column)
                cells.append(cell(column, row));
            rows.append(cells.join(','));
        }
        return rows;
    }

    // The drop-down's texts in order, for comparison with namesOf(). A column without a reference
    // list is expected to give an empty list.
    QStringList entries() const
    {
        QStringList entries;
        for (int i = 0; i < ui().Elements->count(); ++i)
            entries.append(ui().Elements->itemText(i));
        return entries;
    }

    // Everything the selection handler shows about the selected cell.
    QStringList shown() const
    {
        // The positions matter: undoSelectsWhatCameBack() reads entry 0 as the unit panel, 1 as
        // the field panel and 4 as the edit line. Numbers and the entry list are turned into text
        // so that one comparison covers all the controls.
        return { ui().StatPanel1->text(), ui().StatPanel2->text(), ui().tipo->toPlainText(),
            QString::number(ui().tipo->document()->blockCount()), ui().Edit->text(),
            ui().Label5->text(), entries().join(u'|'),
            QString::number(ui().Elements->currentIndex()) };
    }

    // The selected cell with the column as x and the row as y, the same order that the QPoint
    // columns in the test data use.
    QPoint current() const { return { grid().currentColumn(), grid().currentRow() }; }

    // Holds the answers that tests queue for file and unsaved-changes questions, and records the
    // messages and questions that came up, so a test can also check that none did.
    ScriptedPrompter prompter;
};

// Types each character as its own key, also where keyClicks knows no key.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // The key code is the upper-case character, so é (U+00E9) is sent as U+00C9, while the
        // text of the event stays é. The loop runs over UTF-16 units, so a character outside the
        // basic plane would arrive as two separate keys; the emoji case therefore uses the
        // clipboard.
        const auto key = Qt::Key(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, widget, key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, QString(c), Qt::NoModifier);
    }
}

void pressEnter(QWidget *widget, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(widget, Qt::Key_Return, modifiers);
}

// Where a window system sends a key: to the open popup, which holds the
// keyboard, else to the main window.
void pressKey(QWidget *mainWindow, Qt::Key key, char typed = 0)
{
    // Looked up at each call, because an earlier key or click may have opened or closed the list.
    // The event goes to a window and not to a widget, which leaves it to Qt to find the control
    // that handles it.
    QWidget *popup = QApplication::activePopupWidget();
    QWindow *window = (popup ? popup : mainWindow)->windowHandle();
    // A given character takes precedence and the key argument is then ignored. It is needed where
    // the typed letter itself matters, as when the drop-down looks for an entry.
    if (typed != 0)
        QTest::keyClick(window, typed);
    else
        QTest::keyClick(window, key);
}

// A move or command that leaves the current cell or changes the table, as
// the user starts it.
struct LeavingCommand
{
    // Also serves as the data row name in the two tests that go through these commands.
    const char *name;
    // Only starts the command, queuing the dialog answers it may ask for. The checks are left to
    // the caller, since the same command must succeed in one test and be held back in the other.
    std::function<void(EditWindow &)> run;
    bool needsStep; // does nothing, and so refuses nothing, on an empty history
};

// The one list behind typedTextIsWrittenBeforeLeaving() and refusedTextStopsTheMove(). Their data
// rows carry only an index into it, so both the data function and the test must see the same
// order, which the static vector gives. A new way to leave a cell needs just one entry here to be
// covered by both.
const std::vector<LeavingCommand> &leavingCommands()
{
    using Answer = Prompter::UnsavedChangesAnswer;
    static const std::vector<LeavingCommand> commands {
        { "click on another cell", [](EditWindow &w) { w.clickCell(1, 2); }, false },
        { "Up in the grid", [](EditWindow &w) { QTest::keyClick(&w.grid(), Qt::Key_Up); }, false },
        { "Duplicate", [](EditWindow &w) { w.ui().Button_D->click(); }, false },
        { "Insert", [](EditWindow &w) { w.ui().Button_I->click(); }, false },
        { "Delete", [](EditWindow &w) { w.ui().Button_C->click(); }, false },
        { "Paste",
            [](EditWindow &w) {
                // Paste takes its text from the clipboard, which is shared by the whole process,
                // so it is set right before use and not left to an earlier test.
                QGuiApplication::clipboard()->setText(u"pasted"_s);
                w.window->PasteAction->trigger();
            },
            false },
        { "Sort", [](EditWindow &w) { w.window->SortDescendingAction->trigger(); }, false },
        { "Undo", [](EditWindow &w) { w.window->UndoAction->trigger(); }, true },
        { "Find",
            [](EditWindow &w) {
                // Both documents used with these commands, Units and Legacy, hold m1 in column 1
                // of row 2, so the search has a cell to move to in either.
                w.ui().search->setText(u"m1"_s);
                w.ui().Button_F->click();
            },
            false },
        { "Save",
            [](EditWindow &w) {
                // refusedTextStopsTheMove() looks for this file name afterwards to show that a
                // refused text also stopped the save.
                w.prompter.fileAnswers.enqueue(w.path(u"saved.csv"_s));
                w.ui().Button_S->click();
            },
            false },
        { "Revert, cancelled",
            [](EditWindow &w) {
                // Cancelling keeps the document and its undo steps, which the test examines
                // afterwards; an accepted Revert would read the file again.
                w.prompter.unsavedChangesAnswers.enqueue(Answer::Cancel);
                w.ui().Button_R->click();
            },
            false },
        { "Exit, cancelled",
            [](EditWindow &w) {
                // With Cancel the window has to stay open, and both tests check that it is still
                // visible.
                w.prompter.unsavedChangesAnswers.enqueue(Answer::Cancel);
                w.ui().Button_Q->click();
            },
            false },
    };
    return commands;
}

// What a label draws, as a screen reader gets it: markup drawn as formatting
// is missing from it.
QString drawnText(QLabel *label)
{
    // A label that drew <i>type</i> as italics would give just type here. Equality with the
    // label's text() therefore shows that no tag was interpreted.
    return QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
}

} // namespace

// Lets the enum be used as a test data column. The macro specialises a Qt template and so has to
// stand at global scope, outside the unnamed namespace that holds the enum.
Q_DECLARE_METATYPE(Trigger)

class TestEditWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds its tests among the private slots. A slot ending in _data fills the table for
    // the slot of the same name, which then runs once for each row; a test that is not declared
    // here does not run.
    void selectingShowsCell_data();
    void selectingShowsCell();
    void reselectingKeepsTyping();
    void markupShownAsText_data();
    void markupShownAsText();
    void enterInGrid_data();
    void enterInGrid();
    void keysThatAreNotEnter_data();
    void keysThatAreNotEnter();
    void typingInGrid_data();
    void typingInGrid();
    void f2AndDoubleClickGoToTheEditLine();
    void typedTextIsWrittenBeforeLeaving_data();
    void typedTextIsWrittenBeforeLeaving();
    void refusedTextStopsTheMove_data();
    void refusedTextStopsTheMove();
    void controlsShowTheCellAfterAChange_data();
    void controlsShowTheCellAfterAChange();
    void enterInEditLine_data();
    void enterInEditLine();
    void editLineWritesWhatReadsBack();
    void picker_data();
    void picker();
    void pickerKeepsReferenceBytes_data();
    void pickerKeepsReferenceBytes();
    void pickerAppendsToWrittenText();
    void enterInOpenList_data();
    void enterInOpenList();
    void rowCommands_data();
    void rowCommands();
    void emptyTable();
    void headerOnlyTable();
    void search_data();
    void search();
    void searchStatus();
    void undoShortcutsFollowTheFocus_data();
    void undoShortcutsFollowTheFocus();
    void undoSelectsWhatCameBack();
    void contextMenuNamesTheSteps();
    void windows1252Document();
};

// Each row names a click position and all the texts that must follow from it. The field name
// decides the caption and the list: upper and lower case make no difference, as MOUNTS and Cargo
// show, but the whole name must fit, so " mounts" with a blank and the plural cargos both count as
// columns without a list.
void TestEditWindow::selectingShowsCell_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("entries");

    const QString mounts = QStringLiteral("Mounts: ");
    const QString none = QStringLiteral("Void: ");
    QTest::newRow("MOUNTS") << Units << 1 << 2 << u"tank"_s << u"MOUNTS"_s << u"mount list"_s
                            << u"m1"_s << mounts << namesOf("mounts");
    QTest::newRow("Cargo, row without a unit name")
        << Units << 2 << 3 << u""_s << u"Cargo"_s << u"cargo list"_s << u"c2"_s << u"Cargo: "_s
        << namesOf("cargo");
    // cargo_import begins with the keyword cargo but has a caption and a list of its own, so a
    // test for the mere beginning of the name would choose wrongly. Its file stem has no
    // underscore.
    QTest::newRow("cargo_import is not cargo")
        << Units << 3 << 2 << u"tank"_s << u"cargo_import"_s << u"import list"_s << u"ci1"_s
        << u"Cargo Imp: "_s << namesOf("cargoimport");
    // The field is called light while its file stem is lights, so the stem cannot be derived from
    // the field name.
    QTest::newRow("light") << Units << 4 << 3 << u""_s << u"light"_s << u"light list"_s << u"l2"_s
                           << u"Lights: "_s << namesOf("lights");
    QTest::newRow("sub_units") << Units << 8 << 2 << u"tank"_s << u"sub_units"_s << u"subs"_s
                               << u"s1"_s << u"SubUnits: "_s << namesOf("subunits");
    QTest::newRow("upgrades") << Units << 9 << 2 << u"tank"_s << u"upgrades"_s << u"ups"_s
                              << u"u1"_s << u"Upgrades: "_s << namesOf("upgrades");
    QTest::newRow("blank before mounts") << Units << 5 << 2 << u"tank"_s << u" mounts"_s
                                         << u"blank mounts"_s << u"bm1"_s << none << QStringList();
    QTest::newRow("cargos") << Units << 6 << 2 << u"tank"_s << u"cargos"_s << u"plural"_s
                            << u"cs1"_s << none << QStringList();
    QTest::newRow("empty field name")
        << Units << 7 << 3 << u""_s << u""_s << u"no name"_s << u"e2"_s << none << QStringList();
    QTest::newRow("unit name column") << Units << 0 << 2 << u"tank"_s << u"name"_s << u"type"_s
                                      << u"tank"_s << none << QStringList();
    // Row 1 holds the descriptions. Selecting a cell there shows the same text twice, once as the
    // description and once in the edit line.
    QTest::newRow("description row")
        << Units << 1 << 1 << u"type"_s << u"MOUNTS"_s << u"mount list"_s << u"mount list"_s
        << mounts << namesOf("mounts");
    QTest::newRow("empty row") << Units << 1 << 4 << u""_s << u"MOUNTS"_s << u"mount list"_s
                               << u""_s << mounts << namesOf("mounts");
    // With one row in the file, row 0 is not fixed and can be clicked. There is no row 1 to take a
    // description from, so the description is expected to be empty.
    QTest::newRow("one-row table, row 0") << HeaderOnly << 1 << 0 << u"name"_s << u"mounts"_s
                                          << u""_s << u"mounts"_s << mounts << namesOf("mounts");
}

void TestEditWindow::selectingShowsCell()
{
    QFETCH(QByteArray, csv);
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(QString, unit);
    QFETCH(QString, field);
    QFETCH(QString, description);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    QFETCH(QStringList, entries);

    EditWindow w;
    w.open(csv);
    // Leave a picked entry and typed text behind: selecting replaces both.
    w.clickCell(1, w.grid().rowCount() - 1);
    // Column 1 has a list in both documents used here, so there is an entry to pick. The check for
    // index -1 further down would prove nothing if no entry had been picked before.
    w.ui().Elements->setCurrentIndex(1);
    // setText() leaves QLineEdit's modified flag clear, unlike real key presses. This text is
    // expected to disappear without reaching a cell, which the status check at the end confirms.
    w.ui().Edit->setText(QStringLiteral("typed, not written"));

    w.clickCell(column, row);
    QCOMPARE(w.current(), QPoint(column, row));
    QCOMPARE(w.ui().StatPanel1->text(), u"Current Unit: "_s + unit);
    QCOMPARE(w.ui().StatPanel2->text(), u"Field Description: "_s + field);
    QCOMPARE(w.ui().tipo->toPlainText(), description);
    QCOMPARE(w.ui().tipo->document()->blockCount(), 1);
    QCOMPARE(w.ui().Edit->text(), text);
    QCOMPARE(w.ui().Label5->text(), caption);
    QCOMPARE(w.entries(), entries);
    // Filling the list must leave no entry chosen, though entry 1 was picked before the click.
    QCOMPARE(w.ui().Elements->currentIndex(), -1);
    QCOMPARE(w.status(), NoChanges);
}

void TestEditWindow::reselectingKeepsTyping()
{
    EditWindow w;
    w.open(Units);

    // Clicking the current cell again keeps what was typed, unwritten;
    // Escape gives it up.
    w.clickCell(2, 2);
    // Sent as key events and not with setText(), so the edit line treats the text as typed by the
    // user. It goes in behind c1, where the cursor stands after the selection.
    QTest::keyClicks(w.ui().Edit, QStringLiteral(" and more"));
    QCOMPARE(w.ui().Edit->text(), u"c1 and more"_s);
    w.clickCell(2, 2);
    QCOMPARE(w.ui().Edit->text(), u"c1 and more"_s);
    QCOMPARE(w.cell(2, 2), "c1");
    QTest::keyClick(w.ui().Edit, Qt::Key_Escape);
    QCOMPARE(w.ui().Edit->text(), u"c1"_s);
    QVERIFY(w.grid().hasFocus());
    // Leaving a cell normally writes what was typed there. After Escape nothing is pending any
    // more, so the cell still holds c1 and the document counts as unchanged.
    w.clickCell(2, 3);
    QCOMPARE(w.cell(2, 2), "c1");
    QCOMPARE(w.status(), NoChanges);

    // Within a list column the drop-down is filled again with nothing
    // picked; an ordinary column empties it.
    w.clickCell(1, 2);
    w.ui().Elements->setCurrentIndex(2);
    w.clickCell(1, 3);
    QCOMPARE(w.entries(), namesOf("mounts"));
    QCOMPARE(w.ui().Elements->currentIndex(), -1);
    w.clickCell(6, 3);
    QCOMPARE(w.entries(), QStringList());
    QCOMPARE(w.ui().Label5->text(), u"Void: "_s);
    // From an ordinary column back to one with a list: the drop-down has to fill again from this
    // column's own file, not from the mounts shown earlier.
    w.clickCell(3, 3);
    QCOMPARE(w.entries(), namesOf("cargoimport"));
    QCOMPARE(w.ui().Label5->text(), u"Cargo Imp: "_s);
    QCOMPARE(w.status(), NoChanges);
}

// The pipe's path is known only while the test runs, so the rows hold the word PIPE and the test
// puts the image tag in its place. The cases cover tags in the unit name, the field name, the
// description and the cell, as well as entities such as &lt;, which must not turn into the sign
// they name.
void TestEditWindow::markupShownAsText_data()
{
    QTest::addColumn<QPoint>("cell"); // null: the cell Open selects
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("text");

    // "PIPE" stands for an image tag naming a named pipe.
    QTest::newRow("selected by Open")
        << QPoint() << u"<i>type</i>"_s << u"PIPE"_s << u"<i>type</i>"_s << u"<i>type</i>"_s;
    QTest::newRow("italic unit name, image in the description")
        << QPoint(1, 2) << u"<i>tank</i>"_s << u"<b>mounts</b>"_s << u"PIPE"_s << u"<u>m1</u>"_s;
    QTest::newRow("link and entities") << QPoint(2, 2) << u"<i>tank</i>"_s << u"<br>cost"_s
                                       << u"<a href=\"x\">number</a>"_s << u"&lt;10&gt;"_s;
}

// Text from a file is shown as it stands, never taken as markup: no control
// formats it, and none opens a file that an image tag in it names (a named
// pipe nobody writes to would hang the program).
void TestEditWindow::markupShownAsText()
{
    QFETCH(QPoint, cell);
    QFETCH(QString, unit);
    QFETCH(QString, field);
    QFETCH(QString, description);
    QFETCH(QString, text);

    EditWindow w;
    PipeWatch pipe(w.path(QStringLiteral("pipe")));
    // Without a real pipe nothing could ever open it, and the check that it stayed unopened would
    // pass for the wrong reason.
    QVERIFY(pipe.made());
    const QString image = u"<img src=\""_s + w.path(QStringLiteral("pipe")) + u"\">"_s;
    // Used for the CSV text and again for each expected text, so the tag in the file and the tag
    // looked for in the controls are the same string.
    const auto withImage = [&](QString shown) { return shown.replace(u"PIPE"_s, image); };
    w.open(withImage(u"PIPE,<b>mounts</b>,<br>cost\n"
                     "<i>type</i>,PIPE,<a href=\"x\">number</a>\n"
                     "<i>tank</i>,<u>m1</u>,&lt;10&gt;\n"_s)
               .toUtf8());
    // A null point leaves the selection that Open made, which shows that this first selection
    // treats markup the same way as a click does.
    if (!cell.isNull())
        w.clickCell(cell.x(), cell.y());
    // Drawing the window is where a label would load an image.
    w.window->grab();
    QVERIFY2(!pipe.opened(), "the named pipe was opened");

    const QString unitPanel = u"Current Unit: "_s + withImage(unit);
    const QString fieldPanel = u"Field Description: "_s + withImage(field);
    QCOMPARE(w.ui().StatPanel1->text(), unitPanel);
    QCOMPARE(drawnText(w.ui().StatPanel1), unitPanel);
    QCOMPARE(w.ui().StatPanel2->text(), fieldPanel);
    QCOMPARE(drawnText(w.ui().StatPanel2), fieldPanel);
    QCOMPARE(w.ui().tipo->toPlainText(), withImage(description));
    QCOMPARE(w.ui().Edit->text(), withImage(text));
    // Asks the window for its cell and does not use the data column, because that is null in the
    // case where Open made the selection. The grid cell and the column header must hand out the
    // raw text too.
    const QPoint current = w.current();
    QCOMPARE(w.indexOf(current.x(), current.y()).data().toString(), withImage(text));
    QCOMPARE(
        w.grid().model()->headerData(current.x(), Qt::Horizontal).toString(), withImage(field));
}

// Each row expects the same outcome: the modifiers held down with Return make no difference in the
// grid, and neither does using the keypad.
void TestEditWindow::enterInGrid_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("keyText"); // null: what the key types by itself

    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << QString();
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                  << QString();
    QTest::newRow("Shift+Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                  << QString();
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return)
                                 << Qt::KeyboardModifiers(Qt::ControlModifier) << QString();
    QTest::newRow("Alt+Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::AltModifier)
                                << QString();
}

// Enter in the grid moves the focus to the edit line, which then holds the stored text of the
// current cell. It is a move of the focus only: selection, table and status stay as they were.
void TestEditWindow::enterInGrid()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, keyText);

    EditWindow w;
    w.open(Units);
    w.clickCell(3, 3);
    // Taken before the edit line is overwritten, so the comparison after the key also proves that
    // the text put there in between has been replaced by the cell's own.
    const QStringList before = w.shown();
    const QList<QByteArray> rows = w.rows();
    w.ui().Edit->setText(QStringLiteral("typed, not written"));
    QVERIFY(w.grid().hasFocus());

    if (keyText.isNull()) {
        QTest::keyClick(&w.grid(), Qt::Key(key), modifiers);
    } else {
        QTest::sendKeyEvent(QTest::Press, &w.grid(), Qt::Key(key), keyText, modifiers);
        QTest::sendKeyEvent(QTest::Release, &w.grid(), Qt::Key(key), keyText, modifiers);
    }
    QCOMPARE(w.ui().Edit->text(), u"ci2"_s);
    QVERIFY(w.ui().Edit->hasFocus());
    QCOMPARE(w.current(), QPoint(3, 3));
    QCOMPARE(w.shown(), before);
    QCOMPARE(w.rows(), rows);
    QCOMPARE(w.status(), NoChanges);
}

// The two controls besides the line editors in which Enter has a meaning: in the grid it goes to
// the edit line, in the drop-down it inserts the entry picked.
enum class KeyTarget { Grid, DropDown };
Q_DECLARE_METATYPE(KeyTarget)

void TestEditWindow::keysThatAreNotEnter_data()
{
    QTest::addColumn<KeyTarget>("target");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("keyText");

    const struct
    {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    } keys[] = {
        // Their key codes end in 0x000A, a line feed when cut to 16 bits.
        { "SysReq", Qt::Key_SysReq, {}, {} },
        { "media key Exit", Qt::Key_Exit, {}, {} },
        // It types a line feed, but its key is J.
        { "Ctrl+J", Qt::Key_J, Qt::ControlModifier, QStringLiteral("\n") },
    };
    // Each key becomes two data rows, one per control, so three keys give six runs.
    for (const auto &k : keys) {
        QTest::addRow("%s in the grid", k.name)
            << KeyTarget::Grid << k.key << k.modifiers << k.text;
        QTest::addRow("%s in the drop-down", k.name)
            << KeyTarget::DropDown << k.key << k.modifiers << k.text;
    }
}

// In the key-down handlers only Return and keypad Enter are Enter.
void TestEditWindow::keysThatAreNotEnter()
{
    QFETCH(KeyTarget, target);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, keyText);

    EditWindow w;
    w.open(Units);
    w.clickCell(1, 2);
    // A picked entry and a foreign text in the edit line make a mistaken Enter visible: the
    // drop-down would insert m1mounts=1 and the grid would put back m1, and either changes what
    // shown() returns.
    w.ui().Elements->setCurrentIndex(0);
    w.ui().Edit->setText(QStringLiteral("typed, not written"));
    // The casts give both branches of the conditional the common type QWidget, since a grid
    // pointer and a drop-down pointer have no type in common that the compiler would choose by
    // itself.
    QWidget *control = target == KeyTarget::Grid ? static_cast<QWidget *>(&w.grid())
                                                 : static_cast<QWidget *>(w.ui().Elements);
    control->setFocus();
    const QStringList before = w.shown();

    // The event is built with its text spelled out, because the text is the point of the case:
    // Ctrl+J carries a line feed while its key code is J.
    QTest::sendKeyEvent(QTest::Press, control, Qt::Key(key), keyText, modifiers);
    QTest::sendKeyEvent(QTest::Release, control, Qt::Key(key), keyText, modifiers);

    QCOMPARE(w.shown(), before);
    QVERIFY(control->hasFocus());
    QCOMPARE(w.cell(1, 2), "m1");
}

// The last column tells whether the key begins a new text. The event's text alone cannot decide
// that: Alt+K carries an ordinary k and still must do nothing, and a space can be printed but
// starts nothing either.
void TestEditWindow::typingInGrid_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("keyText");
    QTest::addColumn<bool>("starts");

    const Qt::KeyboardModifiers none;
    QTest::newRow("letter") << int(Qt::Key_X) << none << u"x"_s << true;
    QTest::newRow("capital letter")
        << int(Qt::Key_Q) << Qt::KeyboardModifiers(Qt::ShiftModifier) << u"Q"_s << true;
    QTest::newRow("accented letter") << int(Qt::Key_Eacute) << none << u"\u00E9"_s << true;
    QTest::newRow("digit") << int(Qt::Key_7) << none << u"7"_s << true;
    // The keypad sets a modifier of its own, which must not be taken for a command key like Ctrl
    // or Alt.
    QTest::newRow("keypad digit") << int(Qt::Key_5) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                  << u"5"_s << true;
    QTest::newRow("minus sign") << int(Qt::Key_Minus) << none << u"-"_s << true;
    QTest::newRow("quote") << int(Qt::Key_QuoteDbl) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                           << u"\""_s << true;
    QTest::newRow("space") << int(Qt::Key_Space) << none << u" "_s << false;
    // Delete, Ctrl+K and Escape each carry a control character as text, so an event with some text
    // in it is not enough to begin typing.
    QTest::newRow("Delete") << int(Qt::Key_Delete) << none << u"\x7f"_s << false;
    QTest::newRow("Ctrl+letter") << int(Qt::Key_K) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                 << u"\x0b"_s << false;
    QTest::newRow("Alt+letter") << int(Qt::Key_K) << Qt::KeyboardModifiers(Qt::AltModifier)
                                << u"k"_s << false;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << none << u"\x1b"_s << false;
}

// A letter, digit or sign typed in the grid begins the cell's new text in
// the edit line, which goes on taking the typing; other keys do nothing there.
void TestEditWindow::typingInGrid()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, keyText);
    QFETCH(bool, starts);

    EditWindow w;
    w.open(Units);
    w.clickCell(2, 2);
    const QStringList before = w.shown();
    const QList<QByteArray> rows = w.rows();

    QTest::sendKeyEvent(QTest::Press, &w.grid(), Qt::Key(key), keyText, modifiers);
    QTest::sendKeyEvent(QTest::Release, &w.grid(), Qt::Key(key), keyText, modifiers);
    QCOMPARE(w.current(), QPoint(2, 2));
    // The first character reaches only the edit line. The table and the status change when Enter
    // is pressed, not before.
    QCOMPARE(w.rows(), rows);
    QCOMPARE(w.status(), NoChanges);
    // Keys that begin nothing must leave all the controls and the focus alone; there is nothing
    // further to type in this case.
    if (!starts) {
        QCOMPARE(w.shown(), before);
        QVERIFY(w.grid().hasFocus());
        return;
    }
    QLineEdit *edit = w.ui().Edit;
    QCOMPARE(edit->text(), keyText);
    QVERIFY(edit->hasFocus());
    // A quote that starts the text needs its pair, or the cell would not read back.
    const QString typed = keyText == u"\""_s ? u"yz\""_s : u"yz"_s;
    QTest::keyClicks(edit, typed);
    pressEnter(edit);
    // The first character, typed in the grid, and the rest, typed in the edit line, add up: x and
    // then yz give xyz, with the old c1 gone. For the quote the cell holds "yz" with both quotes.
    QCOMPARE(w.cell(2, 2), (keyText + typed).toUtf8());
    QVERIFY(w.grid().hasFocus());
}

// F2 and a double click open the stored text for changing, while a letter typed in the grid
// replaces it. The cursor is set behind the last character, so typing continues the text.
void TestEditWindow::f2AndDoubleClickGoToTheEditLine()
{
    EditWindow w;
    w.open(Units);
    w.clickCell(2, 2);
    QLineEdit *edit = w.ui().Edit;
    QTest::keyClick(&w.grid(), Qt::Key_F2);
    QVERIFY(edit->hasFocus());
    QCOMPARE(edit->text(), u"c1"_s);
    // Two is the length of c1. The 0 typed next therefore makes c10 and not 0c1.
    QCOMPARE(edit->cursorPosition(), 2);
    QTest::keyClicks(edit, u"0"_s);
    pressEnter(edit);
    QCOMPARE(w.cell(2, 2), "c10");

    const QModelIndex index = w.indexOf(3, 3);
    // The double click lands on a cell that is not the current one, so a single gesture has to
    // select it and go to the edit line.
    QTest::mouseDClick(
        w.grid().viewport(), Qt::LeftButton, {}, w.grid().visualRect(index).center());
    QCOMPARE(w.current(), QPoint(3, 3));
    QVERIFY(edit->hasFocus());
    QCOMPARE(edit->text(), u"ci2"_s);
    QCOMPARE(edit->cursorPosition(), 3);
    QCOMPARE(w.cell(3, 3), "ci2");
}

// One row for each leaving command, passed as its index. The extra row with -1 covers text that
// came from the picker and was not typed.
void TestEditWindow::typedTextIsWrittenBeforeLeaving_data()
{
    QTest::addColumn<int>("command");
    for (size_t i = 0; i < leavingCommands().size(); ++i)
        QTest::newRow(leavingCommands()[i].name) << int(i);
    QTest::newRow("the picker's entry, then a click on another cell") << -1;
}

// Text typed into the edit line, or an entry the picker put there, goes into
// the cell it was taken from, as a step of its own, before anything moves.
void TestEditWindow::typedTextIsWrittenBeforeLeaving()
{
    QFETCH(int, command);

    EditWindow w;
    w.open(Units);
    QLineEdit *edit = w.ui().Edit;
    QUndoStack &steps = w.window->history().stack();
    // Undo on an empty history does nothing, so one step is made first, in a cell other than the
    // one typed into later.
    if (command >= 0 && leavingCommands()[size_t(command)].needsStep) {
        w.clickCell(3, 2);
        edit->setText(u"earlier"_s);
        pressEnter(edit);
    }
    // Zero for the ordinary commands and 1 for Undo. It is also the index at which the step for
    // the typed text must appear.
    const int earlierSteps = steps.count();
    QByteArray written = "c1 typed";
    if (command < 0) {
        w.clickCell(1, 2);
        w.ui().Elements->setCurrentIndex(0);
        // Inserting fills the edit line with the stored m1 and the value of entry 0, mounts=1.
        // Nothing is written yet; the click on another cell has to do that.
        w.ui().ElemIns->click();
        written = "m1mounts=1";
    } else {
        w.clickCell(2, 2);
        edit->setFocus();
        edit->end(false);
        QTest::keyClicks(edit, u" typed"_s);
    }
    // Remembered before the command runs, because the command may select another cell, and the
    // checks are about the cell the text was typed for.
    const QPoint cell = w.current();
    const QByteArray before = w.cell(cell.x(), cell.y());

    if (command < 0)
        w.clickCell(2, 2);
    else
        leavingCommands()[size_t(command)].run(w);

    // count() includes steps that have been undone. That makes the check hold for Undo as well,
    // where the typed text first becomes a step and is then the one taken back.
    QVERIFY(steps.count() > earlierSteps);
    QCOMPARE(steps.text(earlierSteps), u"Edit Cell"_s);
    // Puts the table in the state right after the typed text was written and before anything the
    // command itself changed. A Sort or Insert that followed cannot have moved the row at this
    // point, so the remembered position still names the right cell.
    steps.setIndex(earlierSteps + 1);
    QCOMPARE(w.cell(cell.x(), cell.y()), written);
    // One step further back the old bytes must return, which shows that the text was a step of its
    // own and not joined with the command.
    steps.setIndex(earlierSteps);
    QCOMPARE(w.cell(cell.x(), cell.y()), before);
    QVERIFY(w.window->isVisible());
}

void TestEditWindow::refusedTextStopsTheMove_data()
{
    QTest::addColumn<int>("command");
    for (size_t i = 0; i < leavingCommands().size(); ++i) {
        // Undo is left out: its history is empty in this test, so it would have nothing to do and
        // no reason to refuse.
        if (!leavingCommands()[i].needsStep)
            QTest::newRow(leavingCommands()[i].name) << int(i);
    }
}

// Text the cell cannot take is refused with a box, and the move or command
// does not go on: the text stays in the edit line to be put right.
void TestEditWindow::refusedTextStopsTheMove()
{
    QFETCH(int, command);

    EditWindow w;
    // A Windows-1252 document is needed here. It has no code for ł (U+0142), whereas a UTF-8
    // document could store it and would refuse nothing.
    w.open(Legacy);
    w.clickCell(2, 3);
    QLineEdit *edit = w.ui().Edit;
    edit->setFocus();
    edit->end(false);
    typeText(edit, QStringLiteral(u"\u0142"));
    const QList<QByteArray> rows = w.rows();

    leavingCommands()[size_t(command)].run(w);

    QCOMPARE(w.prompter.messages,
        QStringList { unencodableMessage(U'\u0142', TextEncoding::Windows1252) });
    QCOMPARE(w.rows(), rows);
    QCOMPARE(w.current(), QPoint(2, 3));
    QCOMPARE(edit->text(), QStringLiteral(u"c2\u0142"));
    // Some of the commands, such as the click on a cell, go through the grid, and still the focus
    // has to end up in the edit line where the text can be corrected.
    QVERIFY(edit->hasFocus());
    // Neither the typed text nor the command may have made a step. For Insert or Sort this shows
    // that they stopped before touching the table.
    QCOMPARE(w.window->history().stack().count(), 0);
    QCOMPARE(w.status(), NoChanges);
    // Revert and Exit have to stop before they ask about unsaved changes, not after.
    QVERIFY(w.prompter.unsavedChangesQuestions.isEmpty());
    QVERIFY(w.window->isVisible());
    QVERIFY(!QFile::exists(w.path(u"saved.csv"_s)));

    // Put right, it goes in with the next move.
    edit->backspace();
    QTest::keyClicks(edit, u"x"_s);
    // With ł removed and x typed the text is c2x, which the code page can hold. The same kind of
    // move that was stopped before now writes it and goes on.
    w.clickCell(1, 2);
    QCOMPARE(w.cell(2, 3), "c2x");
    QCOMPARE(w.current(), QPoint(1, 2));
}

// The ways to change the table from outside the edit line. None of them is a click on a cell, so
// the controls have to be brought up to date by the change itself.
enum class Change { Paste, Undo, Redo, Sort, Revert };
Q_DECLARE_METATYPE(Change)

void TestEditWindow::controlsShowTheCellAfterAChange_data()
{
    QTest::addColumn<Change>("change");
    QTest::newRow("Paste") << Change::Paste;
    QTest::newRow("Undo") << Change::Undo;
    QTest::newRow("Redo") << Change::Redo;
    QTest::newRow("Sort") << Change::Sort;
    QTest::newRow("Revert") << Change::Revert;
}

// After any change of the table the controls show the current cell as it
// now is, as selecting it shows it; Enter then writes back what it holds.
void TestEditWindow::controlsShowTheCellAfterAChange()
{
    QFETCH(Change, change);

    EditWindow w;
    w.open(Units);
    w.clickCell(2, 2);
    QUndoStack &steps = w.window->history().stack();
    // Gives each case something to work on: a step for Undo and Redo, and a difference from the
    // file for Revert.
    w.ui().Edit->setText(u"written"_s);
    pressEnter(w.ui().Edit);
    switch (change) {
    case Change::Paste:
        QGuiApplication::clipboard()->setText(u"pasted"_s);
        w.window->PasteAction->trigger();
        break;
    case Change::Undo:
        w.window->UndoAction->trigger();
        break;
    case Change::Redo:
        // Redo needs an undone step, so the edit is taken back first.
        w.window->UndoAction->trigger();
        w.window->RedoAction->trigger();
        break;
    case Change::Sort:
        w.window->SortAscendingAction->trigger();
        break;
    case Change::Revert:
        w.ui().Button_R->click();
        break;
    }
    // Read before the cell is clicked again below. The click shows the cell as a selection does,
    // and the two states must agree.
    const QStringList after = w.shown();
    const QPoint current = w.current();
    const QList<QByteArray> rows = w.rows();
    const int stepCount = steps.count();
    w.clickCell(current.x(), current.y());
    QCOMPARE(after, w.shown());
    pressEnter(w.ui().Edit);
    QCOMPARE(w.rows(), rows);
    // Enter on a text that has not changed writes the same bytes and must not add a step. A
    // leftover text from before the change would show up here as a changed row or a new step.
    QCOMPARE(steps.count(), stepCount);
}

// What is done to the edit line before Enter: left alone, added to by single keys, added to from
// the clipboard, or emptied.
enum class Fill { Keep, Type, Paste, Clear };
Q_DECLARE_METATYPE(Fill)

void TestEditWindow::enterInEditLine_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<Fill>("fill");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("keyText"); // null: what the key types by itself
    QTest::addColumn<QByteArray>("cell");

    // The column was declared as int, and Qt Test checks the type of each value against its
    // column, so the key constants have to be converted.
    const int ret = Qt::Key_Return;
    const Qt::KeyboardModifiers none;
    QTest::newRow("typed text") << 2 << 2 << Fill::Type << u"ammo"_s << ret << none << QString()
                                << QByteArray("c1ammo");
    QTest::newRow("keypad Enter") << 2 << 2 << Fill::Type << u"ammo"_s << int(Qt::Key_Enter)
                                  << Qt::KeyboardModifiers(Qt::KeypadModifier) << QString()
                                  << QByteArray("c1ammo");
    QTest::newRow("Shift+Return") << 2 << 2 << Fill::Type << u"ammo"_s << ret
                                  << Qt::KeyboardModifiers(Qt::ShiftModifier) << QString()
                                  << QByteArray("c1ammo");
    QTest::newRow("Ctrl+Return") << 2 << 2 << Fill::Type << u"ammo"_s << ret
                                 << Qt::KeyboardModifiers(Qt::ControlModifier) << QString()
                                 << QByteArray("c1ammo");
    // The edit line takes a typed line feed as Enter. In the grid and the drop-down the very same
    // key must do nothing, as keysThatAreNotEnter() checks, so the two rules must not be merged.
    QTest::newRow("line feed, Ctrl+J") << 2 << 2 << Fill::Type << u"ammo"_s << int(Qt::Key_J)
                                       << Qt::KeyboardModifiers(Qt::ControlModifier)
                                       << QStringLiteral("\n") << QByteArray("c1ammo");
    // A carriage return is treated like the line feed: the character in the event counts, not the
    // key M.
    QTest::newRow("carriage return, Ctrl+M") << 2 << 2 << Fill::Type << u"ammo"_s << int(Qt::Key_M)
                                             << Qt::KeyboardModifiers(Qt::ControlModifier)
                                             << QStringLiteral("\r") << QByteArray("c1ammo");
    // An emptied edit line is a valid new value and clears the cell; it is not taken as nothing to
    // write.
    QTest::newRow("emptied edit line")
        << 2 << 2 << Fill::Clear << u""_s << ret << none << QString() << QByteArray();
    // Each kind of line break goes, \r\n, \n and \r alike, and the words close up without a blank.
    // The cell stays on one line.
    QTest::newRow("pasted line breaks dropped")
        << 2 << 2 << Fill::Paste << u"one\r\ntwo\nthree\r"_s << ret << none << QString()
        << QByteArray("c1onetwothree");
    // é is stored as the two bytes C3 A9, so three typed characters add five bytes to c1.
    QTest::newRow("typed accents stored as UTF-8")
        << 2 << 2 << Fill::Type << QStringView(u"\u00E9t\u00E9").toString() << ret << none
        << QString() << QByteArray("c1\xC3\xA9t\xC3\xA9");
    // U+1F680 becomes four bytes. It is pasted because typeText() would send its two UTF-16 halves
    // as separate keys.
    QTest::newRow("pasted emoji stored as UTF-8")
        << 2 << 2 << Fill::Paste << QStringView(u"\U0001F680").toString() << ret << none
        << QString() << QByteArray("c1\xF0\x9F\x9A\x80");
    // Nothing is typed here, so Enter has to write back exactly the bytes it read, and the status
    // must still say that there are no changes.
    QTest::newRow("unchanged accented cell keeps its bytes")
        << 9 << 3 << Fill::Keep << u""_s << ret << none << QString() << QByteArray("caf\xC3\xA9");
    QTest::newRow("into the descriptions row")
        << 3 << 1 << Fill::Type << u"!"_s << ret << none << QString() << QByteArray("import list!");
}

void TestEditWindow::enterInEditLine()
{
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(Fill, fill);
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, keyText);
    QFETCH(QByteArray, cell);

    EditWindow w;
    w.open(Units);
    w.clickCell(column, row);
    QLineEdit *edit = w.ui().Edit;
    edit->setFocus();
    // Moves the cursor to the end without selecting, so typed or pasted text is added to the
    // stored text: c1 and ammo give c1ammo.
    edit->end(false);
    switch (fill) {
    case Fill::Keep:
        break;
    case Fill::Type:
        typeText(edit, text);
        break;
    case Fill::Paste:
        QGuiApplication::clipboard()->setText(text);
        // Uses the platform's own key for Paste, so the text takes the route of a real paste into
        // the line editor.
        QTest::keySequence(edit, QKeySequence::Paste);
        break;
    case Fill::Clear:
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        break;
    }
    const QStringList before = w.shown();
    // Needed for the status check below: Unsaved is expected only where the bytes differ from
    // these.
    const QByteArray original = w.cell(column, row);

    if (keyText.isNull()) {
        QTest::keyClick(edit, Qt::Key(key), modifiers);
    } else {
        QTest::sendKeyEvent(QTest::Press, edit, Qt::Key(key), keyText, modifiers);
        QTest::sendKeyEvent(QTest::Release, edit, Qt::Key(key), keyText, modifiers);
    }
    QCOMPARE(w.cell(column, row), cell);
    QVERIFY(w.grid().hasFocus());
    QCOMPARE(w.current(), QPoint(column, row));
    // The controls show the cell as it now is, as selecting it shows it; the
    // document status tells whether bytes changed.
    const QStringList after = w.shown();
    w.clickCell(column, row);
    QCOMPARE(after, w.shown());
    QCOMPARE(w.status(), cell == original ? NoChanges : Unsaved);
    // The grid shows the new text.
    QCOMPARE(w.indexOf(column, row).data().toString(), bytesToText(cell, TextEncoding::Utf8));
}

// A typed comma is written in quotes, and the edit line shows them; a lone
// quote is refused with its reason, the edit line keeping the text. An entry
// the picker adds goes the same way. Saved, each row reads back as it was.
void TestEditWindow::editLineWritesWhatReadsBack()
{
    // The value of the only entry contains a comma, so the picker can bring a text into the edit
    // line that needs quotes in the file.
    EditWindow w({ { u"mounts.txt"_s, "\"Twin\",\"gun,2\",\n" } });
    w.open(Units);
    QLineEdit *edit = w.ui().Edit;
    // Replaces the whole text of a cell: everything is selected first, so the first typed
    // character removes the old text. Enter then writes, or refuses with the focus left in the
    // edit line.
    const auto typeInto = [&](int column, int row, const QString &text) {
        w.clickCell(column, row);
        edit->setFocus();
        edit->selectAll();
        typeText(edit, text);
        pressEnter(edit);
    };

    // The comma would split the cell in two when the file is read, so the written cell gets quotes
    // around it, and the edit line shows what is stored and not what was typed.
    typeInto(2, 2, u"Fighter, light"_s);
    QCOMPARE(w.cell(2, 2), "\"Fighter, light\"");
    QCOMPARE(edit->text(), u"\"Fighter, light\""_s);
    QVERIFY(w.grid().hasFocus());
    QCOMPARE(w.status(), Unsaved);

    // A single quote has no partner, so the text could not be read back as one cell. The stored
    // ci1 stays, and so does the text the user typed.
    typeInto(3, 2, u"5\" gun"_s);
    QCOMPARE(w.cell(3, 2), "ci1");
    QCOMPARE(edit->text(), u"5\" gun"_s);
    QVERIFY(edit->hasFocus());
    QCOMPARE(w.prompter.messages,
        QStringList { unreadableMessage(w.grid().table(), { 3, 2 }, CellQuoting::OddQuotes) });
    // Only the text with the comma has become a step; the refused one left no trace in the
    // history.
    QCOMPARE(w.window->history().stack().count(), 1);
    // Given up, the cell's text comes back and the cell can be left.
    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(edit->text(), u"ci1"_s);

    w.clickCell(1, 2);
    w.ui().Elements->setCurrentIndex(0);
    w.ui().ElemIns->click();
    // The picker shows the value as it is, without quotes. They are added when Enter writes the
    // cell, just as for typed text.
    QCOMPARE(edit->text(), u"m1gun,2"_s);
    pressEnter(edit);
    QCOMPARE(w.cell(1, 2), "\"m1gun,2\"");
    QCOMPARE(edit->text(), u"\"m1gun,2\""_s);

    const QList<QByteArray> rows = w.rows();
    w.prompter.fileAnswers.enqueue(w.path(u"saved.csv"_s));
    w.ui().Button_S->click();
    // Opens the saved bytes as a new document, so the rows compared next have gone through both
    // writing and reading.
    w.open(w.readFile(u"saved.csv"_s));
    // All but the empty last row, which is never saved.
    QCOMPARE(w.rows(), rows.first(rows.size() - 1));
    // The one message is the refusal of the lone quote. Writing, saving and reading the quoted
    // cells raised none.
    QCOMPARE(w.prompter.messages.size(), 1);
}

// The column named selected is the index of the picked entry, with -1 for none. The expected text
// is null, and not just empty, where the picker must leave the edit line alone.
void TestEditWindow::picker_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("selected");
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<QString>("edit"); // null: nothing inserted

    struct Case
    {
        const char *name;
        QByteArray csv;
        int column;
        int row;
        int selected;
        QString edit;
    };
    // The result is the stored text followed by the entry's value: m1 and mounts=1 give
    // m1mounts=1. In a column with a list, nothing happens if no entry is picked or the picked
    // name has no value, while an empty value still brings back the stored text. A column without
    // a list also brings back the stored text.
    const Case cases[] = {
        { "MOUNTS, first entry", Units, 1, 2, 0, QStringLiteral("m1mounts=1") },
        { "cargo_import takes cargoimport", Units, 3, 2, 2, QStringLiteral("ci1cargoimport=2") },
        { "Cargo takes cargo", Units, 2, 3, 0, QStringLiteral("c2cargo=1") },
        { "light takes lights", Units, 4, 2, 2, QStringLiteral("l1lights=2") },
        { "empty cell takes the value alone", Units, 1, 4, 0, QStringLiteral("mounts=1") },
        { "empty value leaves the stored text", Units, 1, 2, 1, QStringLiteral("m1") },
        { "no list: stored text again", Units, 6, 2, -1, QStringLiteral("cs1") },
        { "field names row of a one-row table", HeaderOnly, 1, 0, 2,
            QStringLiteral("mountsmounts=2") },
        { "nothing selected", Units, 1, 2, -1, QString() },
        { "last name has no value", Units, 8, 2, 3, QString() },
    };
    // Each case runs twice, with the Ins button and with Enter in the drop-down.
    for (const Case &c : cases) {
        QTest::addRow("%s, Ins", c.name)
            << c.csv << c.column << c.row << c.selected << Trigger::Button << c.edit;
        QTest::addRow("%s, Enter", c.name)
            << c.csv << c.column << c.row << c.selected << Trigger::Enter << c.edit;
    }
}

void TestEditWindow::picker()
{
    QFETCH(QByteArray, csv);
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(int, selected);
    QFETCH(Trigger, trigger);
    QFETCH(QString, edit);

    EditWindow w;
    w.open(csv);
    w.clickCell(column, row);
    const QList<QByteArray> rows = w.rows();
    const QStringList entries = w.entries();
    // A text that must not become part of the result, since the picker builds on the stored cell.
    // Where nothing is inserted, it has to be still there.
    w.ui().Edit->setText(QStringLiteral("typed, not written"));
    w.ui().Elements->setCurrentIndex(selected);
    w.ui().Elements->setFocus();

    if (trigger == Trigger::Button)
        w.ui().ElemIns->click();
    else
        pressEnter(w.ui().Elements);

    // Nothing inserted means that the focus stays in the drop-down, ready for another choice.
    // After an insertion it goes to the edit line, where Enter can write the text.
    if (edit.isNull()) {
        QCOMPARE(w.ui().Edit->text(), u"typed, not written"_s);
        QVERIFY(w.ui().Elements->hasFocus());
    } else {
        QCOMPARE(w.ui().Edit->text(), edit);
        QVERIFY(w.ui().Edit->hasFocus());
    }
    // The picker changes the edit line only; the table stays as it was until the text is written.
    QCOMPARE(w.rows(), rows);
    QCOMPARE(w.current(), QPoint(column, row));
    QCOMPARE(w.entries(), entries);
    // The entry stays picked, so it can be inserted again without choosing it anew.
    QCOMPARE(w.ui().Elements->currentIndex(), selected);
    QCOMPARE(w.status(), NoChanges);
}

// The byte C6 alone is not valid UTF-8, so a UTF-8 document shows it as U+F7C6, which is F700 plus
// the byte, and writes it back as C6. The other way round, the two bytes C3 A9 of a UTF-8 é look
// like Ã and © in a Windows-1252 document and are written back as the same two bytes. What the
// edit line shows may look odd, but the bytes are kept.
void TestEditWindow::pickerKeepsReferenceBytes_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QByteArray>("cell");

    // Column 1 takes Windows-1252 mounts, column 2 UTF-8 cargo.
    QTest::newRow("Windows-1252 value into a UTF-8 document")
        << Units << 1 << QStringView(u"m1\uF7C6").toString() << QByteArray("m1\xC6");
    QTest::newRow("UTF-8 value into a UTF-8 document")
        << Units << 2 << QStringView(u"c1\u00E9").toString() << QByteArray("c1\xC3\xA9");
    QTest::newRow("Windows-1252 value into a Windows-1252 document")
        << Legacy << 1 << QStringView(u"m1\u00C6").toString() << QByteArray("m1\xC6");
    QTest::newRow("UTF-8 value into a Windows-1252 document")
        << Legacy << 2 << QStringView(u"c1\u00C3\u00A9").toString() << QByteArray("c1\xC3\xA9");
}

// Each reference file shows its names in its own encoding, and the picked
// value reaches the cell as the reference file's bytes.
void TestEditWindow::pickerKeepsReferenceBytes()
{
    QFETCH(QByteArray, csv);
    QFETCH(int, column);
    QFETCH(QString, edit);
    QFETCH(QByteArray, cell);

    // The same name, Café, is stored in Windows-1252 in one file and in UTF-8 in the other. Both
    // columns must therefore list identical entries, while the values differ in their bytes.
    EditWindow w({ { QStringLiteral("mounts.txt"), "\"Caf\xE9\",\"\xC6\",\n\"Plain\",\"x\",\n" },
        { QStringLiteral("cargo.txt"), "\"Caf\xC3\xA9\",\"\xC3\xA9\",\n\"Plain\",\"x\",\n" } });
    w.open(csv);
    w.clickCell(column, 2);
    QCOMPARE(w.entries(), (QStringList { QStringLiteral(u"Café"), QStringLiteral("Plain") }));
    w.ui().Elements->setCurrentIndex(0);
    w.ui().ElemIns->click();
    QCOMPARE(w.ui().Edit->text(), edit);
    pressEnter(w.ui().Edit);
    QCOMPARE(w.cell(column, 2), cell);
    // None of the values may be refused as unreadable or impossible to encode, not even where the
    // encodings of the file and the document differ.
    QVERIFY(w.prompter.messages.isEmpty());
}

// Shows what the picker builds on. Picks that have not been written replace one another; once
// Enter has written one, the next is added behind it.
void TestEditWindow::pickerAppendsToWrittenText()
{
    EditWindow w;
    w.open(Units);
    w.clickCell(1, 2);
    PickList *elements = w.ui().Elements;

    elements->setCurrentIndex(0);
    w.ui().ElemIns->click();
    QCOMPARE(w.ui().Edit->text(), u"m1mounts=1"_s);
    // Inserting again starts from the cell, not from the edit line.
    w.ui().ElemIns->click();
    QCOMPARE(w.ui().Edit->text(), u"m1mounts=1"_s);
    // The second pick takes the place of the first: m1mounts=2, not m1mounts=1mounts=2, as the
    // cell still holds m1.
    elements->setCurrentIndex(2);
    pressEnter(elements);
    QCOMPARE(w.ui().Edit->text(), u"m1mounts=2"_s);
    QCOMPARE(w.cell(1, 2), "m1");

    pressEnter(w.ui().Edit);
    QCOMPARE(w.cell(1, 2), "m1mounts=2");
    QVERIFY(w.grid().hasFocus());

    // The cell now holds m1mounts=2, so the same entry that gave m1mounts=1 before gives
    // m1mounts=2mounts=1.
    elements->setCurrentIndex(0);
    w.ui().ElemIns->click();
    QCOMPARE(w.ui().Edit->text(), u"m1mounts=2mounts=1"_s);
    QVERIFY(w.ui().Edit->hasFocus());
    QCOMPARE(w.cell(1, 2), "m1mounts=2");
}

// How the entry is chosen before the final Enter. The first two leave the list open when Enter
// comes, while the mouse click has closed it already.
enum class Pick { Typed, TypedThenDown, Mouse };
Q_DECLARE_METATYPE(Pick)

void TestEditWindow::enterInOpenList_data()
{
    QTest::addColumn<Pick>("pick");
    QTest::addColumn<QString>("edit");

    QTest::newRow("a typed letter picks and opens the list") << Pick::Typed << u"m1mounts=1"_s;
    QTest::newRow("picked with Down in the open list") << Pick::TypedThenDown << u"m1mounts=2"_s;
    QTest::newRow("picked with the mouse in the open list") << Pick::Mouse << u"m1mounts=2"_s;
}

// The drop-down opens its list when the user types; one Enter inserts the
// entry picked, whether the list is open or closed.
void TestEditWindow::enterInOpenList()
{
    // The keys go through pressKey(), so they reach the open list when there is one, as they would
    // on a real desktop, and not a widget named by the test.
    QFETCH(Pick, pick);
    QFETCH(QString, edit);

    EditWindow w;
    w.open(Units);
    w.clickCell(1, 2);
    PickList *elements = w.ui().Elements;
    QAbstractItemView *list = elements->view();
    QWidget *window = w.window.get();
    elements->setFocus();

    // The letter m matches the first entry, "mounts first", so index 0 is picked and the list
    // opens.
    pressKey(window, Qt::Key_M, 'm');
    // Opening and closing the list may take some turns of the event loop, so its visibility is
    // waited for and not read once.
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(elements->currentIndex(), 0);
    if (pick == Pick::TypedThenDown) {
        // Two steps lead from entry 0 past entry 1, whose value is empty, to entry 2 with
        // mounts=2.
        pressKey(window, Qt::Key_Down);
        pressKey(window, Qt::Key_Down);
    } else if (pick == Pick::Mouse) {
        // The popup's rows are the entries, so model row 2 is the third name; its rectangle gives
        // the point to click.
        const QRect entry = list->visualRect(list->model()->index(2, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entry.center());
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(elements->currentIndex(), 2);
        // A pick alone inserts nothing.
        QCOMPARE(w.ui().Edit->text(), u"m1"_s);
    }
    // A single Enter has to do all the work: close the list if it is open, insert the value and
    // move the focus to the edit line. The cell is still m1 afterwards, because the text has only
    // been inserted and not written.
    pressKey(window, Qt::Key_Return);

    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(w.ui().Edit->text(), edit);
    QTRY_VERIFY(w.ui().Edit->hasFocus());
    QCOMPARE(w.cell(1, 2), "m1");
    QCOMPARE(w.status(), NoChanges);
}

void TestEditWindow::rowCommands_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QString>("commands"); // D Duplicate, I Insert, C Delete
    QTest::addColumn<QList<QByteArray>>("rows");
    QTest::addColumn<QPoint>("current"); // meaningless without rows
    QTest::addColumn<int>("fixedRows");

    // Three units below the names and descriptions, so rows run from 0 to 4. Both this table and
    // the next have two columns, and an empty row therefore appears as a single comma.
    const QByteArray five = "name,kind\ntype,desc\ntank,t\njeep,j\nship,s\n";
    const QByteArray solo = "solo,one\n";
    using Rows = QList<QByteArray>;
    // Duplicate adds the copy at the end and selects it in column 0: from column 1 of row 2 in a
    // table of five rows, the selection goes to column 0 of row 5.
    QTest::newRow("Duplicate row 2 of 5")
        << five << QPoint(1, 2) << u"D"_s
        << Rows { "name,kind", "type,desc", "tank,t", "jeep,j", "ship,s", "tank,t" } << QPoint(0, 5)
        << 1;
    QTest::newRow("Duplicate the descriptions")
        << five << QPoint(1, 1) << u"D"_s
        << Rows { "name,kind", "type,desc", "tank,t", "jeep,j", "ship,s", "type,desc" }
        << QPoint(0, 5) << 1;
    QTest::newRow("Duplicate the last row twice")
        << five << QPoint(1, 4) << u"DD"_s
        << Rows { "name,kind", "type,desc", "tank,t", "jeep,j", "ship,s", "ship,s", "ship,s" }
        << QPoint(0, 6) << 1;
    // Insert puts an empty row at the current position and moves the rest down. Column and row
    // numbers stay the same, so the selection is then in the new row.
    QTest::newRow("Insert at row 2")
        << five << QPoint(1, 2) << u"I"_s
        << Rows { "name,kind", "type,desc", ",", "tank,t", "jeep,j", "ship,s" } << QPoint(1, 2)
        << 1;
    QTest::newRow("Insert at the last row")
        << five << QPoint(0, 4) << u"I"_s
        << Rows { "name,kind", "type,desc", "tank,t", "jeep,j", ",", "ship,s" } << QPoint(0, 4)
        << 1;
    QTest::newRow("Insert at the descriptions")
        << five << QPoint(1, 1) << u"I"_s
        << Rows { "name,kind", ",", "type,desc", "tank,t", "jeep,j", "ship,s" } << QPoint(1, 1)
        << 1;
    // Delete keeps the position, so the row that moves up, here jeep, becomes the current one.
    QTest::newRow("Delete row 2") << five << QPoint(1, 2) << u"C"_s
                                  << Rows { "name,kind", "type,desc", "jeep,j", "ship,s" }
                                  << QPoint(1, 2) << 1;
    // With no row below to move up, the selection goes to the row above, from 4 to 3.
    QTest::newRow("Delete the last row")
        << five << QPoint(1, 4) << u"C"_s << Rows { "name,kind", "type,desc", "tank,t", "jeep,j" }
        << QPoint(1, 3) << 1;
    QTest::newRow("Delete the descriptions")
        << five << QPoint(0, 1) << u"C"_s << Rows { "name,kind", "tank,t", "jeep,j", "ship,s" }
        << QPoint(0, 1) << 1;
    // Four deletions at row 1 take away everything below the field names. Row 0 is then the only
    // one left, is no longer fixed and becomes the current row.
    QTest::newRow("Delete down to the field names row")
        << five << QPoint(1, 1) << u"CCCC"_s << Rows { "name,kind" } << QPoint(1, 0) << 0;
    // From row 3 the selection goes 3, 2, 1 and then 0 as rows disappear from the end. The copy of
    // row 0 makes two rows, yet the first does not become fixed again, unlike in a file of two
    // rows that has just been opened.
    QTest::newRow("Delete to the field names row, then Duplicate it")
        << five << QPoint(1, 3) << u"CCCCD"_s << Rows { "name,kind", "name,kind" } << QPoint(0, 1)
        << 0;
    QTest::newRow("Insert above a lone field names row")
        << HeaderOnly << QPoint(1, 0) << u"I"_s << Rows { ",", "name,mounts" } << QPoint(1, 0) << 0;
    // The last row can be deleted as well. The table is then without rows and without a current
    // cell, but keeps its two columns.
    QTest::newRow("Delete the only row")
        << solo << QPoint(1, 0) << u"C"_s << Rows {} << QPoint() << 0;
    QTest::newRow("Duplicate without rows")
        << solo << QPoint(0, 0) << u"CD"_s << Rows {} << QPoint() << 0;
    QTest::newRow("Delete without rows")
        << solo << QPoint(0, 0) << u"CC"_s << Rows {} << QPoint() << 0;
    // Insert works on a table without rows and makes one as wide as before. Duplicate and Delete
    // find nothing to act on in the cases above.
    QTest::newRow("Insert without rows")
        << solo << QPoint(1, 0) << u"CI"_s << Rows { "," } << QPoint(1, 0) << 0;
    QTest::newRow("Insert twice without rows")
        << solo << QPoint(1, 0) << u"CII"_s << Rows { ",", "," } << QPoint(1, 0) << 0;
}

void TestEditWindow::rowCommands()
{
    QFETCH(QByteArray, csv);
    QFETCH(QPoint, start);
    QFETCH(QString, commands);
    QFETCH(QList<QByteArray>, rows);
    QFETCH(QPoint, current);
    QFETCH(int, fixedRows);

    EditWindow w;
    w.open(csv);
    w.clickCell(start.x(), start.y());
    QCOMPARE(w.current(), start);

    for (const QChar command : commands) {
        QPushButton *button = command == u'D' ? w.ui().Button_D
            : command == u'I'                 ? w.ui().Button_I
                                              : w.ui().Button_C;
        button->click();
        // Holds after each letter because each sequence begins with a command that changes the
        // table. A Delete or Duplicate without rows that follows must not put the status back.
        QCOMPARE(w.status(), Unsaved);
    }
    QCOMPARE(w.rows(), rows);
    QCOMPARE(w.grid().columnCount(), 2);
    QCOMPARE(w.grid().fixedRows(), fixedRows);
    // The model leaves out fixed rows, so its count differs from the grid's by exactly that
    // number. A mismatch would put the selection in the wrong row.
    QCOMPARE(w.grid().model()->rowCount(), rows.size() - fixedRows);
    QVERIFY(w.grid().isVisible());
    // There is no cell to compare with, so the expected position of the data row is ignored and
    // the test ends here.
    if (rows.isEmpty()) {
        QVERIFY(!w.grid().hasCurrentCell());
        QVERIFY(!w.grid().currentIndex().isValid());
        QCOMPARE(w.ui().Edit->text(), QString());
        return;
    }
    QCOMPARE(w.current(), current);
    QCOMPARE(w.grid().currentIndex(), w.indexOf(current.x(), current.y()));

    // The controls describe the cell current now, as selecting it does, so
    // Enter in the edit line writes back no other cell's text.
    const QStringList after = w.shown();
    w.clickCell(current.x(), current.y());
    QCOMPARE(after, w.shown());
    // Writes the edit line into the current cell. If it still held the text of a deleted or
    // shifted row, the table would change and the comparison below would fail.
    pressEnter(w.ui().Edit);
    QCOMPARE(w.rows(), rows);
}

// Checks each control around the grid after the only row has been deleted. Everything that needs a
// cell must do nothing, and Insert must lead back to a usable table.
void TestEditWindow::emptyTable()
{
    EditWindow w;
    w.open("solo,mounts\n");
    w.clickCell(1, 0);
    w.ui().Elements->setCurrentIndex(0);
    w.ui().Button_C->click();
    QCOMPARE(w.grid().rowCount(), 0);
    QCOMPARE(w.status(), Unsaved);
    QLineEdit *edit = w.ui().Edit;
    // A text that would show up in the table or be replaced if Enter or the picker acted without a
    // cell.
    edit->setText(QStringLiteral("typed"));
    const QStringList shown = w.shown();

    // Enter in the grid and in the edit line, the picker and a click on the
    // grid find no cell and do nothing.
    w.grid().setFocus();
    pressEnter(&w.grid());
    QVERIFY(w.grid().hasFocus());
    edit->setFocus();
    pressEnter(edit);
    QVERIFY(edit->hasFocus());
    w.ui().Elements->setFocus();
    w.ui().ElemIns->click();
    pressEnter(w.ui().Elements);
    QVERIFY(w.ui().Elements->hasFocus());
    // There is no cell whose rectangle could be asked for, so the click goes to a fixed point in
    // the empty area.
    QTest::mouseClick(w.grid().viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(w.shown(), shown);
    QCOMPARE(w.grid().rowCount(), 0);
    QCOMPARE(w.status(), Unsaved);

    // Nothing to find.
    w.ui().search->setText(QStringLiteral("solo"));
    w.ui().search->setFocus();
    pressEnter(w.ui().search);
    // Searching a table without cells ends like any search without a result: it sets the status
    // and moves the focus to the grid.
    QCOMPARE(w.status(), NoMatches);
    QVERIFY(w.grid().hasFocus());
    QCOMPARE(w.shown(), shown);

    // Insert brings back one row as wide as the table was.
    w.ui().Button_I->click();
    QCOMPARE(w.status(), Unsaved);
    QCOMPARE(w.rows(), QList<QByteArray> { "," });
    // The current column stays, as with every Insert; the edit line shows
    // the new row's cell, so Enter writes back no text from before.
    QCOMPARE(w.current(), QPoint(1, 0));
    QCOMPARE(edit->text(), QString());
    pressEnter(edit);
    QCOMPARE(w.rows(), QList<QByteArray> { "," });
}

// Follows a table from two rows to one. The field names row is fixed as long as a second row
// exists; after the deletion it becomes an ordinary row and the current one.
void TestEditWindow::headerOnlyTable()
{
    EditWindow w;
    w.open("name,mounts\ntank,m1\n");
    QCOMPARE(w.grid().fixedRows(), 1);
    w.ui().Button_C->click();
    QCOMPARE(w.grid().fixedRows(), 0);
    QCOMPARE(w.current(), QPoint(0, 0));

    // The field names row can be selected, edited and searched now.
    w.clickCell(1, 0);
    QCOMPARE(w.ui().StatPanel1->text(), u"Current Unit: name"_s);
    QCOMPARE(w.ui().StatPanel2->text(), u"Field Description: mounts"_s);
    // The description comes from row 1, which no longer exists, so the memo has to be empty and
    // must not keep the old text.
    QCOMPARE(w.ui().tipo->toPlainText(), QString());
    QCOMPARE(w.ui().tipo->document()->blockCount(), 1);
    QCOMPARE(w.ui().Edit->text(), u"mounts"_s);

    w.ui().Edit->setText(QStringLiteral("weapons"));
    pressEnter(w.ui().Edit);
    QCOMPARE(w.rows(), QList<QByteArray> { "name,weapons" });

    // The selection is in column 1, so the search has to go round to column 0 of the same row.
    // NAME finds name, because ASCII letters match in either case.
    w.ui().search->setText(QStringLiteral("NAME"));
    w.ui().Button_F->click();
    QCOMPARE(w.current(), QPoint(0, 0));
    QCOMPARE(w.ui().Edit->text(), u"name"_s);
    QVERIFY(w.grid().hasFocus());
    // A successful search puts back the status of the document, which is Unsaved here because of
    // the deletion and the edit.
    QCOMPARE(w.status(), Unsaved);
}

void TestEditWindow::search_data()
{
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<QPoint>("found"); // null: no match

    struct Case
    {
        const char *name;
        QPoint start;
        QString text;
        QPoint found;
    };
    // The search begins with the current cell, goes on through the row and the rows below, and
    // then starts again from the top. The whole cell has to match, blanks included; only ASCII
    // letters ignore case, so été does not find ÉTÉ. A match in the fixed field names row cannot
    // be selected, and so size leads to row 1 of its column.
    const Case cases[] = {
        { "current cell first", QPoint(1, 3), QStringLiteral("abc"), QPoint(1, 3) },
        { "rest of the row", QPoint(0, 3), QStringLiteral("ABC"), QPoint(1, 3) },
        { "blank-padded and contained texts do not match", QPoint(0, 2), QStringLiteral("abc"),
            QPoint(1, 3) },
        { "following row", QPoint(2, 3), QStringLiteral("abc"), QPoint(1, 4) },
        { "wraps to a row above", QPoint(2, 4), QStringLiteral("armor"), QPoint(1, 2) },
        { "blanks in the search text count", QPoint(0, 3), QStringLiteral("abc "), QPoint(2, 2) },
        { "unit name", QPoint(2, 4), QStringLiteral("JEEP"), QPoint(0, 3) },
        { "description", QPoint(0, 2), QStringLiteral("Desc"), QPoint(1, 1) },
        { "field name lands on row 1", QPoint(0, 3), QStringLiteral("size"), QPoint(2, 1) },
        { "accented capitals found as typed", QPoint(0, 2),
            QStringView(u"\u00C9T\u00C9").toString(), QPoint(2, 4) },
        { "accented letters keep their case", QPoint(0, 2),
            QStringView(u"\u00E9t\u00E9").toString(), QPoint() },
        { "part of a cell", QPoint(0, 2), QStringLiteral("tan"), QPoint() },
        { "nothing like it", QPoint(1, 3), QStringLiteral("zzz"), QPoint() },
    };
    for (const Case &c : cases) {
        QTest::addRow("%s, Enter", c.name) << c.start << c.text << Trigger::Enter << c.found;
        QTest::addRow("%s, Find", c.name) << c.start << c.text << Trigger::Button << c.found;
    }
}

void TestEditWindow::search()
{
    QFETCH(QPoint, start);
    QFETCH(QString, text);
    QFETCH(Trigger, trigger);
    QFETCH(QPoint, found);

    EditWindow w;
    // The text abc appears in several forms: with a blank behind it in column 2 of row 2, as ABC
    // in column 1 of row 3, inside xabcx beside that, and plain in column 1 of row 4. From row 2
    // the search must therefore pass the first and stop at ABC.
    w.open("name,kind,size\n"
           "type,desc,num\n"
           "tank,Armor,abc \n"
           "jeep,ABC,xabcx\n"
           "ship,abc,\xC3\x89T\xC3\x89\n");
    w.clickCell(start.x(), start.y());
    const QStringList before = w.shown();
    w.ui().search->setText(text);
    w.ui().search->setFocus();

    if (trigger == Trigger::Button)
        w.ui().Button_F->click();
    else
        pressEnter(w.ui().search);

    // The focus goes to the grid whether or not something was found, so the arrow keys work right
    // away. The search text stays for another try.
    QVERIFY(w.grid().hasFocus());
    QCOMPARE(w.ui().search->text(), text);
    // QPoint() and the point 0,0 are the same value, so a case that finds the cell in column 0 of
    // row 0 could not be written in this table; no case needs it.
    if (found.isNull()) {
        QCOMPARE(w.status(), NoMatches);
        QCOMPARE(w.current(), start);
        QCOMPARE(w.shown(), before);
        return;
    }
    QCOMPARE(w.status(), NoChanges);
    QCOMPARE(w.current(), found);
    QCOMPARE(w.grid().currentIndex(), w.indexOf(found.x(), found.y()));
    // Takes the expected texts from the table itself, decoded as UTF-8 like the document, so the
    // data rows need to give only the position.
    const auto shown = [&w](int column, int row) {
        return bytesToText(w.grid().cell(column, row), TextEncoding::Utf8);
    };
    QCOMPARE(w.ui().StatPanel1->text(), u"Current Unit: "_s + shown(0, found.y()));
    QCOMPARE(w.ui().StatPanel2->text(), u"Field Description: "_s + shown(found.x(), 0));
    QCOMPARE(w.ui().tipo->toPlainText(), shown(found.x(), 1));
    QCOMPARE(w.ui().Edit->text(), shown(found.x(), found.y()));
}

// Follows the status line through a series of searches. The message about a failed search must
// last only until the next one succeeds, and an empty search box must not touch it.
void TestEditWindow::searchStatus()
{
    EditWindow w;
    w.open("name,kind\ntype,desc\ntank,abc\njeep,ABC\n");
    w.clickCell(0, 2);
    QLineEdit *search = w.ui().search;

    // An empty search box does nothing at all.
    const QStringList shown = w.shown();
    search->setFocus();
    pressEnter(search);
    w.ui().Button_F->click();
    QCOMPARE(w.current(), QPoint(0, 2));
    QCOMPARE(w.shown(), shown);
    QCOMPARE(w.status(), NoChanges);
    QVERIFY(search->hasFocus());

    search->setText(QStringLiteral("none"));
    pressEnter(search);
    QCOMPARE(w.status(), NoMatches);

    // A found cell puts the document status back; searching again stays put.
    search->setText(QStringLiteral("abc"));
    pressEnter(search);
    QCOMPARE(w.current(), QPoint(1, 2));
    QCOMPARE(w.status(), NoChanges);
    search->setText(QStringLiteral("none"));
    pressEnter(search);
    QCOMPARE(w.status(), NoMatches);
    search->setText(QStringLiteral("abc"));
    // The current cell already matches, and as the search starts there, it finds the same cell
    // again. Only the status changes.
    w.ui().Button_F->click();
    QCOMPARE(w.current(), QPoint(1, 2));
    QCOMPARE(w.status(), NoChanges);
    // Moving past the match reaches the next one.
    QTest::keyClick(&w.grid(), Qt::Key_Down);
    QTest::keyClick(&w.grid(), Qt::Key_Left);
    QCOMPARE(w.current(), QPoint(0, 3));
    w.ui().Button_F->click();
    QCOMPARE(w.current(), QPoint(1, 3));
}

// The control that has the focus when a shortcut is pressed. The edit line and the search box keep
// the keys for their own typing.
enum class Focus { Grid, DropDown, Memo, Button, EditLine, SearchBox };

void TestEditWindow::undoShortcutsFollowTheFocus_data()
{
    QTest::addColumn<Focus>("focus");
    QTest::addColumn<bool>("actsOnTable");
    QTest::newRow("grid") << Focus::Grid << true;
    QTest::newRow("drop-down") << Focus::DropDown << true;
    QTest::newRow("memo") << Focus::Memo << true;
    QTest::newRow("button") << Focus::Button << true;
    QTest::newRow("edit line: undoes typing") << Focus::EditLine << false;
    QTest::newRow("search box: undoes typing") << Focus::SearchBox << false;
}

// Ctrl+Z takes the Delete back, Ctrl+Y and Ctrl+Shift+Z do it again; in
// the two line editors the same keys undo and redo the typing instead.
void TestEditWindow::undoShortcutsFollowTheFocus()
{
    QFETCH(Focus, focus);
    QFETCH(bool, actsOnTable);
    EditWindow w;
    w.open(Units);
    w.clickCell(1, 3);
    // Takes away the row with m2, which leaves four of the five rows and one step in the table's
    // history.
    w.ui().Button_C->click();
    const QList<QByteArray> deleted = w.rows();
    QCOMPARE(deleted.size(), 4);

    QWidget *target = nullptr;
    switch (focus) {
    case Focus::Grid:
        target = &w.grid();
        break;
    case Focus::DropDown:
        target = w.ui().Elements;
        break;
    case Focus::Memo:
        target = w.ui().tipo;
        break;
    case Focus::Button:
        target = w.ui().Button_D;
        break;
    case Focus::EditLine:
        target = w.ui().Edit;
        break;
    case Focus::SearchBox:
        target = w.ui().search;
        break;
    }
    // Null for all the targets but the two line editors, which are the only ones that need a typed
    // text to undo.
    auto *lineEdit = qobject_cast<QLineEdit *>(target);
    target->setFocus();
    if (lineEdit) {
        // setText() clears the editor's own undo history, so the ! typed next is the only thing it
        // can take back. Ctrl+Z must then give typed, not an empty line.
        lineEdit->setText(u"typed"_s);
        typeText(lineEdit, u"!"_s);
    }

    QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
    if (actsOnTable) {
        QCOMPARE(w.rows().size(), 5);
        QCOMPARE(w.cell(1, 3), QByteArray("m2"));
        // Undoing the only step brings the table back to the state of the file, so the document
        // counts as unchanged again.
        QCOMPARE(w.status(), NoChanges);
        QTest::keyClick(target, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(w.rows(), deleted);
        // A second undo, so that the other redo shortcut, Ctrl+Shift+Z, also has a step to repeat.
        QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w.rows(), deleted);
        QCOMPARE(w.status(), Unsaved);
    } else {
        QCOMPARE(lineEdit->text(), u"typed"_s);
        // The keys must act in one place only: while typing is undone, the deleted row has to stay
        // deleted.
        QCOMPARE(w.rows(), deleted);
        QTest::keyClick(target, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(lineEdit->text(), u"typed!"_s);
        QCOMPARE(w.rows(), deleted);
    }
}

// After an undo the controls around the grid describe the cell the step
// touched, as a selection does; the focus stays where it was.
void TestEditWindow::undoSelectsWhatCameBack()
{
    EditWindow w;
    w.open(Units);
    w.clickCell(3, 2);
    w.ui().Edit->setText(u"new"_s);
    QTest::keyClick(w.ui().Edit, Qt::Key_Return);
    // Moves away from the edited cell, so that the undo has to bring the selection back and cannot
    // pass by leaving it where it was.
    w.clickCell(5, 3);
    const QStringList elsewhere = w.shown();

    QTest::keyClick(&w.grid(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.cell(3, 2), QByteArray("ci1"));
    QCOMPARE(w.current(), QPoint(3, 2));
    QVERIFY(w.grid().hasFocus());
    QStringList shown = w.shown();
    // Guards the checks that follow against controls that still describe the cell left behind.
    QVERIFY(shown != elsewhere);
    QCOMPARE(shown.at(0), u"Current Unit: tank"_s);
    QCOMPARE(shown.at(1), u"Field Description: cargo_import"_s);
    QCOMPARE(shown.at(4), u"ci1"_s);

    // Redo selects the cell it changes too, and the edit line shows the text as it is after the
    // step.
    QTest::keyClick(&w.grid(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(w.current(), QPoint(3, 2));
    QCOMPARE(w.ui().Edit->text(), u"new"_s);
}

void TestEditWindow::contextMenuNamesTheSteps()
{
    EditWindow w;
    // With this policy Qt builds the menu from the grid's actions() in their order, so checking
    // that list is enough to check the menu without opening it.
    QCOMPARE(w.grid().contextMenuPolicy(), Qt::ActionsContextMenu);
    // Undo and Redo come first; the grid's other commands follow them.
    const QList<QAction *> actions = w.grid().actions();
    QVERIFY(actions.size() >= 2);
    QCOMPARE(actions.at(0), w.window->UndoAction);
    QCOMPARE(actions.at(1), w.window->RedoAction);
    QAction *undo = actions.at(0);
    QAction *redo = actions.at(1);
    QCOMPARE(undo->shortcut(), QKeySequence(QKeySequence::Undo));
    // Both redo keys are listed one by one, because the standard Redo sequence differs between
    // platforms.
    QCOMPARE(redo->shortcuts(),
        QList<QKeySequence>({ QKeySequence(u"Ctrl+Shift+Z"_s), QKeySequence(u"Ctrl+Y"_s) }));
    QVERIFY(undo->isShortcutVisibleInContextMenu());

    w.open(Units);
    QCOMPARE(undo->text(), u"Undo"_s);
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());

    w.clickCell(0, 4);
    w.ui().Button_C->click();
    // The step is named by the row's number in the grid, where the field names row is 0, so the
    // last of the five rows is row 4.
    QCOMPARE(undo->text(), u"Undo Delete Row 4"_s);
    QVERIFY(undo->isEnabled());
    undo->trigger();
    QCOMPARE(redo->text(), u"Redo Delete Row 4"_s);
    QVERIFY(redo->isEnabled());
    // With nothing left to undo the action goes back to the bare word and is disabled; it must not
    // keep the name of the last step.
    QCOMPARE(undo->text(), u"Undo"_s);
    QVERIFY(!undo->isEnabled());

    w.ui().Button_D->click();
    // The step names the row that was copied, not the copy. The copy is row 5 and is selected,
    // which is why the Insert below is named after row 5. A new step also removes what could be
    // redone.
    QCOMPARE(undo->text(), u"Undo Duplicate Row 4"_s);
    QVERIFY(!redo->isEnabled());
    w.ui().Button_I->click();
    QCOMPARE(undo->text(), u"Undo Insert Row 5"_s);
    w.ui().Edit->setText(u"x"_s);
    QTest::keyClick(w.ui().Edit, Qt::Key_Return);
    QCOMPARE(undo->text(), u"Undo Edit Cell"_s);
    undo->trigger();
    QCOMPARE(redo->text(), u"Redo Edit Cell"_s);

    // A new read starts a new history.
    w.open(Units);
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());
}

// The text of a file in the Windows code page reads as text everywhere, what
// the user types is stored in that code page, and the file saves unchanged.
void TestEditWindow::windows1252Document()
{
    EditWindow w;
    w.open(Legacy);
    // Saves before anything is edited: decoding for display must not have altered a byte, not even
    // the two that the code page leaves undefined.
    w.prompter.fileAnswers.enqueue(w.path(QStringLiteral("unchanged.csv")));
    w.ui().Button_S->click();
    QCOMPARE(w.readFile(QStringLiteral("unchanged.csv")), Legacy);

    w.clickCell(3, 2);
    QCOMPARE(w.ui().StatPanel1->text(), QStringLiteral(u"Current Unit: café"));
    QCOMPARE(w.ui().StatPanel2->text(), QStringLiteral(u"Field Description: Æther"));
    // The undefined bytes 81 and 9D are shown as the characters with the same numbers, U+0081 and
    // U+009D. This one-to-one mapping is what lets them be written back.
    QCOMPARE(w.ui().tipo->toPlainText(), QStringView(u"\u0081 and \u009D").toString());
    QCOMPARE(w.ui().Edit->text(), QStringLiteral(u"Æther"));
    QCOMPARE(w.indexOf(0, 2).data().toString(), QStringLiteral(u"café"));
    QCOMPARE(w.grid().model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral(u"Æther"));

    // The undefined bytes go through the edit line and back unchanged.
    w.clickCell(3, 1);
    pressEnter(w.ui().Edit);
    QCOMPARE(w.cell(3, 1), "\x81 and \x9D");

    // A typed "é" is the code page's one byte.
    w.clickCell(3, 2);
    QLineEdit *edit = w.ui().Edit;
    edit->setFocus();
    edit->end(false);
    typeText(edit, QStringLiteral(u"é"));
    pressEnter(edit);
    // The é is stored as the single byte E9. In a UTF-8 document the same key would have added C3
    // and A9.
    QCOMPARE(w.cell(3, 2), "\xC6ther\xE9");
    QCOMPARE(w.indexOf(3, 2).data().toString(), QStringLiteral(u"Ætheré"));
    QVERIFY(w.grid().hasFocus());

    // A character the code page lacks is refused and named; the cell keeps
    // its bytes and the edit line what was typed.
    w.clickCell(3, 3);
    edit->setFocus();
    edit->end(false);
    typeText(edit, QStringLiteral(u"ł"));
    // The document has been changed by now, so the test compares with the status as it is here and
    // not with a fixed text.
    const QString status = w.status();
    pressEnter(edit);
    QCOMPARE(w.cell(3, 3), "plain");
    QCOMPARE(edit->text(), QStringLiteral(u"plainł"));
    QVERIFY(edit->hasFocus());
    QCOMPARE(w.prompter.messages,
        QStringList { unencodableMessage(U'\u0142', TextEncoding::Windows1252) });
    QCOMPARE(w.status(), status);
    // Escape gives the typed text up; the cell's text comes back.
    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(edit->text(), u"plain"_s);

    // Search compares the code page's bytes, ASCII letters in any case.
    w.ui().search->setText(QStringLiteral(u"CAFé"));
    w.ui().Button_F->click();
    QCOMPARE(w.current(), QPoint(0, 2));
    // Text the code page cannot hold is in no cell.
    w.ui().search->setText(QStringLiteral(u"ł"));
    pressEnter(w.ui().search);
    QCOMPARE(w.current(), QPoint(0, 2));
    QCOMPARE(w.status(), NoMatches);
    // Still only the message from the refused edit. A search text that the code page cannot hold
    // is just not found and raises no box.
    QCOMPARE(w.prompter.messages.size(), 1);

    w.prompter.fileAnswers.enqueue(w.path(QStringLiteral("edited.csv")));
    w.ui().Button_S->click();
    // One added byte is the whole difference expected. Enter on the undefined bytes and the
    // refused ł must have left the file as it was.
    QByteArray expected = Legacy;
    expected.replace("caf\xE9,m1,c1,\xC6ther\n", "caf\xE9,m1,c1,\xC6ther\xE9\n");
    QCOMPARE(w.readFile(QStringLiteral("edited.csv")), expected);
}

// Supplies a main() that creates a QApplication and runs the tests. The .moc file is included
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestEditWindow)
#include "tst_editwindow.moc"
