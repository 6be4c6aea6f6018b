#pragma once

#include <QObject>

class ColumnsDialog;
class QAction;
class QWidget;

namespace tabwick {

class GridCommands;
class StringGrid;

// Which columns the grid shows: "Hide FIELD" for the current column and the
// Columns window, both in the grid's context menu. Hidden columns are a view
// of the grid, never a change of the table.
class ColumnCommands : public QObject
{
    Q_OBJECT

public:
    // Adds the entries to the grid's context menu; the window opens over `window`.
    ColumnCommands(StringGrid &grid, GridCommands &menu, QWidget &window);

    // Shows the Columns window, made at first use.
    void showColumnsWindow();
    ColumnsDialog *columnsDialog() { return m_dialog; }

    QAction *hideColumn = nullptr;
    QAction *chooseColumns = nullptr;

private:
    void nameHideEntry();

    StringGrid &m_grid;
    QWidget &m_window;
    ColumnsDialog *m_dialog = nullptr;
};

} // namespace tabwick
