#include "documentfile.h"

#include "csvparser.h"
#include "csvwriter.h"
#include "documentstatus.h"
#include "fileerror.h"
#include "memorycheck.h"
#include "regularfile.h"
#include "stringgrid.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QSaveFile>

#include <exception>

#include <unistd.h>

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

// Why a file must not be read, when its table would not fit in the memory
// the system has now: running out part way would meet the system's
// out-of-memory killer, and the open table would be lost with the program.
std::optional<QString> refusalForMemory(QFile &file, qint64 size, const QString &path)
{
    const std::optional<qint64> available = availableMemory();
    if (!available)
        return std::nullopt;
    QByteArray start(qsizetype(std::min<qint64>(size, MemorySampleBytes)), Qt::Uninitialized);
    const qint64 sampled = ::pread(file.handle(), start.data(), size_t(start.size()), 0);
    start.truncate(qsizetype(std::max<qint64>(sampled, 0)));
    const qint64 needed = memoryToRead(size, start);
    if (needed <= *available)
        return std::nullopt;
    return notEnoughMemoryText(QFileInfo(path).fileName(), needed, *available);
}

// Shows " Reading File" while a read runs; a read that fails or is refused
// leaves the table as it was, so the status goes back to what it said.
class ReadingStatus
{
public:
    explicit ReadingStatus(QLabel &status)
        : m_status(status)
        , m_before(status.text())
    {
        m_status.setText(DocumentStatus::Reading.toString());
        m_status.repaint();
    }
    ~ReadingStatus()
    {
        if (std::uncaught_exceptions() > m_exceptions)
            m_status.setText(m_before);
    }
    ReadingStatus(const ReadingStatus &) = delete;
    ReadingStatus &operator=(const ReadingStatus &) = delete;

private:
    QLabel &m_status;
    const QString m_before;
    const int m_exceptions = std::uncaught_exceptions();
};

} // namespace

FileVersion readCsvFile(StringGrid &grid, QLabel &documentStatus, const QString &path)
{
    CellTable table;
    FileVersion read;
    {
        ReadingStatus reading(documentStatus);
        BusyCursor busy;
        const std::unique_ptr<QFile> file = openRegularFile(path);
        read.stamp = FileStamp::ofOpenFile(file->handle());
        if (const std::optional<QString> refusal
            = refusalForMemory(*file, read.stamp ? read.stamp->size : 0, path))
            throw Refusal(*refusal);
        table = readCsv(*file, LongestCsvLine, &read.checksum);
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
    return read;
}

FileVersion writeCsvFile(const StringGrid &grid, QLabel &documentStatus, const QString &path)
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
    FileVersion written;
    writeCsv(grid.table(), file, &written.checksum);
    if (!file.commit())
        throw FileError(file.errorString());
    documentStatus.setText(DocumentStatus::Saved.toString());
    written.stamp = FileStamp::ofPath(path);
    return written;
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
