#pragma once

namespace Ui {
class TForm1;
}

namespace tabwick {

struct CellHelp;
struct ColumnKeyword;
class PendingEdit;

// The controls around the grid that describe the current cell: its unit
// and field in the status line, the field's description, the edit line
// and the drop-down of its column's reference list.
class CurrentCellPanels
{
public:
    CurrentCellPanels(Ui::TForm1 &ui, PendingEdit &pendingEdit);

    // A cell about to become current: its help, and its column's list afresh.
    void showSelected(int column, int row);
    // After every change of the table, so that the controls never show a
    // cell as it was, nor Enter write it back.
    void showCurrent();

private:
    void showCellHelp(const CellHelp &help);
    void showColumnEntries(const ColumnKeyword *keyword);

    Ui::TForm1 &m_ui;
    PendingEdit &m_pendingEdit;
    // The reference list the drop-down holds, to refill it only for another one.
    const ColumnKeyword *m_shownKeyword = nullptr;
};

} // namespace tabwick
