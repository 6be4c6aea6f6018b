// The recovery journal: its format read back whole or up to a torn record,
// and the journal a history writes, replayed on the table it began at,
// giving the table the history left.

#include "failingallocations.h"

#include "cellwrite.h"
#include "clipboardcells.h"
#include "fieldcommands.h"
#include "journal.h"
#include "journalformat.h"
#include "journalsyncer.h"
#include "replacecells.h"
#include "rowcommands.h"
#include "sortrows.h"
#include "tableeditor.h"
#include "tablehistory.h"
#include "writecells.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

using namespace tabwick;

using HistoryMove = std::function<void(TableHistory &)>;

namespace {

const JournalDocument FileDocument { QStringLiteral("/data/game/units \u00e9.csv"), 1234,
    1765000000123456789, 0xfedcba9876543210, 0 };

std::vector<JournalRecord> everyKindOfRecord()
{
    using Kind = TableStep::Kind;
    using Move = JournalRecord::Move;
    return {
        { Move::Step, { Kind::EditCell, 2, 7, 0, QByteArray("a,\"b\"\xff\0c", 9), {}, {} } },
        { Move::Step, { Kind::EditCell, 0, 1, 0, QByteArray(), {}, {} } },
        { Move::Step, { Kind::Duplicate, 1, 3, 0, {}, {}, {} } },
        { Move::Step, { Kind::Insert, 0, 5, 0, {}, {}, {} } },
        { Move::Step, { Kind::Delete, 2, 4, 0, {}, {}, {} } },
        { Move::Step, { Kind::PutRow, 1, 2, 1, "x,,yz", { 1, 2, 5 }, {} } },
        { Move::Step,
            { Kind::EditCells, 0, 1, 0, "abc,d", { 2, 2, 5 }, { { 0, 1 }, { 2, 1 }, { 1, 3 } } } },
        { Move::Step,
            { Kind::PasteBlock, 1, 2, 0, "wxyz", { 1, 2, 3, 4 },
                { { 1, 2 }, { 2, 2 }, { 1, 3 }, { 2, 3 } } } },
        { Move::Step, { Kind::Reorder, 2, 3, 0, {}, { 2, 0, 3, 1 }, {} } },
        { Move::Undo, {} },
        { Move::Redo, {} },
    };
}

QByteArray journalBytes(const JournalDocument &document, const std::vector<JournalRecord> &records)
{
    QByteArray bytes = encodeJournalDocument(document);
    for (const JournalRecord &record : records)
        bytes += encodeJournalRecord(record);
    return bytes;
}

// A table of three columns, its header fixed, and units below it.
CellTable unitsTable(int units)
{
    CellTable table(3, units + 1);
    for (int row = 0; row <= units; ++row) {
        for (int column = 0; column < 3; ++column)
            table.setCell(
                column, row, "r" + QByteArray::number(row) + "c" + QByteArray::number(column));
    }
    table.setFixedRows(1);
    return table;
}

QByteArrayList rowsOf(const CellTable &table)
{
    QByteArrayList rows { "fixed " + QByteArray::number(table.fixedRows()) };
    for (int row = 0; row < table.rowCount(); ++row) {
        QByteArray text;
        for (int column = 0; column < table.columnCount(); ++column)
            text += table.cell(column, row).toByteArray() + '|';
        rows.append(text);
    }
    return rows;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestRecovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordsReadBackAsWritten();
    void tornTailIsLeftOut();
    void damagedRecordEndsTheJournal_data();
    void damagedRecordEndsTheJournal();
    void bigStepIsOneRecord();
    void replayGivesTheTableTheHistoryLeft_data();
    void replayGivesTheTableTheHistoryLeft();
    void journalIsTheUsersAlone();
    void discardedAndSavedWorkLeavesNoJournal();
    void failureIsToldOnceAndEditingGoesOn();
    void stepWithoutMemoryChangesNothing_data();
    void stepWithoutMemoryChangesNothing();
    void recoveryFolderIsNeverALink();
    void recordSizeAtTheFormatsLimit_data();
    void recordSizeAtTheFormatsLimit();
    void recordTooLongIsRefusedNotCut();
    void recordsReachTheDisk();
};

namespace {

// Bytes that read as zeros and take no memory: the zero page, mapped.
class ZeroBytes
{
public:
    explicit ZeroBytes(qint64 size)
        : m_size(size)
        , m_data(::mmap(
              nullptr, size_t(size), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0))
    {
    }
    ~ZeroBytes() { ::munmap(m_data, size_t(m_size)); }
    // The first `size` of them, not copied.
    QByteArray bytes(qint64 size) const
    {
        Q_ASSERT(size <= m_size);
        return QByteArray::fromRawData(static_cast<const char *>(m_data), qsizetype(size));
    }

private:
    qint64 m_size;
    void *m_data;
};

// A step of `payload` bytes in its journal record.
JournalRecord editOfPayload(const ZeroBytes &zeros, qint64 payload)
{
    const qint64 head = journalPayloadSize({ JournalRecord::Move::Step,
        { TableStep::Kind::EditCell, 0, 1, 0, QByteArray(), {}, {} } });
    return { JournalRecord::Move::Step,
        { TableStep::Kind::EditCell, 0, 1, 0, zeros.bytes(payload - head), {}, {} } };
}

} // namespace

void TestRecovery::recordsReadBackAsWritten()
{
    const std::vector<JournalRecord> records = everyKindOfRecord();
    for (const JournalDocument &document :
        { FileDocument, JournalDocument { QString(), 0, 0, 0, 1 },
            JournalDocument { QString(), 0, 0, 0, MostBlankColumns } }) {
        const Journal journal = readJournal(journalBytes(document, records));
        QVERIFY(journal.document);
        QVERIFY(*journal.document == document);
        QVERIFY(journal.records == records);
    }
    // A blank table has 1 to 256 columns; a file's table none of its own.
    for (const JournalDocument &document : { JournalDocument { QString(), 0, 0, 0, 0 },
             JournalDocument { QString(), 0, 0, 0, MostBlankColumns + 1 },
             JournalDocument { FileDocument.path, 1, 1, 1, 3 } })
        QVERIFY(!readJournal(journalBytes(document, records)).document);
    QVERIFY(!readJournal({}).document);
}

// A journal cut at any byte of its last records, as a crash leaves it, reads
// as the records that are whole.
void TestRecovery::tornTailIsLeftOut()
{
    const std::vector<JournalRecord> records = everyKindOfRecord();
    const QByteArray bytes = journalBytes(FileDocument, records);
    std::vector<qsizetype> ends { encodeJournalDocument(FileDocument).size() };
    for (const JournalRecord &record : records)
        ends.push_back(ends.back() + encodeJournalRecord(record).size());
    QCOMPARE(ends.back(), bytes.size());
    const qsizetype lastThree = ends[ends.size() - 4];
    for (qsizetype cut = lastThree; cut <= bytes.size(); ++cut) {
        const Journal journal = readJournal(QByteArrayView(bytes).first(cut));
        const auto whole
            = size_t(std::upper_bound(ends.begin(), ends.end(), cut) - ends.begin() - 1);
        QVERIFY(journal.document);
        QCOMPARE(journal.records.size(), whole);
        QVERIFY(std::equal(journal.records.begin(), journal.records.end(), records.begin()));
    }
    // Cut inside the document: nothing at all.
    QVERIFY(!readJournal(QByteArrayView(bytes).first(ends.front() - 1)).document);
}

void TestRecovery::damagedRecordEndsTheJournal_data()
{
    QTest::addColumn<int>("record");
    QTest::addColumn<int>("offset"); // into the record's frame
    QTest::addColumn<char>("byte");
    QTest::newRow("length too large") << 2 << 0 << char(0x7f);
    QTest::newRow("length one short") << 2 << 0 << char(0);
    QTest::newRow("checksum") << 2 << 5 << char(0x55);
    QTest::newRow("payload, first byte") << 2 << 12 << char('Q');
    QTest::newRow("payload, kind past the last") << 0 << 13 << char(6);
    QTest::newRow("payload, last byte") << 5 << -1 << char(0x42);
}

// A record whose bytes changed is no record: it and all after it are left out.
void TestRecovery::damagedRecordEndsTheJournal()
{
    QFETCH(int, record);
    QFETCH(int, offset);
    QFETCH(char, byte);
    const std::vector<JournalRecord> records = everyKindOfRecord();
    QByteArray bytes = encodeJournalDocument(FileDocument);
    qsizetype at = 0;
    for (int i = 0; i < int(records.size()); ++i) {
        const QByteArray frame = encodeJournalRecord(records[size_t(i)]);
        if (i == record)
            at = bytes.size() + (offset >= 0 ? offset : frame.size() + offset);
        bytes += frame;
    }
    QVERIFY(bytes[at] != byte);
    bytes[at] = byte;
    const Journal journal = readJournal(bytes);
    QCOMPARE(journal.records.size(), size_t(record));
}

void TestRecovery::bigStepIsOneRecord()
{
    using Kind = TableStep::Kind;
    const QByteArray megabyte(1 << 20, 'm');
    const std::vector<JournalRecord> records {
        { JournalRecord::Move::Step,
            { Kind::PutRow, 0, 1, 1, megabyte + ",x", { 1 << 20, (1 << 20) + 2 }, {} } },
        { JournalRecord::Move::Step, { Kind::EditCell, 1, 1, 0, megabyte, {}, {} } },
    };
    const Journal journal = readJournal(journalBytes(FileDocument, records));
    QVERIFY(journal.records == records);
}

void TestRecovery::replayGivesTheTableTheHistoryLeft_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("saves");
    for (const quint32 seed : { 1u, 2u, 3u })
        QTest::addRow("seed %u", seed) << seed << false;
    for (const quint32 seed : { 4u, 5u, 6u })
        QTest::addRow("seed %u, with saves", seed) << seed << true;
}

// Random changes, undo and redo, with saves in between that start the
// journal afresh from the table as saved (and later undo goes back past
// them): the journal replayed on the table it began at gives the table the
// history has, and undoing the replay goes back to that table.
void TestRecovery::replayGivesTheTableTheHistoryLeft()
{
    QFETCH(quint32, seed);
    QFETCH(bool, saves);
    QTemporaryDir folder;
    QRandomGenerator random(seed);
    CellTableEditor editor(unitsTable(4));
    TableHistory history(editor);
    history.startAfterRead();
    JournalWriter writer(history, folder.filePath(QStringLiteral("recovery")));
    const QString path = folder.filePath(QStringLiteral("units.csv"));
    writer.setDocument({ path, 1, 2, 3, 0 });
    const QString journalPath = JournalWriter::journalPath(writer.folder(), path);
    CellTable base = editor.table();

    for (int i = 0; i < 300; ++i) {
        const CellTable &table = editor.table();
        const int choice = int(random.bounded(14));
        const int row = table.fixedRows()
            + int(random.bounded(std::max(1, table.rowCount() - table.fixedRows())));
        const CellPosition at { int(random.bounded(3)), std::min(row, table.rowCount() - 1) };
        if (choice < 3) {
            history.stack().undo();
        } else if (choice < 4) {
            history.stack().redo();
        } else if (choice < 5 && saves) {
            history.markSaved();
            writer.setDocument({ path, 1, 2, 3, 0 });
            base = editor.table();
        } else if (table.rowCount() == 0) {
            insertRow(history, std::nullopt);
        } else if (choice < 7) {
            writeCell(history, at.column, at.row, "w" + QByteArray::number(i) + ",");
        } else if (choice < 8) {
            // Several cells at once in table order, as Replace All writes them.
            CellChanges changes;
            changes.add(at, "r" + QByteArray::number(i));
            if (at.row < table.rowCount() - 1)
                changes.add({ (at.column + 1) % 3, table.rowCount() - 1 }, "s");
            writeCells(history, QStringLiteral("Replace All"), std::move(changes));
        } else if (choice < 9) {
            duplicateRow(history, at);
        } else if (choice < 10) {
            insertRow(history, at);
        } else if (choice < 11) {
            sortRows(history, at.column, SortOrder(random.bounded(2)), at);
        } else if (choice < 12) {
            pasteText(history, at, QStringLiteral("p%1\tq\nr\ts").arg(i));
        } else {
            deleteRow(history, at);
        }

        const Journal journal = readJournal(readFile(journalPath));
        CellTableEditor replayEditor(base);
        TableHistory replayHistory(replayEditor);
        if (journal.document) {
            QCOMPARE(qsizetype(replayJournal(replayHistory, journal.records)),
                qsizetype(journal.records.size()));
        }
        QCOMPARE(rowsOf(replayEditor.table()), rowsOf(editor.table()));
        replayHistory.stack().setIndex(0);
        QCOMPARE(rowsOf(replayEditor.table()), rowsOf(base));
    }
}

void TestRecovery::journalIsTheUsersAlone()
{
    QTemporaryDir folder;
    CellTableEditor editor(unitsTable(2));
    TableHistory history(editor);
    JournalWriter writer(history, folder.filePath(QStringLiteral("state/tabwick/recovery")));
    writer.setDocument({ QString(), 0, 0, 0, 3 });
    writeCell(history, 0, 1, "x");
    const QString journalPath = JournalWriter::journalPath(writer.folder(), QString());
    QVERIFY(QFileInfo::exists(journalPath));
    const auto mode = [](const QString &path) {
        struct stat status;
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 0777
                                                                         : ~0u;
    };
    QCOMPARE(mode(journalPath), 0600u);
    QCOMPARE(mode(writer.folder()), 0700u);
}

// A save, a new history (a read or New after the question) and discard
// each remove the journal; the next move starts one again.
void TestRecovery::discardedAndSavedWorkLeavesNoJournal()
{
    QTemporaryDir folder;
    CellTableEditor editor(unitsTable(2));
    TableHistory history(editor);
    JournalWriter writer(history, folder.filePath(QStringLiteral("recovery")));
    const QString path = folder.filePath(QStringLiteral("units.csv"));
    writer.setDocument({ path, 1, 2, 3, 0 });
    const QString journalPath = JournalWriter::journalPath(writer.folder(), path);
    QVERIFY(!QFileInfo::exists(journalPath));
    const std::function<void()> endings[] = {
        [&] { history.markSaved(); },
        [&] { history.startAfterRead(); },
        [&] { history.startAfterNew(); },
        [&] { writer.discard(); },
    };
    int writes = 0;
    for (const auto &end : endings) {
        writeCell(history, 0, 1, "x" + QByteArray::number(++writes));
        QVERIFY(QFileInfo::exists(journalPath));
        end();
        QVERIFY(!QFileInfo::exists(journalPath));
    }
}

void TestRecovery::failureIsToldOnceAndEditingGoesOn()
{
    QTemporaryDir folder;
    // A file where the folder would be: no journal can go there.
    const QString blocked = folder.filePath(QStringLiteral("recovery"));
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    CellTableEditor editor(unitsTable(2));
    TableHistory history(editor);
    JournalWriter writer(history, blocked);
    writer.setDocument({ QString(), 0, 0, 0, 3 });
    QSignalSpy failures(&writer, &JournalWriter::failed);
    writeCell(history, 0, 1, "x");
    writeCell(history, 0, 1, "y");
    history.stack().undo();
    QCOMPARE(failures.size(), 1);
    QVERIFY(!failures.constFirst().constFirst().toString().isEmpty());
    QCOMPARE(editor.table().cell(0, 1), "x");
}

// A recovery folder that is a link to a shared folder: nothing is changed
// or written there, and the journal's failure is told.
void TestRecovery::recoveryFolderIsNeverALink()
{
    QTemporaryDir folder;
    const QString shared = folder.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkdir(shared));
    QVERIFY(QFile::setPermissions(shared, QFileDevice::Permissions(0x7777)));
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString recovery = folder.filePath(QStringLiteral("state/recovery"));
    QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("state"))));
    QVERIFY(QFile::link(shared, recovery));
    CellTableEditor editor(unitsTable(2));
    TableHistory history(editor);
    JournalWriter writer(history, recovery);
    QSignalSpy failures(&writer, &JournalWriter::failed);
    writer.setDocument({ QString(), 0, 0, 0, 3 });
    writeCell(history, 0, 1, "x");
    QCOMPARE(failures.size(), 1);
    struct stat status;
    QCOMPARE(::stat(QFile::encodeName(shared).constData(), &status), 0);
    QCOMPARE(status.st_mode & 07777, 01777u);
    QCOMPARE(QDir(shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList());
}

void TestRecovery::recordSizeAtTheFormatsLimit_data()
{
    QTest::addColumn<qint64>("payload");
    QTest::addColumn<bool>("fits");
    QTest::newRow("the longest a length can tell") << MostJournalPayloadBytes << true;
    QTest::newRow("one byte longer") << MostJournalPayloadBytes + 1 << false;
}

void TestRecovery::recordSizeAtTheFormatsLimit()
{
    QFETCH(qint64, payload);
    QFETCH(bool, fits);
    const ZeroBytes zeros(payload);
    const JournalRecord record = editOfPayload(zeros, payload);
    QCOMPARE(journalPayloadSize(record), payload);
    QCOMPARE(journalRecordFits(record), fits);
    // The size is the payload's, byte for byte, for every kind of record.
    for (const JournalRecord &small : everyKindOfRecord())
        QCOMPARE(journalPayloadSize(small) + 12, encodeJournalRecord(small).size());
}

// A change longer than a record can hold is refused with the failure, not
// written with its length cut (which would read as another change).
void TestRecovery::recordTooLongIsRefusedNotCut()
{
    QTemporaryDir folder;
    CellTableEditor editor(unitsTable(2));
    TableHistory history(editor);
    JournalWriter writer(history, folder.filePath(QStringLiteral("recovery")));
    writer.setDocument({ QString(), 0, 0, 0, 3 });
    QSignalSpy failures(&writer, &JournalWriter::failed);
    writeCell(history, 0, 1, "x");
    const ZeroBytes zeros(MostJournalPayloadBytes + 1);
    Q_EMIT history.moved(
        TableHistory::Move::Push, editOfPayload(zeros, MostJournalPayloadBytes + 1).step);
    writeCell(history, 0, 1, "y");
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures.constFirst().constFirst().toString().contains(
                 QStringLiteral("larger than a journal record can hold")),
        qPrintable(failures.constFirst().constFirst().toString()));
    const Journal journal = readJournal(readFile(writer.path()));
    QVERIFY(journal.document);
    QCOMPARE(journal.records.size(), size_t(1));
    QCOMPARE(QFileInfo(writer.path()).size(),
        encodeJournalDocument(*journal.document).size()
            + encodeJournalRecord(journal.records.front()).size());
}

// The flushes, counted through the syncer's seam, one round at a time as
// its thread would run them.
void TestRecovery::recordsReachTheDisk()
{
    QTemporaryDir folder;
    CellTableEditor editor(unitsTable(2));
    TableHistory history(editor);
    std::vector<int> flushed;
    auto syncer = std::make_unique<JournalSyncer>(
        [&](int file) {
            flushed.push_back(file);
            return true;
        },
        JournalSyncer::Rounds::Manual);
    JournalSyncer &rounds = *syncer;
    auto writer = std::make_unique<JournalWriter>(
        history, folder.filePath(QStringLiteral("recovery")), std::move(syncer));
    writer->setDocument({ QString(), 0, 0, 0, 3 });
    QSignalSpy failures(writer.get(), &JournalWriter::failed);

    rounds.runRound();
    QCOMPARE(flushed.size(), size_t(0)); // nothing written yet
    writeCell(history, 0, 1, "a");
    rounds.runRound();
    QCOMPARE(flushed.size(), size_t(1)); // a round after a record
    rounds.runRound();
    QCOMPARE(flushed.size(), size_t(1)); // a round without one
    writeCell(history, 0, 1, "b");
    history.stack().undo();
    rounds.runRound();
    QCOMPARE(flushed.size(), size_t(2)); // once for all the records since

    // A journal that stops on a failure is retired: its last records reach
    // the disk in the next round, and its descriptor is closed.
    writeCell(history, 0, 1, "c");
    const ZeroBytes zeros(MostJournalPayloadBytes + 1);
    Q_EMIT history.moved(
        TableHistory::Move::Push, editOfPayload(zeros, MostJournalPayloadBytes + 1).step);
    QCOMPARE(failures.size(), 1);
    const int retired = flushed.back();
    rounds.runRound();
    QCOMPARE(flushed.size(), size_t(3));
    QCOMPARE(::fcntl(retired, F_GETFD), -1);

    // A saved journal is deleted: nothing of it need reach the disk.
    writer->setDocument({ QString(), 0, 0, 0, 3 });
    writeCell(history, 0, 1, "d");
    history.markSaved();
    rounds.runRound();
    QCOMPARE(flushed.size(), size_t(3));

    // Stopping flushes what the last round left.
    writer->setDocument({ QString(), 0, 0, 0, 3 });
    writeCell(history, 0, 1, "e");
    writer.reset();
    QCOMPARE(flushed.size(), size_t(4));
}

QTEST_GUILESS_MAIN(TestRecovery)
namespace {

// A table with its history and journal, the journal begun by a first step.
struct JournalledTable
{
    explicit JournalledTable(const CellTable &table)
        : editor(table)
    {
        history.startAfterRead();
        writer.setDocument({ QString(), 0, 0, 0, table.columnCount() });
        writeCell(history, 0, 1, "journal begun");
    }

    // Everything a step may change.
    struct State
    {
        QByteArrayList rows;
        int steps;
        int index;
        QByteArray journal;
        friend bool operator==(const State &, const State &) = default;
    };
    State state() const
    {
        QUndoStack &stack = const_cast<TableHistory &>(history).stack();
        return { rowsOf(editor.table()), stack.count(), stack.index(),
            readFile(JournalWriter::journalPath(writer.folder(), QString())) };
    }

    QTemporaryDir folder;
    CellTableEditor editor;
    TableHistory history { editor };
    JournalWriter writer { history, folder.filePath(QStringLiteral("recovery")) };
};

// Rows enough that the row handles, and cells long enough that their bytes,
// take allocations of the size that FailingAllocations makes fail.
CellTable tableWithBigCells()
{
    CellTable table = unitsTable(2000);
    table.setCell(2, 5, QByteArray(20000, 'b'));
    table.setCell(1, 9, QByteArray(20000, 'c'));
    return table;
}

constexpr std::size_t BigAllocation = 16 * 1024;

} // namespace

void TestRecovery::stepWithoutMemoryChangesNothing_data()
{
    QTest::addColumn<HistoryMove>("before");
    QTest::addColumn<HistoryMove>("step");
    const HistoryMove nothing = [](TableHistory &) {};
    const QByteArray longText(30000, 'x');
    QTest::newRow("edit a cell") << nothing << HistoryMove([longText](TableHistory &history) {
        writeCell(history, 1, 7, longText);
    });
    QTest::newRow("replace in cells of several rows")
        << nothing << HistoryMove([longText](TableHistory &history) {
               CellChanges changes;
               for (int row = 3; row < 12; ++row)
                   changes.add({ row % 3, row }, longText.left(6000 + row));
               writeCells(history, QStringLiteral("Replace All"), std::move(changes));
           });
    // Every row written: the table builds its edit pool anew.
    const HistoryMove setColumn = [](TableHistory &history) {
        CellChanges changes;
        for (int row = 0; row < history.editor().table().rowCount(); ++row)
            changes.add({ 1, row }, QByteArray::number(row * 7));
        writeCells(history, QStringLiteral("Set Column"), std::move(changes));
    };
    QTest::newRow("write a column of every row") << nothing << setColumn;
    QTest::newRow("undo a column of every row")
        << setColumn << HistoryMove([](TableHistory &history) { history.stack().undo(); });
    QTest::newRow("insert a row") << nothing << HistoryMove([](TableHistory &history) {
        insertRow(history, { { 1, 5 } });
    });
    QTest::newRow("duplicate a row") << nothing << HistoryMove([](TableHistory &history) {
        duplicateRow(history, { { 1, 5 } });
    });
    QTest::newRow("delete a row") << nothing << HistoryMove([](TableHistory &history) {
        deleteRow(history, { { 1, 5 } });
    });
    QTest::newRow("sort") << nothing << HistoryMove([](TableHistory &history) {
        sortRows(history, 2, SortOrder::Descending, { { 0, 1 } });
    });
    // Every row written anew into fresh memory, the deleted field's cells
    // kept for its undo. Their undo writes into the pool the step left.
    QTest::newRow("insert a field") << nothing << HistoryMove([](TableHistory &history) {
        insertField(history, 2, { "nd", { 1, 2 } }, 2);
    });
    QTest::newRow("delete a field")
        << nothing << HistoryMove([](TableHistory &history) { deleteField(history, 1, 2); });
    const HistoryMove replace = [longText](TableHistory &history) {
        CellChanges changes;
        changes.add({ 0, 4 }, longText);
        changes.add({ 2, 8 }, longText);
        writeCells(history, QStringLiteral("Replace All"), std::move(changes));
    };
    QTest::newRow("undo a replacement")
        << replace << HistoryMove([](TableHistory &history) { history.stack().undo(); });
    QTest::newRow("redo a replacement") << HistoryMove([replace](TableHistory &history) {
        replace(history);
        history.stack().undo();
    }) << HistoryMove([](TableHistory &history) { history.stack().redo(); });
}

// A step that runs out of memory at any of its big allocations either fails
// with the table, the history and the journal as before it, or is made
// whole; a journal that has no memory for the step's record stops, and says
// so, behind a table that has the step.
void TestRecovery::stepWithoutMemoryChangesNothing()
{
    if (!FailingAllocations::Available)
        QSKIP("Allocations cannot be made to fail under AddressSanitizer");
    QFETCH(HistoryMove, before);
    QFETCH(HistoryMove, step);
    const CellTable table = tableWithBigCells();

    JournalledTable done(table);
    before(done.history);
    step(done.history);
    const JournalledTable::State afterStep = done.state();

    int failures = 0;
    for (long failAt = 0;; ++failAt) {
        JournalledTable f(table);
        before(f.history);
        const JournalledTable::State start = f.state();
        QSignalSpy journalFailed(&f.writer, &JournalWriter::failed);
        bool thrown = false;
        bool failed = false;
        {
            FailingAllocations failing(failAt, BigAllocation);
            try {
                step(f.history);
            } catch (const std::bad_alloc &) {
                thrown = true;
            }
            failed = failing.failed();
        }
        if (!failed)
            break;
        ++failures;
        const JournalledTable::State now = f.state();
        if (thrown) {
            QVERIFY2(now == start, qPrintable(QStringLiteral("allocation %1").arg(failAt)));
            QCOMPARE(journalFailed.size(), 0);
            continue;
        }
        QCOMPARE(now.rows, afterStep.rows);
        QCOMPARE(now.steps, afterStep.steps);
        QCOMPARE(now.index, afterStep.index);
        if (now.journal != afterStep.journal) {
            QCOMPARE(now.journal, start.journal);
            QCOMPARE(journalFailed.size(), 1);
        }
    }
    // The step has big allocations of its own, each of which was made to fail.
    QVERIFY(failures > 0);
}

#include "tst_recovery.moc"
