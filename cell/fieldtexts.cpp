/*
 * Turns a typed field name and description into the bytes for rows 0 and 1. fieldTexts encodes,
 * quotes and checks them, stopping at the first refusal. newFieldCells and renamedFieldCells use
 * the resulting bytes without looking at the refusal, so it has to be tested before either is
 * called.
 */
#include "fieldtexts.h"

#include "caseless.h"
#include "cellquoting.h"
#include "editline.h"
#include "typedcell.h"

namespace tabwick {

namespace {

// The bytes for one text, or why there are none.
QString encodeForCell(
    QStringView text, TextEncoding encoding, const QString &what, QByteArray &bytes)
{
    EncodedText encoded = cellTextFromEditLine(text, encoding);
    if (encoded.unencodable)
        return unencodableMessage(*encoded.unencodable, encoding);
    const CellQuoting quoting = quoteForReading(encoded.bytes);
    if (isRefused(quoting))
        return QStringLiteral("The %1 cannot be written so that it reads back as one cell:\r"
                              "%2.\r\rNothing has been changed.")
            .arg(what, unreadableReason(quoting));
    // Reached only on success: a refused text leaves `bytes` as it was.
    bytes = std::move(encoded.bytes);
    return {};
}

} // namespace

FieldTexts fieldTexts(const CellTable &table, QStringView name, QStringView description, int column)
{
    FieldTexts texts;
    const TextEncoding encoding = table.encoding();
    texts.refusal = encodeForCell(name, encoding, QStringLiteral("field name"), texts.name);
    if (texts.refusal.isEmpty())
        texts.refusal = encodeForCell(
            description, encoding, QStringLiteral("description"), texts.description);
    if (!texts.refusal.isEmpty())
        return texts;
    // Tested after encoding, so a name typed as nothing but line breaks counts as empty too.
    if (texts.name.isEmpty()) {
        texts.refusal = QStringLiteral("A field needs a name.");
        return texts;
    }
    // A new field passes -1, which skips no column.
    for (int other = 0; other < table.columnCount(); ++other) {
        if (other != column && sameTextIgnoringCase(table.cell(other, 0), texts.name)) {
            texts.refusal = QStringLiteral("Column %1 has the field name \"%2\" already.\r\r"
                                           "Nothing has been changed.")
                                .arg(other)
                                .arg(previewText(table.cell(other, 0), encoding));
            return texts;
        }
    }
    return texts;
}

CellTable::ColumnCells newFieldCells(const FieldTexts &texts)
{
    CellTable::ColumnCells cells;
    cells.bytes = texts.name + texts.description;
    // The ends are running offsets into the joined bytes: a 4-byte name and a 10-byte description
    // give 4 and 14.
    cells.ends = { quint32(texts.name.size()), quint32(cells.bytes.size()) };
    return cells;
}

CellChanges renamedFieldCells(const CellTable &table, int column, const FieldTexts &texts)
{
    CellChanges changes;
    if (table.cell(column, 0) != texts.name)
        changes.add({ column, 0 }, texts.name);
    // A table with only the name row has no cell for the description.
    if (table.rowCount() > 1 && table.cell(column, 1) != texts.description)
        changes.add({ column, 1 }, texts.description);
    return changes;
}

} // namespace tabwick
