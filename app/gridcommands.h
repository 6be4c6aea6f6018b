#pragma once

#include "cellposition.h"
#include "fieldtexts.h"

#include <QObject>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QMimeData;
class QWidget;

namespace tabwick {

class StringGrid;
class TableHistory;

// The grid's own commands and its context menu: copying and pasting cells
// and rows, sorting by the current column, setting it by an expression,
// going to a column, and inserting, renaming and deleting a field. Each
// command that reads or changes the table first has the edit line's text
// written.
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
    QAction *insertField = nullptr;
    QAction *renameField = nullptr;
    QAction *deleteField = nullptr;

private:
    QAction *gridAction(const QString &text, const std::function<void()> &command);
    void addMenuSeparator();
    void nameEntries();
    void copyCell();
    void copyCurrentRow();
    void pasteIntoGrid();
    void sortByCurrentColumn(bool ascending);
    void insertFieldAfterCurrent();
    void renameCurrentField();
    void deleteCurrentField();
    // Asks for a field's name and description until they can be written or
    // the box is cancelled; `column` is the field's own, or -1 for a new one.
    std::optional<FieldTexts> askForField(
        const QString &title, const QString &name, const QString &description, int column);
    // Pastes the clipboard's rows above the current row; false when the
    // clipboard holds no rows for it.
    bool pasteRows(const QMimeData &clipboard, CellPosition at);

    StringGrid &m_grid;
    TableHistory &m_history;
    std::function<bool()> m_writePendingEdit;
    QWidget &m_window;
};

} // namespace tabwick
