#pragma once

#include "entrycheck.h"

#include <QAbstractTableModel>

namespace tabwick {

class CellTable;

// The problems of the last check, one line each: the unit's name, the
// field's name, the entry and what is wrong with it. Texts are made only for
// the lines shown, so a million problems list as fast as ten.
class ProblemListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { UnitColumn, FieldColumn, EntryColumn, ProblemColumn, ColumnCount };

    ProblemListModel(const CellTable &table, const KnownEntries &known, QObject *parent = nullptr);

    const EntryCheck &check() const { return m_check; }
    void setCheck(EntryCheck check);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const CellTable &m_table;
    const KnownEntries &m_known;
    EntryCheck m_check;
};

} // namespace tabwick
