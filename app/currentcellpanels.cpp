#include "currentcellpanels.h"

#include "ui_tform1.h"

#include "cellhelp.h"
#include "columnkeywords.h"
#include "pendingedit.h"
#include "unit1.h"

namespace tabwick {

CurrentCellPanels::CurrentCellPanels(Ui::TForm1 &ui, PendingEdit &pendingEdit)
    : m_ui(ui)
    , m_pendingEdit(pendingEdit)
{
}

void CurrentCellPanels::showSelected(int column, int row)
{
    const CellHelp help = describeCell(m_ui.csv->table(), column, row);
    showCellHelp(help);
    showColumnEntries(help.keyword);
}

void CurrentCellPanels::showCurrent()
{
    const StringGrid &grid = *m_ui.csv;
    // A hidden grid is being rebuilt; it is described once shown.
    if (grid.isHidden())
        return;
    // Under a filter that shows no row there is no current cell to describe.
    const int row = grid.hasCurrentCell() ? grid.currentRow() : -1;
    const CellHelp help = describeCell(grid.table(), grid.currentColumn(), row);
    showCellHelp(help);
    // A picked entry stays picked while the column keeps its list.
    if (help.keyword != m_shownKeyword)
        showColumnEntries(help.keyword);
}

void CurrentCellPanels::showCellHelp(const CellHelp &help)
{
    const TextEncoding encoding = m_ui.csv->textEncoding();
    QString unit = QStringLiteral("Current Unit: ") + previewText(help.unitName, encoding);
    if (const int selected = m_ui.csv->selectedRows().count; selected > 1)
        unit += QStringLiteral(" (%1 rows selected)").arg(selected);
    m_ui.StatPanel1->setText(unit);
    m_ui.StatPanel2->setText(
        QStringLiteral("Field Description: ") + previewText(help.fieldName, encoding));
    m_ui.tipo->setPlainText(previewText(help.description, encoding));
    m_pendingEdit.showUnlessHeld(help.text);
}

void CurrentCellPanels::showColumnEntries(const ColumnKeyword *keyword)
{
    m_shownKeyword = keyword;
    if (keyword) {
        m_ui.Elements->setEntries(Unit1::References->shownNames[size_t(keyword->referenceList)]);
        m_ui.Label5->setText(keyword->caption.toString());
    } else {
        m_ui.Elements->setEntries({});
        m_ui.Label5->setText(NoKeywordCaption.toString());
    }
}

} // namespace tabwick
