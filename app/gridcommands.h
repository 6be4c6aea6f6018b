#pragma once

#include <QObject>

#include <functional>
#include <vector>

class QAction;
class QWidget;

namespace tabwick {

class StringGrid;
class TableHistory;

// The grid's own commands and its context menu: copying and pasting cells,
// sorting by the current column, setting it by an expression and going to a
// column. Each command that
// reads or changes the table first has the edit line's text written.
class GridCommands : public QObject
{
    Q_OBJECT

public:
    // `writePendingEdit` writes the text typed for the current cell; false
    // stops the command. Boxes open over `window`.
    GridCommands(StringGrid &grid, TableHistory &history, std::function<bool()> writePendingEdit,
        QWidget &window);

    // Adds an entry to the grid's context menu after a separator.
    void addMenuEntry(QAction *action);
    // Asks for a field name and moves the current cell to that column in its row.
    void goToColumn();
    // Opens Set Column for the current column.
    void setCurrentColumn();

    QAction *copy = nullptr;
    QAction *copyRow = nullptr;
    QAction *paste = nullptr;
    QAction *sortAscending = nullptr;
    QAction *sortDescending = nullptr;
    QAction *setColumn = nullptr;

private:
    QAction *gridAction(const QString &text, const std::function<void()> &command);
    void addMenuSeparator();
    void nameSortEntries();
    void copyCell();
    void copyCurrentRow();
    void pasteIntoGrid();
    void sortByCurrentColumn(bool ascending);
    void nameSetColumnEntry();

    StringGrid &m_grid;
    TableHistory &m_history;
    std::function<bool()> m_writePendingEdit;
    QWidget &m_window;
};

} // namespace tabwick
