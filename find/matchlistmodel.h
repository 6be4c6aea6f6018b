#pragma once

#include "celllistmodel.h"
#include "cellposition.h"

#include <vector>

namespace tabwick {

class CellTable;

// The cells Find All found, one line each: the unit's name, the field's name
// and the cell's text, read from the table only for the lines shown. Eight
// bytes a match, so ten million of them list as fast as ten.
class MatchListModel : public CellListModel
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

private:
    int lineCount() const override { return int(m_matches.size()); }
    QString lineText(int line, int column) const override;

    const CellTable &m_table;
    std::vector<CellPosition> m_matches;
};

} // namespace tabwick
