/*
 * Builds the grid's actions and carries out what they trigger. The constructor adds the actions to
 * the grid in menu order, and nameEntries puts the current field's name into their texts each time
 * the context menu opens. Commands that change the table take the current cell, call
 * m_writePendingEdit, stop if it returns false, and then hand the change to m_history. Messages
 * and boxes go through the current Prompter.
 */
#include "gridcommands.h"

#include "clipboardcells.h"
#include "columnjump.h"
#include "editline.h"
#include "fieldbox.h"
#include "fieldcommands.h"
#include "gotocolumnbox.h"
#include "handled.h"
#include "prompter.h"
#include "rowblockcommands.h"
#include "setcolumn.h"
#include "setcolumndialog.h"
#include "sortrows.h"
#include "stringgrid.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>

namespace tabwick {

// The window becomes the parent, so the commands and their actions go when it does. The grid and
// the history are held by reference and must outlive them.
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
    // The text stays empty until nameEntries fills it in, since it carries the field's name.
    sortAscending = gridAction({}, [this] { sortByCurrentColumn(true); });
    sortDescending = gridAction({}, [this] { sortByCurrentColumn(false); });
    // Not only while the grid has the focus: a line editor keeps Ctrl+E.
    setColumn = new QAction(&m_window);
    // Built without gridAction, which would limit the shortcut to the grid; the call therefore
    // wraps its handler in handled() itself.
    connect(
        setColumn, &QAction::triggered, this, handled([this](auto &&...) { setCurrentColumn(); }));
    m_grid.addAction(setColumn);
    addMenuSeparator();
    insertField
        = gridAction(QStringLiteral("Insert Field..."), [this] { insertFieldAfterCurrent(); });
    renameField = gridAction(QStringLiteral("Rename Field..."), [this] { renameCurrentField(); });
    deleteField = gridAction({}, [this] { deleteCurrentField(); });
    // Needs all six actions it names to exist, so it comes after the last of them.
    nameEntries();
    connect(&grid, &StringGrid::contextMenuOpening, this, &GridCommands::nameEntries);
}

QAction *GridCommands::gridAction(const QString &text, const std::function<void()> &command)
{
    auto *action = new QAction(text, &m_window);
    // Only while the grid has the focus: the edit line, the search box
    // and the memo keep their own clipboard keys.
    action->setShortcutContext(Qt::WidgetShortcut);
    // The handler accepts triggered's checked flag through its parameter pack and drops it, so
    // commands take no arguments.
    connect(action, &QAction::triggered, this, handled([command](auto &&...) { command(); }));
    m_grid.addAction(action);
    return action;
}

void GridCommands::addMenuEntry(QAction *action)
{
    // The action stays the caller's: addAction takes no ownership, and nameEntries neither renames
    // nor disables it.
    addMenuSeparator();
    m_grid.addAction(action);
}

void GridCommands::addMenuSeparator()
{
    auto *separator = new QAction(&m_window);
    separator->setSeparator(true);
    m_grid.addAction(separator);
}

void GridCommands::nameEntries()
{
    // A field name is data: no '&' of it may become a mnemonic.
    const QString field = m_grid.hasCurrentCell()
        ? sortFieldName(m_grid.table(), m_grid.currentColumn())
              .replace(QLatin1Char('&'), QStringLiteral("&&"))
        : QString();
    // A field R&D gives "Sort by R&&D, Ascending", which the menu draws with a single '&'.
    sortAscending->setText(QStringLiteral("Sort by %1, Ascending").arg(field));
    sortDescending->setText(QStringLiteral("Sort by %1, Descending").arg(field));
    setColumn->setText(QStringLiteral("Set %1...").arg(field));
    deleteField->setText(QStringLiteral("Delete Field %1").arg(field));
    // This state is refreshed only when nameEntries runs, so the commands still check for a
    // current cell themselves.
    for (QAction *action :
        { sortAscending, sortDescending, setColumn, insertField, renameField, deleteField })
        action->setEnabled(m_grid.hasCurrentCell());
}

void GridCommands::copyCell()
{
    if (const std::optional<CellPosition> cell = m_grid.currentCell())
        QGuiApplication::clipboard()->setText(copiedCell(m_grid.table(), *cell));
}

void GridCommands::copyCurrentRow()
{
    if (!m_grid.hasCurrentCell())
        return;
    const StringGrid::RowRange rows = m_grid.selectedRows();
    const QString text = copiedRows(m_grid.table(), rows.first, rows.count);
    // The rows go out in two forms: plain text for other programs, and the same text under
    // RowsMimeType, by which pasteRows knows them without having to judge their look. The
    // clipboard takes ownership of the object.
    auto *copied = new QMimeData;
    copied->setText(text);
    copied->setData(RowsMimeType, text.toUtf8());
    QGuiApplication::clipboard()->setMimeData(copied);
}

void GridCommands::pasteIntoGrid()
{
    const std::optional<CellPosition> cell = m_grid.currentCell();
    if (!cell || !m_writePendingEdit())
        return;
    const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData();
    // Rows are tried first; only when pasteRows returns false is the text pasted as cells from the
    // current one.
    if (clipboard && pasteRows(*clipboard, *cell))
        return;
    const PasteOutcome outcome = pasteText(m_history, *cell, QGuiApplication::clipboard()->text());
    if (!outcome.refusal.isEmpty()) {
        Prompter::current().showMessage(outcome.refusal);
    } else if (const QString leftOut = leftOutMessage(outcome); !leftOut.isEmpty()) {
        Prompter::current().showMessage(leftOut);
    }
}

bool GridCommands::pasteRows(const QMimeData &clipboard, CellPosition at)
{
    // Rows go in above the current row from the unit names' column; their
    // own type says they are rows, or plain text that reads as rows.
    if (at.column != 0)
        return false;
    QString text;
    // Text under the own type is taken as rows at once; only plain text has to pass looksLikeRows.
    if (clipboard.hasFormat(RowsMimeType))
        text = QString::fromUtf8(clipboard.data(RowsMimeType));
    else if (looksLikeRows(clipboard.text()))
        text = clipboard.text();
    else
        return false;
    PastedRows pasted = rowsFromText(m_grid.table(), text);
    if (!pasted.refusal.isEmpty())
        Prompter::current().showMessage(pasted.refusal);
    else
        putRows(m_history, at, std::move(pasted.rows), m_grid.table().fixedRows());
    // True after a refusal as well: the text was rows, and returning false would make
    // pasteIntoGrid paste it again as cells.
    return true;
}

std::optional<FieldTexts> GridCommands::askForField(
    const QString &title, const QString &name, const QString &description, int column)
{
    QString typedName = name;
    QString typedDescription = description;
    for (;;) {
        // Each round makes a new box, filled with the texts of the round before; the first takes
        // the caller's.
        FieldBox box(title, typedName, typedDescription, &m_window);
        Prompter::current().runModal(box);
        if (box.result() != QDialog::Accepted)
            return std::nullopt;
        typedName = box.nameLine().text();
        typedDescription = box.descriptionLine().text();
        FieldTexts texts = fieldTexts(m_grid.table(), typedName, typedDescription, column);
        if (texts.refusal.isEmpty())
            return texts;
        // The box comes back with what was typed, to be put right.
        Prompter::current().showMessage(texts.refusal);
    }
}

void GridCommands::insertFieldAfterCurrent()
{
    const std::optional<CellPosition> cell = m_grid.currentCell();
    if (!cell || !m_writePendingEdit())
        return;
    if (const std::optional<FieldTexts> texts
        = askForField(QStringLiteral("Insert Field"), {}, {}, -1)) {
        // The new field goes right of the current one: from column 3 it becomes column 4. The call
        // is qualified because insertField alone would name the QAction member here; renameField
        // and deleteField below need the same.
        tabwick::insertField(m_history, cell->column + 1, newFieldCells(*texts), cell->row);
        m_grid.setFocus();
    }
}

void GridCommands::renameCurrentField()
{
    const std::optional<CellPosition> cell = m_grid.currentCell();
    if (!cell || !m_writePendingEdit())
        return;
    const CellTable &table = m_grid.table();
    // Row 0 of a column holds the field's name and row 1 its description; both are decoded by the
    // table's encoding to prefill the box.
    const auto text = [&](int row) {
        return editLineText(table.cell(cell->column, row), table.encoding()).text;
    };
    if (const std::optional<FieldTexts> texts
        = askForField(QStringLiteral("Rename Field"), text(0), text(1), cell->column)) {
        tabwick::renameField(m_history, renamedFieldCells(table, cell->column, *texts));
        m_grid.setFocus();
    }
}

void GridCommands::deleteCurrentField()
{
    const std::optional<CellPosition> cell = m_grid.currentCell();
    if (!cell || !m_writePendingEdit())
        return;
    // Insert always adds right of the current column and this refuses column 0, so neither command
    // displaces the unit names.
    if (cell->column == 0) {
        Prompter::current().showMessage(
            QStringLiteral("Column 0 holds the unit names: it cannot be deleted."));
        return;
    }
    tabwick::deleteField(m_history, cell->column, cell->row);
}

void GridCommands::sortByCurrentColumn(bool ascending)
{
    // The typed text belongs to the current cell, so it is written before the sort moves rows;
    // written afterwards, it could land in another row.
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
    // The dialog gets the history itself, so its result is not looked at here, and the grid takes
    // the focus back however it was closed.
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
    // The box lives on the stack, so its text can still be read after it closes. Cancelling, or
    // accepting an empty name, leaves the current cell where it was.
    const QString typed = box.typedName();
    if (box.result() != QDialog::Accepted || typed.isEmpty())
        return;
    if (const std::optional<int> column = columnNamed(m_grid.table(), typed, cell->column)) {
        // Only the column changes; the row stays that of the cell current before the box opened.
        m_grid.selectCell(*column, cell->row);
        m_grid.setFocus();
    } else {
        Prompter::current().showMessage(
            QStringLiteral("No field name contains \"%1\".").arg(typed));
    }
}

} // namespace tabwick
