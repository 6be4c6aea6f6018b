#include "columncommands.h"

#include "columnsdialog.h"
#include "gridcommands.h"
#include "handled.h"
#include "sortrows.h"
#include "stringgrid.h"

#include <QAction>

namespace tabwick {

ColumnCommands::ColumnCommands(StringGrid &grid, GridCommands &menu, QWidget &window)
    : QObject(&window)
    , hideColumn(new QAction(&window))
    , chooseColumns(new QAction(QStringLiteral("Columns..."), &window))
    , m_grid(grid)
    , m_window(window)
{
    connect(hideColumn, &QAction::triggered, this,
        handled([this](auto &&...) { m_grid.setColumnShown(m_grid.currentColumn(), false); }));
    connect(chooseColumns, &QAction::triggered, this,
        handled([this](auto &&...) { showColumnsWindow(); }));
    menu.addMenuEntry(hideColumn);
    grid.addAction(chooseColumns);
    nameHideEntry();
    connect(&grid, &StringGrid::contextMenuOpening, this, &ColumnCommands::nameHideEntry);
}

void ColumnCommands::nameHideEntry()
{
    // A field name is data: no '&' of it may become a mnemonic.
    const QString field = m_grid.hasCurrentCell()
        ? sortFieldName(m_grid.table(), m_grid.currentColumn())
              .replace(QLatin1Char('&'), QStringLiteral("&&"))
        : QString();
    hideColumn->setText(QStringLiteral("Hide %1").arg(field));
    // Column 0 holds the unit names and always shows.
    hideColumn->setEnabled(m_grid.hasCurrentCell() && m_grid.currentColumn() > 0);
}

void ColumnCommands::showColumnsWindow()
{
    if (!m_dialog)
        m_dialog = new ColumnsDialog(m_grid, &m_window);
    m_dialog->showFilter();
}

} // namespace tabwick
