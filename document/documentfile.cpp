#include "documentfile.h"

#include "csvparser.h"
#include "csvwriter.h"
#include "fileerror.h"
#include "keptcopy.h"
#include "memorycheck.h"
#include "regularfile.h"
#include "tableeditor.h"

#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QSaveFile>

#include <cerrno>
#include <new>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tabwick {

namespace {

// The busy cursor while a long read runs; no other event is handled meanwhile.
// A program without a GUI application (the headless tests) has no cursor.
class BusyCursor
{
public:
    BusyCursor()
        : m_shown(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (m_shown)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyCursor()
    {
        if (m_shown)
            QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    const bool m_shown;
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

// Whether a save must write the existing file in place: its folder lets no
// temporary file be made beside it to replace it with.
bool mustWriteInPlace(const QString &existing)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(existing).path());
    return QFileInfo(existing).isFile() && ::access(folder.constData(), W_OK | X_OK) != 0
        && errno == EACCES;
}

// The bytes the file system holding `folder` has free for this user, where it tells.
std::optional<qint64> freeBytes(const QString &folder)
{
    struct statvfs system;
    if (::statvfs(QFile::encodeName(folder).constData(), &system) != 0 || system.f_blocks == 0)
        return std::nullopt;
    const auto blocks = ::geteuid() == 0 ? system.f_bfree : system.f_bavail;
    return qint64(blocks) * qint64(system.f_frsize);
}

QString dataSize(qint64 bytes)
{
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// Refuses a save of `bytes` before anything is touched when the file system
// tells that they will not fit. A file written in place gives back its own
// room as it is cut to begin with.
void refuseWithoutRoom(const QString &path, const QString &existing, bool inPlace, qint64 bytes)
{
    const QFileInfo target(existing.isEmpty() ? path : existing);
    std::optional<qint64> room = freeBytes(target.absolutePath());
    if (!room)
        return;
    struct stat status;
    if (inPlace && ::stat(QFile::encodeName(existing).constData(), &status) == 0)
        *room += qint64(status.st_blocks) * 512;
    if (bytes <= *room)
        return;
    throw Refusal(QStringLiteral("%1 needs %2 of disk space, but only %3 are free there.\r\r"
                                 "Nothing has been written.")
                      .arg(QFileInfo(path).fileName(), dataSize(bytes), dataSize(*room)));
}

// A failed save's text, naming the copy of the old file when one was kept.
QString failureNamingCopy(
    const QString &failure, const QString &path, const std::optional<QString> &copy)
{
    if (!copy)
        return failure;
    const QString ended = failure.endsWith(u'.') ? failure : failure + u'.';
    return QStringLiteral("%1\r\r%2 as it was before this save is kept in %3")
        .arg(ended, QFileInfo(path).fileName(), *copy);
}

} // namespace

FileVersion readCsvFile(TableEditor &editor, const QString &path)
{
    CellTable table;
    FileVersion read;
    {
        BusyCursor busy;
        const std::unique_ptr<QFile> file = openRegularFile(path);
        read.stamp = FileStamp::ofOpenFile(file->handle());
        if (const std::optional<QString> refusal
            = refusalForMemory(*file, read.stamp ? read.stamp->size : 0, path))
            throw Refusal(*refusal);
        table = readCsv(*file, LongestCsvLine, &read.checksum);
    }
    // Row 0 is the header row when there is a row below it. Fixed before the
    // table is taken: each model reset costs the views a pass over every row.
    table.setFixedRows(1);

    editor.runQuietly([&] { editor.replaceTable(std::move(table)); });
    // Selecting even when (0, 1) is current already: the controls around the
    // table must describe the new document, not the previous one.
    editor.showCell({ 0, 1 });
    return read;
}

FileVersion writeCsvFile(const CellTable &table, const QString &path)
{
    // Links followed, as the save follows them: the file written is this one.
    const QString existing = QFileInfo(path).canonicalFilePath();
    const bool inPlace = !existing.isEmpty() && mustWriteInPlace(existing);
    // A write in place that fails part way cuts the file: the old one is
    // kept first, and never written in place without that copy.
    const std::optional<QString> copy
        = inPlace ? std::optional(keepCopyBeforeSaving(existing)) : std::nullopt;
    // Until the file is opened for writing it is whole, and the copy not needed.
    bool touched = false;
    const auto failure = [&](const QString &text) {
        if (copy && !touched)
            QFile::remove(*copy);
        return FileError(touched ? failureNamingCopy(text, path, copy) : text);
    };
    FileVersion written;
    try {
        refuseWithoutRoom(path, existing, inPlace, csvSize(table));
        QSaveFile file(path);
        file.setDirectWriteFallback(inPlace);
        // Unbuffered, so a write the system refuses fails at once. Bytes left in
        // QSaveFile's own buffer are flushed by commit(), which (Qt 6.4) then
        // ignores a failed flush and replaces the old file with a cut-off one.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            throw FileError(file.errorString());
        touched = true;
        writeCsv(table, file, &written.checksum);
        if (!file.commit())
            throw FileError(file.errorString());
    } catch (const Refusal &) {
        if (copy)
            QFile::remove(*copy);
        throw;
    } catch (const FileError &error) {
        throw failure(error.message());
    } catch (const std::bad_alloc &) {
        throw failure(QStringLiteral("Not enough memory"));
    }
    // The file is whole again: what was kept of it before is not needed.
    removeKeptCopies(QFileInfo(path).canonicalFilePath());
    written.stamp = FileStamp::ofPath(path);
    return written;
}

void newBlankTable(TableEditor &editor, int columns)
{
    editor.makeBlank(std::max(columns, 2));
}

} // namespace tabwick
