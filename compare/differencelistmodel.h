#pragma once

#include "celllistmodel.h"
#include "tablecomparison.h"

namespace tabwick {

class CellTable;

// The differences of a comparison, one line each, as "changed: UNIT,
// FIELD: here TEXT / there TEXT" and so on, each table's text shown in its
// own encoding and cut when long.
class DifferenceListModel : public CellListModel
{
    Q_OBJECT

public:
    DifferenceListModel(const CellTable &here, const CellTable &there, QObject *parent = nullptr);

    const TableComparison &comparison() const { return m_comparison; }
    void setComparison(TableComparison comparison);

private:
    int lineCount() const override { return int(m_comparison.lines.size()); }
    QString lineText(int line, int column) const override;

    const CellTable &m_here;
    const CellTable &m_there;
    TableComparison m_comparison;
};

} // namespace tabwick
