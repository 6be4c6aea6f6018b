#include "columnlistmodel.h"

#include "bytefinder.h"
#include "stringgrid.h"
#include "textcodec.h"

#include <QHeaderView>

#include <algorithm>

namespace tabwick {

ColumnListModel::ColumnListModel(StringGrid &grid, QObject *parent)
    : QAbstractTableModel(parent)
    , m_grid(grid)
{
    const QAbstractItemModel &table = *grid.model();
    for (const auto signal :
        { &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved })
        connect(&table, signal, this, &ColumnListModel::listColumns);
    connect(&table, &QAbstractItemModel::modelReset, this, &ColumnListModel::listColumns);
    connect(
        &table, &QAbstractItemModel::headerDataChanged, this, &ColumnListModel::headerTextsChanged);
    connect(&table, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &topLeft) {
        // Only the names and descriptions show here; they are rows 0 and 1.
        if (topLeft.row() + m_grid.fixedRows() <= 1)
            headerTextsChanged();
    });
    // The header hides a column by making its section empty.
    connect(m_grid.horizontalHeader(), &QHeaderView::sectionResized, this,
        [this](int column, int oldSize, int newSize) {
            if ((oldSize == 0) != (newSize == 0))
                shownChanged(column);
        });
    listColumns();
}

int ColumnListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

int ColumnListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString ColumnListModel::fieldText(int gridColumn, int row) const
{
    return previewText(m_grid.cell(gridColumn, row), m_grid.textEncoding());
}

QVariant ColumnListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int column = gridColumnAt(index.row());
    if (role == Qt::DisplayRole)
        return fieldText(column, index.column() == Name ? 0 : 1);
    if (role == Qt::CheckStateRole && index.column() == Name)
        return m_grid.isColumnHidden(column) ? Qt::Unchecked : Qt::Checked;
    return {};
}

bool ColumnListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || index.column() != Name
        || role != Qt::CheckStateRole)
        return false;
    const bool shown = value.value<Qt::CheckState>() == Qt::Checked;
    // The grid's header tells this model of the change it made.
    return m_grid.setColumnShown(gridColumnAt(index.row()), shown);
}

Qt::ItemFlags ColumnListModel::flags(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == Name && gridColumnAt(index.row()) != 0)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant ColumnListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Name:
        return QStringLiteral("Field");
    case Description:
        return QStringLiteral("Description");
    default:
        return {};
    }
}

void ColumnListModel::setFilter(const QString &text)
{
    if (text == m_filter)
        return;
    m_filter = text;
    listColumns();
}

void ColumnListModel::listColumns()
{
    beginResetModel();
    m_columns.clear();
    const int columns = m_grid.columnCount();
    if (m_filter.isEmpty()) {
        for (int column = 0; column < columns; ++column)
            m_columns.push_back(column);
    } else {
        // A text the document cannot hold is in no field name.
        const EncodedText name = textToBytes(m_filter, m_grid.textEncoding());
        const ByteFinder part(name.bytes, false);
        for (int column = 0; column < columns && !name.unencodable; ++column) {
            if (part.isIn(m_grid.cell(column, 0)))
                m_columns.push_back(column);
        }
    }
    endResetModel();
}

void ColumnListModel::headerTextsChanged()
{
    if (!m_columns.empty())
        Q_EMIT dataChanged(
            index(0, 0), index(rowCount() - 1, ColumnCount - 1), { Qt::DisplayRole });
    // A changed name may now pass the filter, or no longer.
    if (!m_filter.isEmpty())
        listColumns();
}

void ColumnListModel::shownChanged(int gridColumn)
{
    const auto line = std::lower_bound(m_columns.begin(), m_columns.end(), gridColumn);
    if (line == m_columns.end() || *line != gridColumn)
        return;
    const QModelIndex changed = index(int(line - m_columns.begin()), Name);
    Q_EMIT dataChanged(changed, changed, { Qt::CheckStateRole });
}

} // namespace tabwick
