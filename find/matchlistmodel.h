#pragma once

#include "cellposition.h"

#include <QAbstractTableModel>

#include <vector>

namespace tabwick {

class CellTable;

// The cells Find All found, one line each: the unit's name, the field's name
// and the cell's text, read from the table only for the lines shown. Eight
// bytes a match, so ten million of them list as fast as ten.
class MatchListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { UnitColumn, FieldColumn, TextColumn, ColumnCount };

    explicit MatchListModel(const CellTable &table, QObject *parent = nullptr);

    void setMatches(std::vector<CellPosition> matches);
    void clear() { setMatches({}); }
    // The table's cells changed in place: every line reads again.
    void cellsChanged();
    CellPosition cellAt(int line) const { return m_matches[size_t(line)]; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const CellTable &m_table;
    std::vector<CellPosition> m_matches;
};

} // namespace tabwick
