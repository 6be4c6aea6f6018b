/*
 * Copies a file into a folder private to the user before it is overwritten in place, and deletes
 * such copies later. keepCopyBeforeSaving() checks the folder, streams the source into a newly
 * created file, syncs the data and then the folder, and returns the new path. removeKeptCopies()
 * finds the copies again by the path hash that starts their names, so both need the same canonical
 * path. Failures to keep a copy surface as FileError, while failures to remove one are ignored.
 */
#include "keptcopy.h"

#include "checksum.h"
#include "fileerror.h"
#include "regularfile.h"
#include "statefolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabwick {

namespace {

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Copies of one file begin with the same hash of its path, so a later save
// of that file finds them all.
QString copyPrefix(const QString &canonicalPath)
{
    return QStringLiteral("%1-").arg(Hash64::of(canonicalPath.toUtf8()), 16, 16, QLatin1Char('0'));
}

// Makes the folder for the user alone when it is missing. What stands there
// already must be a folder of the user's own, not a link to one: the copies
// are the user's data.
void makeOwnFolder(const QString &folder)
{
    const QByteArray name = QFile::encodeName(folder);
    // mkpath() makes only the parents; the folder itself comes from mkdir() so that it gets mode
    // 0700 from the start. EEXIST passes because the checks below judge what is there.
    if (!QDir().mkpath(QFileInfo(folder).path())
        || (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST))
        throw FileError(QStringLiteral("%1: %2").arg(folder, systemText(errno)));
    struct stat status;
    if (::lstat(name.constData(), &status) != 0)
        throw FileError(QStringLiteral("%1: %2").arg(folder, systemText(errno)));
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        throw FileError(QStringLiteral("%1 is not a folder of this user's own").arg(folder));
}

void writeAll(int file, const char *data, qint64 size)
{
    // write() may take fewer bytes than asked, so the loop moves on by what was taken. An
    // interrupted call is repeated, and a return of 0, which sets no errno, is reported as a full
    // disk.
    while (size > 0) {
        const ssize_t written = ::write(file, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw FileError(systemText(written < 0 ? errno : ENOSPC));
        data += written;
        size -= written;
    }
}

// Syncing the folder puts the copy's directory entry on disk, which syncing the file alone does
// not promise. A failure here is ignored.
void syncFolder(const QString &folder)
{
    const int handle
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle >= 0) {
        ::fsync(handle);
        ::close(handle);
    }
}

} // namespace

QString keptCopiesFolder()
{
    return stateFolder() + QStringLiteral("/kept");
}

QString keepCopyBeforeSaving(const QString &canonicalPath)
{
    const QString folder = keptCopiesFolder();
    makeOwnFolder(folder);
    const std::unique_ptr<QFile> source = openRegularFile(canonicalPath);
    const QString copy = folder + u'/' + copyPrefix(canonicalPath)
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz-"))
        + QFileInfo(canonicalPath).fileName();
    // O_EXCL makes an existing name an error, so a copy made in the same millisecond is not
    // overwritten.
    const int file = ::open(QFile::encodeName(copy).constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0)
        throw FileError(QStringLiteral("%1: %2").arg(copy, systemText(errno)));
    const auto closeFile = qScopeGuard([file] { ::close(file); });
    try {
        QByteArray chunk(1024 * 1024, Qt::Uninitialized);
        for (;;) {
            const qint64 read = source->read(chunk.data(), chunk.size());
            if (read < 0)
                throw FileError(source->errorString());
            if (read == 0)
                break;
            writeAll(file, chunk.constData(), read);
        }
        // On disk before the file it keeps is touched.
        if (::fdatasync(file) != 0)
            throw FileError(systemText(errno));
    } catch (const FileError &error) {
        // The partial copy is removed by name while its descriptor is still open; the guard closes
        // it on the way out.
        QFile::remove(copy);
        throw FileError(QStringLiteral("No copy of %1 could be kept before writing it in place: %2")
                            .arg(QFileInfo(canonicalPath).fileName(), error.message()));
    }
    syncFolder(folder);
    return copy;
}

void removeKeptCopies(const QString &canonicalPath)
{
    // The prefix is 16 hexadecimal digits and a dash, none of them a wildcard, so the pattern
    // matches only names that begin with it.
    QDir folder(keptCopiesFolder());
    const QStringList copies
        = folder.entryList({ copyPrefix(canonicalPath) + u'*' }, QDir::Files | QDir::Hidden);
    for (const QString &copy : copies)
        folder.remove(copy);
}

} // namespace tabwick
