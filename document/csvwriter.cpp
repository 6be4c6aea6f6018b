#include "csvwriter.h"

#include "checksum.h"
#include "fileerror.h"

#include <QBuffer>
#include <QIODevice>

#include <algorithm>

namespace tabwick {

namespace {

// Gathers small pieces into large writes: one device call per megabyte
// instead of one per cell. The buffer grows with what is written, so a small
// table never costs a megabyte.
class ChunkedOutput
{
public:
    ChunkedOutput(QIODevice &out, StreamChecksum *checksum)
        : m_out(out)
        , m_checksum(checksum)
    {
    }

    void append(QByteArrayView bytes)
    {
        if (bytes.size() > room()) {
            if (!grow(bytes.size())) {
                flush();
                if (bytes.size() > Capacity) {
                    writeAll(bytes.data(), bytes.size());
                    return;
                }
            }
        }
        m_buffer.append(bytes);
    }

    void put(char byte)
    {
        if (room() == 0 && !grow(1))
            flush();
        m_buffer.append(byte);
    }

    void flush()
    {
        writeAll(m_buffer.constData(), m_buffer.size());
        m_buffer.resize(0);
    }

private:
    static constexpr qsizetype Capacity = 1024 * 1024;

    qsizetype room() const { return m_buffer.capacity() - m_buffer.size(); }

    // Makes room for `more` bytes by doubling, up to the capacity.
    bool grow(qsizetype more)
    {
        const qsizetype needed = m_buffer.size() + more;
        if (needed > Capacity)
            return false;
        m_buffer.reserve(std::min(Capacity, std::max(needed, 2 * m_buffer.capacity())));
        return true;
    }

    void writeAll(const char *data, qsizetype size)
    {
        if (m_checksum)
            m_checksum->add(QByteArrayView(data, size));
        while (size > 0) {
            const qint64 written = m_out.write(data, size);
            if (written <= 0) {
                const QString reason = m_out.errorString();
                throw FileError(reason.isEmpty() ? QStringLiteral("Write error") : reason);
            }
            data += written;
            size -= qsizetype(written);
        }
    }

    QIODevice &m_out;
    StreamChecksum *m_checksum;
    QByteArray m_buffer;
};

// Cells beyond a row's stored ones are empty: only their commas are written.
int paddingCommas(const CellTable &table, int row)
{
    return std::max(table.columnCount() - std::max(table.storedCellCount(row), 1), 0);
}

// An empty last row is the one a final line feed leaves behind.
int writtenRowCount(const CellTable &table)
{
    const int rows = table.rowCount();
    return rows > 0 && table.isRowEmpty(rows - 1) ? rows - 1 : rows;
}

} // namespace

void writeCsv(const CellTable &table, QIODevice &out, quint64 *checksum)
{
    StreamChecksum written;
    ChunkedOutput output(out, checksum ? &written : nullptr);
    const int rowsWritten = writtenRowCount(table);
    const bool crLf = table.lineEnd() == LineEnd::CarriageReturnLineFeed;
    for (int row = 0; row < rowsWritten; ++row) {
        // A row's stored cells lie joined by commas already: one copy each.
        output.append(table.line(row));
        for (int comma = paddingCommas(table, row); comma > 0; --comma)
            output.put(',');
        if (crLf)
            output.put('\r');
        output.put('\n');
    }
    output.flush();
    if (checksum)
        *checksum = written.value();
}

QByteArray csvLine(const CellTable &table, int row)
{
    if (row < 0 || row >= table.rowCount())
        return {};
    QByteArray line = table.line(row).toByteArray();
    line.append(paddingCommas(table, row), ',');
    return line;
}

qint64 csvSize(const CellTable &table)
{
    qint64 size = 0;
    const int rowsWritten = writtenRowCount(table);
    const int lineEndSize = table.lineEnd() == LineEnd::CarriageReturnLineFeed ? 2 : 1;
    for (int row = 0; row < rowsWritten; ++row)
        size += table.line(row).size() + paddingCommas(table, row) + lineEndSize;
    return size;
}

QByteArray csvBytes(const CellTable &table)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writeCsv(table, buffer);
    return bytes;
}

} // namespace tabwick
