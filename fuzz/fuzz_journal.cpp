// Journals of any bytes: reading never fails, a journal cut short reads as
// the start of the whole one, what was read is written back the same, and
// replaying it on a table gives exactly what a plain model of the moves
// gives, stopping where the model stops. A recovery killed part way, its
// new journal cut where the input says, leaves the next start the whole
// journal to offer, and replaying that again gives the model's table.
//
// The input is turned into a journal first: a few records as given bytes,
// each framed with its right length and checksum (which no fuzzer would
// guess), then cut or damaged where the input says; or, when its first byte
// says so, the input bytes are the journal as they stand.

#include "checksum.h"
#include "fuzzcheck.h"
#include "journal.h"
#include "journalformat.h"
#include "journalsyncer.h"
#include "tableeditor.h"
#include "tablehistory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace tabwick;

namespace {

using fuzzcheck::require;

using Row = std::vector<QByteArray>;

// The table as plain rows, and the history as the states it can reach.
struct Model
{
    std::vector<Row> rows;
    int columns = 0;
    int fixedRows = 0;

    QByteArray cell(int column, int row) const
    {
        const Row &cells = rows[size_t(row)];
        return size_t(column) < cells.size() ? cells[size_t(column)] : QByteArray();
    }

    int allowedFixedRows(int wanted) const
    {
        return std::clamp(wanted, 0, std::max(int(rows.size()) - 1, 0));
    }

    void insert(int at, Row cells, int fixed)
    {
        cells.resize(std::min(cells.size(), size_t(columns)));
        at = std::clamp(at, fixedRows, int(rows.size()));
        rows.insert(rows.begin() + at, std::move(cells));
        fixedRows = allowedFixedRows(fixed);
    }

    void remove(int at)
    {
        if (fixedRows > 0 && (at < fixedRows || int(rows.size()) - 1 <= fixedRows))
            fixedRows = 0;
        rows.erase(rows.begin() + at);
    }

    // Every cell takes its text; the cells come in table order, each once.
    bool writeCells(const TableStep &step)
    {
        const int count = int(rows.size());
        if (step.cells.empty() || step.ends.size() != step.cells.size())
            return false;
        qint64 start = 0;
        qint64 previous = -1;
        for (size_t i = 0; i < step.cells.size(); ++i) {
            const CellPosition at = step.cells[i];
            const qint64 place = qint64(at.row) * columns + at.column;
            if (qint64(step.ends[i]) < start || at.column < 0 || at.column >= columns || at.row < 0
                || at.row >= count || place <= previous)
                return false;
            previous = place;
            start = qint64(step.ends[i]);
        }
        if (start != step.bytes.size())
            return false;
        start = 0;
        for (size_t i = 0; i < step.cells.size(); ++i) {
            Row &cells = rows[size_t(step.cells[i].row)];
            cells.resize(std::max(cells.size(), size_t(step.cells[i].column) + 1));
            cells[size_t(step.cells[i].column)] = step.bytes.sliced(start, step.ends[i] - start);
            start = step.ends[i];
        }
        return true;
    }

    // A count of rows from step.row on, all inside the table.
    bool rowRange(const TableStep &step) const
    {
        return step.ends.size() == 1 && step.ends[0] > 0 && step.row >= 0
            && qint64(step.row) + step.ends[0] <= qint64(rows.size()) && step.bytes.isEmpty()
            && step.cells.empty();
    }

    // Each row's cell count, then its cells' ends in its own line, each after
    // the one before and its comma; the lines use up the bytes.
    static bool rowsOf(const TableStep &step, std::vector<Row> &block)
    {
        qint64 lineStart = 0;
        for (size_t at = 0; at < step.ends.size();) {
            const quint32 cells = step.ends[at++];
            if (cells > step.ends.size() - at)
                return false;
            Row row;
            qint64 start = 0;
            for (quint32 i = 0; i < cells; ++i, ++at) {
                const qint64 end = step.ends[at];
                if (end < start || lineStart + end > step.bytes.size())
                    return false;
                row.push_back(step.bytes.sliced(lineStart + start, end - start));
                start = end + 1;
            }
            lineStart += cells == 0 ? 0 : step.ends[at - 1];
            block.push_back(std::move(row));
        }
        return !block.empty() && lineStart == step.bytes.size();
    }

    // Cells past the last row are left out.
    bool insertColumn(const TableStep &step)
    {
        const int count = int(rows.size());
        if (step.column < 0 || step.column > columns || step.row < 0 || step.row >= count
            || !step.cells.empty() || !std::is_sorted(step.ends.begin(), step.ends.end())
            || (step.ends.empty() ? 0 : qint64(step.ends.back())) != step.bytes.size())
            return false;
        qint64 start = 0;
        for (size_t row = 0; row < rows.size(); ++row) {
            Row &cells = rows[row];
            cells.resize(std::max(cells.size(), size_t(step.column)));
            const qint64 end = row < step.ends.size() ? qint64(step.ends[row]) : start;
            cells.insert(cells.begin() + step.column, step.bytes.sliced(start, end - start));
            start = end;
        }
        ++columns;
        return true;
    }

    // The step as a new state, or false when it does not fit; `changed`
    // false for a cell written with the text it holds.
    bool apply(const TableStep &step, bool &changed)
    {
        changed = true;
        const int count = int(rows.size());
        if (step.kind == TableStep::Kind::InsertColumn)
            return insertColumn(step);
        if (step.kind == TableStep::Kind::TakeCells)
            return takeCells(step);
        if (step.column < 0 || step.column >= columns)
            return false;
        const bool rowInside = step.row >= 0 && step.row < count;
        const bool placeInside = step.row >= 0 && step.row <= count;
        switch (step.kind) {
        case TableStep::Kind::EditCell:
            if (!rowInside)
                return false;
            changed = cell(step.column, step.row) != step.bytes;
            if (changed) {
                Row &cells = rows[size_t(step.row)];
                cells.resize(std::max(cells.size(), size_t(step.column) + 1));
                cells[size_t(step.column)] = step.bytes;
            }
            return true;
        case TableStep::Kind::Duplicate:
            if (!rowInside)
                return false;
            rows.push_back(rows[size_t(step.row)]);
            return true;
        case TableStep::Kind::Insert:
            if (!placeInside)
                return false;
            insert(step.row, {}, fixedRows);
            return true;
        case TableStep::Kind::Delete:
            if (!rowInside)
                return false;
            remove(step.row);
            return true;
        case TableStep::Kind::PutRow: {
            if (!placeInside || step.fixedRows < 0 || step.fixedRows > 1)
                return false;
            Row cells;
            qint64 start = 0;
            for (const quint32 end : step.ends) {
                if (qint64(end) < start || qint64(end) > step.bytes.size())
                    return false;
                cells.push_back(step.bytes.sliced(start, qint64(end) - start));
                start = qint64(end) + 1;
            }
            if ((step.ends.empty() ? 0 : qint64(step.ends.back())) != step.bytes.size())
                return false;
            insert(step.row, std::move(cells), step.fixedRows);
            return true;
        }
        case TableStep::Kind::EditCells:
            return writeCells(step);
        case TableStep::Kind::PasteBlock: {
            // A block: as many cells on its first row as wide, each in its place.
            const auto width = size_t(std::count_if(step.cells.begin(), step.cells.end(),
                [&](CellPosition at) { return at.row == step.row; }));
            if (width == 0)
                return false;
            for (size_t i = 0; i < step.cells.size(); ++i) {
                const CellPosition place { step.column + int(i % width),
                    step.row + int(i / width) };
                if (step.cells[i] != place)
                    return false;
            }
            return step.cells.size() % width == 0 && writeCells(step);
        }
        case TableStep::Kind::Reorder: {
            const int first = fixedRows > 0 ? std::min(2, count) : 0;
            if (!rowInside || !step.bytes.isEmpty() || !step.cells.empty()
                || step.ends.size() != size_t(count - first))
                return false;
            std::vector<Row> sorted(rows.begin(), rows.begin() + first);
            std::vector<bool> taken(step.ends.size());
            for (const quint32 from : step.ends) {
                if (from >= taken.size() || taken[from])
                    return false;
                taken[from] = true;
                sorted.push_back(rows[first + from]);
            }
            rows = std::move(sorted);
            return true;
        }
        case TableStep::Kind::InsertColumn:
            return false;
        case TableStep::Kind::DeleteColumn:
            if (step.column < 1 || !rowInside || !step.bytes.isEmpty() || !step.ends.empty()
                || !step.cells.empty())
                return false;
            for (Row &cells : rows) {
                if (cells.size() > size_t(step.column))
                    cells.erase(cells.begin() + step.column);
            }
            --columns;
            return true;
        case TableStep::Kind::RenameField:
            return step.cells.size() <= 2
                && std::all_of(step.cells.begin(), step.cells.end(),
                    [&](CellPosition at) {
                        return at.column == step.cells.front().column && at.row <= 1;
                    })
                && writeCells(step);
        case TableStep::Kind::DeleteRows: {
            if (!rowRange(step))
                return false;
            const int removed = int(step.ends[0]);
            if (fixedRows > 0 && (step.row < fixedRows || count - removed <= fixedRows))
                fixedRows = 0;
            rows.erase(rows.begin() + step.row, rows.begin() + step.row + removed);
            return true;
        }
        case TableStep::Kind::PutRows: {
            std::vector<Row> block;
            if (!placeInside || step.fixedRows < 0 || step.fixedRows > 1 || !step.cells.empty()
                || !rowsOf(step, block))
                return false;
            for (Row &cells : block)
                cells.resize(std::min(cells.size(), size_t(columns)));
            const int at = std::clamp(step.row, fixedRows, count);
            rows.insert(rows.begin() + at, block.begin(), block.end());
            fixedRows = allowedFixedRows(step.fixedRows);
            return true;
        }
        case TableStep::Kind::DuplicateRows: {
            if (!rowRange(step))
                return false;
            const std::vector<Row> copies(
                rows.begin() + step.row, rows.begin() + step.row + int(step.ends[0]));
            rows.insert(rows.end(), copies.begin(), copies.end());
            return true;
        }
        case TableStep::Kind::TakeCells:
            return false;
        }
        return false;
    }

    // Fields put in first (fixedRows n > 0) or taken out after (n < 0), each
    // place after the one before and never column 0; then the table grown
    // at the end, each new row with a cell, or cut back, never to the fixed
    // header alone; then the cells, all inside, written.
    bool takeCells(const TableStep &step)
    {
        const int count = int(rows.size());
        const qint64 fields = qAbs(qint64(step.fixedRows));
        const bool fieldsIn = step.fixedRows < 0;
        if (fields > qint64(step.cells.size()) || !std::is_sorted(step.ends.begin(), step.ends.end())
            || (step.ends.empty() ? 0 : qint64(step.ends.back())) != step.bytes.size())
            return false;
        Model taken = *this;
        size_t end = 0;
        int previous = 0;
        std::vector<int> fieldsOut;
        for (qint64 i = 0; i < fields; ++i) {
            const CellPosition place = step.cells[size_t(i)];
            if (place.column <= previous || place.column > (fieldsIn ? columns - 1 : taken.columns))
                return false;
            previous = place.column;
            if (fieldsIn) {
                if (place.row != 0)
                    return false;
                fieldsOut.push_back(place.column);
                continue;
            }
            if (place.row < 0 || place.row > count || size_t(place.row) > step.ends.size() - end)
                return false;
            for (int row = 0; row < count; ++row) {
                Row &cells = taken.rows[size_t(row)];
                cells.resize(std::max(cells.size(), size_t(place.column)));
                QByteArray text;
                if (row < place.row) {
                    const quint32 start = end == 0 ? 0 : step.ends[end - 1];
                    text = step.bytes.sliced(start, step.ends[end] - start);
                    ++end;
                }
                cells.insert(cells.begin() + place.column, text);
            }
            ++taken.columns;
        }
        const quint32 start = end == 0 ? 0 : step.ends[end - 1];
        TableStep rest { TableStep::Kind::TakeCells, step.column, step.row, 0,
            step.bytes.sliced(start), {}, { step.cells.begin() + fields, step.cells.end() } };
        for (size_t i = end; i < step.ends.size(); ++i)
            rest.ends.push_back(step.ends[i] - start);
        if (step.column < 0 || step.column >= taken.columns || step.row <= fixedRows
            || (step.row == count && step.cells.empty())
            || (rest.cells.empty() && !rest.ends.empty()))
            return false;
        int nextNewRow = count;
        for (const CellPosition at : rest.cells) {
            if (at.row >= step.row || at.row > nextNewRow)
                return false;
            nextNewRow += at.row == nextNewRow;
        }
        if (nextNewRow != std::max(step.row, count))
            return false;
        taken.rows.resize(size_t(std::max(step.row, count)));
        if (!rest.cells.empty() && !taken.writeCells(rest))
            return false;
        taken.rows.resize(size_t(step.row));
        for (auto column = fieldsOut.rbegin(); column != fieldsOut.rend(); ++column) {
            for (Row &cells : taken.rows) {
                if (cells.size() > size_t(*column))
                    cells.erase(cells.begin() + *column);
            }
            --taken.columns;
        }
        *this = std::move(taken);
        return true;
    }

    bool matches(const CellTable &table) const
    {
        if (table.rowCount() != int(rows.size()) || table.columnCount() != columns
            || table.fixedRows() != fixedRows)
            return false;
        for (int row = 0; row < int(rows.size()); ++row) {
            for (int column = 0; column < columns; ++column) {
                if (table.cell(column, row) != cell(column, row))
                    return false;
            }
        }
        return true;
    }
};

// How many records the model makes before one does not fit, and the state then.
qsizetype replayModel(Model &model, const std::vector<JournalRecord> &records)
{
    std::vector<Model> states { model };
    size_t index = 0;
    qsizetype made = 0;
    for (const JournalRecord &record : records) {
        if (record.move == JournalRecord::Move::Undo) {
            if (index == 0)
                break;
            --index;
        } else if (record.move == JournalRecord::Move::Redo) {
            if (index + 1 == states.size())
                break;
            ++index;
        } else {
            Model next = states[index];
            bool changed = false;
            if (!next.apply(record.step, changed))
                break;
            if (changed) {
                states.resize(index + 1);
                states.push_back(std::move(next));
                ++index;
            }
        }
        ++made;
    }
    model = states[index];
    return made;
}

QByteArray frame(QByteArrayView payload)
{
    QByteArray bytes(12, Qt::Uninitialized);
    const quint32 size = qToLittleEndian(quint32(payload.size()));
    const quint64 checksum = qToLittleEndian(Hash64::of(payload));
    std::memcpy(bytes.data(), &size, 4);
    std::memcpy(bytes.data() + 4, &checksum, 8);
    return bytes + payload.toByteArray();
}

// The journal the input describes.
QByteArray journalOf(const uint8_t *data, size_t size)
{
    const auto *bytes = reinterpret_cast<const char *>(data);
    if (data[0] % 8 == 0)
        return QByteArray(bytes + 1, qsizetype(size - 1));
    // Records of given bytes, each after a byte that says how long it is;
    // the first is a real document, so the records after it are read.
    QByteArray journal = encodeJournalDocument({ QString(), 0, 0, 0, 3 });
    size_t at = 3;
    while (at < size) {
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        journal += frame(QByteArrayView(bytes + at + 1, qsizetype(length)));
        at += 1 + length;
    }
    // Then cut short or one byte damaged, where the input says.
    const qsizetype where = size >= 3 ? (data[1] | data[2] << 8) % (journal.size() + 1) : 0;
    if (data[0] % 8 == 1)
        journal.truncate(where);
    else if (data[0] % 8 == 2 && where < journal.size())
        journal[where] = char(journal[where] ^ 0x5a);
    return journal;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

CellTable tableOf(const Model &model)
{
    CellTable table(model.columns, int(model.rows.size()));
    for (int row = 0; row < int(model.rows.size()); ++row) {
        for (int column = 0; column < model.columns; ++column)
            table.setCell(column, row, model.cell(column, row));
    }
    table.setFixedRows(model.fixedRows);
    return table;
}

// A recovery of `bytes` (the journal of `start`'s document) killed after
// its new journal had `cut` bytes: the next start offers the journal moved
// aside, whole, and the part copied is kept aside.
void crashDuringRecovery(
    const QByteArray &bytes, const Journal &journal, const Model &start, qsizetype cut)
{
    // In memory where the system has a folder for it: files on a disk
    // would cost more than the rest of the input.
    static const QTemporaryDir folder(QFileInfo(QStringLiteral("/dev/shm")).isDir()
            ? QStringLiteral("/dev/shm/fuzz_journal-XXXXXX")
            : QDir::tempPath() + QStringLiteral("/fuzz_journal-XXXXXX"));
    const QString recovery = folder.filePath(QStringLiteral("recovery"));
    const QString path = journal.document->path;
    QDir().mkpath(recovery);
    for (const QString &name : QDir(recovery).entryList(QDir::Files))
        QFile::remove(recovery + QLatin1Char('/') + name);
    QFile original(JournalWriter::journalPath(recovery, path));
    require(original.open(QIODevice::WriteOnly) && original.write(bytes) == bytes.size());
    original.close();

    CellTableEditor editor(tableOf(start));
    TableHistory history(editor);
    auto writer = std::make_unique<JournalWriter>(history, recovery,
        std::make_unique<JournalSyncer>([](int) { return true; }, JournalSyncer::Rounds::Manual));
    writer->setDocument(*journal.document);
    JournalSearch found = findLeftJournal(*writer, path);
    require(found.left && found.left->journal.records == journal.records);
    writer->beginRecovery(*found.left);
    replayJournal(history, found.left->journal.records);
    const QString remade = writer->path();
    writer.reset();
    const QByteArray copied = readFile(remade);
    if (!copied.isEmpty())
        require(QFile::resize(remade, std::min(cut, copied.size())));

    // Started again.
    CellTableEditor again(tableOf(start));
    TableHistory againHistory(again);
    JournalWriter next(againHistory, recovery,
        std::make_unique<JournalSyncer>([](int) { return true; }, JournalSyncer::Rounds::Manual));
    next.setDocument(*journal.document);
    found = findLeftJournal(next, path);
    require(found.left && found.left->journal.records == journal.records);
    require(QDir(recovery).entryList({ QStringLiteral("*.kept-*") }).size()
        == (copied.isEmpty() ? 0 : 1));
    Model model = start;
    require(replayJournal(againHistory, found.left->journal.records)
        == replayModel(model, journal.records));
    require(model.matches(again.table()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzcheck::ensureCoreApplication();
    if (size == 0)
        return 0;
    const QByteArray bytes = journalOf(data, size);
    const Journal journal = readJournal(bytes);
    if (!journal.document) {
        require(journal.records.empty());
        return 0;
    }

    // Cut anywhere, the journal reads as a start of itself.
    const Journal start = readJournal(QByteArrayView(bytes).first(bytes.size() / 2));
    require(start.records.size() <= journal.records.size());
    require(std::equal(start.records.begin(), start.records.end(), journal.records.begin()));

    // Written back, it reads the same.
    QByteArray again = encodeJournalDocument(*journal.document);
    for (const JournalRecord &record : journal.records)
        again += encodeJournalRecord(record);
    const Journal reread = readJournal(again);
    require(reread.document == journal.document && reread.records == journal.records);

    // Replayed on a table of its document (a small one for a file), it
    // gives what the model gives.
    Model model;
    if (journal.document->isBlank()) {
        model.columns = journal.document->columns;
        model.rows.assign(2, Row());
    } else {
        model.columns = 3;
        model.rows = { { "name", "a", "b" }, { "type", "x", "y" }, { "u1", "1", "2" } };
        model.fixedRows = 1;
    }
    const Model before = model;
    CellTableEditor editor(tableOf(model));
    TableHistory history(editor);
    const qsizetype made = replayJournal(history, journal.records);
    require(made == replayModel(model, journal.records));
    require(model.matches(editor.table()));

    // Files are slow beside the rest: one input in 64, and only for a
    // journal the folder can hold under its own document's name.
    const QString &path = journal.document->path;
    if (data[0] % 64 == 3 && !journal.records.empty()
        && (path.isEmpty() || QFileInfo(path).absoluteFilePath() == path))
        crashDuringRecovery(bytes, journal, before, size >= 5 ? data[3] | data[4] << 8 : 0);
    return 0;
}
