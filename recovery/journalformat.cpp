/*
 * Turns a journal's document and its moves into framed bytes and reads them back. Encoding gathers
 * the fields of one payload in a Writer, which then puts the length and checksum before them.
 * Reading goes the other way: readJournal checks each frame, then has a Reader take the payload
 * apart in the order it was written. The document's frame must come first, and the records follow
 * in the order of their moves. Reading stops at the first frame that is cut short, damaged or not
 * understood, and what came before it is kept.
 */
#include "journalformat.h"

#include "checksum.h"

#include <QtEndian>

#include <cstring>

namespace tabwick {

namespace {

constexpr char DocumentTag = 'D';
// Goes up when the layout of a payload changes: decodeDocument refuses any other number, and
// readJournal then returns no document and no records.
constexpr quint8 FormatVersion = 1;
// The frame: the payload's length and its checksum, then the payload.
constexpr qsizetype FrameHead = 4 + 8;

class Writer
{
public:
    void tag(char tag) { m_bytes.append(tag); }
    void u8(quint8 value) { m_bytes.append(char(value)); }
    void u32(quint32 value) { fixed(qToLittleEndian(value)); }
    void i32(qint32 value) { fixed(qToLittleEndian(value)); }
    void i64(qint64 value) { fixed(qToLittleEndian(value)); }
    void u64(quint64 value) { fixed(qToLittleEndian(value)); }
    // The length goes first, in 32 bits, so a longer array would be written with a wrong length.
    // For a record, journalRecordFits has to be asked beforehand.
    void bytes(QByteArrayView bytes)
    {
        u32(quint32(bytes.size()));
        m_bytes.append(bytes);
    }

    // The payload in its frame.
    QByteArray framed() const
    {
        QByteArray frame;
        frame.reserve(FrameHead + m_bytes.size());
        const quint32 size = qToLittleEndian(quint32(m_bytes.size()));
        // Taken over the payload alone. A damaged length still shows, as the reader then hashes a
        // different run of bytes.
        const quint64 checksum = qToLittleEndian(Hash64::of(m_bytes));
        frame.append(reinterpret_cast<const char *>(&size), sizeof size);
        frame.append(reinterpret_cast<const char *>(&checksum), sizeof checksum);
        frame.append(m_bytes);
        return frame;
    }

private:
    template <typename T> void fixed(T value)
    {
        m_bytes.append(reinterpret_cast<const char *>(&value), sizeof value);
    }

    QByteArray m_bytes;
};

// Reads a payload; any read past its end fails it, and it must be used up.
class Reader
{
public:
    explicit Reader(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }

    bool ok() const { return m_ok; }
    bool atEnd() const { return m_ok && m_at == m_bytes.size(); }

    quint8 u8() { return fixed<quint8>(); }
    quint32 u32() { return qFromLittleEndian(fixed<quint32>()); }
    qint32 i32() { return qFromLittleEndian(fixed<qint32>()); }
    qint64 i64() { return qFromLittleEndian(fixed<qint64>()); }
    quint64 u64() { return qFromLittleEndian(fixed<quint64>()); }
    QByteArrayView bytes()
    {
        const qsizetype size = qsizetype(u32());
        if (!take(size))
            return {};
        return m_bytes.sliced(m_at - size, size);
    }

private:
    bool take(qsizetype size)
    {
        // Compared with what is left, not added to the position, so a huge length cannot overflow.
        // With 10 bytes and the position at 4, a take of 7 fails and the position stays at 4. A
        // failure is never cleared, so later reads fail too.
        m_ok = m_ok && size <= m_bytes.size() - m_at;
        if (m_ok)
            m_at += size;
        return m_ok;
    }

    template <typename T> T fixed()
    {
        // Stays zero when the read fails, so a decoder can read several fields in a row and check
        // once afterwards.
        T value {};
        // take() has already moved the position past the value, hence the step back to its start.
        if (take(sizeof value))
            std::memcpy(&value, m_bytes.data() + m_at - qsizetype(sizeof value), sizeof value);
        return value;
    }

    QByteArrayView m_bytes;
    qsizetype m_at = 0;
    bool m_ok = true;
};

std::optional<JournalDocument> decodeDocument(QByteArrayView payload)
{
    Reader in(payload);
    if (in.u8() != quint8(DocumentTag) || in.u8() != FormatVersion)
        return std::nullopt;
    JournalDocument document;
    const QByteArrayView path = in.bytes();
    document.size = in.i64();
    document.modifiedNanoseconds = in.i64();
    document.checksum = in.u64();
    document.columns = in.i32();
    // Catches a failed read as well as bytes left over, so none of the fields above needs its own
    // check.
    if (!in.atEnd())
        return std::nullopt;
    document.path = QString::fromUtf8(path);
    // A blank table has columns; a file's table takes its own.
    if (document.isBlank() ? document.columns < 1 || document.columns > MostBlankColumns
                           : document.columns != 0)
        return std::nullopt;
    return document;
}

std::optional<JournalRecord> decodeRecord(QByteArrayView payload)
{
    Reader in(payload);
    JournalRecord record;
    record.move = JournalRecord::Move(in.u8());
    if (record.move == JournalRecord::Move::Undo || record.move == JournalRecord::Move::Redo)
        return in.atEnd() ? std::optional(record) : std::nullopt;
    if (record.move != JournalRecord::Move::Step)
        return std::nullopt;
    TableStep &step = record.step;
    const quint8 kind = in.u8();
    // Relies on the kinds being numbered without a gap from EditCell to TakeCells; one added
    // outside that range would be refused here.
    if (kind < quint8(TableStep::Kind::EditCell) || kind > quint8(TableStep::Kind::TakeCells))
        return std::nullopt;
    step.kind = TableStep::Kind(kind);
    step.column = in.i32();
    step.row = in.i32();
    step.fixedRows = in.i32();
    step.bytes = in.bytes().toByteArray();
    const quint32 ends = in.u32();
    // Checked before the resize, so that a false count cannot ask for a huge allocation. An end
    // takes 4 bytes, so a payload of 100 bytes can hold 25 at most.
    if (!in.ok() || ends > quint32(payload.size() / 4))
        return std::nullopt;
    step.ends.resize(ends);
    for (quint32 &end : step.ends)
        end = in.u32();
    const quint32 cells = in.u32();
    // The same bound for cells, at 8 bytes each: a column and a row.
    if (!in.ok() || cells > quint32(payload.size() / 8))
        return std::nullopt;
    step.cells.resize(cells);
    for (CellPosition &cell : step.cells) {
        cell.column = in.i32();
        cell.row = in.i32();
    }
    if (!in.atEnd())
        return std::nullopt;
    return record;
}

} // namespace

QByteArray encodeJournalDocument(const JournalDocument &document)
{
    Writer out;
    out.tag(DocumentTag);
    out.u8(FormatVersion);
    out.bytes(document.path.toUtf8());
    out.i64(document.size);
    out.i64(document.modifiedNanoseconds);
    out.u64(document.checksum);
    out.i32(document.columns);
    return out.framed();
}

// Must match what encodeJournalRecord writes, field by field. A step with 5 bytes of text, one end
// and one cell takes 2 + 12 + 4 + 5 + 4 + 4 + 4 + 8 = 43 bytes; an undo or redo is its move byte
// alone. The sum is made in 64 bits, so a change too large for the frame's 32-bit length still
// gives its true size.
qint64 journalPayloadSize(const JournalRecord &record)
{
    if (record.move != JournalRecord::Move::Step)
        return 1;
    const TableStep &step = record.step;
    // The move and kind, column, row and fixed rows, then three counted lists.
    return 2 + 3 * 4 + 4 + step.bytes.size() + 4 + 4 * qint64(step.ends.size()) + 4
        + 8 * qint64(step.cells.size());
}

QByteArray encodeJournalRecord(const JournalRecord &record)
{
    Q_ASSERT(journalRecordFits(record));
    Writer out;
    out.u8(quint8(record.move));
    if (record.move == JournalRecord::Move::Step) {
        const TableStep &step = record.step;
        out.u8(quint8(step.kind));
        out.i32(step.column);
        out.i32(step.row);
        out.i32(step.fixedRows);
        out.bytes(step.bytes);
        out.u32(quint32(step.ends.size()));
        for (const quint32 end : step.ends)
            out.u32(end);
        out.u32(quint32(step.cells.size()));
        for (const CellPosition cell : step.cells) {
            out.i32(cell.column);
            out.i32(cell.row);
        }
    }
    return out.framed();
}

Journal readJournal(QByteArrayView bytes)
{
    Journal journal;
    // Fewer than 12 bytes left cannot hold a frame's head, so a head cut off by a crash ends the
    // loop.
    for (qsizetype at = 0; bytes.size() - at >= FrameHead;) {
        quint32 size;
        quint64 checksum;
        std::memcpy(&size, bytes.data() + at, sizeof size);
        std::memcpy(&checksum, bytes.data() + at + 4, sizeof checksum);
        size = qFromLittleEndian(size);
        if (qsizetype(size) > bytes.size() - at - FrameHead)
            break;
        const QByteArrayView payload = bytes.sliced(at + FrameHead, qsizetype(size));
        if (Hash64::of(payload) != qFromLittleEndian(checksum))
            break;
        if (!journal.document) {
            journal.document = decodeDocument(payload);
            if (!journal.document)
                break;
        } else {
            std::optional<JournalRecord> record = decodeRecord(payload);
            if (!record)
                break;
            journal.records.push_back(std::move(*record));
        }
        // The 43-byte payload above moves this on by 55, to the next frame's length.
        at += FrameHead + qsizetype(size);
    }
    return journal;
}

} // namespace tabwick
