/*
 * Gives list views one common look and behaviour and reads their selection back as row numbers;
 * selectedLines() needs a view that already has its model, as setUpLineList() leaves it.
 */
#include "linelistview.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

namespace tabwick {

namespace {

constexpr int ListRowHeight = 22;

} // namespace

void setUpLineList(QTableView &list, QAbstractItemModel &lines, const QString &accessibleName,
    QAbstractItemView::SelectionMode selection)
{
    list.setAccessibleName(accessibleName);
    list.setModel(&lines);
    list.setEditTriggers(QAbstractItemView::NoEditTriggers);
    list.setSelectionBehavior(QAbstractItemView::SelectRows);
    list.setSelectionMode(selection);
    list.setWordWrap(false);
    list.setTabKeyNavigation(false);
    list.verticalHeader()->hide();
    list.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Without this, a style's larger minimum could make the lines taller than ListRowHeight.
    list.verticalHeader()->setMinimumSectionSize(1);
    list.verticalHeader()->setDefaultSectionSize(ListRowHeight);
    list.horizontalHeader()->setStretchLastSection(true);
    list.horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

std::vector<int> selectedLines(const QTableView &list)
{
    std::vector<int> lines;
    // Gives one index per fully selected row, in no promised order.
    for (const QModelIndex &index : list.selectionModel()->selectedRows())
        lines.push_back(index.row());
    return lines;
}

} // namespace tabwick
