#pragma once

#include <QString>

namespace tabwick {

// An exclusive hold on one place for a journal: flock on a lock file beside
// it. The system drops it when the process ends, however it ends, so the
// journal of a killed session reads as free while a live one's never does.
class JournalLock
{
public:
    JournalLock() = default;
    // Takes the lock at `path`, made when missing; an empty lock when
    // another holds it or it cannot be made.
    static JournalLock take(const QString &path);
    JournalLock(JournalLock &&other) noexcept;
    JournalLock &operator=(JournalLock &&other) noexcept;
    ~JournalLock();

    bool held() const { return m_file >= 0; }
    bool heldElsewhere() const;
    // Why it was not taken: the system's error number.
    int error() const { return m_error; }

private:
    void release();

    QString m_path;
    int m_file = -1;
    int m_error = 0;
};

} // namespace tabwick
