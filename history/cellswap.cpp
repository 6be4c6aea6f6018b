#include "cellswap.h"

#include "tableeditor.h"

#include <vector>

namespace tabwick {

CellChanges swapCells(TableEditor &editor, const CellChanges &changes, int count)
{
    const CellTable &table = editor.table();
    std::vector<QByteArrayView> present(static_cast<size_t>(count));
    qsizetype bytes = 0;
    for (int i = 0; i < count; ++i) {
        present[size_t(i)] = table.cell(changes.cell(i).column, changes.cell(i).row);
        bytes += present[size_t(i)].size();
    }
    CellChanges previous;
    previous.reserve(count, bytes);
    for (int i = 0; i < count; ++i)
        previous.add(changes.cell(i), present[size_t(i)]);
    editor.setCells(count, [&changes](int i) {
        return CellTable::CellWrite { changes.cell(i), changes.text(i) };
    });
    return previous;
}

void appendCells(TableStep &step, const CellChanges &changes)
{
    step.ends.reserve(step.ends.size() + size_t(changes.count()));
    step.cells.reserve(step.cells.size() + size_t(changes.count()));
    for (int i = 0; i < changes.count(); ++i) {
        step.bytes += changes.text(i);
        step.ends.push_back(quint32(step.bytes.size()));
        step.cells.push_back(changes.cell(i));
    }
}

} // namespace tabwick
