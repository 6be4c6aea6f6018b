/*
 * Reduces a file's stat data to a stamp, and compares a fresh stamp with the remembered one to
 * tell whether the file changed.
 */
#include "filestamp.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace tabwick {

namespace {

FileStamp stampOf(const struct stat &status)
{
    // Seconds are widened before multiplying: 2 s and 5 ns give 2'000'000'005.
    return { qint64(status.st_size),
        qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
        quint64(status.st_dev), quint64(status.st_ino) };
}

} // namespace

std::optional<FileStamp> FileStamp::ofPath(const QString &path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return stampOf(status);
}

std::optional<FileStamp> FileStamp::ofOpenFile(int descriptor)
{
    struct stat status;
    if (::fstat(descriptor, &status) != 0)
        return std::nullopt;
    return stampOf(status);
}

void KnownFile::remember(const QString &path, std::optional<FileStamp> stamp)
{
    m_canonicalPath = stamp ? QFileInfo(path).canonicalFilePath() : QString();
    m_stamp = stamp;
}

bool KnownFile::changedOnDisk(const QString &path) const
{
    if (!m_stamp)
        return false;
    const std::optional<FileStamp> now = FileStamp::ofPath(path);
    // A file that cannot be examined, such as a deleted one, counts as unchanged.
    if (!now)
        return false;
    if (now->device == m_stamp->device && now->inode == m_stamp->inode)
        return *now != *m_stamp;
    // Another inode counts only when the path still resolves to the remembered place, as after a
    // replacing rename; a link now leading elsewhere does not.
    return !m_canonicalPath.isEmpty() && QFileInfo(path).canonicalFilePath() == m_canonicalPath;
}

} // namespace tabwick
