#pragma once

#include <QObject>

#include <functional>

class FilterRowsDialog;
class FindReplaceDialog;
class QAction;
class QLabel;
class QWidget;

namespace Ui {
class TForm1;
}

namespace tabwick {

class StringGrid;

// Filtering the grid's rows from the Filter Rows window, and telling how
// many units are shown: in the window's status line and in a status panel
// beside the document status, shown while a filter is on. A filter is a
// view: it changes no cell and is no step of the history. Each filter first
// has the edit line's text written.
class FilterCommands : public QObject
{
    Q_OBJECT

public:
    // `writePendingEdit` writes the text typed for the current cell; false
    // stops the filter. The Filter Rows window belongs to `window`.
    FilterCommands(Ui::TForm1 &ui, FindReplaceDialog &findDialog,
        std::function<bool()> writePendingEdit, QWidget &window);

    // Opens the Filter Rows window, also from the grid's context menu.
    QAction *const showAction;
    FilterRowsDialog &dialog() { return *m_dialog; }
    QLabel &shownPanel() { return *m_shownPanel; }

    void showFilterRows();
    void filter();
    void showAll();

Q_SIGNALS:
    // Other rows are shown; the current cell may be another one, or none.
    void shownRowsChanged();

private:
    void showShownCount();
    void placeShownPanel(int width);

    StringGrid &m_grid;
    Ui::TForm1 &m_ui;
    FindReplaceDialog &m_findDialog;
    std::function<bool()> m_writePendingEdit;
    FilterRowsDialog *m_dialog;
    QLabel *m_shownPanel;
    // Where panels 1 and 2 stand while no filter is on.
    int m_panel1Left;
    int m_panel2Left;
    bool m_wasFiltered = false;
};

} // namespace tabwick
