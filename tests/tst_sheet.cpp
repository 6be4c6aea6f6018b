#include "mainwindowfixture.h"
#include "scriptedprompter.h"

#include "tablehistory.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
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

class TestSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void contextMenu();
    void sortKeepsTheCurrentUnit();
};

void TestSheet::contextMenu()
{
    SheetWindow w;
    openContextMenu(w.grid());
    QStringList texts;
    for (QAction *action : w.grid().actions()) {
        texts.append(action->isSeparator() ? u"-"_s : action->text());
        if (!action->isSeparator())
            QVERIFY(action->isShortcutVisibleInContextMenu());
    }
    QCOMPARE(texts,
        QStringList({ u"Undo"_s, u"Redo"_s, u"-"_s, u"Sort by name, Ascending"_s,
            u"Sort by name, Descending"_s }));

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

QTEST_MAIN(TestSheet)
#include "tst_sheet.moc"
