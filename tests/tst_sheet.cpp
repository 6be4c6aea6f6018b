/*
 * Drives the main window of a table editor by keys, clicks and menu entries, then compares what
 * the user would see with what the undo stack and saved files hold. Most tests build a
 * SheetWindow, which writes a small table to disk, opens it through a scripted file answer and
 * reads the grid back as one byte string per row. Functions ending in _data feed rows of inputs
 * and expected results to the function of the same name. Answers to file questions and modal boxes
 * must be set on the prompter before the click or key that asks for them, and its list of messages
 * shows what was refused. The clipboard is shared by the whole process, so tests that paste put
 * their own content there first.
 */
#include "mainwindowfixture.h"
#include "scriptedprompter.h"

#include "captionfit.h"
#include "columnlistmodel.h"
#include "columnsdialog.h"
#include "editline.h"
#include "fieldbox.h"
#include "findreplacedialog.h"
#include "gotocolumnbox.h"
#include "setcolumndialog.h"
#include "tablehistory.h"
#include "typedcell.h"
#include "unitnamestrip.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace tabwick;
using namespace Qt::StringLiterals;

namespace {

// The leading space is part of the status text as the window shows it, so a comparison without it
// fails.
const QString NoChanges = u" File has no changes"_s;
const QString NoMatches = u" No matches found"_s;

// A Windows-1252 document (the 0xE9 of "café"), so copying and pasting go
// through its encoding. Row 4 stores two cells; row 5 a quoted comma.
const QByteArray Units = "name,cost,speed,r&d,COST\n"
                         "type,int,int,text,again\n"
                         "tank,10,5,heavy,1\n"
                         "jeep,3,9,,2\n"
                         "scout,2\n"
                         "caf\xE9,7,1,\"a, b\",3\n";

// Starts each use from the same state: Units opened from disk, an empty undo stack and the
// keyboard focus in the grid. The prompter is a member, so it is constructed before the
// constructor's body runs and is there to answer the first click.
class SheetWindow : public MainWindowFixture
{
public:
    SheetWindow()
    {
        // The file and the queued answer must both exist before the click, which asks for a file
        // name and loads it before it returns.
        writeFile(u"units.csv"_s, Units);
        prompter.fileAnswers.enqueue(path(u"units.csv"_s));
        ui().Button_O->click();
        // Keys such as Ctrl+C mean the grid's commands only while the grid has the focus; in the
        // edit line or the search box they act on that box's text.
        grid().setFocus();
    }

    // Gives the cells as the document stores them: bytes in its encoding, with their double
    // quotes. Every row is read to the grid's column count, so the row that stores only scout and
    // 2 comes out as "scout|2|||", five cells with four bars. Note that cell() takes the column
    // first.
    QByteArrayList rows() const
    {
        QByteArrayList rows;
        for (int row = 0; row < grid().rowCount(); ++row) {
            QByteArrayList cells;
            for (int column = 0; column < grid().columnCount(); ++column)
                cells.append(grid().cell(column, row).toByteArray());
            rows.append(cells.join('|'));
        }
        return rows;
    }

    // The column is x and the row is y, counted in table rows from the row of field names as row
    // 0. A QPoint lets one comparison check both and print both when it fails.
    QPoint current() const { return { grid().currentColumn(), grid().currentRow() }; }
    QUndoStack &steps() const { return window->history().stack(); }

    ScriptedPrompter prompter;
};

// The rows of Units as SheetWindow::rows() gives them.
QByteArrayList unitRows()
{
    // Differs from the bytes of Units in two ways: bars stand between cells, so the comma inside
    // "a, b" can't be mistaken for a separator, and scout's row is filled up to five cells.
    return { "name|cost|speed|r&d|COST", "type|int|int|text|again", "tank|10|5|heavy|1",
        "jeep|3|9||2", "scout|2|||", "caf\xE9|7|1|\"a, b\"|3" };
}

// Builds an expected table from a known one, with each change given as column, row and text. The
// list is taken by value, so the caller's rows stay as they were. For example { 3, 3, "x" } turns
// "jeep|3|9||2" into "jeep|3|9|x|2". The column and row must exist, and the text must hold no bar,
// or a later change in the same row would count its cells wrongly.
QByteArrayList withCells(QByteArrayList rows, const QList<std::tuple<int, int, QByteArray>> &cells)
{
    for (const auto &[column, row, text] : cells) {
        QByteArrayList split = rows[row].split('|');
        split[column] = text;
        rows[row] = split.join('|');
    }
    return rows;
}

// The values index the array of key sequences in clipboard(), so both must keep the same order.
enum class Keys { Copy, CopyRow, Paste };

// Opens the grid's context menu as a right click does and closes it again.
void openContextMenu(StringGrid &grid)
{
    // The close is queued before the event is sent, so it can run inside the event loop of the
    // open menu. Queued afterwards, it would wait for a menu that nobody closes.
    QTimer::singleShot(0, [] {
        if (QWidget *menu = QApplication::activePopupWidget())
            menu->close();
    });
    const QPoint at(5, 5);
    // sendEvent() delivers at once, so the menu's entries have been renamed and enabled for the
    // current cell by the time this returns. The entries follow the current cell and not the
    // clicked point: with (3, 2) selected they name r&d although the click is at (5, 5).
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid.viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid.viewport(), &event);
}

// The grid's hidden columns, by number.
QList<int> hiddenColumns(const StringGrid &grid)
{
    // The result is in ascending order whatever order the columns were hidden in: hiding 3 and
    // then 2 gives { 2, 3 }.
    QList<int> hidden;
    for (int column = 0; column < grid.columnCount(); ++column) {
        if (grid.isColumnHidden(column))
            hidden.append(column);
    }
    return hidden;
}

// Opens the Columns window with its keys and unchecks or checks a field's box there.
ColumnListModel &columnsWindowOf(SheetWindow &w)
{
    // The keys must come first, because the dialog is used through its pointer right after them.
    // The returned model is what tests read and, through setShown(), change.
    QTest::keySequence(w.window.get(), QKeySequence(u"Ctrl+Shift+O"_s));
    return w.window->columnsDialog()->fields();
}

// "Hide FIELD" from the grid's context menu, which names it as it opens.
void hideCurrentColumn(SheetWindow &w)
{
    // Opening the menu brings the Hide entry up to date with the current column, both its text and
    // whether it is enabled. Select the cell first, then call this.
    openContextMenu(w.grid());
    w.window->HideColumnAction->trigger();
}

bool setShown(ColumnListModel &fields, int line, bool shown)
{
    return fields.setData(fields.index(line, ColumnListModel::Name),
        shown ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

} // namespace

// The macro specializes a Qt template and so has to stand at global scope, after the unnamed
// namespace is closed.
Q_DECLARE_METATYPE(Keys)

class TestSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs these slots in the order of declaration and calls a slot ending in _data before
    // its partner, once per test function. A new test must be declared here to be run. The class
    // has Q_OBJECT in a source file, which is why the generated moc file is included at the very
    // end.
    void clipboard_data();
    void clipboard();
    void clipboardKeysBelongToTheGrid();
    void pasteNeedsText();
    void copiedRowPastedIntoOneCell();
    void contextMenu();
    void sortKeepsTheCurrentUnit();
    void setColumnWindow_data();
    void setColumnWindow();
    void goToColumn_data();
    void goToColumn();
    void goToColumnCompletes();
    void unitNamesWhileColumnZeroIsOutOfSight();
    void hideColumns_data();
    void hideColumns();
    void hiddenColumnsAreAView();
    void movesPassOverHiddenColumns_data();
    void movesPassOverHiddenColumns();
    void searchesPassOverHiddenColumns();
    void goToColumnShowsAHiddenColumn();
    void columnsWindow();
    void everyCaptionShowsWhole();
    void fieldCommands_data();
    void fieldCommands();
    void renamingToAKeywordChangesTheDropDown();
    void severalRows_data();
    void severalRows();
    void pastedRowsMustHaveTheTableColumns();
};

// Each row is one key press on a freshly opened table. An empty step means that nothing may have
// changed, and an empty message that no box was shown.
void TestSheet::clipboard_data()
{
    // The names and types given here must match the QFETCH lines in clipboard() exactly; a
    // mismatch is found only when the test runs.
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QString>("clipboard");
    // What the clipboard holds afterwards, the rows, the step and the box.
    QTest::addColumn<QString>("copied");
    QTest::addColumn<QByteArrayList>("rows");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("message");

    const QByteArrayList same = unitRows();
    QTest::newRow("copy a cell, decoded")
        << Keys::Copy << QPoint(0, 5) << u""_s << u"café"_s << same << u""_s << u""_s;
    QTest::newRow("copy a cell with a quoted comma")
        << Keys::Copy << QPoint(3, 5) << u""_s << u"\"a, b\""_s << same << u""_s << u""_s;
    QTest::newRow("copy a row as it is saved")
        << Keys::CopyRow << QPoint(2, 5) << u""_s << u"café,7,1,\"a, b\",3"_s << same << u""_s
        << u""_s;
    // Scout's row stores two cells, yet the copied text has four commas, so that it describes five
    // cells like the other rows.
    QTest::newRow("copy a row of two stored cells with the commas of the rest")
        << Keys::CopyRow << QPoint(0, 4) << u""_s << u"scout,2,,,"_s << same << u""_s << u""_s;

    // The clipboard text is Unicode, while the cell takes the document's single byte for è, 0xE8.
    // The clipboard itself is left as it was.
    QTest::newRow("paste one cell, encoded")
        << Keys::Paste << QPoint(3, 3) << u"crème"_s << u"crème"_s
        << withCells(same, { { 3, 3, "cr\xE8me" } }) << u"Edit Cell"_s << u""_s;
    // The text ends in a line break, but that opens no second row, so this is a paste into one
    // cell and the step is an edit, not a block. The cell gets "4" without the break.
    QTest::newRow("paste one cell: line breaks removed, a final one no row")
        << Keys::Paste << QPoint(1, 2) << u"4\r\n"_s << u"4\r\n"_s
        << withCells(same, { { 1, 2, "4" } }) << u"Edit Cell"_s << u""_s;
    QTest::newRow("paste one cell with a comma: quoted")
        << Keys::Paste << QPoint(3, 3) << u"Fighter, light"_s << u"Fighter, light"_s
        << withCells(same, { { 3, 3, "\"Fighter, light\"" } }) << u"Edit Cell"_s << u""_s;
    // The unit in the message is the text in column 0 of the cell's row, and the field is the text
    // in row 0 of its column. Quoting can't help a text with a single double quote, so the cell
    // keeps its old content and no step is made.
    QTest::newRow("paste one cell with a lone quote: refused")
        << Keys::Paste << QPoint(3, 3) << u"5\" gun"_s << u"5\" gun"_s << same << u""_s
        << u"The text for the cell of unit \"jeep\", field \"r&d\" cannot be written so that "
           "it reads back as that one cell:\rit has an odd number of double quotes (\"), so the "
           "cells after it would be read as part of it.\r\rNothing has been changed."_s;
    // Tabs part columns and line breaks part rows, and each cell is quoted by itself: of a, b, c
    // and d,e only the last gets quotes. The final line break adds no third row.
    QTest::newRow("paste a block whose last cell needs quotes")
        << Keys::Paste << QPoint(2, 4) << u"a\tb\nc\td,e\n"_s << u"a\tb\nc\td,e\n"_s
        << withCells(same, { { 2, 4, "a" }, { 3, 4, "b" }, { 2, 5, "c" }, { 3, 5, "\"d,e\"" } })
        << u"Paste 2 x 2 cells"_s << u""_s;
    // Writing what is already there leaves the undo stack empty and the file unchanged, so a
    // needless Undo never appears.
    QTest::newRow("paste the text a cell holds: no step")
        << Keys::Paste << QPoint(1, 2) << u"10"_s << u"10"_s << same << u""_s << u""_s;
    // Windows-1252 has no byte for U+0142. The paste is refused with a message, and no substitute
    // character gets into the cell.
    QTest::newRow("paste a character the encoding cannot hold")
        << Keys::Paste << QPoint(1, 2) << u"\u0142"_s << u"\u0142"_s << same << u""_s
        << unencodableMessage(U'\u0142', TextEncoding::Windows1252);

    // The current cell takes the block's upper left corner: from (1, 2), a and b go to columns 1
    // and 2 of row 2, c and d to the same columns of row 3.
    QTest::newRow("paste a block")
        << Keys::Paste << QPoint(1, 2) << u"a\tb\nc\td\n"_s << u"a\tb\nc\td\n"_s
        << withCells(same, { { 1, 2, "a" }, { 2, 2, "b" }, { 1, 3, "c" }, { 2, 3, "d" } })
        << u"Paste 2 x 2 cells"_s << u""_s;
    QTest::newRow("paste a block of one row, Windows line ends")
        << Keys::Paste << QPoint(2, 3) << u"x\ty\r\n"_s << u"x\ty\r\n"_s
        << withCells(same, { { 2, 3, "x" }, { 3, 3, "y" } }) << u"Paste 2 x 1 cells"_s << u""_s;
    // The block is as wide as its longest line, here 2. The line with only r is filled up with an
    // empty cell at (3, 3), which is why the step still counts 2 x 2.
    QTest::newRow("paste a ragged block: a short line's cells written empty")
        << Keys::Paste << QPoint(2, 2) << u"p\tq\nr"_s << u"p\tq\nr"_s
        << withCells(same, { { 2, 2, "p" }, { 3, 2, "q" }, { 2, 3, "r" }, { 3, 3, "" } })
        << u"Paste 2 x 2 cells"_s << u""_s;
    // From column 2 of 5 and row 3 of 6 there are three columns and three rows left, so a 3 x 3
    // block ends on the table's last cell and no message appears.
    QTest::newRow("paste a block that exactly fits")
        << Keys::Paste << QPoint(2, 3) << u"a\tb\tc\nd\te\tf\ng\th\ti"_s
        << u"a\tb\tc\nd\te\tf\ng\th\ti"_s
        << withCells(same,
               { { 2, 3, "a" }, { 3, 3, "b" }, { 4, 3, "c" }, { 2, 4, "d" }, { 3, 4, "e" },
                   { 4, 4, "f" }, { 2, 5, "g" }, { 3, 5, "h" }, { 4, 5, "i" } })
        << u"Paste 3 x 3 cells"_s << u""_s;
    // Columns 3 and 4 are left for three pasted ones. The step counts what was written, 2 x 1,
    // while the message gives the size of the pasted block, 3 x 1, and how much of it was dropped.
    QTest::newRow("paste a block one column too wide")
        << Keys::Paste << QPoint(3, 4) << u"a\tb\tc"_s << u"a\tb\tc"_s
        << withCells(same, { { 3, 4, "a" }, { 4, 4, "b" } }) << u"Paste 2 x 1 cells"_s
        << u"The pasted block of 3 x 1 cells does not fit the table.\r\r"
           u"1 column beyond its edge was left out."_s;
    // Rows 3, 4 and 5 take a, b and c. The table does not grow for d, which is left out and
    // reported.
    QTest::newRow("paste a block one row too long")
        << Keys::Paste << QPoint(4, 3) << u"a\nb\nc\nd"_s << u"a\nb\nc\nd"_s
        << withCells(same, { { 4, 3, "a" }, { 4, 4, "b" }, { 4, 5, "c" } })
        << u"Paste 1 x 3 cells"_s
        << u"The pasted block of 1 x 4 cells does not fit the table.\r\r"
           u"1 row beyond its edge was left out."_s;
    // Starting in the last cell, one cell of the 3 x 2 block fits: two columns and one row are
    // lost, and the message joins both counts in one sentence.
    QTest::newRow("paste a block over both edges")
        << Keys::Paste << QPoint(4, 5) << u"a\tb\tc\nd\te\tf\n"_s << u"a\tb\tc\nd\te\tf\n"_s
        << withCells(same, { { 4, 5, "a" } }) << u"Paste 1 x 1 cells"_s
        << u"The pasted block of 3 x 2 cells does not fit the table.\r\r"
           u"2 columns and 1 row beyond its edge were left out."_s;
    // The a could be written, but the other cell can't, so neither is: a block goes in as a whole
    // or not at all where the encoding is concerned. This differs from the edges of the table,
    // which merely cut the block.
    QTest::newRow("paste a block with a character the encoding cannot hold")
        << Keys::Paste << QPoint(1, 2) << u"a\t\u0142"_s << u"a\t\u0142"_s << same << u""_s
        << unencodableMessage(U'\u0142', TextEncoding::Windows1252);
}

void TestSheet::clipboard()
{
    // Fetched by the names set in clipboard_data().
    QFETCH(Keys, keys);
    QFETCH(QPoint, at);
    QFETCH(QString, clipboard);
    QFETCH(QString, copied);
    QFETCH(QByteArrayList, rows);
    QFETCH(QString, step);
    QFETCH(QString, message);

    SheetWindow w;
    QCOMPARE(w.rows(), unitRows());
    w.grid().selectCell(at.x(), at.y());
    // Set for the copy rows too, where it is empty, so that the text compared afterwards can only
    // come from the key press.
    QApplication::clipboard()->setText(clipboard);
    // Kept as the measure for cases without a step, where the status line must not change at all.
    const QString status = w.status();
    const QStringList keysOf[] = { { u"Ctrl+C"_s }, { u"Ctrl+Shift+C"_s }, { u"Ctrl+V"_s } };
    QTest::keySequence(&w.grid(), QKeySequence(keysOf[int(keys)].front()));

    QCOMPARE(QApplication::clipboard()->text(), copied);
    QCOMPARE(w.rows(), rows);
    QCOMPARE(w.prompter.messages, message.isEmpty() ? QStringList() : QStringList { message });
    QCOMPARE(w.current(), at);
    // No step has to mean no trace: the undo stack is empty and the status reads as before. The
    // rows were already compared above, so a change made behind the stack's back would show there.
    if (step.isEmpty()) {
        QCOMPARE(w.steps().count(), 0);
        QCOMPARE(w.status(), status);
        return;
    }
    QCOMPARE(w.steps().count(), 1);
    QCOMPARE(w.steps().text(0), step);
    QCOMPARE(w.status(), u" File has unsaved changes"_s);
    // Undoing the only step must restore the bytes and also the state without unsaved changes;
    // redoing it must give the pasted rows again. The current cell is not moved by the paste or by
    // its undo.
    w.steps().undo();
    QCOMPARE(w.rows(), unitRows());
    QCOMPARE(w.status(), u" File has no changes"_s);
    QCOMPARE(w.current(), at);
    w.steps().redo();
    QCOMPARE(w.rows(), rows);
}

// The edit line and the search box keep their own Ctrl+C and Ctrl+V.
void TestSheet::clipboardKeysBelongToTheGrid()
{
    SheetWindow w;
    // Cell (1, 2) holds tank's cost, 10. If the grid took the key meant for the search box,
    // "pasted" would land in this cell and the rows compared at the end would differ.
    w.grid().selectCell(1, 2);
    QApplication::clipboard()->setText(u"pasted"_s);
    w.ui().search->setFocus();
    QTest::keySequence(&*w.ui().search, QKeySequence(u"Ctrl+V"_s));
    QCOMPARE(w.ui().search->text(), u"pasted"_s);
    w.ui().Edit->setFocus();
    w.ui().Edit->selectAll();
    // The copy replaces "pasted" on the clipboard with the selected 10. Pasting it over the text
    // that is still selected leaves 10, so the table stays as it was and no step is made.
    QTest::keySequence(&*w.ui().Edit, QKeySequence(u"Ctrl+C"_s));
    QCOMPARE(QApplication::clipboard()->text(), u"10"_s);
    QTest::keySequence(&*w.ui().Edit, QKeySequence(u"Ctrl+V"_s));
    QCOMPARE(w.ui().Edit->text(), u"10"_s);
    QCOMPARE(w.rows(), unitRows());
    QCOMPARE(w.steps().count(), 0);
}

// Ctrl+V with nothing on the clipboard, or only an image, changes nothing.
void TestSheet::pasteNeedsText()
{
    SheetWindow w;
    w.grid().selectCell(1, 2);
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (const bool withImage : { false, true }) {
        // Cleared on both passes, so that the first finds an empty clipboard and the second finds
        // the image and no text beside it.
        QApplication::clipboard()->clear();
        if (withImage)
            QApplication::clipboard()->setImage(image);
        QTest::keySequence(&w.grid(), QKeySequence(u"Ctrl+V"_s));
        QCOMPARE(w.rows(), unitRows());
        QCOMPARE(w.steps().count(), 0);
        QCOMPARE(w.status(), u" File has no changes"_s);
        QVERIFY(w.prompter.messages.isEmpty());
    }
}

// A row copied whole and pasted into one cell never splits that cell's row
// when saved: quoted where quotes keep it whole, refused where none can.
void TestSheet::copiedRowPastedIntoOneCell()
{
    SheetWindow w;
    // Copies the whole of one row and pastes it at another cell. The target column matters: in
    // column 0 copied rows are inserted as rows, while in the columns used here their text goes
    // into the one cell.
    const auto copyRowInto = [&](int row, QPoint at) {
        w.grid().selectCell(0, row);
        QTest::keySequence(&w.grid(), QKeySequence(u"Ctrl+Shift+C"_s));
        w.grid().selectCell(at.x(), at.y());
        QTest::keySequence(&w.grid(), QKeySequence(u"Ctrl+V"_s));
    };
    // The text is scout,2,,, with all its commas outside quotes, so one pair of quotes around it
    // makes a single cell.
    copyRowInto(4, { 3, 2 });
    QCOMPARE(w.rows(), withCells(unitRows(), { { 3, 2, "\"scout,2,,,\"" } }));
    // This row reads café,7,1,"a, b",3 and has commas both inside and outside quotes. Quotes
    // around the whole would not give one cell when read back, so the paste is refused and the
    // table still shows only the first paste.
    copyRowInto(5, { 3, 3 });
    QCOMPARE(w.rows(), withCells(unitRows(), { { 3, 2, "\"scout,2,,,\"" } }));
    QCOMPARE(w.prompter.messages,
        QStringList {
            unreadableMessage(w.grid().table(), { 3, 3 }, CellQuoting::CommasInAndOutOfQuotes) });

    // Saving and opening again proves that the quoted row is still one cell: had it split, the row
    // of tank would come back with other cells. Save and Open each use up one queued file answer.
    const QByteArrayList rows = w.rows();
    w.prompter.fileAnswers.enqueue(w.path(u"units.csv"_s));
    w.ui().Button_S->click();
    w.prompter.fileAnswers.enqueue(w.path(u"units.csv"_s));
    w.ui().Button_O->click();
    QCOMPARE(w.rows(), rows);
}

void TestSheet::contextMenu()
{
    SheetWindow w;
    // The entries get their field names as the menu opens, so it must be opened before their texts
    // are read. The current cell is in column 0 then, hence "name" in them.
    openContextMenu(w.grid());
    QStringList texts;
    QStringList keys;
    // The grid's action list has the order of the menu. Separators are kept as "-" in both lists,
    // so an index into one fits the other.
    for (QAction *action : w.grid().actions()) {
        texts.append(action->isSeparator() ? u"-"_s : action->text());
        keys.append(action->shortcut().toString());
        if (!action->isSeparator())
            QVERIFY(action->isShortcutVisibleInContextMenu());
    }
    QCOMPARE(texts,
        QStringList({ u"Undo"_s, u"Redo"_s, u"-"_s, u"Copy"_s, u"Copy Row"_s, u"Paste"_s, u"-"_s,
            u"Sort by name, Ascending"_s, u"Sort by name, Descending"_s, u"Set name..."_s, u"-"_s,
            u"Insert Field..."_s, u"Rename Field..."_s, u"Delete Field name"_s, u"-"_s,
            u"Hide name"_s, u"Columns..."_s, u"-"_s, u"Find and Replace..."_s,
            u"Check Entries..."_s, u"Filter Rows..."_s, u"Compare With..."_s }));
    // Indexes count the separators: 0 and 1 are Undo and Redo, 2 is a separator, 3 to 5 are the
    // clipboard entries, and 9 is the entry that sets the column.
    QCOMPARE(keys.mid(3, 3), QStringList({ u"Ctrl+C"_s, u"Ctrl+Shift+C"_s, u"Ctrl+V"_s }));
    QCOMPARE(keys[9], u"Ctrl+E"_s);

    // The sort entries name the current column when the menu opens; a '&'
    // of a field name is no mnemonic.
    w.grid().selectCell(3, 2);
    openContextMenu(w.grid());
    QCOMPARE(w.window->SortAscendingAction->text(), u"Sort by r&&d, Ascending"_s);
    QCOMPARE(w.window->SortDescendingAction->text(), u"Sort by r&&d, Descending"_s);
    QCOMPARE(w.window->SetColumnAction->text(), u"Set r&&d..."_s);

    w.window->SortDescendingAction->trigger();
    // An action's text needs the ampersand doubled to show it, while the undo stack keeps the
    // step's plain text. Both are compared so that the doubling stays on the menu's side.
    QCOMPARE(w.window->UndoAction->text(), u"Undo Sort by r&&d"_s);
    QCOMPARE(w.steps().text(0), u"Sort by r&d"_s);
}

void TestSheet::sortKeepsTheCurrentUnit()
{
    SheetWindow w;
    w.grid().selectCell(1, 2);
    QCOMPARE(w.ui().StatPanel1->text(), u"Current Unit: tank"_s);
    w.window->SortAscendingAction->trigger();
    // Rows 0 and 1 stay; the units by cost, 2 3 7 10, the empty cost last.
    QCOMPARE(w.rows(),
        QByteArrayList({ "name|cost|speed|r&d|COST", "type|int|int|text|again", "scout|2|||",
            "jeep|3|9||2", "caf\xE9|7|1|\"a, b\"|3", "tank|10|5|heavy|1" }));
    // The current cell follows its unit and not its position: tank moves from row 2 to row 5 as
    // the one with the highest cost.
    QCOMPARE(w.current(), QPoint(1, 5));
    // The view's rows do not count the fixed rows. With one fixed row, table row 5 is row 4 of the
    // view, and a selection that mixed up the two would mark the wrong unit.
    QCOMPARE(w.grid().currentIndex().row(), 5 - w.grid().fixedRows());
    QCOMPARE(w.ui().StatPanel1->text(), u"Current Unit: tank"_s);
    QCOMPARE(w.status(), u" File has unsaved changes"_s);

    // Undo and redo put the current cell where it belonged before and after the sort, rows 2 and
    // 5, so tank stays the current unit in both directions.
    w.window->UndoAction->trigger();
    QCOMPARE(w.rows(), unitRows());
    QCOMPARE(w.current(), QPoint(1, 2));
    QCOMPARE(w.status(), u" File has no changes"_s);
    w.window->RedoAction->trigger();
    QCOMPARE(w.current(), QPoint(1, 5));
    QCOMPARE(w.ui().StatPanel1->text(), u"Current Unit: tank"_s);

    // Sorting by speed: the empty cell of scout last, descending too.
    w.grid().selectCell(2, 2);
    // The speeds are 9, 5 and 1 for jeep, tank and café, and scout has none. Descending order
    // gives rows 2 to 5 as jeep, tank, café, scout: an empty cell is not taken as the lowest or
    // highest number but goes last in both directions.
    w.window->SortDescendingAction->trigger();
    QCOMPARE(w.grid().cell(0, 2), QByteArrayView("jeep"));
    QCOMPARE(w.grid().cell(0, 5), QByteArrayView("scout"));
    QCOMPARE(w.steps().count(), 2);
}

void TestSheet::setColumnWindow_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QStringList>("preview");
    QTest::addColumn<QByteArrayList>("rows");
    QTest::addColumn<QString>("message");

    // Each preview line holds the unit's name, the cell as it is and the cell as it would become:
    // tank's cost 10 gives "tank|10|20".
    QTest::newRow("cost * 2")
        << 1 << u"cost * 2"_s
        << QStringList { u"tank|10|20"_s, u"jeep|3|6"_s, u"scout|2|4"_s, u"caf\u00e9|7|14"_s }
        << withCells(unitRows(), { { 1, 2, "20" }, { 1, 3, "6" }, { 1, 4, "4" }, { 1, 5, "14" } })
        << QString();
    // Field names are told apart by case here: COST gives tank's 1, where cost would give 10. An
    // empty cell joins a text as empty text, so scout gets "scout, ". The preview shows the result
    // plain, and the table stores it in quotes because of the comma.
    QTest::newRow("a text in the document's encoding, quoted to read back")
        << 3 << u"name + \", \" + COST"_s
        << QStringList { u"tank|heavy|tank, 1"_s, u"jeep||jeep, 2"_s, u"scout||scout, "_s,
               u"caf\u00e9|\"a, b\"|caf\u00e9, 3"_s }
        << withCells(unitRows(),
               { { 3, 2, "\"tank, 1\"" }, { 3, 3, "\"jeep, 2\"" }, { 3, 4, "\"scout, \"" },
                   { 3, 5, "\"caf\xE9, 3\"" } })
        << QString();
    // Scout's speed is empty, which arithmetic does not read as 0. That one cell blanks the new
    // value in all preview lines, even tank's, whose 5 * 2 could be worked out, since the column
    // is written completely or not at all.
    QTest::newRow("an empty cell is no number: nothing written, the window stays")
        << 1 << u"speed * 2"_s
        << QStringList { u"tank|10|"_s, u"jeep|3|"_s, u"scout|2|"_s, u"caf\u00e9|7|"_s }
        << unitRows()
        << u"The expression needs a number from unit \"scout\", field \"speed\", which holds "
           "\"\".\r\rNothing has been changed."_s;
}

void TestSheet::setColumnWindow()
{
    QFETCH(int, column);
    QFETCH(QString, expression);
    QFETCH(QStringList, preview);
    QFETCH(QByteArrayList, rows);
    QFETCH(QString, message);
    SheetWindow w;
    // The row does not limit the command: the column is set for all four units whichever of them
    // is current.
    w.grid().selectCell(column, 3);
    QStringList shown;
    bool closedByApply = false;
    // Runs while the window is open, before the key sequence that opened it returns, so the
    // captured locals are still alive. The cast to a reference throws if some other dialog turns
    // up, and the test fails there.
    w.prompter.modalAnswer = [&](QDialog &box) {
        auto &dialog = dynamic_cast<SetColumnDialog &>(box);
        QCOMPARE(dialog.windowTitle(), u"Set Column"_s);
        QTest::keyClicks(&dialog.expressionLine(), expression);
        // Asked for directly, so that the lines read below belong to the whole typed expression.
        dialog.updatePreview();
        for (int line = 0; line < dialog.preview().rowCount(); ++line) {
            QStringList cells;
            for (int cell = 0; cell < dialog.preview().columnCount(); ++cell)
                cells.append(dialog.preview().item(line, cell)->text());
            shown.append(cells.join(u'|'));
        }
        // Return applies the expression. On success the window closes; after a refusal it stays
        // open with the text for correction, so Escape has to close it before the test can go on.
        QTest::keyClick(&dialog.expressionLine(), Qt::Key_Return);
        closedByApply = !dialog.isVisible();
        if (!closedByApply)
            QTest::keyClick(&dialog.expressionLine(), Qt::Key_Escape);
    };
    QTest::keySequence(w.window.get(), QKeySequence(u"Ctrl+E"_s));
    QCOMPARE(shown, preview);
    QCOMPARE(w.rows(), rows);
    QCOMPARE(w.prompter.messages, message.isEmpty() ? QStringList() : QStringList { message });
    QCOMPARE(closedByApply, message.isEmpty());
    if (!message.isEmpty()) {
        QCOMPARE(w.steps().count(), 0);
        return;
    }
    // One step for the whole column, taken back at once.
    QCOMPARE(w.steps().count(), 1);
    QCOMPARE(w.window->UndoAction->text(),
        u"Undo Set %1 in 4 rows"_s.arg(QString::fromLatin1(unitRows()[0].split('|')[column])));
    w.window->UndoAction->trigger();
    QCOMPARE(w.rows(), unitRows());
}

void TestSheet::goToColumn_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enter");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("message");
    QTest::newRow("a name") << 0 << u"speed"_s << true << 2 << u""_s;
    QTest::newRow("A-Z read as a-z") << 0 << u"SpEeD"_s << true << 2 << u""_s;
    QTest::newRow("a part of a name") << 0 << u"pee"_s << true << 2 << u""_s;
    QTest::newRow("a whole name before a part of another") << 3 << u"name"_s << true << 0 << u""_s;
    // The search starts to the right of the current column and goes on from column 0 after the
    // last one. From 1 it reaches COST at 4, and from 4 it comes round to cost at 1, so repeating
    // the command visits both.
    QTest::newRow("two columns of one name: the first after the current")
        << 1 << u"cost"_s << true << 4 << u""_s;
    QTest::newRow("two columns of one name, going on from column 0")
        << 4 << u"cost"_s << true << 1 << u""_s;
    QTest::newRow("an ampersand") << 0 << u"r&d"_s << true << 3 << u""_s;
    // A name that isn't found leaves the current cell where it was and is reported, while an empty
    // name and Escape do nothing in silence.
    QTest::newRow("no such name") << 2 << u"shield"_s << true << 2
                                  << u"No field name contains \"shield\"."_s;
    QTest::newRow("nothing typed") << 2 << u""_s << true << 2 << u""_s;
    QTest::newRow("Escape") << 2 << u"name"_s << false << 2 << u""_s;
}

void TestSheet::goToColumn()
{
    QFETCH(int, from);
    QFETCH(QString, typed);
    QFETCH(bool, enter);
    QFETCH(int, column);
    QFETCH(QString, message);
    SheetWindow w;
    // Row 3, the unit jeep, is the same in all cases, as the command may change only the column.
    w.grid().selectCell(from, 3);
    QStringList offered;
    w.prompter.modalAnswer = [&](QDialog &box) {
        auto &goTo = dynamic_cast<GoToColumnBox &>(box);
        auto *model = goTo.completer().model();
        // The model is read before typing and must list the fields in table order, with cost and
        // COST both in it although they differ only in case.
        for (int i = 0; i < model->rowCount(); ++i)
            offered.append(model->index(i, 0).data().toString());
        QTest::keyClicks(&goTo.nameLine(), typed);
        // An open list of names holds the keys, as the window system gives them to it.
        QWidget *popup = goTo.completer().popup();
        // A key click from the test goes straight to the widget named, past the popup that would
        // take it in real use. Sent to the line while the list is open, it would test something a
        // user can't do.
        QWidget *target = popup->isVisible() ? popup : &goTo.nameLine();
        QTest::keyClick(target, enter ? Qt::Key_Return : Qt::Key_Escape);
        // The first Escape may close just the list of names, so a second one is needed for the box
        // itself.
        if (!enter && goTo.isVisible())
            QTest::keyClick(&goTo.nameLine(), Qt::Key_Escape);
    };
    QTest::keySequence(w.window.get(), QKeySequence(u"Ctrl+G"_s));
    QCOMPARE(offered, QStringList({ u"name"_s, u"cost"_s, u"speed"_s, u"r&d"_s, u"COST"_s }));
    QCOMPARE(w.current(), QPoint(column, 3));
    QCOMPARE(w.prompter.messages, message.isEmpty() ? QStringList() : QStringList { message });
    QCOMPARE(w.rows(), unitRows());
    // When the column changes, the panels, the edit line and the focus must follow as after a
    // click in the grid. Setting the current column without going through the selection would
    // leave them on the old cell.
    if (column != from) {
        // Through the grid's selection: the panels show the unit's cell.
        QCOMPARE(w.ui().StatPanel1->text(), u"Current Unit: jeep"_s);
        QCOMPARE(w.ui().Edit->text(), QString::fromLatin1(w.grid().cell(column, 3).toByteArray()));
        QVERIFY(w.grid().hasFocus());
    }
}

void TestSheet::goToColumnCompletes()
{
    // The box needs only the names, so no window or file is used here. Matches are found anywhere
    // in a name and without regard to case.
    GoToColumnBox box({ u"name"_s, u"cost"_s, u"speed"_s, u"shield_front"_s, u"COST"_s });
    QCompleter &completer = box.completer();
    completer.setCompletionPrefix(u"OsT"_s);
    QStringList found;
    // setCurrentRow() gives false past the last match, which ends the loop.
    for (int i = 0; completer.setCurrentRow(i); ++i)
        found.append(completer.currentCompletion());
    QCOMPARE(found, QStringList({ u"cost"_s, u"COST"_s }));
    completer.setCompletionPrefix(u"front"_s);
    QCOMPARE(completer.completionCount(), 1);
    QCOMPARE(completer.currentCompletion(), u"shield_front"_s);
}

void TestSheet::unitNamesWhileColumnZeroIsOutOfSight()
{
    SheetWindow w;
    StringGrid &grid = w.grid();
    const UnitNameStrip &strip = grid.unitNames();
    QScrollBar &scroll = *grid.horizontalScrollBar();
    QVERIFY(!strip.isVisible());
    // Wide columns, so that column 0 can be scrolled out of sight.
    for (int column = 0; column < grid.columnCount(); ++column)
        grid.setColumnWidth(column, 400);
    // Lets pending layout work finish, so that the scroll range and the geometry read next belong
    // to the wide columns.
    QCoreApplication::processEvents();
    const int viewportLeft = grid.viewport()->geometry().left();

    // A scroll that would cut column 0 goes past it: the strip then stands
    // where it was, beside the rows, and the viewport with the other columns
    // and their header begins right of it.
    scroll.setValue(1);
    // A scroll of 1 would cut column 0, so the value jumps to 400, the column's whole width.
    QCOMPARE(scroll.value(), 400);
    QVERIFY(strip.isVisible());
    const QRect viewport = grid.viewport()->geometry();
    // The strip is limited in width: at a column width of 400 it takes WidestStrip, and further
    // down at 150 it takes the column's own width. The viewport starts where the strip ends.
    QCOMPARE(viewport.left(), viewportLeft + UnitNameStrip::WidestStrip);
    QCOMPARE(strip.geometry(),
        QRect(viewportLeft, viewport.top(), UnitNameStrip::WidestStrip, viewport.height()));
    QCOMPARE(grid.horizontalHeader()->geometry().left(), viewport.left());
    // Column 1 begins at the strip's edge, whole.
    QCOMPARE(grid.columnViewportPosition(1), 0);
    grid.setColumnWidth(0, 150);
    QCOMPARE(strip.width(), 150);
    QCOMPARE(grid.viewport()->geometry().left(), viewportLeft + 150);
    // The checks below count on 400 again: 399 must lie inside column 0.
    grid.setColumnWidth(0, 400);

    // The last column can be scrolled wholly into view beside the strip.
    scroll.setValue(scroll.maximum());
    const int last = grid.columnCount() - 1;
    // The viewport is narrower by the strip, so the scroll range has to be longer by the same
    // amount. Otherwise the right end of the last column could not be reached.
    QCOMPARE(grid.columnViewportPosition(last) + grid.columnWidth(last), grid.viewport()->width());

    // Selecting a cell scrolls it into view beside the strip.
    grid.selectCell(1, 2);
    QVERIFY(strip.isVisible());
    // The left edge is measured in the viewport, which begins beside the strip, so 0 means that no
    // part of the cell is covered.
    QCOMPARE(grid.visualRect(grid.currentIndex()).left(), 0);

    // No part of the grid: no selection, no cell.
    const QPoint current = w.current();
    // The cast is needed because the grid gives its strip out as const, while the test's click
    // takes a plain widget pointer. Nothing in the strip is changed.
    QTest::mouseClick(const_cast<UnitNameStrip *>(&strip), Qt::LeftButton, {}, QPoint(10, 40));
    QCOMPARE(w.current(), current);
    QCOMPARE(grid.columnCount(), 5);

    // Scrolling back into column 0 shows it whole, without the strip.
    scroll.setValue(399);
    // Coming from the right, a value within column 0 goes back to 0, the opposite of the jump from
    // 1 to 400. Column 0 is thus shown whole or not at all in both directions.
    QCOMPARE(scroll.value(), 0);
    QVERIFY(!strip.isVisible());
    QCOMPARE(grid.viewport()->geometry().left(), viewportLeft);
}

// At the design size the buttons and labels keep their places and sizes,
// and each caption fits its box, the drop-down's label with every caption
// it can show.
void TestSheet::everyCaptionShowsWhole()
{
    SheetWindow w;
    // Measures with the control's own font, since a caption too long for its box may be set in a
    // smaller one, and compares with the room that captionRoom() gives for that control.
    const auto fits = [](const QWidget &control, const QString &caption) {
        return control.fontMetrics().horizontalAdvance(caption) <= captionRoom(control);
    };
    QLabel &dropDownLabel = *w.ui().Label5;
    QCOMPARE(dropDownLabel.geometry(), QRect(464, 474, 67, 17));
    QCOMPARE(w.ui().Button_D->geometry(), QRect(272, 474, 56, 25));
    // The label changes with the current field, so each of these captions is measured and not just
    // the one on show. The trailing space is part of the text and counts in the width.
    for (const QString &caption : { u"Void: "_s, u"Mounts: "_s, u"SubUnits: "_s, u"Lights: "_s,
             u"Upgrades: "_s, u"Cargo Imp: "_s, u"Cargo: "_s })
        QVERIFY2(fits(dropDownLabel, caption), qPrintable(caption));
    for (const QPushButton *button : w.window->findChildren<QPushButton *>())
        QVERIFY2(fits(*button, button->text()), qPrintable(button->text()));
    // Only labels placed directly in the window are measured, whereas the buttons above are found
    // at any depth.
    for (const QLabel *label : w.window->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        QVERIFY2(fits(*label, label->text()), qPrintable(label->text()));
    // Only what would not fit is smaller.
    QCOMPARE(w.ui().Button_N->font(), w.window->font());
}

// The values index the array of menu texts in fieldCommands(), so the order here and there must
// agree.
enum class FieldCommand { Insert, Rename, Delete };
Q_DECLARE_METATYPE(FieldCommand)

void TestSheet::fieldCommands_data()
{
    QTest::addColumn<FieldCommand>("command");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QByteArrayList>("rows");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("message");
    const QByteArrayList same = unitRows();
    // Row 0 gets the name, row 1 the description and all other rows an empty cell. Scout's short
    // row grows in step with the rest and reads as six cells.
    QTest::newRow("insert after the last column")
        << FieldCommand::Insert << 4 << u"armor"_s << u"int"_s
        << QByteArrayList { "name|cost|speed|r&d|COST|armor", "type|int|int|text|again|int",
               "tank|10|5|heavy|1|", "jeep|3|9||2|", "scout|2||||", "caf\xE9|7|1|\"a, b\"|3|" }
        << u"Insert Field armor"_s << u""_s;
    QTest::newRow("insert after column 0, a description with a comma quoted")
        << FieldCommand::Insert << 0 << u"café"_s << u"a, b"_s
        << QByteArrayList { "name|caf\xE9|cost|speed|r&d|COST", "type|\"a, b\"|int|int|text|again",
               "tank||10|5|heavy|1", "jeep||3|9||2", "scout||2|||", "caf\xE9||7|1|\"a, b\"|3" }
        << u"Insert Field café"_s << u""_s;
    // A name is taken if it equals another field's without regard to case: SPEED is refused
    // because of speed. The message gives that column's number and its own spelling.
    QTest::newRow("insert a name another field has, by the search box's case rule")
        << FieldCommand::Insert << 1 << u"SPEED"_s << u""_s << same << u""_s
        << u"Column 2 has the field name \"speed\" already.\r\rNothing has been changed."_s;
    QTest::newRow("insert with no name") << FieldCommand::Insert << 1 << u""_s << u"int"_s << same
                                         << u""_s << u"A field needs a name."_s;
    QTest::newRow("insert a name with a lone quote")
        << FieldCommand::Insert << 1 << u"5\" gun"_s << u""_s << same << u""_s
        << u"The field name cannot be written so that it reads back as one cell:\rit has an odd "
           u"number of double quotes (\"), so the cells after it would be read as part of it."
           u"\r\rNothing has been changed."_s;
    // Only a whole name counts as taken: cost2 merely contains the cost of column 1 and goes
    // through.
    QTest::newRow("rename, keeping its own name in another case")
        << FieldCommand::Rename << 4 << u"cost2"_s << u"again"_s
        << withCells(same, { { 4, 0, "cost2" } }) << u"Rename Field COST to cost2"_s << u""_s;
    // The field's own name, COST, would be no obstacle, but Cost also equals column 1's cost in
    // the same comparison, so the rename is refused.
    QTest::newRow("rename to another field's name")
        << FieldCommand::Rename << 4 << u"Cost"_s << u"again"_s << same << u""_s
        << u"Column 1 has the field name \"cost\" already.\r\rNothing has been changed."_s;
    // One command covers both the name in row 0 and the description in row 1. With the name left
    // alone there is still a step, and its text names the field twice.
    QTest::newRow("rename the description only")
        << FieldCommand::Rename << 2 << u"speed"_s << u"km/h"_s
        << withCells(same, { { 2, 1, "km/h" } }) << u"Rename Field speed to speed"_s << u""_s;
    QTest::newRow("delete the last column")
        << FieldCommand::Delete << 4 << u""_s << u""_s
        << QByteArrayList { "name|cost|speed|r&d", "type|int|int|text", "tank|10|5|heavy",
               "jeep|3|9|", "scout|2||", "caf\xE9|7|1|\"a, b\"" }
        << u"Delete Field COST"_s << u""_s;
    QTest::newRow("delete a middle column")
        << FieldCommand::Delete << 1 << u""_s << u""_s
        << QByteArrayList { "name|speed|r&d|COST", "type|int|text|again", "tank|5|heavy|1",
               "jeep|9||2", "scout|||", "caf\xE9|1|\"a, b\"|3" }
        << u"Delete Field cost"_s << u""_s;
    QTest::newRow("delete column 0: refused")
        << FieldCommand::Delete << 0 << u""_s << u""_s << same << u""_s
        << u"Column 0 holds the unit names: it cannot be deleted."_s;
}

// Each field command is one step, undone and redone whole, and saved as it shows.
void TestSheet::fieldCommands()
{
    QFETCH(FieldCommand, command);
    QFETCH(int, column);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QByteArrayList, rows);
    QFETCH(QString, step);
    QFETCH(QString, message);
    SheetWindow w;
    w.grid().selectCell(column, 3);
    bool asked = false;
    // After a refusal the same box is shown again for correction. The first call fills it in and
    // accepts; a second one cancels, or the refused name would be offered over and over.
    // std::exchange() reads the flag and sets it in one go.
    w.prompter.modalAnswer = [&](QDialog &box) {
        auto &field = dynamic_cast<FieldBox &>(box);
        // Asked again after a refusal: cancelled then.
        if (std::exchange(asked, true)) {
            box.reject();
            return;
        }
        field.nameLine().setText(name);
        field.descriptionLine().setText(description);
        box.accept();
    };
    // The entry for deleting carries the current field's name, so the menu must be opened before
    // its text is searched for.
    openContextMenu(w.grid());
    const QString entry[] = { u"Insert Field..."_s, u"Rename Field..."_s,
        u"Delete Field "_s + QString::fromLatin1(w.grid().cell(column, 0).toByteArray()) };
    QAction *chosen = nullptr;
    for (QAction *candidate : w.grid().actions()) {
        if (candidate->text() == entry[int(command)])
            chosen = candidate;
    }
    // Stops the test here if no entry has the expected text, before the null pointer is used.
    QVERIFY(chosen);
    chosen->trigger();

    QCOMPARE(w.rows(), rows);
    QCOMPARE(w.prompter.messages, message.isEmpty() ? QStringList() : QStringList { message });
    if (step.isEmpty()) {
        QCOMPARE(w.steps().count(), 0);
        return;
    }
    QCOMPARE(w.steps().count(), 1);
    QCOMPARE(w.steps().text(0), step);
    // The inserted field becomes current; after a delete, the next one.
    const int current = command == FieldCommand::Insert ? column + 1
        : command == FieldCommand::Delete               ? std::min(column, 3)
                                                        : column;
    // The row stays at 3 in all three commands. Deleting column 4 of five leaves 0 to 3, hence the
    // limit of 3 above, and deleting column 1 makes its former right neighbour the new column 1.
    QCOMPARE(w.current(), QPoint(current, 3));
    w.prompter.fileAnswers.enqueue(w.path(u"saved.csv"_s));
    w.ui().Button_S->click();
    QFile saved(w.path(u"saved.csv"_s));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QByteArray expected;
    // A copy of each row is changed, because replace() works in place and the rows are compared
    // once more after the redo. Each line ends in a line feed, the last one too.
    for (const QByteArray &row : rows)
        expected += QByteArray(row).replace('|', ',') + '\n';
    // A quoted comma's own '|' was never one: the rows hold none.
    QCOMPARE(saved.readAll(), expected);
    // The step can still be undone and redone after the save, with the whole column and its cells
    // returning each time.
    w.steps().undo();
    QCOMPARE(w.rows(), unitRows());
    w.steps().redo();
    QCOMPARE(w.rows(), rows);
}

void TestSheet::renamingToAKeywordChangesTheDropDown()
{
    SheetWindow w;
    w.grid().selectCell(3, 2);
    QCOMPARE(w.ui().Label5->text(), u"Void: "_s);
    // The answer set here refers to the name passed in and is meant for the box opened within the
    // same call; the next call replaces it. It sets the name alone and leaves the description as
    // the box shows it.
    const auto rename = [&](const QString &name) {
        w.prompter.modalAnswer = [&](QDialog &box) {
            dynamic_cast<FieldBox &>(box).nameLine().setText(name);
            box.accept();
        };
        openContextMenu(w.grid());
        for (QAction *action : w.grid().actions()) {
            if (action->text() == u"Rename Field..."_s)
                action->trigger();
        }
    };
    // The label and the list depend on the name of the current cell's field, so a rename must
    // refresh them though the current cell has not moved. MOUNTS turns the caption from Void to
    // Mounts and fills the list.
    rename(u"MOUNTS"_s);
    QCOMPARE(w.ui().Label5->text(), u"Mounts: "_s);
    QVERIFY(w.ui().Elements->count() > 0);
    rename(u"r&d"_s);
    QCOMPARE(w.ui().Label5->text(), u"Void: "_s);
    QCOMPARE(w.ui().Elements->count(), 0);
    // Takes back the second rename only, so the field is MOUNTS again and the label must follow an
    // undo as it follows the command.
    w.steps().undo();
    QCOMPARE(w.ui().Label5->text(), u"Mounts: "_s);
}

// The values index the key sequences in severalRows() and need the same order.
enum class RowKeys { Delete, Duplicate, Copy };
Q_DECLARE_METATYPE(RowKeys)

void TestSheet::severalRows_data()
{
    QTest::addColumn<RowKeys>("keys");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QByteArrayList>("rows");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("copied");
    const QByteArrayList same = unitRows();
    // Rows 3 to 5 are removed and rows 0 to 2 stay: the names, the types and tank.
    QTest::newRow("delete a selection that includes the last row")
        << RowKeys::Delete << 3 << 5 << same.mid(0, 3) << u"Delete 3 Rows"_s << u""_s;
    // The selection runs upwards from 5 to 1 and takes in the row of types, so only the field
    // names are left. The direction must not affect the count or the result.
    QTest::newRow("delete every unit row, selected upwards")
        << RowKeys::Delete << 5 << 1 << same.mid(0, 1) << u"Delete 5 Rows"_s << u""_s;
    // The copies of rows 2 and 3 are put behind the last row and not beside their originals, so
    // the table grows from six rows to eight.
    QTest::newRow("duplicate two rows to the end")
        << RowKeys::Duplicate << 2 << 3 << same + same.mid(2, 2) << u"Duplicate 2 Rows"_s << u""_s;
    // The lines are joined by a line feed with none at the end, and scout's is filled up with
    // commas.
    QTest::newRow("copy rows as they are saved")
        << RowKeys::Copy << 4 << 5 << same << u""_s << u"scout,2,,,\ncafé,7,1,\"a, b\",3"_s;
}

// Shift+Up/Down and Shift+click on a unit name select whole rows; the row
// keys then act on all of them as one step.
void TestSheet::severalRows()
{
    QFETCH(RowKeys, keys);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QByteArrayList, rows);
    QFETCH(QString, step);
    QFETCH(QString, copied);
    SheetWindow w;
    w.grid().selectCell(2, from);
    // The keys stop one row short and leave the last to the click. From 3 to 5 there is one key
    // press, to row 4; from 5 to 1 there are three, to row 2. For neighbouring rows the click does
    // it alone.
    const Qt::Key direction = to > from ? Qt::Key_Down : Qt::Key_Up;
    // The first rows by keys, the last one by a Shift+click on its unit name.
    for (int row = from; std::abs(to - row) > 1; row += to > from ? 1 : -1)
        QTest::keyClick(&w.grid(), direction, Qt::ShiftModifier);
    // The model leaves out the fixed row, so table row 5 is asked for as row 4. The click goes to
    // the middle of its cell in column 0, the unit's name.
    const QRect name = w.grid().visualRect(w.grid().model()->index(to - 1, 0));
    QTest::mouseClick(w.grid().viewport(), Qt::LeftButton, Qt::ShiftModifier, name.center());
    const int count = std::abs(to - from) + 1;
    // The first selected row is the upper one even when the selection was made upwards: from 5 to
    // 1 it starts at 1 and counts 5.
    QCOMPARE(w.grid().selectedRows().first, std::min(from, to));
    QCOMPARE(w.grid().selectedRows().count, count);
    QVERIFY(w.ui().StatPanel1->text().endsWith(u" (%1 rows selected)"_s.arg(count)));
    // Going on past the last row or up into the fixed row selects no more.
    if (to == 5 || to == 1) {
        // The selection already ends at the last row or right below the fixed one, so another key
        // press must leave the count alone.
        QTest::keyClick(&w.grid(), direction, Qt::ShiftModifier);
        QCOMPARE(w.grid().selectedRows().count, count);
    }

    const QString sequence[] = { u"Ctrl+Delete"_s, u"Ctrl+D"_s, u"Ctrl+Shift+C"_s };
    QTest::keySequence(w.window.get(), QKeySequence(sequence[int(keys)]));
    QCOMPARE(w.rows(), rows);
    if (!copied.isEmpty()) {
        QCOMPARE(QApplication::clipboard()->text(), copied);
        // Beside the plain text the clipboard gets a format of the program's own, which marks the
        // content as copied rows.
        QVERIFY(QApplication::clipboard()->mimeData()->hasFormat(u"application/x-tabwick-rows"_s));
        QCOMPARE(w.steps().count(), 0);
        // A plain arrow key goes back to one cell.
        QTest::keyClick(&w.grid(), Qt::Key_Left);
        QCOMPARE(w.grid().selectedRows().count, 1);
        QVERIFY(!w.ui().StatPanel1->text().contains(u"selected"_s));
        return;
    }
    QCOMPARE(w.steps().count(), 1);
    QCOMPARE(w.steps().text(0), step);
    // Deleting each row below the field names leaves no current cell and so no selected row; in
    // the other cases a single row is selected afterwards.
    QCOMPARE(w.grid().selectedRows().count, w.grid().hasCurrentCell() ? 1 : 0);
    w.steps().undo();
    QCOMPARE(w.rows(), unitRows());
    // The row of field names must still be fixed after the undo, also when the delete had left no
    // other row in the table.
    QCOMPARE(w.grid().fixedRows(), 1);
    w.steps().redo();
    QCOMPARE(w.rows(), rows);
}

void TestSheet::pastedRowsMustHaveTheTableColumns()
{
    SheetWindow w;
    // Copied rows pasted back in column 0: rows again, above the current row.
    w.grid().selectCell(0, 2);
    // Extends the selection from row 2 to row 3, so tank and jeep are copied.
    QTest::keyClick(&w.grid(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keySequence(&w.grid(), QKeySequence(u"Ctrl+Shift+C"_s));
    w.grid().selectCell(0, 5);
    QTest::keySequence(&w.grid(), QKeySequence(u"Ctrl+V"_s));
    const QByteArrayList same = unitRows();
    // The two rows go in front of row 5 and nothing is overwritten: rows 0 to 4, then the copies
    // of 2 and 3, then the former row 5.
    QCOMPARE(w.rows(), same.mid(0, 5) + same.mid(2, 2) + same.mid(5));
    QCOMPARE(w.steps().text(0), u"Insert 2 Rows"_s);

    // One copied row is a row too.
    w.grid().selectCell(0, 4);
    // Nothing is extended here, so the copy is scout's row alone. Pasted in column 0 it still
    // becomes a new row and does not end up as text in the unit's name.
    QTest::keySequence(&w.grid(), QKeySequence(u"Ctrl+Shift+C"_s));
    w.grid().selectCell(0, 2);
    QTest::keySequence(&w.grid(), QKeySequence(u"Ctrl+V"_s));
    QCOMPARE(w.rows()[2], QByteArray("scout|2|||"));
    QCOMPARE(w.steps().text(1), u"Insert 1 Rows"_s);

    // Plain text lines of another column count are refused, naming both counts.
    const QByteArrayList before = w.rows();
    for (const QString &lines : { u"a,b,c,d,e,f\ng,h,i,j,k,l"_s, u"a,b,c,d\ne,f,g,h"_s }) {
        // The list of messages grows with each refusal, so it is emptied to compare just the one
        // from this pass.
        w.prompter.messages.clear();
        QApplication::clipboard()->setText(lines);
        QTest::keySequence(&w.grid(), QKeySequence(u"Ctrl+V"_s));
        QCOMPARE(w.rows(), before);
        // Each cell is one letter, so a line of n cells has 2n - 1 characters and its line feed
        // stands at that index. For six cells that is 11, and (11 + 1) / 2 gives 6 again.
        const int cells = int(lines.indexOf(u'\n') + 1) / 2;
        QCOMPARE(w.prompter.messages,
            QStringList { u"The pasted rows do not fit the table: line 1 has %1 cells, the table "
                          u"has 5 columns.\r\rNothing has been changed."_s.arg(cells) });
    }
    // Lines of exactly the table's columns go in.
    QApplication::clipboard()->setText(u"a,b,c,d,e\nf,g,h,i,j\n"_s);
    // The line feed at the end adds no third row. Five cells match the five columns, so both lines
    // are inserted at row 2, above the current row.
    QTest::keySequence(&w.grid(), QKeySequence(u"Ctrl+V"_s));
    QCOMPARE(w.rows().mid(2, 2), QByteArrayList({ "a|b|c|d|e", "f|g|h|i|j" }));
}

// Supplies main() with an application object for the widgets. The definitions after it are members
// declared in the class above, so their place in the file makes no difference.
QTEST_MAIN(TestSheet)
// Unchecking fields in the Columns window hides their columns; the current
// cell leaves a column as it is hidden, for the nearest shown column on its
// right, else on its left. Column 0 always shows.
void TestSheet::hideColumns_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QList<int>>("hide");
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<int>("column");

    QTest::newRow("another column: the current cell stays")
        << 1 << QList<int> { 3 } << QList<int> { 3 } << 1;
    QTest::newRow("the current column: to its right")
        << 2 << QList<int> { 2 } << QList<int> { 2 } << 3;
    QTest::newRow("the current column, the last: to its left")
        << 4 << QList<int> { 4 } << QList<int> { 4 } << 3;
    // Column 3 is hidden first and the current cell stays in 2. When 2 follows, its right
    // neighbour is already hidden, so the cell goes on to 4.
    QTest::newRow("the current column, with hidden ones on its right: past them")
        << 2 << QList<int> { 3, 2 } << QList<int> { 2, 3 } << 4;
    // The current cell moves from 2 to 3, then to 4 as each is hidden in turn. When 4 goes too,
    // nothing is shown on its right, and on its left just column 0 remains.
    QTest::newRow("every column but 0, the current one first")
        << 2 << QList<int> { 2, 1, 3, 4 } << QList<int> { 1, 2, 3, 4 } << 0;
    QTest::newRow("every column but 0, the current one last")
        << 4 << QList<int> { 1, 2, 3, 4 } << QList<int> { 1, 2, 3, 4 } << 0;
    QTest::newRow("column 0 cannot be hidden") << 0 << QList<int> { 0 } << QList<int> {} << 0;
}

void TestSheet::hideColumns()
{
    QFETCH(int, from);
    QFETCH(QList<int>, hide);
    QFETCH(QList<int>, hidden);
    QFETCH(int, column);
    SheetWindow w;
    w.grid().selectCell(from, 3);
    // The filter is empty, so a line of this list is also the column's number throughout the test.
    ColumnListModel &fields = columnsWindowOf(w);
    QCOMPARE(fields.rowCount(), 5);
    for (const int line : hide)
        QCOMPARE(setShown(fields, line, false), line != 0);
    QCOMPARE(hiddenColumns(w.grid()), hidden);
    QCOMPARE(w.current(), QPoint(column, 3));
    // The panels and the edit line follow the current cell.
    QCOMPARE(w.ui().Edit->text(), QString::fromLatin1(w.grid().cell(column, 3).toByteArray()));
    // The boxes must agree with the grid after the whole series of changes, and the box of column
    // 0 can't be checked or unchecked at all.
    for (int line = 0; line < fields.rowCount(); ++line) {
        const QModelIndex box = fields.index(line, ColumnListModel::Name);
        QCOMPARE(box.data(Qt::CheckStateRole).value<Qt::CheckState>(),
            hidden.contains(line) ? Qt::Unchecked : Qt::Checked);
        QCOMPARE(bool(fields.flags(box) & Qt::ItemIsUserCheckable), line != 0);
    }
    // Nothing changed in the table.
    QCOMPARE(w.rows(), unitRows());
    QCOMPARE(w.steps().count(), 0);
}

// Hidden columns are a view: no step, nothing unsaved, Save writes every
// column and steps keep them hidden; Open, Revert and New show every column.
void TestSheet::hiddenColumnsAreAView()
{
    SheetWindow w;
    w.grid().selectCell(2, 3);
    hideCurrentColumn(w);
    // Hiding column 2 has moved the current cell to 3 by itself; the selection is written out so
    // that this test does not depend on that rule.
    w.grid().selectCell(3, 3);
    hideCurrentColumn(w);
    QCOMPARE(hiddenColumns(w.grid()), QList<int>({ 2, 3 }));
    QCOMPARE(w.current(), QPoint(4, 3));
    QCOMPARE(w.steps().count(), 0);
    QCOMPARE(w.status(), NoChanges);
    QVERIFY(!w.window->isWindowModified());

    w.prompter.fileAnswers.enqueue(w.path(u"saved.csv"_s));
    w.ui().Button_S->click();
    // Every row with every column, as Save always writes it.
    QByteArray saved = Units;
    // Scout's row is the one place where the saved file differs from the opened one: saving writes
    // all five cells. The hidden columns 2 and 3 are in the file like the others.
    saved.replace("scout,2\n", "scout,2,,,\n");
    QCOMPARE(w.readFile(u"saved.csv"_s), saved);

    // Steps that rebuild the grid's views keep the columns hidden.
    w.grid().selectCell(1, 2);
    // The current cell is in a shown column, so these commands run as usual while columns 2 and 3
    // are out of sight.
    w.window->SortDescendingAction->trigger();
    w.ui().Button_C->click();
    w.ui().Button_I->click();
    w.window->UndoAction->trigger();
    w.window->UndoAction->trigger();
    QCOMPARE(hiddenColumns(w.grid()), QList<int>({ 2, 3 }));

    w.ui().Button_R->click();
    QCOMPARE(hiddenColumns(w.grid()), QList<int>());
    // A column is hidden again before each of the next commands, as otherwise there would be
    // nothing left for them to show.
    w.grid().selectCell(2, 3);
    hideCurrentColumn(w);
    w.prompter.fileAnswers.enqueue(w.path(u"units.csv"_s));
    w.ui().Button_O->click();
    QCOMPARE(hiddenColumns(w.grid()), QList<int>());
    w.grid().selectCell(2, 3);
    hideCurrentColumn(w);
    // Return accepts the dialog with the values it opens with. The new table has no fixed row, and
    // no column stays hidden from the table before.
    w.prompter.modalAnswer = [](QDialog &dialog) { QTest::keyClick(&dialog, Qt::Key_Return); };
    w.ui().Button_N->click();
    QCOMPARE(w.grid().fixedRows(), 0);
    QCOMPARE(hiddenColumns(w.grid()), QList<int>());
}

// The arrow keys, Home and End pass over hidden columns.
void TestSheet::movesPassOverHiddenColumns_data()
{
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<int>("from");
    // The key is carried as an int and cast back to Qt::Key where it is pressed.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("column");

    QTest::newRow("Right over two") << QList<int> { 2, 3 } << 1 << int(Qt::Key_Right) << 4;
    QTest::newRow("Left over two") << QList<int> { 2, 3 } << 4 << int(Qt::Key_Left) << 1;
    // With nothing shown further right the cell stays in column 2. It neither enters a hidden
    // column nor wraps to the start.
    QTest::newRow("Right with the rest hidden")
        << QList<int> { 3, 4 } << 2 << int(Qt::Key_Right) << 2;
    QTest::newRow("Left to column 0 over all")
        << QList<int> { 1, 2, 3 } << 4 << int(Qt::Key_Left) << 0;
    QTest::newRow("End, the last hidden") << QList<int> { 4 } << 0 << int(Qt::Key_End) << 3;
    QTest::newRow("Right, every column but 0 hidden")
        << QList<int> { 1, 2, 3, 4 } << 0 << int(Qt::Key_Right) << 0;
}

void TestSheet::movesPassOverHiddenColumns()
{
    QFETCH(QList<int>, hidden);
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, column);
    SheetWindow w;
    w.grid().selectCell(from, 3);
    // The starting column is in none of the lists, so hiding these leaves the current cell in
    // place and only the key press can move it.
    for (const int hide : hidden)
        QVERIFY(w.grid().setColumnShown(hide, false));
    QTest::keyClick(&w.grid(), Qt::Key(key));
    QCOMPARE(w.current(), QPoint(column, 3));
    QVERIFY(!w.grid().isColumnHidden(column));
}

// No search lands on or changes a cell the user cannot see: the search box,
// F3, Find Next, Find All and Replace All pass over hidden columns.
void TestSheet::searchesPassOverHiddenColumns()
{
    SheetWindow w;
    w.grid().selectCell(0, 2);
    // "3" stands in jeep's cost (column 1) and café's COST (column 4).
    QVERIFY(w.grid().setColumnShown(1, false));
    w.ui().search->setText(u"3"_s);
    w.ui().Button_F->click();
    QCOMPARE(w.current(), QPoint(4, 5));
    // The one visible match is already the current cell. Searching on finds no other, so the cell
    // stays and the status line says so, without stopping at jeep's hidden 3.
    QTest::keyClick(w.window.get(), Qt::Key_F3);
    QCOMPARE(w.current(), QPoint(4, 5));
    QCOMPARE(w.status(), NoMatches);

    // Only in the hidden column: nothing is found.
    w.ui().search->setText(u"10"_s);
    // The text 10 stands only in tank's cost, in hidden column 1, so the search has to end like
    // one for a text that isn't in the table.
    w.ui().Button_F->click();
    QCOMPARE(w.current(), QPoint(4, 5));
    QCOMPARE(w.status(), NoMatches);

    w.window->showFindReplace();
    FindReplaceDialog &find = w.window->findReplaceDialog();
    // Looks a control up by the name it gives to assistive technology. A caption that no control
    // has gives null, so the captions used below must match exactly.
    const auto control = [&](const QString &caption) {
        for (QWidget *child : find.findChildren<QWidget *>()) {
            if (child->accessibleName() == caption)
                return child;
        }
        return static_cast<QWidget *>(nullptr);
    };
    qobject_cast<QLineEdit *>(control(u"Find:"_s))->setText(u"3"_s);
    qobject_cast<QLineEdit *>(control(u"Replace with:"_s))->setText(u"x"_s);
    qobject_cast<QPushButton *>(control(u"Find All"_s))->click();
    const QAbstractItemModel &matches = *find.findChild<QTableView *>()->model();
    // The table holds 3 twice, but just the visible one is listed.
    QCOMPARE(matches.rowCount(), 1);
    qobject_cast<QPushButton *>(control(u"Replace All"_s))->click();
    // Replace All changes café's COST and leaves jeep's 3, which is out of sight. The column also
    // stays hidden through the replacement.
    QCOMPARE(w.rows(), withCells(unitRows(), { { 4, 5, "x" } }));
    QCOMPARE(hiddenColumns(w.grid()), QList<int>({ 1 }));
}

void TestSheet::goToColumnShowsAHiddenColumn()
{
    SheetWindow w;
    w.grid().selectCell(1, 3);
    QVERIFY(w.grid().setColumnShown(2, false));
    w.prompter.modalAnswer = [&](QDialog &box) {
        auto &goTo = dynamic_cast<GoToColumnBox &>(box);
        // Setting the text from code does not open the list of names as typing does, so the box
        // can be accepted at once.
        goTo.nameLine().setText(u"speed"_s);
        box.accept();
    };
    QTest::keySequence(w.window.get(), QKeySequence(u"Ctrl+G"_s));
    // Going to a column by name shows it again, unlike the arrow keys and searches, which pass
    // over it. The current cell could not be seen otherwise.
    QCOMPARE(w.current(), QPoint(2, 3));
    QCOMPARE(hiddenColumns(w.grid()), QList<int>());
    QCOMPARE(w.ui().Edit->text(), u"9"_s);
}

// The Columns window: every field with its description, a filter by the
// search box's case rule, Show All, and a box that follows the grid when
// the grid hides or shows a column by itself.
void TestSheet::columnsWindow()
{
    SheetWindow w;
    ColumnListModel &fields = columnsWindowOf(w);
    ColumnsDialog &window = *w.window->columnsDialog();
    QVERIFY(window.isVisible());
    QCOMPARE(window.windowTitle(), u"Columns"_s);
    // The filter has the focus as the window opens, so a name can be typed straight away.
    QCOMPARE(window.focusWidget(), &window.filter());
    // Reads the list as filtered at the time of the call, one "name=description" for each line.
    // The description is the cell in row 1 of the table.
    const auto lines = [&] {
        QStringList lines;
        for (int line = 0; line < fields.rowCount(); ++line)
            lines.append(fields.index(line, ColumnListModel::Name).data().toString() + u'='
                + fields.index(line, ColumnListModel::Description).data().toString());
        return lines;
    };
    QCOMPARE(lines(),
        QStringList(
            { u"name=type"_s, u"cost=int"_s, u"speed=int"_s, u"r&d=text"_s, u"COST=again"_s }));

    QTest::keyClicks(&window.filter(), u"cOs"_s);
    QCOMPARE(lines(), QStringList({ u"cost=int"_s, u"COST=again"_s }));
    QVERIFY(setShown(fields, 1, false));
    QCOMPARE(hiddenColumns(w.grid()), QList<int>({ 4 }));
    // A text the document cannot hold is in no field name.
    window.filter().setText(u"\u0142"_s);
    // A text that can't be encoded must give an empty list. Treated as an empty filter it would
    // show all the fields.
    QCOMPARE(lines(), QStringList());
    window.filter().setText(u"&"_s);
    QCOMPARE(lines(), QStringList({ u"r&d=text"_s }));
    window.filter().clear();
    QCOMPARE(fields.rowCount(), 5);

    // The grid's own changes show in the boxes at once.
    w.grid().selectCell(2, 3);
    hideCurrentColumn(w);
    QCOMPARE(fields.index(2, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    const auto button = [&](const QString &caption) {
        for (QPushButton *child : window.findChildren<QPushButton *>()) {
            if (child->text() == caption)
                return child;
        }
        return static_cast<QPushButton *>(nullptr);
    };
    button(u"Show All"_s)->click();
    // Show All brings back both columns: 2, hidden from the menu, and 4, unchecked earlier in the
    // filtered list.
    QCOMPARE(hiddenColumns(w.grid()), QList<int>());
    QCOMPARE(fields.index(2, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    button(u"Close"_s)->click();
    // Closing only hides the window; the object is still there to be asked.
    QVERIFY(!window.isVisible());

    // The grid's context menu names the current field; column 0 cannot be hidden.
    w.grid().selectCell(2, 3);
    openContextMenu(w.grid());
    QCOMPARE(w.window->HideColumnAction->text(), u"Hide speed"_s);
    QVERIFY(w.window->HideColumnAction->isEnabled());
    w.grid().selectCell(0, 3);
    openContextMenu(w.grid());
    QCOMPARE(w.window->HideColumnAction->text(), u"Hide name"_s);
    // The entry keeps naming the current field, but it is disabled for column 0, which holds the
    // unit names and stays shown.
    QVERIFY(!w.window->HideColumnAction->isEnabled());
    QCOMPARE(w.window->ColumnsAction->shortcut(), QKeySequence(u"Ctrl+Shift+O"_s));
}

#include "tst_sheet.moc"
