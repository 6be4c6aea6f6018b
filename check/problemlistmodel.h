#pragma once

#include "celllistmodel.h"
#include "entrycheck.h"

namespace tabwick {

class CellTable;

// The problems of the last check, one line each: the unit's name, the
// field's name, the entry and what is wrong with it. Texts are made only for
// the lines shown, so a million problems list as fast as ten.
class ProblemListModel : public CellListModel
{
    Q_OBJECT

public:
    enum Column { UnitColumn, FieldColumn, EntryColumn, ProblemColumn, ColumnCount };

    ProblemListModel(const CellTable &table, const KnownEntries &known, QObject *parent = nullptr);

    const EntryCheck &check() const { return m_check; }
    void setCheck(EntryCheck check);

private:
    int lineCount() const override { return m_check.count(); }
    QString lineText(int line, int column) const override;

    const CellTable &m_table;
    const KnownEntries &m_known;
    EntryCheck m_check;
};

} // namespace tabwick
