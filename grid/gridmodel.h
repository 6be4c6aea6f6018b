#pragma once

#include "cellposition.h"

#include <QAbstractTableModel>

#include <vector>

namespace tabwick {

class CellTable;
class ShownRows;

// Shows the shown rows of a CellTable below its fixed header rows, all of
// them or those a filter left; the fixed row is shown by the horizontal
// header. Cells are decoded only when painted.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    GridModel(const CellTable &table, const ShownRows &shown, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The grid changes the table and tells the views through these.
    template <typename Change> void reset(Change change)
    {
        beginResetModel();
        change();
        endResetModel();
    }
    // Rows change places; every view keeps its columns as they are.
    template <typename Change> void reorderRows(Change change)
    {
        Q_EMIT layoutAboutToBeChanged({}, VerticalSortHint);
        change();
        Q_EMIT layoutChanged({}, VerticalSortHint);
    }
    // `count` rows come or go at the view row `at`.
    void beginInsertShownRows(int at, int count);
    void beginRemoveShownRows(int at, int count);
    // Columns put in at `places` (ascending, each counted with the ones
    // before it) or taken out of them (ascending, as the table stood) while
    // the table held `columnsBefore`: the views hear of one column after
    // another, the column count going with them, and then of the cells
    // right of the first, which they may have read meanwhile as they are now.
    enum class ColumnChange { Inserted, Removed };
    void tellColumnsChanged(int columnsBefore, const std::vector<int> &places, ColumnChange kind);
    void beginInsertTableColumns(int first, int last);
    void beginRemoveTableColumns(int first, int last);
    using QAbstractTableModel::endInsertColumns;
    using QAbstractTableModel::endInsertRows;
    using QAbstractTableModel::endRemoveColumns;
    using QAbstractTableModel::endRemoveRows;
    void cellChanged(int column, int row) { cellsChanged({ column, row }, { column, row }); }
    // The cells of the block from topLeft to bottomRight, header cells
    // included, may read differently: one signal for the header, one for the
    // rest, however many cells changed.
    void cellsChanged(CellPosition topLeft, CellPosition bottomRight);
    // Every cell and the header read differently, as after a new encoding.
    void allCellsChanged();

private:
    int fixedRows() const;

    const CellTable &m_table;
    const ShownRows &m_shown;
    // While the views hear of columns one by one, the count they have heard of.
    int m_toldColumns = -1;
};

} // namespace tabwick
