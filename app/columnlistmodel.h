#pragma once

#include <QAbstractTableModel>

#include <vector>

namespace tabwick {

class StringGrid;

// The fields of the grid, one line each (row 0's name and row 1's
// description), with a check box that shows or hides the field's column in
// the grid at once. A filter keeps the fields whose name contains a text,
// with only A-Z read as a-z, as the search box compares. Column 0 cannot be
// hidden, so its box cannot be unchecked.
class ColumnListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Name, Description, ColumnCount };

    explicit ColumnListModel(StringGrid &grid, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setFilter(const QString &text);
    // The grid's column a line names.
    int gridColumnAt(int line) const { return m_columns.at(size_t(line)); }

private:
    void listColumns();
    void headerTextsChanged();
    void shownChanged(int gridColumn);
    QString fieldText(int gridColumn, int row) const;

    StringGrid &m_grid;
    QString m_filter;
    // The grid's columns listed, in order.
    std::vector<int> m_columns;
};

} // namespace tabwick
