#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tabwick {

// Flushes a journal's records to the disk on a thread of its own, at most
// once a second, so that no move waits for the disk. Every descriptor it
// was given reaches the disk before it is closed.
class JournalSyncer
{
public:
    // How a descriptor is flushed (fdatasync); true when it worked.
    using Sync = std::function<bool(int file)>;
    // Rounds::Manual runs no thread: the caller runs each round (tests).
    enum class Rounds { OwnThread, Manual };

    explicit JournalSyncer(Sync sync = flushToDisk, Rounds rounds = Rounds::OwnThread);
    // Flushes what is left and closes every descriptor.
    ~JournalSyncer();
    JournalSyncer(const JournalSyncer &) = delete;
    JournalSyncer &operator=(const JournalSyncer &) = delete;

    static bool flushToDisk(int file);

    // Takes `file` (a descriptor of its own) as the journal to flush.
    void follow(int file);
    // The journal is done with: flushed, unless its file is gone, and closed.
    void retire(bool flush);
    // Records were written to the followed journal.
    void markDirty();
    // Flushes the followed journal now, on the caller's thread.
    bool flushNow();
    // One round of the thread's work: the followed journal flushed when
    // records were written since the last round, retired ones flushed and closed.
    void runRound();

private:
    struct Retired
    {
        int file;
        bool flush;
    };

    void loop();

    Sync m_sync;
    std::mutex m_lock;
    std::condition_variable m_wake;
    int m_file = -1;
    std::vector<Retired> m_retired;
    bool m_dirty = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace tabwick
