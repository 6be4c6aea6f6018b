#include "documentfile.h"

#include "csvparser.h"
#include "csvwriter.h"
#include "documentstatus.h"
#include "fileerror.h"
#include "regularfile.h"
#include "stringgrid.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QSaveFile>

namespace tabwick {

namespace {

// The busy cursor while a long read runs; no other event is handled meanwhile.
class BusyCursor
{
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace

void readCsvFile(StringGrid &grid, QLabel &documentStatus, const QString &path)
{
    documentStatus.setText(DocumentStatus::Reading.toString());
    documentStatus.repaint();
    CellTable table;
    {
        BusyCursor busy;
        const std::unique_ptr<QFile> file = openRegularFile(path);
        table = readCsv(*file);
    }
    // Row 0 is the header row when there is a row below it. Fixed before the
    // grid takes the table: each model reset costs the views a pass over
    // every row.
    table.setFixedRows(1);

    grid.hide();
    grid.replaceTable(std::move(table));
    grid.show();
    // Selecting even when (0, 1) is current already: the controls around the
    // grid must describe the new document, not the previous one.
    grid.selectCell(0, 1);

    documentStatus.setText(DocumentStatus::NoChanges.toString());
    grid.setFocus();
}

void writeCsvFile(const StringGrid &grid, QLabel &documentStatus, const QString &path)
{
    QSaveFile file(path);
    // A folder that refuses the temporary file still lets a writable file
    // be saved, in place.
    file.setDirectWriteFallback(true);
    // Unbuffered, so a write the system refuses fails at once. Bytes left in
    // QSaveFile's own buffer are flushed by commit(), which (Qt 6.4) then
    // ignores a failed flush and replaces the old file with a cut-off one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw FileError(file.errorString());
    writeCsv(grid.table(), file);
    if (!file.commit())
        throw FileError(file.errorString());
    documentStatus.setText(DocumentStatus::Saved.toString());
}

void newBlankTable(StringGrid &grid, int columns)
{
    // What a user types into a new document is stored as UTF-8.
    grid.setTextEncoding(TextEncoding::Utf8);
    grid.setFixedRows(0);
    grid.setRowCount(2);
    grid.setColumnCount(1);
    grid.setCell(0, 0, {});
    grid.setCell(0, 1, {});
    grid.setColumnCount(std::max(columns, 2));
}

} // namespace tabwick
