#pragma once

#include <QString>

#include <optional>

namespace tabwick {

// How a file stood on disk: enough to tell that another program has since
// changed it (its size or modification time) or replaced it (its device and
// inode).
struct FileStamp
{
    qint64 size = 0;
    qint64 modifiedNanoseconds = 0;
    quint64 device = 0;
    quint64 inode = 0;

    friend bool operator==(const FileStamp &, const FileStamp &) = default;

    // The file at `path` now; nullopt when there is none.
    static std::optional<FileStamp> ofPath(const QString &path);
    // The file open as `descriptor`: the one that was read, whatever its
    // name has come to mean since.
    static std::optional<FileStamp> ofOpenFile(int descriptor);
};

// A file as it stood when a table was read from it or written to it, with
// the FileChecksum of the bytes read or written.
struct FileVersion
{
    std::optional<FileStamp> stamp;
    quint64 checksum = 0;
};

// The file last read or saved, as it stood on disk then.
class KnownFile
{
public:
    // Remembers `path` as it stands in `stamp`; without a stamp, no file.
    void remember(const QString &path, std::optional<FileStamp> stamp);

    // True when the file at `path`, its links followed, is no longer as it
    // was: it is the remembered file under this or any other name (the same
    // device and inode) and has changed, or another file has taken the
    // remembered one's place. A file that is gone has not changed: nothing
    // there would be lost.
    bool changedOnDisk(const QString &path) const;

private:
    QString m_canonicalPath;
    std::optional<FileStamp> m_stamp;
};

} // namespace tabwick
