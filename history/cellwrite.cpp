#include "cellwrite.h"

#include "editline.h"
#include "tablecommand.h"
#include "tableeditor.h"
#include "tablehistory.h"

#include <QStringList>

#include <utility>

namespace tabwick {

namespace {

// Doing and undoing are the same swap: the cell takes the text the command
// holds, and the command keeps the cell's text from before.
class EditCellCommand final : public TableCommand
{
public:
    EditCellCommand(TableHistory &history, int column, int row, const QByteArray &text)
        : TableCommand(history, QStringLiteral("Edit Cell"))
        , m_cell { column, row }
        , m_other(text)
    {
    }
    TableCommand *takeOver() override { return new EditCellCommand(std::move(*this)); }
    TableStep nextStep(bool) const override
    {
        return { TableStep::Kind::EditCell, m_cell.column, m_cell.row, 0, m_other, {}, {} };
    }

protected:
    CellPosition forward() override { return swap(); }
    CellPosition backward() override { return swap(); }
    qsizetype heldBytes() const override { return m_other.size(); }

private:
    CellPosition swap()
    {
        QByteArray previous = editor().table().cell(m_cell.column, m_cell.row).toByteArray();
        editor().setCell(m_cell.column, m_cell.row, m_other);
        m_other = std::move(previous);
        return m_cell;
    }

    CellPosition m_cell;
    QByteArray m_other;
};

// Why a text cannot be a cell, in plain words.
QString unreadableReason(CellQuoting quoting)
{
    switch (quoting) {
    case CellQuoting::LineBreak:
        return QStringLiteral("it holds a line break, which would end the row there");
    case CellQuoting::EndOfData:
        return QStringLiteral(
            "it holds the control character 26 (Ctrl+Z), which ends the data of a file read");
    case CellQuoting::OddQuotes:
        return QStringLiteral("it has an odd number of double quotes (\"), so the cells after "
                              "it would be read as part of it");
    case CellQuoting::CommasInAndOutOfQuotes:
        return QStringLiteral("it has commas both inside and outside double quotes (\"), and no "
                              "quoting keeps them all in one cell");
    case CellQuoting::AsItIs:
    case CellQuoting::Wrapped:
        break;
    }
    return {};
}

// The cell as a message names it, unit "Fighter", field "mounts"; by its
// row's or column's number where that name is empty.
QString cellName(const CellTable &table, CellPosition cell)
{
    const TextEncoding encoding = table.encoding();
    const QString unit = previewText(table.cell(0, cell.row), encoding);
    const QString field = previewText(table.cell(cell.column, 0), encoding);
    return QStringList {
        unit.isEmpty() ? QStringLiteral("row %1").arg(cell.row)
                       : QStringLiteral("unit \"%1\"").arg(unit),
        field.isEmpty() ? QStringLiteral("column %1").arg(cell.column)
                        : QStringLiteral("field \"%1\"").arg(field),
    }
        .join(QStringLiteral(", "));
}

} // namespace

void writeCell(TableHistory &history, int column, int row, const QByteArray &text)
{
    if (history.editor().table().cell(column, row) == text)
        return;
    history.push(new EditCellCommand(history, column, row, text));
}

TypedCellOutcome writeTypedCell(TableHistory &history, CellPosition cell, QStringView text)
{
    const CellTable &table = history.editor().table();
    EncodedText bytes = cellTextFromEditLine(text, table.encoding());
    if (bytes.unencodable)
        return { unencodableMessage(*bytes.unencodable, table.encoding()), false };
    if (table.cell(cell.column, cell.row) == bytes.bytes)
        return {};
    const CellQuoting quoting = quoteForReading(bytes.bytes);
    if (isRefused(quoting))
        return { unreadableMessage(table, cell, quoting), false };
    writeCell(history, cell.column, cell.row, bytes.bytes);
    return { QString(), quoting == CellQuoting::Wrapped };
}

QString unreadableMessage(const CellTable &table, CellPosition cell, CellQuoting quoting)
{
    return QStringLiteral("The text for the cell of %1 cannot be written so that it reads back "
                          "as that one cell:\r%2.\r\rNothing has been changed.")
        .arg(cellName(table, cell), unreadableReason(quoting));
}

} // namespace tabwick
