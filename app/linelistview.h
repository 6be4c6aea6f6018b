#pragma once

#include <QAbstractItemView>

#include <vector>

class QAbstractItemModel;
class QTableView;

namespace tabwick {

// Sets up a view of a list of cells, one line each (found cells, problems,
// differences): read-only, whole lines selected, one fixed height for every
// line and no line header, as in the grid, so millions of lines cost
// nothing per line.
void setUpLineList(QTableView &list, QAbstractItemModel &lines, const QString &accessibleName,
    QAbstractItemView::SelectionMode selection);

// The rows of the lines selected in such a list.
std::vector<int> selectedLines(const QTableView &list);

} // namespace tabwick
