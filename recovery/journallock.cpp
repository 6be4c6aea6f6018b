/*
 * Takes an exclusive flock on a file and ties it to an object's lifetime. Taking opens the file,
 * locks it without waiting, then checks that the name still leads to the same inode. A descriptor
 * of 0 or more means held; moving passes it on, and release unlinks the file before closing it.
 */
#include "journallock.h"

#include <QFile>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabwick {

JournalLock JournalLock::take(const QString &path)
{
    JournalLock lock;
    const QByteArray name = QFile::encodeName(path);
    // A lock file its holder removed meanwhile locks nothing: take the one
    // at the name now.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // O_NOFOLLOW makes the open fail when the name is a symlink.
        const int handle = ::open(
            name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (handle < 0) {
            lock.m_error = errno;
            return lock;
        }
        struct stat opened;
        struct stat named;
        if (::fstat(handle, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            lock.m_error = EINVAL;
        } else if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
            lock.m_error = errno;
        } else if (::stat(name.constData(), &named) != 0 || named.st_ino != opened.st_ino
            || named.st_dev != opened.st_dev) {
            ::close(handle);
            // Compared only after flock: the holder may unlink the file between our open and our
            // lock.
            continue;
        } else {
            lock.m_path = path;
            lock.m_file = handle;
            lock.m_error = 0;
            return lock;
        }
        ::close(handle);
        return lock;
    }
    // On Linux EAGAIN equals EWOULDBLOCK, so three lost tries read as held elsewhere.
    lock.m_error = EAGAIN;
    return lock;
}

// The source is left at -1, so its destructor neither unlinks nor closes.
JournalLock::JournalLock(JournalLock &&other) noexcept
    : m_path(std::move(other.m_path))
    , m_file(std::exchange(other.m_file, -1))
    , m_error(other.m_error)
{
}

JournalLock &JournalLock::operator=(JournalLock &&other) noexcept
{
    if (this != &other) {
        // Without this, the old descriptor would leak and keep its lock.
        release();
        m_path = std::move(other.m_path);
        m_file = std::exchange(other.m_file, -1);
        m_error = other.m_error;
    }
    return *this;
}

JournalLock::~JournalLock()
{
    release();
}

bool JournalLock::heldElsewhere() const
{
    return m_error == EWOULDBLOCK;
}

void JournalLock::release()
{
    if (m_file < 0)
        return;
    // Removed while still held, so that no one takes the file being removed.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(std::exchange(m_file, -1));
}

} // namespace tabwick
