#pragma once

#include "journalformat.h"
#include "journallock.h"
#include "tablehistory.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace tabwick {

class JournalSyncer;

// A journal that an earlier session left behind, found when its document is
// opened again. Its place stays locked while it is offered.
struct LeftJournal
{
    QString file;
    QDateTime ended; // when it was last written
    Journal journal;
    JournalLock place;
    int placeNumber = 0;

    // Deletes it: its work is given up.
    void discard() const;
    // Renames it aside with the time, so that it is kept but never offered
    // again, and returns the new name.
    QString keepAside() const;
};

// Keeps a journal of every move of the history while the table holds work
// not on disk, so that it can be made again after a crash. Each record goes
// to the file with a plain write as the move happens, which survives the
// program being killed; a thread of its own flushes it to the disk at most
// once a second, so no move waits for the disk.
//
// Each document's journals have numbered places in the folder, each with a
// lock: a window holds the lock of its own place as long as it has the
// document, so two windows on one file, or two blank tables, never share
// a journal, and a place whose owner died is free to be offered.
class JournalWriter : public QObject
{
    Q_OBJECT

public:
    // Journals go to `folder`, made with permissions for the user alone.
    JournalWriter(TableHistory &history, QString folder, QObject *parent = nullptr);
    // The same, with the records flushed by `syncer` (tests run its rounds).
    JournalWriter(TableHistory &history, QString folder, std::unique_ptr<JournalSyncer> syncer);
    ~JournalWriter() override;

    // Where the journals live: tabwick/recovery in the user's state folder.
    static QString defaultFolder();
    // The journal of the document at `path` (empty: a blank table) in `folder`,
    // in its first place.
    static QString journalPath(const QString &folder, const QString &path);

    QString folder() const { return m_folder; }
    // This writer's journal, in the place it holds.
    QString path() const { return m_path; }
    // Whether another live session holds a journal place of this document.
    bool sharesDocument() const;

    // What the moves from now on apply to; the journal starts with the next.
    void setDocument(const JournalDocument &document);
    // The work is saved or given up: the journal goes.
    void discard();

    // Recovery of `left`, for the document just set: this writer takes over
    // its place and moves it aside (`.recovering`), while the moves made
    // again are journalled afresh under the usual name. Throws FileError when
    // it cannot be moved, with nothing changed.
    void beginRecovery(LeftJournal &left);
    // The moves are made again (`whole`: all of them). The aside copy is
    // deleted once the new journal holds them all on disk; when they are not
    // all made, it is kept aside for good and its new name returned.
    QString endRecovery(bool whole);

Q_SIGNALS:
    // The journal cannot be written; it stops for this document. Told once.
    void failed(const QString &reason);

private:
    void record(TableHistory::Move move, const TableStep &change);
    void recordMove(TableHistory::Move move, const TableStep &change);
    bool start();
    void closeFile(bool flush);
    void append(const QByteArray &bytes);
    void fail(int error);
    void fail(const QString &reason);
    void takePlace(const QString &base);

    QString m_folder;
    JournalDocument m_document;
    QString m_base; // the document's journal names without their place
    JournalLock m_place;
    int m_placeNumber = 0;
    QString m_placeFailure; // why no place could be held
    QString m_path;
    QString m_recovering; // the journal being recovered, moved aside
    int m_file = -1;
    bool m_created = false; // the journal file exists, written by this writer
    bool m_broken = false;
    // The steps the journal's own replay could undo and redo, as long as it
    // mirrors the history. Once the history goes back past the journal's
    // start, every move is recorded as a step of its own.
    int m_undoable = 0;
    int m_redoable = 0;
    bool m_mirrored = true;
    std::unique_ptr<JournalSyncer> m_syncer;
};

// What a look for a document's left journals found: the one to offer, and
// the files in its places that were left alone, each with why.
struct JournalSearch
{
    std::optional<LeftJournal> left;
    QStringList leftAlone;
};

// The journal in the writer's folder left for the document at `path`
// (empty: a blank table), when it holds moves: in a place no live session
// holds, the journal moved aside for a recovery before its usual one (which
// is then a partial copy of it, kept aside). Another document's journal
// under the same name is not touched; one without a move is deleted on the way.
JournalSearch findLeftJournal(const JournalWriter &writer, const QString &path);

// Makes the moves of a journal again on a history that stands at its
// document, up to the first that does not fit (a step outside the table, an
// undo with nothing to undo). Returns how many were made.
qsizetype replayJournal(TableHistory &history, const std::vector<JournalRecord> &records);

} // namespace tabwick
