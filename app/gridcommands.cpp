#include "gridcommands.h"

#include "clipboardcells.h"
#include "columnjump.h"
#include "gotocolumnbox.h"
#include "handled.h"
#include "prompter.h"
#include "setcolumn.h"
#include "setcolumndialog.h"
#include "sortrows.h"
#include "stringgrid.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>

namespace tabwick {

GridCommands::GridCommands(StringGrid &grid, TableHistory &history,
    std::function<bool()> writePendingEdit, QWidget &window)
    : QObject(&window)
    , m_grid(grid)
    , m_history(history)
    , m_writePendingEdit(std::move(writePendingEdit))
    , m_window(window)
{
    addMenuSeparator();
    copy = gridAction(QStringLiteral("Copy"), [this] { copyCell(); });
    copyRow = gridAction(QStringLiteral("Copy Row"), [this] { copyCurrentRow(); });
    paste = gridAction(QStringLiteral("Paste"), [this] { pasteIntoGrid(); });
    addMenuSeparator();
    sortAscending = gridAction({}, [this] { sortByCurrentColumn(true); });
    sortDescending = gridAction({}, [this] { sortByCurrentColumn(false); });
    nameSortEntries();
    connect(&grid, &StringGrid::contextMenuOpening, this, &GridCommands::nameSortEntries);
    // Not only while the grid has the focus: a line editor keeps Ctrl+E.
    setColumn = new QAction(&m_window);
    connect(
        setColumn, &QAction::triggered, this, handled([this](auto &&...) { setCurrentColumn(); }));
    m_grid.addAction(setColumn);
    nameSetColumnEntry();
    connect(&grid, &StringGrid::contextMenuOpening, this, &GridCommands::nameSetColumnEntry);
}

QAction *GridCommands::gridAction(const QString &text, const std::function<void()> &command)
{
    auto *action = new QAction(text, &m_window);
    // Only while the grid has the focus: the edit line, the search box
    // and the memo keep their own clipboard keys.
    action->setShortcutContext(Qt::WidgetShortcut);
    connect(action, &QAction::triggered, this, handled([command](auto &&...) { command(); }));
    m_grid.addAction(action);
    return action;
}

void GridCommands::addMenuEntry(QAction *action)
{
    addMenuSeparator();
    m_grid.addAction(action);
}

void GridCommands::addMenuSeparator()
{
    auto *separator = new QAction(&m_window);
    separator->setSeparator(true);
    m_grid.addAction(separator);
}

void GridCommands::nameSortEntries()
{
    // A field name is data: no '&' of it may become a mnemonic.
    const QString field = m_grid.hasCurrentCell()
        ? sortFieldName(m_grid.table(), m_grid.currentColumn())
              .replace(QLatin1Char('&'), QStringLiteral("&&"))
        : QString();
    sortAscending->setText(QStringLiteral("Sort by %1, Ascending").arg(field));
    sortDescending->setText(QStringLiteral("Sort by %1, Descending").arg(field));
    sortAscending->setEnabled(m_grid.hasCurrentCell());
    sortDescending->setEnabled(m_grid.hasCurrentCell());
}

void GridCommands::nameSetColumnEntry()
{
    const QString field = m_grid.hasCurrentCell()
        ? sortFieldName(m_grid.table(), m_grid.currentColumn())
              .replace(QLatin1Char('&'), QStringLiteral("&&"))
        : QString();
    setColumn->setText(QStringLiteral("Set %1...").arg(field));
    setColumn->setEnabled(m_grid.hasCurrentCell());
}

void GridCommands::copyCell()
{
    if (const std::optional<CellPosition> cell = m_grid.currentCell())
        QGuiApplication::clipboard()->setText(copiedCell(m_grid.table(), *cell));
}

void GridCommands::copyCurrentRow()
{
    if (const std::optional<CellPosition> cell = m_grid.currentCell())
        QGuiApplication::clipboard()->setText(copiedRow(m_grid.table(), cell->row));
}

void GridCommands::pasteIntoGrid()
{
    const std::optional<CellPosition> cell = m_grid.currentCell();
    if (!cell || !m_writePendingEdit())
        return;
    const PasteOutcome outcome = pasteText(m_history, *cell, QGuiApplication::clipboard()->text());
    if (!outcome.refusal.isEmpty()) {
        Prompter::current().showMessage(outcome.refusal);
    } else if (const QString leftOut = leftOutMessage(outcome); !leftOut.isEmpty()) {
        Prompter::current().showMessage(leftOut);
    }
}

void GridCommands::sortByCurrentColumn(bool ascending)
{
    const std::optional<CellPosition> cell = m_grid.currentCell();
    if (cell && m_writePendingEdit())
        sortRows(m_history, cell->column, ascending ? SortOrder::Ascending : SortOrder::Descending,
            cell);
}

void GridCommands::setCurrentColumn()
{
    const std::optional<CellPosition> cell = m_grid.currentCell();
    if (!cell || !m_writePendingEdit())
        return;
    SetColumnDialog dialog(m_history, cell->column, m_grid.shownUnitRows(), &m_window);
    Prompter::current().runModal(dialog);
    m_grid.setFocus();
}

void GridCommands::goToColumn()
{
    const std::optional<CellPosition> cell = m_grid.currentCell();
    if (!cell)
        return;
    GoToColumnBox box(fieldNames(m_grid.table()), &m_window);
    Prompter::current().runModal(box);
    const QString typed = box.typedName();
    if (box.result() != QDialog::Accepted || typed.isEmpty())
        return;
    if (const std::optional<int> column = columnNamed(m_grid.table(), typed, cell->column)) {
        m_grid.selectCell(*column, cell->row);
        m_grid.setFocus();
    } else {
        Prompter::current().showMessage(
            QStringLiteral("No field name contains \"%1\".").arg(typed));
    }
}

} // namespace tabwick
