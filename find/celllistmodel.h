#pragma once

#include <QAbstractTableModel>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace tabwick {

class CellTable;

// A list of the table's cells, one line each, in named columns. Texts are
// made only for the lines shown, so a million lines list as fast as ten.
class CellListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    int rowCount(const QModelIndex &parent = {}) const final;
    int columnCount(const QModelIndex &parent = {}) const final;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const final;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const final;

protected:
    CellListModel(QList<QString> columnNames, QObject *parent);

    virtual int lineCount() const = 0;
    virtual QString lineText(int line, int column) const = 0;

    // A cell of `table` as a line shows it: a cut preview, since a cell of
    // megabytes would stall every repaint; empty outside the table.
    static QString cellText(const CellTable &table, int column, int row);
    static QString cellText(const CellTable &table, QByteArrayView bytes);

private:
    QList<QString> m_columnNames;
};

} // namespace tabwick
