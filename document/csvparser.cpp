#include "csvparser.h"

#include "csvblock.h"
#include "fileerror.h"
#include "hugepages.h"

#include <QtAlgorithms>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <future>
#include <limits>
#include <thread>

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
// new size. Blocks without one are moved whole.
qsizetype dropCarriageReturns(char *data, qsizetype size, qsizetype from)
{
    qsizetype in = from;
    qsizetype out = from;
    for (; in + CsvBlock::Size <= size; in += CsvBlock::Size) {
        const quint64 returns = CsvBlock(data + in).bitsOf(CarriageReturn);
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
        if (data[in] != CarriageReturn)
            data[out++] = data[in];
    }
    return out;
}

// Ends the data at its first byte 26 and drops its carriage returns; returns
// the new size. Writes to the buffer only when there is a carriage return to
// drop: writing copies a buffer the caller still shares.
qsizetype cleanUp(QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype size = bytes.size();
    if (const void *mark = std::memchr(data, EndOfData, size_t(size)))
        size = static_cast<const char *>(mark) - data;
    if (const void *first = std::memchr(data, CarriageReturn, size_t(size)))
        size = dropCarriageReturns(bytes.data(), size, static_cast<const char *>(first) - data);
    return size;
}

// The lines of one part of the data, which begins where a line does.
struct Part
{
    std::vector<RowSlice> lines;
    size_t columns = 0;
    bool endsQuoted = false; // quoting is open where the part ends
    bool nonAscii = false;
    bool unclean = false; // it holds a carriage return or a byte 26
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
    // before it splits again. `rowsGuess` is how many lines the part likely holds.
    Part split(bool startsQuoted, size_t rowsGuess)
    {
        reserveExactly(m_part.lines, rowsGuess + 2 * BlockRoom);
        m_lineQuoted = startsQuoted;
        quint64 quoted = startsQuoted ? ~quint64(0) : 0;
        for (qsizetype pos = m_from; pos < m_to; pos += CsvBlock::Size) {
            makeRoom(pos);
            const qsizetype left = m_to - pos;
            const CsvBlock block = left >= CsvBlock::Size
                ? CsvBlock(m_data + pos)
                : CsvBlock::partial(m_data + pos, left);
            // Both are rare: one test per block instead of a pass of their own.
            if (Q_UNLIKELY(block.containsEither(CarriageReturn, EndOfData))) {
                m_part.unclean = true;
                return std::move(m_part);
            }
            m_part.nonAscii = m_part.nonAscii || block.hasHighBytes();
            quint64 commas = block.bitsOf(Comma);
            const quint64 inside = dropQuotedCommas(commas, block.bitsOf(Quote), quoted);
            for (quint64 feeds = block.bitsOf(LineFeed); feeds != 0; feeds &= feeds - 1) {
                const uint bit = qCountTrailingZeroBits(feeds);
                const quint64 upToFeed = bitsUpTo(bit);
                m_commas += size_t(qPopulationCount(commas & upToFeed));
                commas &= ~upToFeed;
                endLine(pos + bit);
                m_lineQuoted = (inside >> bit) & 1;
            }
            m_commas += size_t(qPopulationCount(commas));
        }
        m_part.endsQuoted = quoted != 0;
        // A last line needs no line feed; data without bytes is one line of
        // one empty cell.
        if (m_lineStart < m_to || m_to == 0)
            endLine(m_to);
        return std::move(m_part);
    }

private:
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

    void endLine(qsizetype at)
    {
        const qsizetype size = at - m_lineStart;
        if (Q_UNLIKELY(size > m_longestLine))
            tooLarge(QStringLiteral("The file has a line longer than %1 bytes, which cannot be "
                                    "loaded.")
                         .arg(m_longestLine));
        const size_t cells = m_commas + 1;
        if (Q_UNLIKELY(cells > MaxColumns))
            tooLarge(QStringLiteral("The file has a line with too many fields to be loaded."));
        RowSlice line;
        line.start = quint64(m_lineStart);
        line.quoted = m_lineQuoted;
        line.size = quint32(size);
        line.cellCount = quint32(cells);
        m_part.lines.push_back(line);
        m_part.columns = std::max(m_part.columns, cells);
        m_lineStart = at + 1;
        m_commas = 0;
    }

    const char *m_data;
    qsizetype m_from;
    qsizetype m_to;
    qsizetype m_longestLine;
    qsizetype m_lineStart;
    bool m_lineQuoted = false;
    size_t m_commas = 0;
    Part m_part;
};

// Guesses the line count of the data from its start.
size_t guessLines(const char *data, qsizetype size)
{
    const qsizetype sample = std::min<qsizetype>(size, 256 * 1024);
    const auto feeds = size_t(std::count(data, data + sample, LineFeed));
    const double scale = sample > 0 ? double(size) / double(sample) : 1.0;
    return size_t(double(feeds + 1) * scale * 1.05);
}

// Where a second thread takes over: just after the line feed nearest past
// the middle, or `size` when the data is split by one thread.
qsizetype secondPartStart(const char *data, qsizetype size)
{
    if (size < SplitInTwoFrom || std::thread::hardware_concurrency() < 2)
        return size;
    const qsizetype middle = size / 2;
    const void *feed = std::memchr(data + middle, LineFeed, size_t(size - middle));
    return feed ? static_cast<const char *>(feed) - data + 1 : size;
}

// The lines of the clean data, split in two parts by two threads where it
// is large. Empty when the data turned out not to be clean.
Part splitLines(const char *data, qsizetype size, qsizetype longestLine)
{
    const qsizetype middle = secondPartStart(data, size);
    const size_t lines = guessLines(data, size);
    if (middle == size)
        return LineSplitter(data, 0, size, longestLine).split(false, lines);
    const double secondShare = double(size - middle) / double(size);
    const auto splitSecond = [=](bool startsQuoted) {
        return LineSplitter(data, middle, size, longestLine)
            .split(startsQuoted, size_t(double(lines) * secondShare));
    };
    // Quoting is nearly always closed where a line ends, so the second part
    // starts on that guess and is split again in the rare case it was wrong.
    auto second = std::async(std::launch::async, splitSecond, false);
    // The first part's room is for every line, so the second one's join it in place.
    Part first = LineSplitter(data, 0, middle, longestLine).split(false, lines);
    Part rest = second.get();
    if (first.unclean || rest.unclean) {
        first.unclean = true;
        return first;
    }
    if (first.endsQuoted)
        rest = splitSecond(true);
    reserveExactly(first.lines, first.lines.size() + rest.lines.size());
    first.lines.insert(first.lines.end(), rest.lines.begin(), rest.lines.end());
    first.columns = std::max(first.columns, rest.columns);
    first.nonAscii = first.nonAscii || rest.nonAscii;
    first.endsQuoted = rest.endsQuoted;
    return first;
}

} // namespace

CellTable parseCsv(QByteArray bytes, qsizetype longestLine)
{
    // Line sizes are 32-bit.
    longestLine = std::clamp<qsizetype>(longestLine, 0, LongestCsvLine);

    qsizetype size = bytes.size();
    Part part = splitLines(bytes.constData(), size, longestLine);
    if (part.unclean) {
        // Carriage returns and byte 26 are rare: the split stops at the first
        // one, and the data is cleaned once and split again.
        size = cleanUp(bytes);
        part = splitLines(bytes.constData(), size, longestLine);
    }
    if (part.lines.size() > MaxRows)
        tooLarge(QStringLiteral("The file has too many lines to be loaded."));
    // Plain ASCII, the usual case, is known to be UTF-8 from the split. The
    // encoding is judged on what the cells hold: the dropped carriage returns
    // and the bytes after a byte 26 are no part of the document.
    const TextEncoding encoding = part.nonAscii
        ? detectEncoding(QByteArrayView(bytes.constData(), size))
        : TextEncoding::Utf8;
    CellTable table = CellTable::fromLines(std::move(bytes), std::move(part.lines), int(part.columns));
    table.setEncoding(encoding);
    return table;
}

} // namespace tabwick
