#include "journalsyncer.h"

#include <chrono>
#include <utility>

#include <unistd.h>

namespace tabwick {

JournalSyncer::JournalSyncer(Sync sync, Rounds rounds)
    : m_sync(std::move(sync))
{
    if (rounds == Rounds::OwnThread)
        m_thread = std::thread([this] { loop(); });
}

JournalSyncer::~JournalSyncer()
{
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
    retire(true);
    runRound();
}

bool JournalSyncer::flushToDisk(int file)
{
    return ::fdatasync(file) == 0;
}

void JournalSyncer::follow(int file)
{
    retire(true);
    std::lock_guard lock(m_lock);
    m_file = file;
}

void JournalSyncer::retire(bool flush)
{
    {
        std::lock_guard lock(m_lock);
        if (m_file < 0)
            return;
        // Records written since the last round are flushed with it.
        const bool dirty = std::exchange(m_dirty, false);
        m_retired.push_back({ std::exchange(m_file, -1), flush && dirty });
    }
    m_wake.notify_one();
}

void JournalSyncer::markDirty()
{
    {
        std::lock_guard lock(m_lock);
        m_dirty = true;
    }
    m_wake.notify_one();
}

bool JournalSyncer::flushNow()
{
    std::lock_guard lock(m_lock);
    // Under the lock: the descriptor stays open meanwhile.
    return m_file < 0 || m_sync(m_file);
}

void JournalSyncer::runRound()
{
    std::unique_lock lock(m_lock);
    const int file = m_file;
    const bool dirty = std::exchange(m_dirty, false);
    std::vector<Retired> retired = std::exchange(m_retired, {});
    // Only this round closes descriptors, so `file` stays open unlocked.
    lock.unlock();
    if (dirty && file >= 0)
        m_sync(file);
    for (const Retired &done : retired) {
        if (done.flush)
            m_sync(done.file);
        ::close(done.file);
    }
}

void JournalSyncer::loop()
{
    using namespace std::chrono_literals;
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_dirty || !m_retired.empty(); });
        if (m_stopping)
            return;
        lock.unlock();
        runRound();
        lock.lock();
        // At most once a second; records written meanwhile wait for the next.
        m_wake.wait_for(lock, 1s, [this] { return m_stopping; });
    }
}

} // namespace tabwick
