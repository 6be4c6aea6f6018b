#pragma once

#include "journalformat.h"
#include "tablehistory.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tabwick {

// Keeps a journal of every move of the history while the table holds work
// not on disk, so that it can be made again after a crash. Each record goes
// to the file with a plain write as the move happens, which survives the
// program being killed; a thread of its own flushes it to the disk at most
// once a second, so no move waits for the disk.
class JournalWriter : public QObject
{
    Q_OBJECT

public:
    // Journals go to `folder`, made with permissions for the user alone.
    JournalWriter(TableHistory &history, QString folder, QObject *parent = nullptr);
    ~JournalWriter() override;

    // Where the journals live: tabwick/recovery in the user's state folder.
    static QString defaultFolder();
    // The journal of the document at `path` (empty: a blank table) in `folder`.
    static QString journalPath(const QString &folder, const QString &path);

    QString folder() const { return m_folder; }
    // Whether the journal at `journalPath` is this writer's own, in use.
    bool writes(const QString &journalPath) const { return m_created && m_path == journalPath; }

    // What the moves from now on apply to; the journal starts with the next.
    void setDocument(const JournalDocument &document);
    // The work is saved or given up: the journal goes.
    void discard();

Q_SIGNALS:
    // The journal cannot be written; it stops for this document. Told once.
    void failed(const QString &reason);

private:
    void record(TableHistory::Move move, const TableStep &change);
    void recordMove(TableHistory::Move move, const TableStep &change);
    bool start();
    void closeFile();
    void append(const QByteArray &bytes);
    void fail(int error);
    void syncLoop();

    QString m_folder;
    JournalDocument m_document;
    QString m_path;
    int m_file = -1;
    bool m_created = false; // the journal file exists, written by this writer
    bool m_broken = false;
    // The steps the journal's own replay could undo and redo, as long as it
    // mirrors the history. Once the history goes back past the journal's
    // start, every move is recorded as a step of its own.
    int m_undoable = 0;
    int m_redoable = 0;
    bool m_mirrored = true;

    // Shared with the thread that flushes.
    std::mutex m_syncLock;
    std::condition_variable m_syncWake;
    int m_syncFile = -1; // the thread's own descriptor of the journal
    std::vector<int> m_retired; // descriptors the thread closes once done with them
    bool m_dirty = false;
    bool m_stopping = false;
    std::thread m_syncer;
};

// A journal that an earlier session left behind, found when its document is
// opened again.
struct LeftJournal
{
    QString file;
    QDateTime ended; // when it was last written
    Journal journal;

    // Deletes it: its work is given up.
    void discard() const;
    // Renames it aside with the time, so that it is kept but never offered
    // again, and returns the new name.
    QString keepAside() const;
};

// The journal in the writer's folder left for the document at `path` (empty:
// a blank table), when it holds moves. Nothing when there is none, when it is
// the writer's own or another document's under the same name; one without a
// move is deleted on the way.
std::optional<LeftJournal> findLeftJournal(const JournalWriter &writer, const QString &path);

// Makes the moves of a journal again on a history that stands at its
// document, up to the first that does not fit (a step outside the table, an
// undo with nothing to undo). Returns how many were made.
qsizetype replayJournal(TableHistory &history, const std::vector<JournalRecord> &records);

} // namespace tabwick
