#include "regularfile.h"

#include "fileerror.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabwick {

namespace {

[[noreturn]] void throwSystemError(int error)
{
    throw FileError(qt_error_string(error));
}

[[noreturn]] void refuseSpecialFile(const QString &path)
{
    // The name as given, without its folders; a path such as "/" has none.
    const QString name = QFileInfo(QDir::cleanPath(path)).fileName();
    throw FileError((name.isEmpty() ? path : name) + QStringLiteral(" is not a regular file."));
}

void requireRegularFile(const QByteArray &localPath, const QString &path, Links links)
{
    struct stat info = {};
    const int found = links == Links::Follow ? ::stat(localPath.constData(), &info)
                                             : ::lstat(localPath.constData(), &info);
    if (found != 0)
        throwSystemError(errno);
    if (!S_ISREG(info.st_mode))
        refuseSpecialFile(path);
}

} // namespace

std::unique_ptr<QFile> openRegularFile(const QString &path, Links links)
{
    const QByteArray localPath = QFile::encodeName(path);
    // Looked at before it is opened: opening a pipe wakes whoever waits to
    // write into it, and opening a device can act by itself (a terminal, a
    // tape, a watchdog).
    requireRegularFile(localPath, path, links);
    // Without blocking and without taking a terminal, should the name have
    // become a pipe or a device since.
    const int handle = ::open(localPath.constData(),
        O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (links == Links::Refuse ? O_NOFOLLOW : 0));
    if (handle < 0) {
        const int error = errno;
        // A socket, for one, cannot be opened at all: say what the name is now.
        requireRegularFile(localPath, path, links);
        throwSystemError(error);
    }
    // Until the QFile takes it over.
    auto closeHandle = qScopeGuard([handle] { ::close(handle); });
    // The file that was opened is the one read, whatever the name leads to by now.
    struct stat info = {};
    if (::fstat(handle, &info) != 0)
        throwSystemError(errno);
    if (!S_ISREG(info.st_mode))
        refuseSpecialFile(path);
    // Reads as any other descriptor: O_NONBLOCK was only for opening.
    const int flags = ::fcntl(handle, F_GETFL);
    if (flags < 0 || ::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) != 0)
        throwSystemError(errno);
    auto file = std::make_unique<QFile>();
    closeHandle.dismiss();
    if (!file->open(
            handle, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        throw FileError(file->errorString());
    return file;
}

} // namespace tabwick
