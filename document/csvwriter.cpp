#include "csvwriter.h"

#include "fileerror.h"

#include <QBuffer>
#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <memory>

namespace tabwick {

namespace {

// Gathers small pieces into large writes: one device call per megabyte
// instead of one per cell.
class ChunkedOutput
{
public:
    explicit ChunkedOutput(QIODevice &out)
        : m_out(out)
        , m_buffer(std::make_unique_for_overwrite<char[]>(Capacity))
        , m_cursor(m_buffer.get())
    {
    }

    void append(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return;
        if (bytes.size() > room()) {
            flush();
            if (bytes.size() > Capacity) {
                writeAll(bytes.data(), bytes.size());
                return;
            }
        }
        std::memcpy(m_cursor, bytes.data(), size_t(bytes.size()));
        m_cursor += bytes.size();
    }

    void put(char byte)
    {
        if (room() == 0)
            flush();
        *m_cursor++ = byte;
    }

    void flush()
    {
        writeAll(m_buffer.get(), m_cursor - m_buffer.get());
        m_cursor = m_buffer.get();
    }

private:
    static constexpr qsizetype Capacity = 1024 * 1024;

    qsizetype room() const { return Capacity - (m_cursor - m_buffer.get()); }

    void writeAll(const char *data, qsizetype size)
    {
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
    std::unique_ptr<char[]> m_buffer;
    char *m_cursor;
};

} // namespace

void writeCsv(const CellTable &table, QIODevice &out)
{
    const int rows = table.rowCount();
    const int columns = table.columnCount();
    if (rows == 0)
        return;
    // An empty last row is the one a final line feed leaves behind.
    const int rowsWritten = table.isRowEmpty(rows - 1) ? rows - 1 : rows;

    ChunkedOutput output(out);
    for (int row = 0; row < rowsWritten; ++row) {
        // Neighbouring cells that already lie side by side with a comma
        // between them, as a loaded or edited row keeps them, go out in one
        // copy rather than one per cell.
        QByteArrayView pending;
        int stored = 0;
        // A match that never succeeds visits every stored cell in order.
        table.findInRow(row, 0, columns, [&](QByteArrayView cell) {
            if (stored++ == 0) {
                pending = cell;
                return false;
            }
            const char *after = pending.data() + pending.size();
            if (cell.data() == after + 1 && *after == ',') {
                pending = QByteArrayView(pending.data(), cell.data() + cell.size());
            } else {
                output.append(pending);
                output.put(',');
                pending = cell;
            }
            return false;
        });
        output.append(pending);
        // Cells beyond the stored ones are empty: only their commas remain.
        for (int column = std::max(stored, 1); column < columns; ++column)
            output.put(',');
        output.put('\n');
    }
    output.flush();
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
