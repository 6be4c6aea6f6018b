#include "csvparser.h"

#include "checksum.h"
#include "csvblock.h"
#include "fileerror.h"
#include "hugepages.h"

#include <QFile>

#include <QtAlgorithms>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <limits>
#include <optional>
#include <thread>

#include <unistd.h>

namespace tabwick {

namespace {

constexpr char Comma = ',';
constexpr char Quote = '"';
constexpr char LineFeed = '\n';
constexpr char CarriageReturn = '\r';
constexpr char EndOfData = 26;

// Room the hot loop may use between two checks: a row per byte of a block,
// plus the last row of the data.
constexpr size_t BlockRoom = CsvBlock::Size + 1;

constexpr size_t MaxColumns = size_t(std::numeric_limits<int>::max());
constexpr size_t MaxRows = size_t(std::numeric_limits<int>::max());

// Below this a file is split by one thread: a second one costs more than it saves.
constexpr qsizetype SplitInTwoFrom = 4 * 1024 * 1024;

using RowSlice = CellTable::RowSlice;

[[noreturn]] void tooLarge(const QString &what)
{
    throw FileError(what);
}

// Reserves room for count items, in huge pages where the system has them.
template <typename T> void reserveExactly(std::vector<T> &items, size_t count)
{
    if (count <= items.capacity())
        return;
    std::vector<T> larger;
    larger.reserve(count);
    adviseHugePages(larger.data(), count * sizeof(T));
    larger.insert(larger.end(), items.begin(), items.end());
    items.swap(larger);
}

// Removes every carriage return from data[from, size) in place; returns the
// new size. Blocks without one are moved whole. `crLfLines` comes in true
// when the lines before `from` may all end in a carriage return and a line
// feed, and goes out true when they do and so do those here, of which there
// is at least one; once it cannot, line feeds are no longer looked for.
qsizetype dropCarriageReturns(char *data, qsizetype size, qsizetype from, bool &crLfLines)
{
    qsizetype in = from;
    qsizetype out = from;
    bool feedSeen = false;
    bool feedsFollowReturns = crLfLines;
    quint64 returnBefore = 0; // bit 0 set when the byte before the block is one
    for (; in + CsvBlock::Size <= size; in += CsvBlock::Size) {
        const CsvBlock block(data + in, CsvBlock::Size);
        const quint64 returns = block.bitsOf(CarriageReturn);
        if (feedsFollowReturns) {
            const quint64 feeds = block.bitsOf(LineFeed);
            feedSeen = feedSeen || feeds != 0;
            feedsFollowReturns = (feeds & ~(returns << 1 | returnBefore)) == 0;
            returnBefore = returns >> 63;
        }
        if (returns == 0) {
            // out <= in, so this only overwrites bytes already read.
            std::memmove(data + out, data + in, CsvBlock::Size);
            out += CsvBlock::Size;
            continue;
        }
        for (int k = 0; k < CsvBlock::Size; ++k) {
            if (!(returns & (quint64(1) << k)))
                data[out++] = data[in + k];
        }
    }
    for (; in < size; ++in) {
        if (data[in] == LineFeed) {
            feedSeen = true;
            feedsFollowReturns = feedsFollowReturns && (returnBefore != 0);
        }
        returnBefore = data[in] == CarriageReturn;
        if (data[in] != CarriageReturn)
            data[out++] = data[in];
    }
    crLfLines = feedSeen && feedsFollowReturns;
    return out;
}

// Ends the data at its first byte 26 and drops its carriage returns; returns
// the new size. Writes to the buffer only when there is a carriage return to
// drop: writing copies a buffer the caller still shares. `lineEnd` says
// whether every line of the data ends in a carriage return and a line feed
// (the last one may have no line end).
qsizetype cleanUp(QByteArray &bytes, LineEnd &lineEnd)
{
    const char *data = bytes.constData();
    qsizetype size = bytes.size();
    if (const void *mark = std::memchr(data, EndOfData, size_t(size)))
        size = static_cast<const char *>(mark) - data;
    lineEnd = LineEnd::LineFeed;
    if (const void *first = std::memchr(data, CarriageReturn, size_t(size))) {
        const qsizetype firstReturn = static_cast<const char *>(first) - data;
        // A line feed before the first carriage return is one without it.
        bool crLfLines = !std::memchr(data, LineFeed, size_t(firstReturn));
        size = dropCarriageReturns(bytes.data(), size, firstReturn, crLfLines);
        if (crLfLines)
            lineEnd = LineEnd::CarriageReturnLineFeed;
    }
    return size;
}

// The lines of one part of the data, which begins where a line does.
struct Part
{
    std::vector<RowSlice> lines;
    size_t columns = 0;
    bool endsQuoted = false; // quoting is open where the part ends
    TextEncoding encoding = TextEncoding::Utf8;
    // Where the split stopped early: a carriage return or byte 26 means the
    // data must be cleaned first; the others mean it cannot be loaded.
    enum class Stop { None, Unclean, LineTooLong, TooManyFields, TooManyLines } stop = Stop::None;
};

// Splits data[from, to) into lines, noting where each begins, how long it
// is, whether quoting is open where it begins and how many cells it has.
// Cells are only counted: a line is split into them when it is needed.
class LineSplitter
{
public:
    LineSplitter(const char *data, qsizetype from, qsizetype to, qsizetype longestLine)
        : m_data(data)
        , m_from(from)
        , m_to(to)
        , m_longestLine(longestLine)
        , m_lineStart(from)
    {
    }

    // Stops at the first carriage return or byte 26, which the caller drops
    // before it splits again, and at a line it cannot hold. `rowsGuess` is
    // how many lines the part likely holds. Built twice: processors from
    // about 2013 on count bits and find the lowest one in one instruction
    // each, which this loop does for every line.
    [[gnu::target_clones("arch=x86-64-v3", "default")]] Part split(
        bool startsQuoted, size_t rowsGuess)
    {
        reserveExactly(m_part.lines, rowsGuess + 2 * BlockRoom);
        m_lineQuoted = startsQuoted;
        quint64 quoted = startsQuoted ? ~quint64(0) : 0;
        for (qsizetype pos = m_from; pos < m_to; pos += CsvBlock::Size) {
            makeRoom(pos);
            if (!splitBlock(CsvBlock(m_data + pos, m_to - pos), pos, quoted))
                return std::move(m_part);
        }
        m_part.endsQuoted = quoted != 0;
        // A last line needs no line feed; data without bytes is one line of
        // one empty cell.
        if ((m_lineStart < m_to || m_to == 0) && !endLine(m_to))
            return std::move(m_part);
        // Plain ASCII, the usual case, is known to be UTF-8 from the split.
        // A part begins and ends with a line, so the data is UTF-8 exactly
        // when each part is.
        if (m_nonAscii)
            m_part.encoding = detectEncoding(QByteArrayView(m_data + m_from, m_to - m_from));
        return std::move(m_part);
    }

private:
    // False where the split stops, with the part saying why. Forced inline:
    // a call per block costs the split about a tenth of its time.
    Q_ALWAYS_INLINE bool splitBlock(const CsvBlock &block, qsizetype pos, quint64 &quoted)
    {
        // Both are rare: one test per block instead of a pass of their own.
        if (Q_UNLIKELY(block.containsEither(CarriageReturn, EndOfData))) {
            m_part.stop = Part::Stop::Unclean;
            return false;
        }
        m_nonAscii = m_nonAscii || block.hasHighBytes();
        quint64 commas = block.bitsOf(Comma);
        const quint64 inside = dropQuotedCommas(commas, block.bitsOf(Quote), quoted);
        for (quint64 feeds = block.bitsOf(LineFeed); feeds != 0; feeds &= feeds - 1) {
            const uint bit = qCountTrailingZeroBits(feeds);
            const quint64 upToFeed = bitsUpTo(bit);
            m_commas += size_t(qPopulationCount(commas & upToFeed));
            commas &= ~upToFeed;
            if (!endLine(pos + bit))
                return false;
            m_lineQuoted = (inside >> bit) & 1;
        }
        m_commas += size_t(qPopulationCount(commas));
        return true;
    }

    void makeRoom(qsizetype done)
    {
        std::vector<RowSlice> &lines = m_part.lines;
        if (lines.capacity() - lines.size() >= BlockRoom)
            return;
        // Extrapolate from the bytes split so far rather than doubling, which
        // could nearly double the peak memory of a large file.
        const double share = double(m_to - m_from) / double(std::max<qsizetype>(done - m_from, 1));
        const size_t most = size_t(m_to - m_from) + 1;
        size_t wanted = size_t(std::min(double(lines.size()) * share * 1.1, double(most)));
        wanted = std::max(wanted, lines.size() + lines.size() / 4);
        reserveExactly(lines, wanted + 2 * BlockRoom);
    }

    bool endLine(qsizetype at)
    {
        const qsizetype size = at - m_lineStart;
        const size_t cells = m_commas + 1;
        if (Q_UNLIKELY(
                size > m_longestLine || cells > MaxColumns || m_part.lines.size() >= MaxRows)) {
            m_part.stop = size > m_longestLine ? Part::Stop::LineTooLong
                : cells > MaxColumns           ? Part::Stop::TooManyFields
                                               : Part::Stop::TooManyLines;
            return false;
        }
        RowSlice line;
        line.start = quint64(m_lineStart);
        line.quoted = m_lineQuoted;
        line.size = quint32(size);
        line.cellCount = quint32(cells);
        m_part.lines.push_back(line);
        m_part.columns = std::max(m_part.columns, cells);
        m_lineStart = at + 1;
        m_commas = 0;
        return true;
    }

    const char *m_data;
    qsizetype m_from;
    qsizetype m_to;
    qsizetype m_longestLine;
    qsizetype m_lineStart;
    bool m_lineQuoted = false;
    bool m_nonAscii = false;
    size_t m_commas = 0;
    Part m_part;
};

// Guesses how many lines `total` bytes hold from the first bytes of the
// `available` ones at data.
size_t guessLines(const char *data, qsizetype available, qsizetype total)
{
    const qsizetype sample = std::min<qsizetype>(available, 256 * 1024);
    const auto feeds = size_t(std::count(data, data + sample, LineFeed));
    const double scale = sample > 0 ? double(total) / double(sample) : 1.0;
    return size_t(double(feeds + 1) * scale * 1.05);
}

bool hasTwoCores()
{
    return std::thread::hardware_concurrency() >= 2;
}

// Splits data[from, to) with room for the lines of `roomFor` bytes: the
// first of two parts makes room for every line, so the second one's join it
// in place.
Part splitPart(const char *data, qsizetype from, qsizetype to, qsizetype longestLine,
    bool startsQuoted, qsizetype roomFor)
{
    return LineSplitter(data, from, to, longestLine)
        .split(startsQuoted, guessLines(data + from, to - from, roomFor));
}

// The second part's lines after the first's. Quoting is nearly always closed
// where a line ends, so the second part was split on that guess; in the rare
// case it was wrong, `splitSecondQuoted` splits it again.
template <typename SplitSecond> Part joined(Part first, Part second, SplitSecond splitSecondQuoted)
{
    if (first.stop != Part::Stop::None)
        return first;
    if (first.endsQuoted)
        second = splitSecondQuoted();
    if (second.stop != Part::Stop::None) {
        first.stop = second.stop;
        return first;
    }
    reserveExactly(first.lines, first.lines.size() + second.lines.size());
    first.lines.insert(first.lines.end(), second.lines.begin(), second.lines.end());
    first.columns = std::max(first.columns, second.columns);
    if (second.encoding != TextEncoding::Utf8)
        first.encoding = second.encoding;
    first.endsQuoted = second.endsQuoted;
    return first;
}

// The lines of the data, split in two parts by two threads where it is
// large: the second part begins after the line feed nearest past the middle.
Part splitLines(const char *data, qsizetype size, qsizetype longestLine)
{
    const void *feed = size >= SplitInTwoFrom && hasTwoCores()
        ? std::memchr(data + size / 2, LineFeed, size_t(size - size / 2))
        : nullptr;
    if (!feed)
        return splitPart(data, 0, size, longestLine, false, size);
    const qsizetype middle = static_cast<const char *>(feed) - data + 1;
    const auto splitSecond = [=](bool startsQuoted) {
        return splitPart(data, middle, size, longestLine, startsQuoted, size - middle);
    };
    auto second = std::async(std::launch::async, splitSecond, false);
    Part first = splitPart(data, 0, middle, longestLine, false, size);
    return joined(std::move(first), second.get(), [&] { return splitSecond(true); });
}

// The table over the bytes and their lines. A split that met a carriage
// return or a byte 26 stopped there: they are rare, so the bytes are then
// cleaned once and split again.
CellTable tableOf(QByteArray bytes, Part part, qsizetype longestLine)
{
    LineEnd lineEnd = LineEnd::LineFeed;
    if (part.stop == Part::Stop::Unclean) {
        const qsizetype size = cleanUp(bytes, lineEnd);
        part = splitLines(bytes.constData(), size, longestLine);
    }
    if (part.stop == Part::Stop::LineTooLong)
        tooLarge(QStringLiteral("The file has a line longer than %1 bytes, which cannot be loaded.")
                     .arg(longestLine));
    if (part.stop == Part::Stop::TooManyFields)
        tooLarge(QStringLiteral("The file has a line with too many fields to be loaded."));
    if (part.stop == Part::Stop::TooManyLines || part.lines.size() > MaxRows)
        tooLarge(QStringLiteral("The file has too many lines to be loaded."));
    CellTable table
        = CellTable::fromLines(std::move(bytes), std::move(part.lines), int(part.columns));
    table.setEncoding(part.encoding);
    table.setLineEnd(lineEnd);
    return table;
}

// Fills data[from, to) from the same offsets of the open file. False when
// the file ended sooner or the system refused.
bool readAt(int handle, char *data, qsizetype from, qsizetype to)
{
    while (from < to) {
        const ssize_t got = ::pread(handle, data + from, size_t(to - from), off_t(from));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        from += got;
    }
    return true;
}

// Fills data[from, to) as readAt() does, a segment of the checksum at a
// time, each hashed as soon as it is in, while it is still in the cache.
bool readAndHash(int handle, char *data, qsizetype from, qsizetype to, FileChecksum *checksum)
{
    while (from < to) {
        const qsizetype piece = std::min<qsizetype>(
            to, (from / FileChecksum::SegmentSize + 1) * FileChecksum::SegmentSize);
        if (!readAt(handle, data, from, piece))
            return false;
        if (checksum)
            checksum->hashSegmentsWithin(data, from, piece);
        from = piece;
    }
    return true;
}

// Reads a large file into `bytes`, which has its size, and splits it, each
// of two threads its half at once: most of a read's time goes into the
// system's zeroing and copying of fresh pages, which both cores then do.
// Nothing when a read failed or the file changed size meanwhile.
std::optional<Part> readAndSplitInTwo(
    int handle, QByteArray &bytes, qsizetype longestLine, FileChecksum *checksum)
{
    char *data = bytes.data();
    const qsizetype size = bytes.size();
    const qsizetype middle = size / 2;
    // Where the second part begins, just after the first line feed past the
    // middle: found first, so the first thread knows where its part ends.
    std::promise<qsizetype> secondStart;
    std::future<qsizetype> secondStartFound = secondStart.get_future();
    auto second = std::async(std::launch::async, [&, data, size, middle]() -> std::optional<Part> {
        qsizetype read = middle;
        qsizetype start = size;
        while (read < size) {
            const qsizetype to = std::min(size, read + 64 * 1024);
            if (!readAt(handle, data, read, to)) {
                secondStart.set_value(-1);
                return std::nullopt;
            }
            const void *feed = std::memchr(data + read, LineFeed, size_t(to - read));
            read = to;
            if (feed) {
                start = static_cast<const char *>(feed) - data + 1;
                break;
            }
        }
        secondStart.set_value(start);
        if (!readAndHash(handle, data, read, size, checksum))
            return std::nullopt;
        return splitPart(data, start, size, longestLine, false, size - start);
    });
    const bool firstRead = readAndHash(handle, data, 0, middle, checksum);
    const qsizetype start = secondStartFound.get();
    if (!firstRead || start < 0)
        return std::nullopt;
    Part first = splitPart(data, 0, start, longestLine, false, size);
    std::optional<Part> rest = second.get();
    char after;
    if (!rest || ::pread(handle, &after, 1, off_t(size)) != 0)
        return std::nullopt;
    return joined(std::move(first), std::move(*rest),
        [&] { return splitPart(data, start, size, longestLine, true, size - start); });
}

// A buffer for a whole file, in huge pages where the system has them.
QByteArray fileBuffer(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    adviseHugePages(bytes.data(), size_t(size));
    return bytes;
}

// The whole file, from its start to wherever it ends by now.
QByteArray readWhole(QFile &file)
{
    if (!file.seek(0))
        throw FileError(file.errorString());
    QByteArray bytes = fileBuffer(file.size());
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const qint64 got = file.read(bytes.data() + filled, bytes.size() - filled);
        if (got <= 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    if (file.error() == QFileDevice::NoError)
        bytes += file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileError(file.errorString());
    return bytes;
}

} // namespace

CellTable parseCsv(QByteArray bytes, qsizetype longestLine)
{
    // Line sizes are 32-bit.
    longestLine = std::clamp<qsizetype>(longestLine, 0, LongestCsvLine);
    Part part = splitLines(bytes.constData(), bytes.size(), longestLine);
    return tableOf(std::move(bytes), std::move(part), longestLine);
}

CellTable readCsv(QFile &file, qsizetype longestLine, quint64 *checksum)
{
    longestLine = std::clamp<qsizetype>(longestLine, 0, LongestCsvLine);
    const qsizetype size = file.size();
    if (size >= SplitInTwoFrom && hasTwoCores()) {
        QByteArray bytes = fileBuffer(size);
        FileChecksum sum(size);
        if (std::optional<Part> part
            = readAndSplitInTwo(file.handle(), bytes, longestLine, checksum ? &sum : nullptr)) {
            // Before the table may clean the bytes in place.
            if (checksum)
                *checksum = sum.value(bytes.constData());
            return tableOf(std::move(bytes), std::move(*part), longestLine);
        }
    }
    // A small file, or one that changed while it was read: read again, the plain way.
    QByteArray bytes = readWhole(file);
    if (checksum)
        *checksum = FileChecksum::of(bytes);
    return parseCsv(std::move(bytes), longestLine);
}

} // namespace tabwick
