#pragma once

#include "tablestep.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace tabwick {

constexpr qint32 MostBlankColumns = 256;

// What the steps of a journal apply to: a file as it stood when it was read
// or saved, or a blank table that no file holds.
struct JournalDocument
{
    QString path; // absolute; empty for a blank table
    qint64 size = 0;
    qint64 modifiedNanoseconds = 0;
    quint64 checksum = 0; // FileChecksum of the file's bytes
    qint32 columns = 0; // of a blank table: 1 at start-up, at most 256 from New

    bool isBlank() const { return path.isEmpty(); }
    friend bool operator==(const JournalDocument &, const JournalDocument &) = default;
};

// One move of the history: a step made (as a change of its own), or an undo
// or redo of the step before or after.
struct JournalRecord
{
    enum class Move : quint8 { Step = 'S', Undo = 'U', Redo = 'R' };

    Move move = Move::Step;
    TableStep step; // for Move::Step

    friend bool operator==(const JournalRecord &, const JournalRecord &) = default;
};

// A journal is its document, then one record per move. Each is framed by
// its length and a checksum (Hash64) of its bytes, so a record that a crash
// tore, and everything after it, is found and left out.
QByteArray encodeJournalDocument(const JournalDocument &document);
// Only for a record that fits the format (journalRecordFits).
QByteArray encodeJournalRecord(const JournalRecord &record);

// The longest payload a frame's 32-bit length can tell.
constexpr qint64 MostJournalPayloadBytes = 0xffffffff;
// The bytes of a record's payload, without building it.
qint64 journalPayloadSize(const JournalRecord &record);
inline bool journalRecordFits(const JournalRecord &record)
{
    return journalPayloadSize(record) <= MostJournalPayloadBytes;
}

struct Journal
{
    std::optional<JournalDocument> document;
    std::vector<JournalRecord> records;
};

// The longest valid start of a journal's bytes: its document and the
// records after it up to the first that is torn or not a record at all.
Journal readJournal(QByteArrayView bytes);

} // namespace tabwick
