#include "mainwindowfixture.h"
#include "scriptedprompter.h"

#include "captionfit.h"
#include "editline.h"
#include "gotocolumnbox.h"
#include "tablehistory.h"
#include "typedcell.h"
#include "unitnamestrip.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace tabwick;
using namespace Qt::StringLiterals;

namespace {

// A Windows-1252 document (the 0xE9 of "café"), so copying and pasting go
// through its encoding. Row 4 stores two cells; row 5 a quoted comma.
const QByteArray Units = "name,cost,speed,r&d,COST\n"
                         "type,int,int,text,again\n"
                         "tank,10,5,heavy,1\n"
                         "jeep,3,9,,2\n"
                         "scout,2\n"
                         "caf\xE9,7,1,\"a, b\",3\n";

class SheetWindow : public MainWindowFixture
{
public:
    SheetWindow()
    {
        writeFile(u"units.csv"_s, Units);
        prompter.fileAnswers.enqueue(path(u"units.csv"_s));
        ui().Button_O->click();
        grid().setFocus();
    }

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

    QPoint current() const { return { grid().currentColumn(), grid().currentRow() }; }
    QUndoStack &steps() const { return window->history().stack(); }

    ScriptedPrompter prompter;
};

// The rows of Units as SheetWindow::rows() gives them.
QByteArrayList unitRows()
{
    return { "name|cost|speed|r&d|COST", "type|int|int|text|again", "tank|10|5|heavy|1",
        "jeep|3|9||2", "scout|2|||", "caf\xE9|7|1|\"a, b\"|3" };
}

QByteArrayList withCells(QByteArrayList rows, const QList<std::tuple<int, int, QByteArray>> &cells)
{
    for (const auto &[column, row, text] : cells) {
        QByteArrayList split = rows[row].split('|');
        split[column] = text;
        rows[row] = split.join('|');
    }
    return rows;
}

enum class Keys { Copy, CopyRow, Paste };

// Opens the grid's context menu as a right click does and closes it again.
void openContextMenu(StringGrid &grid)
{
    QTimer::singleShot(0, [] {
        if (QWidget *menu = QApplication::activePopupWidget())
            menu->close();
    });
    const QPoint at(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid.viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid.viewport(), &event);
}

} // namespace

Q_DECLARE_METATYPE(Keys)

class TestSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clipboard_data();
    void clipboard();
    void clipboardKeysBelongToTheGrid();
    void pasteNeedsText();
    void copiedRowPastedIntoOneCell();
    void contextMenu();
    void sortKeepsTheCurrentUnit();
    void goToColumn_data();
    void goToColumn();
    void goToColumnCompletes();
    void unitNamesWhileColumnZeroIsOutOfSight();
    void everyCaptionShowsWhole();
};

void TestSheet::clipboard_data()
{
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
    QTest::newRow("copy a row of two stored cells with the commas of the rest")
        << Keys::CopyRow << QPoint(0, 4) << u""_s << u"scout,2,,,"_s << same << u""_s << u""_s;

    QTest::newRow("paste one cell, encoded")
        << Keys::Paste << QPoint(3, 3) << u"crème"_s << u"crème"_s
        << withCells(same, { { 3, 3, "cr\xE8me" } }) << u"Edit Cell"_s << u""_s;
    QTest::newRow("paste one cell: line breaks removed, a final one no row")
        << Keys::Paste << QPoint(1, 2) << u"4\r\n"_s << u"4\r\n"_s
        << withCells(same, { { 1, 2, "4" } }) << u"Edit Cell"_s << u""_s;
    QTest::newRow("paste one cell with a comma: quoted")
        << Keys::Paste << QPoint(3, 3) << u"Fighter, light"_s << u"Fighter, light"_s
        << withCells(same, { { 3, 3, "\"Fighter, light\"" } }) << u"Edit Cell"_s << u""_s;
    QTest::newRow("paste one cell with a lone quote: refused")
        << Keys::Paste << QPoint(3, 3) << u"5\" gun"_s << u"5\" gun"_s << same << u""_s
        << u"The text for the cell of unit \"jeep\", field \"r&d\" cannot be written so that "
           "it reads back as that one cell:\rit has an odd number of double quotes (\"), so the "
           "cells after it would be read as part of it.\r\rNothing has been changed."_s;
    QTest::newRow("paste a block whose last cell needs quotes")
        << Keys::Paste << QPoint(2, 4) << u"a\tb\nc\td,e\n"_s << u"a\tb\nc\td,e\n"_s
        << withCells(same, { { 2, 4, "a" }, { 3, 4, "b" }, { 2, 5, "c" }, { 3, 5, "\"d,e\"" } })
        << u"Paste 2 x 2 cells"_s << u""_s;
    QTest::newRow("paste the text a cell holds: no step")
        << Keys::Paste << QPoint(1, 2) << u"10"_s << u"10"_s << same << u""_s << u""_s;
    QTest::newRow("paste a character the encoding cannot hold")
        << Keys::Paste << QPoint(1, 2) << u"\u0142"_s << u"\u0142"_s << same << u""_s
        << unencodableMessage(U'\u0142', TextEncoding::Windows1252);

    QTest::newRow("paste a block")
        << Keys::Paste << QPoint(1, 2) << u"a\tb\nc\td\n"_s << u"a\tb\nc\td\n"_s
        << withCells(same, { { 1, 2, "a" }, { 2, 2, "b" }, { 1, 3, "c" }, { 2, 3, "d" } })
        << u"Paste 2 x 2 cells"_s << u""_s;
    QTest::newRow("paste a block of one row, Windows line ends")
        << Keys::Paste << QPoint(2, 3) << u"x\ty\r\n"_s << u"x\ty\r\n"_s
        << withCells(same, { { 2, 3, "x" }, { 3, 3, "y" } }) << u"Paste 2 x 1 cells"_s << u""_s;
    QTest::newRow("paste a ragged block: a short line's cells written empty")
        << Keys::Paste << QPoint(2, 2) << u"p\tq\nr"_s << u"p\tq\nr"_s
        << withCells(same, { { 2, 2, "p" }, { 3, 2, "q" }, { 2, 3, "r" }, { 3, 3, "" } })
        << u"Paste 2 x 2 cells"_s << u""_s;
    QTest::newRow("paste a block that exactly fits")
        << Keys::Paste << QPoint(2, 3) << u"a\tb\tc\nd\te\tf\ng\th\ti"_s
        << u"a\tb\tc\nd\te\tf\ng\th\ti"_s
        << withCells(same,
               { { 2, 3, "a" }, { 3, 3, "b" }, { 4, 3, "c" }, { 2, 4, "d" }, { 3, 4, "e" },
                   { 4, 4, "f" }, { 2, 5, "g" }, { 3, 5, "h" }, { 4, 5, "i" } })
        << u"Paste 3 x 3 cells"_s << u""_s;
    QTest::newRow("paste a block one column too wide")
        << Keys::Paste << QPoint(3, 4) << u"a\tb\tc"_s << u"a\tb\tc"_s
        << withCells(same, { { 3, 4, "a" }, { 4, 4, "b" } }) << u"Paste 2 x 1 cells"_s
        << u"The pasted block of 3 x 1 cells does not fit the table.\r\r"
           u"1 column beyond its edge was left out."_s;
    QTest::newRow("paste a block one row too long")
        << Keys::Paste << QPoint(4, 3) << u"a\nb\nc\nd"_s << u"a\nb\nc\nd"_s
        << withCells(same, { { 4, 3, "a" }, { 4, 4, "b" }, { 4, 5, "c" } })
        << u"Paste 1 x 3 cells"_s
        << u"The pasted block of 1 x 4 cells does not fit the table.\r\r"
           u"1 row beyond its edge was left out."_s;
    QTest::newRow("paste a block over both edges")
        << Keys::Paste << QPoint(4, 5) << u"a\tb\tc\nd\te\tf\n"_s << u"a\tb\tc\nd\te\tf\n"_s
        << withCells(same, { { 4, 5, "a" } }) << u"Paste 1 x 1 cells"_s
        << u"The pasted block of 3 x 2 cells does not fit the table.\r\r"
           u"2 columns and 1 row beyond its edge were left out."_s;
    QTest::newRow("paste a block with a character the encoding cannot hold")
        << Keys::Paste << QPoint(1, 2) << u"a\t\u0142"_s << u"a\t\u0142"_s << same << u""_s
        << unencodableMessage(U'\u0142', TextEncoding::Windows1252);
}

void TestSheet::clipboard()
{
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
    QApplication::clipboard()->setText(clipboard);
    const QString status = w.status();
    const QStringList keysOf[] = { { u"Ctrl+C"_s }, { u"Ctrl+Shift+C"_s }, { u"Ctrl+V"_s } };
    QTest::keySequence(&w.grid(), QKeySequence(keysOf[int(keys)].front()));

    QCOMPARE(QApplication::clipboard()->text(), copied);
    QCOMPARE(w.rows(), rows);
    QCOMPARE(w.prompter.messages, message.isEmpty() ? QStringList() : QStringList { message });
    QCOMPARE(w.current(), at);
    if (step.isEmpty()) {
        QCOMPARE(w.steps().count(), 0);
        QCOMPARE(w.status(), status);
        return;
    }
    QCOMPARE(w.steps().count(), 1);
    QCOMPARE(w.steps().text(0), step);
    QCOMPARE(w.status(), u" File has unsaved changes"_s);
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
    w.grid().selectCell(1, 2);
    QApplication::clipboard()->setText(u"pasted"_s);
    w.ui().search->setFocus();
    QTest::keySequence(&*w.ui().search, QKeySequence(u"Ctrl+V"_s));
    QCOMPARE(w.ui().search->text(), u"pasted"_s);
    w.ui().Edit->setFocus();
    w.ui().Edit->selectAll();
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
    const auto copyRowInto = [&](int row, QPoint at) {
        w.grid().selectCell(0, row);
        QTest::keySequence(&w.grid(), QKeySequence(u"Ctrl+Shift+C"_s));
        w.grid().selectCell(at.x(), at.y());
        QTest::keySequence(&w.grid(), QKeySequence(u"Ctrl+V"_s));
    };
    copyRowInto(4, { 3, 2 });
    QCOMPARE(w.rows(), withCells(unitRows(), { { 3, 2, "\"scout,2,,,\"" } }));
    copyRowInto(5, { 3, 3 });
    QCOMPARE(w.rows(), withCells(unitRows(), { { 3, 2, "\"scout,2,,,\"" } }));
    QCOMPARE(w.prompter.messages,
        QStringList {
            unreadableMessage(w.grid().table(), { 3, 3 }, CellQuoting::CommasInAndOutOfQuotes) });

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
    openContextMenu(w.grid());
    QStringList texts;
    QStringList keys;
    for (QAction *action : w.grid().actions()) {
        texts.append(action->isSeparator() ? u"-"_s : action->text());
        keys.append(action->shortcut().toString());
        if (!action->isSeparator())
            QVERIFY(action->isShortcutVisibleInContextMenu());
    }
    QCOMPARE(texts,
        QStringList({ u"Undo"_s, u"Redo"_s, u"-"_s, u"Copy"_s, u"Copy Row"_s, u"Paste"_s, u"-"_s,
            u"Sort by name, Ascending"_s, u"Sort by name, Descending"_s, u"-"_s,
            u"Find and Replace..."_s, u"Check Entries..."_s, u"Compare With..."_s }));
    QCOMPARE(keys.mid(3, 3), QStringList({ u"Ctrl+C"_s, u"Ctrl+Shift+C"_s, u"Ctrl+V"_s }));

    // The sort entries name the current column when the menu opens; a '&'
    // of a field name is no mnemonic.
    w.grid().selectCell(3, 2);
    openContextMenu(w.grid());
    QCOMPARE(w.window->SortAscendingAction->text(), u"Sort by r&&d, Ascending"_s);
    QCOMPARE(w.window->SortDescendingAction->text(), u"Sort by r&&d, Descending"_s);

    w.window->SortDescendingAction->trigger();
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
    QCOMPARE(w.current(), QPoint(1, 5));
    QCOMPARE(w.grid().currentIndex().row(), 5 - w.grid().fixedRows());
    QCOMPARE(w.ui().StatPanel1->text(), u"Current Unit: tank"_s);
    QCOMPARE(w.status(), u" File has unsaved changes"_s);

    w.window->UndoAction->trigger();
    QCOMPARE(w.rows(), unitRows());
    QCOMPARE(w.current(), QPoint(1, 2));
    QCOMPARE(w.status(), u" File has no changes"_s);
    w.window->RedoAction->trigger();
    QCOMPARE(w.current(), QPoint(1, 5));
    QCOMPARE(w.ui().StatPanel1->text(), u"Current Unit: tank"_s);

    // Sorting by speed: the empty cell of scout last, descending too.
    w.grid().selectCell(2, 2);
    w.window->SortDescendingAction->trigger();
    QCOMPARE(w.grid().cell(0, 2), QByteArrayView("jeep"));
    QCOMPARE(w.grid().cell(0, 5), QByteArrayView("scout"));
    QCOMPARE(w.steps().count(), 2);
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
    QTest::newRow("two columns of one name: the first after the current")
        << 1 << u"cost"_s << true << 4 << u""_s;
    QTest::newRow("two columns of one name, going on from column 0")
        << 4 << u"cost"_s << true << 1 << u""_s;
    QTest::newRow("an ampersand") << 0 << u"r&d"_s << true << 3 << u""_s;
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
    w.grid().selectCell(from, 3);
    QStringList offered;
    w.prompter.modalAnswer = [&](QDialog &box) {
        auto &goTo = dynamic_cast<GoToColumnBox &>(box);
        auto *model = goTo.completer().model();
        for (int i = 0; i < model->rowCount(); ++i)
            offered.append(model->index(i, 0).data().toString());
        QTest::keyClicks(&goTo.nameLine(), typed);
        // An open list of names holds the keys, as the window system gives them to it.
        QWidget *popup = goTo.completer().popup();
        QWidget *target = popup->isVisible() ? popup : &goTo.nameLine();
        QTest::keyClick(target, enter ? Qt::Key_Return : Qt::Key_Escape);
        if (!enter && goTo.isVisible())
            QTest::keyClick(&goTo.nameLine(), Qt::Key_Escape);
    };
    QTest::keySequence(w.window.get(), QKeySequence(u"Ctrl+G"_s));
    QCOMPARE(offered, QStringList({ u"name"_s, u"cost"_s, u"speed"_s, u"r&d"_s, u"COST"_s }));
    QCOMPARE(w.current(), QPoint(column, 3));
    QCOMPARE(w.prompter.messages, message.isEmpty() ? QStringList() : QStringList { message });
    QCOMPARE(w.rows(), unitRows());
    if (column != from) {
        // Through the grid's selection: the panels show the unit's cell.
        QCOMPARE(w.ui().StatPanel1->text(), u"Current Unit: jeep"_s);
        QCOMPARE(w.ui().Edit->text(), QString::fromLatin1(w.grid().cell(column, 3).toByteArray()));
        QVERIFY(w.grid().hasFocus());
    }
}

void TestSheet::goToColumnCompletes()
{
    GoToColumnBox box({ u"name"_s, u"cost"_s, u"speed"_s, u"shield_front"_s, u"COST"_s });
    QCompleter &completer = box.completer();
    completer.setCompletionPrefix(u"OsT"_s);
    QStringList found;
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
    QCoreApplication::processEvents();
    const int viewportLeft = grid.viewport()->geometry().left();

    // A scroll that would cut column 0 goes past it: the strip then stands
    // where it was, beside the rows, and the viewport with the other columns
    // and their header begins right of it.
    scroll.setValue(1);
    QCOMPARE(scroll.value(), 400);
    QVERIFY(strip.isVisible());
    const QRect viewport = grid.viewport()->geometry();
    QCOMPARE(viewport.left(), viewportLeft + UnitNameStrip::WidestStrip);
    QCOMPARE(strip.geometry(),
        QRect(viewportLeft, viewport.top(), UnitNameStrip::WidestStrip, viewport.height()));
    QCOMPARE(grid.horizontalHeader()->geometry().left(), viewport.left());
    // Column 1 begins at the strip's edge, whole.
    QCOMPARE(grid.columnViewportPosition(1), 0);
    grid.setColumnWidth(0, 150);
    QCOMPARE(strip.width(), 150);
    QCOMPARE(grid.viewport()->geometry().left(), viewportLeft + 150);
    grid.setColumnWidth(0, 400);

    // The last column can be scrolled wholly into view beside the strip.
    scroll.setValue(scroll.maximum());
    const int last = grid.columnCount() - 1;
    QCOMPARE(grid.columnViewportPosition(last) + grid.columnWidth(last), grid.viewport()->width());

    // Selecting a cell scrolls it into view beside the strip.
    grid.selectCell(1, 2);
    QVERIFY(strip.isVisible());
    QCOMPARE(grid.visualRect(grid.currentIndex()).left(), 0);

    // No part of the grid: no selection, no cell.
    const QPoint current = w.current();
    QTest::mouseClick(const_cast<UnitNameStrip *>(&strip), Qt::LeftButton, {}, QPoint(10, 40));
    QCOMPARE(w.current(), current);
    QCOMPARE(grid.columnCount(), 5);

    // Scrolling back into column 0 shows it whole, without the strip.
    scroll.setValue(399);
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
    const auto fits = [](const QWidget &control, const QString &caption) {
        return control.fontMetrics().horizontalAdvance(caption) <= captionRoom(control);
    };
    QLabel &dropDownLabel = *w.ui().Label5;
    QCOMPARE(dropDownLabel.geometry(), QRect(464, 474, 67, 17));
    QCOMPARE(w.ui().Button_D->geometry(), QRect(272, 474, 56, 25));
    for (const QString &caption : { u"Void: "_s, u"Mounts: "_s, u"SubUnits: "_s, u"Lights: "_s,
             u"Upgrades: "_s, u"Cargo Imp: "_s, u"Cargo: "_s })
        QVERIFY2(fits(dropDownLabel, caption), qPrintable(caption));
    for (const QPushButton *button : w.window->findChildren<QPushButton *>())
        QVERIFY2(fits(*button, button->text()), qPrintable(button->text()));
    for (const QLabel *label : w.window->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        QVERIFY2(fits(*label, label->text()), qPrintable(label->text()));
    // Only what would not fit is smaller.
    QCOMPARE(w.ui().Button_N->font(), w.window->font());
}

QTEST_MAIN(TestSheet)
#include "tst_sheet.moc"
