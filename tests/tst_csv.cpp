/*
 * Tests how CSV tables are read, written, quoted, judged for encoding and checksummed, with cells
 * compared as raw bytes. A reading test parses its input with parseCsv() or readCsv(), flattens
 * the table with cellsOf() and compares it with hand-written rows, with the plain second reader
 * readByteByByte(), or with both. Writing tests compare csvBytes() and csvSize() with expected
 * bytes, and send writeCsv() into files, a buffer and a device that takes little or refuses.
 * Random data comes from generators with fixed seeds, so a round that fails comes up again on the
 * next run.
 */
#include "cellquoting.h"
#include "checksum.h"
#include "csvparser.h"
#include "csvwriter.h"
#include "fileerror.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <limits>

using namespace tabwick;

using Rows = QList<QByteArrayList>;

// QTest stores the values of a data column by their meta-type, so the types used as columns are
// declared here. The macro has to stand outside every namespace.
Q_DECLARE_METATYPE(TextEncoding)
Q_DECLARE_METATYPE(CellQuoting)
Q_DECLARE_METATYPE(LineEnd)

namespace {

// Every cell of the table, each row as wide as the table.
Rows cellsOf(const CellTable &table)
{
    Rows rows;
    for (int row = 0; row < table.rowCount(); ++row) {
        QByteArrayList cells;
        // cell() takes the column first and the row second, the reverse of how the loops are
        // nested; setCell() has the same order.
        for (int column = 0; column < table.columnCount(); ++column)
            cells.append(table.cell(column, row).toByteArray());
        rows.append(cells);
    }
    return rows;
}

// The document format read one byte at a time, straight from its rules, as
// a second opinion on the block-wise reader.
Rows readByteByByte(QByteArrayView bytes)
{
    // One row is open from the start, so rows.last() is valid at the first byte. Each line feed
    // opens the next row at once, which leaves an empty row at the end after a final line feed.
    Rows rows(1);
    QByteArray field;
    // Lives outside the loop and is not reset at a line feed, so an unclosed quote goes on hiding
    // the commas of later lines.
    bool inQuotes = false;
    for (const char byte : bytes) {
        // Tested before the switch because a break inside the switch would leave only the switch.
        // Byte 26 ends the data even while quoting is open.
        if (byte == 26)
            break;
        switch (byte) {
        // Dropped wherever it stands, inside quotes too, so "a\rb" becomes the cell "ab".
        case '\r':
            break;
        case '\n':
            rows.last().append(field);
            field.clear();
            rows.append(QByteArrayList());
            break;
        case ',':
            // Inside quotes a comma is text. Outside it ends the field, and the field that follows
            // exists even if no byte comes after.
            if (inQuotes) {
                field.append(byte);
            } else {
                rows.last().append(field);
                field.clear();
            }
            break;
        case '"':
            // Quotes switch the state and also stay in the cell. A doubled quote switches twice
            // and so leaves the state as it was; nothing is unescaped.
            inQuotes = !inQuotes;
            field.append(byte);
            break;
        default:
            field.append(byte);
        }
    }
    // Settles the row still open at the end. After "a,b," it holds two cells and the pending field
    // is empty, so a third, empty cell is added. After "x\n" both row and field are empty, and the
    // row goes.
    if (!rows.last().isEmpty() || !field.isEmpty())
        rows.last().append(field);
    else
        rows.removeLast();
    // Input without any field, such as an empty file or carriage returns alone, still gives one
    // row with one empty cell. Callers can therefore use first() on the result.
    if (rows.isEmpty())
        rows.append(QByteArrayList { QByteArray() });
    // The widest row sets the width of the table, wherever it stands, so the padding has to wait
    // until every row is known.
    qsizetype columns = 0;
    // The const view keeps the range loop from detaching the shared list.
    for (const QByteArrayList &row : std::as_const(rows))
        columns = std::max(columns, row.size());
    for (QByteArrayList &row : rows) {
        // Padding goes on the right: "a,b,c\nd\n" gives the second row "d" and two empty cells.
        while (row.size() < columns)
            row.append(QByteArray());
    }
    return rows;
}

// Rows may be shorter than the table: the cells past their end are not set, and writes() counts on
// those being empty. A row longer than columns must not be passed, since the inner loop runs by
// the row's own length.
CellTable tableOf(int columns, const Rows &rows)
{
    CellTable table(columns, int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        for (int column = 0; column < rows[row].size(); ++column)
            table.setCell(column, row, rows[row][column]);
    }
    return table;
}

QByteArray repeated(char byte, qsizetype count)
{
    // QByteArray takes the count first. A count of 0 gives an empty array, which the block-edge
    // cases at offset 0 rely on.
    return QByteArray(count, byte);
}

// A cell of random bytes that never ends a field or a line on its own: no
// comma, line feed, carriage return or byte 26, and its quotes in pairs
// (sometimes around commas).
QByteArray randomCell(QRandomGenerator &random, int maxLength)
{
    // Draws again until the byte is none of the five that mean something to the reader. Quotes are
    // left out here because one alone would open quoting and hide the commas after the cell.
    const auto plainByte = [&random]() {
        while (true) {
            const char byte = char(random.bounded(256));
            if (byte != ',' && byte != '\n' && byte != '\r' && byte != 26 && byte != '"')
                return byte;
        }
    };
    QByteArray cell;
    // The bound of bounded() is exclusive, so the added 1 lets a cell reach maxLength; 0 gives an
    // empty cell.
    const int length = random.bounded(maxLength + 1);
    for (int i = 0; i < length; ++i)
        cell.append(plainByte());
    // About one cell in five gets a quoted run. It is built whole, with both its quotes, so
    // quoting opens and closes within the cell and its commas split nothing. The run adds 2 to 9
    // bytes, so a cell can be longer than maxLength.
    if (random.bounded(5) == 0) {
        QByteArray quoted("\"");
        const int inner = random.bounded(8);
        for (int i = 0; i < inner; ++i)
            quoted.append(random.bounded(3) == 0 ? ',' : plainByte());
        quoted.append('"');
        // The added 1 allows the place after the last byte, and makes the bound valid for an empty
        // cell too.
        cell.insert(random.bounded(cell.size() + 1), quoted);
    }
    return cell;
}

// A device that keeps what it is given, takes at most perCall bytes a call
// and, once it holds capacity bytes, reports a full disk and answers refusal.
class LimitedDevice : public QIODevice
{
public:
    LimitedDevice(qint64 capacity, qint64 perCall, qint64 refusal = -1)
        : m_capacity(capacity)
        , m_perCall(perCall)
        , m_refusal(refusal)
    {
        // Opened here because QIODevice::write() on a device that is not open fails without
        // reaching writeData().
        open(QIODevice::WriteOnly);
    }

    // Grows by exactly the count each call returns as taken, so it can be compared byte for byte
    // with what the writer was asked to write.
    QByteArray written;

protected:
    // QIODevice leaves this pure virtual, so it has to be defined although the device is opened
    // for writing alone.
    qint64 readData(char *, qint64) override { return -1; }

    qint64 writeData(const char *data, qint64 size) override
    {
        // With a capacity of 1000 and 999 bytes a call, a large write takes 999 bytes, the next
        // one 1, and the third is refused.
        const qint64 taken = std::min({ size, m_perCall, m_capacity - qint64(written.size()) });
        // Nothing taken is answered with the chosen refusal: -1 for an error, or 0 for a device
        // that makes no progress. A write of zero bytes ends here as well, full or not.
        if (taken <= 0) {
            // The dash lies outside Latin-1, so writeFailureThrows() also shows that the text
            // comes through what() as UTF-8.
            setErrorString(QStringLiteral("Plus de place sur le disque \u2014 disk full"));
            return m_refusal;
        }
        written.append(data, taken);
        return taken;
    }

private:
    qint64 m_capacity;
    qint64 m_perCall;
    qint64 m_refusal;
};

// Rows of ten 16-byte cells, together well past one write chunk.
CellTable largeTable(int rows)
{
    // Each row is 170 bytes, ten cells of 16 and ten delimiters, so 10000 rows make 1,700,000
    // bytes.
    QByteArray file;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < 10; ++column) {
            // Every cell holds its own number, so a piece of the output that is lost, repeated or
            // moved shows up in a comparison.
            file.append(QByteArray::number(row * 10 + column).rightJustified(16, '0'));
            file.append(column < 9 ? ',' : '\n');
        }
    }
    // Built by the parser and not by setCell(), so the writer gets a table of loaded cells.
    return parseCsv(file);
}

} // namespace

// QTest runs the private slots as tests. A slot whose name ends in _data is not a test of its own:
// it fills the table from which its namesake is run, once for each row. A new test needs its
// declaration here, and its _data slot needs exactly the same name before the suffix.
class CsvTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checksumOfEveryReadAndWrite_data();
    void checksumOfEveryReadAndWrite();
    void checksumSeesEveryByte();
    void reads_data();
    void reads();
    void readsAsTheRulesSayForRandomBytes();
    void rejectsOverlongLines_data();
    void rejectsOverlongLines();
    void judgesEncoding_data();
    void judgesEncoding();

    void writes_data();
    void writes();
    void writesBackWhatWasRead_data();
    void writesBackWhatWasRead();
    void rereadsEditedCells_data();
    void rereadsEditedCells();
    void quotesCellsToReadBack_data();
    void quotesCellsToReadBack();
    void keepsLineEnds_data();
    void keepsLineEnds();
    void readsLargeFilesSplitInTwoAsOne_data();
    void readsLargeFilesSplitInTwoAsOne();
    void roundTripsNormalFiles();
    void writesThroughShortWrites();
    void writeFailureThrows_data();
    void writeFailureThrows();
    void writeToReadOnlyFileThrows();
};

// Expected rows are written at the full width of the table, with the empty cells spelled out,
// because cellsOf() returns them so and reads() takes the column count from the first row.
void CsvTest::reads_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Rows>("expected");

    QTest::newRow("two lines ended by line feeds")
        << QByteArrayLiteral("name,type\nx,y\n") << Rows { { "name", "type" }, { "x", "y" } };
    QTest::newRow("carriage return plus line feed")
        << QByteArrayLiteral("name,type\r\nx,y\r\n") << Rows { { "name", "type" }, { "x", "y" } };
    QTest::newRow("last line without line feed")
        << QByteArrayLiteral("a,b\r\nc,d") << Rows { { "a", "b" }, { "c", "d" } };
    QTest::newRow("wider later line widens the table") << QByteArrayLiteral(
        "a,b,c\nd,e,f,g,h\n") << Rows { { "a", "b", "c", "", "" }, { "d", "e", "f", "g", "h" } };
    QTest::newRow("narrower later line reads empty cells")
        << QByteArrayLiteral("a,b,c\nd\n") << Rows { { "a", "b", "c" }, { "d", "", "" } };
    QTest::newRow("trailing comma adds an empty field")
        << QByteArrayLiteral("a,b,") << Rows { { "a", "b", "" } };
    QTest::newRow("empty line is a row of empty cells")
        << QByteArrayLiteral("a,b\n\nc,d\n") << Rows { { "a", "b" }, { "", "" }, { "c", "d" } };
    QTest::newRow("only commas") << QByteArrayLiteral(",,\n") << Rows { { "", "", "" } };
    // One line feed ends one empty line and opens no further row, so this reads the same as an
    // empty file.
    QTest::newRow("only a line feed") << QByteArrayLiteral("\n") << Rows { { "" } };
    QTest::newRow("two line feeds") << QByteArrayLiteral("\n\n") << Rows { { "" }, { "" } };
    QTest::newRow("empty file") << QByteArray() << Rows { { "" } };
    QTest::newRow("only carriage returns") << QByteArrayLiteral("\r\r\r") << Rows { { "" } };
    // The literal is split because a hex escape takes every hex digit after it, and the "a" would
    // be read as part of the byte.
    QTest::newRow("byte 26 first") << QByteArrayLiteral("\x1A"
                                                        "a,b\n")
                                   << Rows { { "" } };
    QTest::newRow("quoted comma does not split")
        << QByteArrayLiteral("\"a,b\",c") << Rows { { "\"a,b\"", "c" } };
    // The quotes open, close, open, then close, open, close. The comma after y falls in the second
    // open stretch, the one before w after the last close.
    QTest::newRow("doubled quotes stay and keep one field")
        << QByteArrayLiteral("\"x\"\"y,z\"\"\",w\n") << Rows { { "\"x\"\"y,z\"\"\"", "w" } };
    QTest::newRow("quote in mid-field opens quoting")
        << QByteArrayLiteral("a\"b,c\"d,e") << Rows { { "a\"b,c\"d", "e" } };
    // The line feed ends the row although quoting is open, and the quote after d closes what the
    // first line opened. So the comma after c is text and the one before e splits.
    QTest::newRow("line feed inside quotes ends the row, quoting goes on") << QByteArrayLiteral(
        "a,\"b\nc,d\",e\nf,g\n") << Rows { { "a", "\"b" }, { "c,d\"", "e" }, { "f", "g" } };
    QTest::newRow("unclosed quote swallows the commas of later lines")
        << QByteArrayLiteral("\"a,b\nc,d\ne,f\n") << Rows { { "\"a,b" }, { "c,d" }, { "e,f" } };
    QTest::newRow("carriage return inside quotes is dropped")
        << QByteArrayLiteral("\"a\r,b\",c") << Rows { { "\"a,b\"", "c" } };
    QTest::newRow("carriage return inside a cell is dropped")
        << QByteArrayLiteral("a\rb,c\r") << Rows { { "ab", "c" } };
    QTest::newRow("final carriage return keeps the last line")
        << QByteArrayLiteral("a,b\nc,d\r") << Rows { { "a", "b" }, { "c", "d" } };
    QTest::newRow("lines ended by carriage returns alone are one line")
        << QByteArrayLiteral("a\rb\rc") << Rows { { "abc" } };
    QTest::newRow("byte 26 after the last line feed")
        << QByteArrayLiteral("x\n\x1Atrailing") << Rows { { "x" } };
    // The bytes before byte 26 still make a row, though no line feed ended them.
    QTest::newRow("byte 26 within a line") << QByteArrayLiteral("ab\x1A"
                                                                "cd\nef")
                                           << Rows { { "ab" } };
    // The width is 2, not 3: the wider line lies behind byte 26 and does not count.
    QTest::newRow("byte 26 hides wider lines and carriage returns") << QByteArrayLiteral(
        "a,b\n\x1A"
        "c,d,e\r\n") << Rows { { "a", "b" } };
    // QByteArrayLiteral takes its length from the literal. A plain string would end at the first
    // NUL, and the cell "\0" would turn into an empty one.
    QTest::newRow("NUL bytes") << QByteArrayLiteral("a\0b,\0\n\0")
                               << Rows { { QByteArrayLiteral("a\0b"), QByteArrayLiteral("\0") },
                                      { QByteArrayLiteral("\0"), "" } };
    // Bytes that are no valid UTF-8 pass through unchanged, since the reader splits bytes and not
    // characters.
    QTest::newRow("invalid UTF-8") << QByteArrayLiteral("\xC3\x28,\xFF\xFE\n\xE2\x82")
                                   << Rows { { "\xC3\x28", "\xFF\xFE" }, { "\xE2\x82", "" } };

    QByteArray high;
    for (int byte = 128; byte < 256; ++byte)
        high.append(char(byte));
    // These bytes are negative where char is signed, and still have to count as plain text. The
    // first cell alone fills two blocks of 64.
    QTest::newRow("bytes 128 to 255") << high + ',' + high.left(3) + '\n' + high.right(70)
                                      << Rows { { high, high.left(3) }, { high.right(70), "" } };

    // All 256 byte values but the five with a meaning, so 251 bytes, NUL among them.
    QByteArray plain;
    for (int byte = 0; byte < 256; ++byte) {
        if (byte != ',' && byte != '\n' && byte != '\r' && byte != '"' && byte != 26)
            plain.append(char(byte));
    }
    QTest::newRow("every byte that delimits nothing") << plain + ",x" << Rows { { plain, "x" } };

    // The reader looks at 64 bytes at a time; delimiters on and around the
    // edges of its blocks and their 16-byte parts.
    for (const int at : { 0, 1, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 127, 128, 129 }) {
        // The text before the delimiter is as long as the offset, so the delimiter itself falls
        // exactly on byte "at", counted from 0.
        const QByteArray before = repeated('x', at);
        QTest::addRow("comma at %d", at) << before + ",y" << Rows { { before, "y" } };
        QTest::addRow("line feed at %d", at) << before + "\ny" << Rows { { before }, { "y" } };
        // The opening quote is byte 0, so one x fewer puts the comma on byte "at". Offsets 0 and 1
        // both give a comma on byte 1.
        QTest::addRow("quoted comma at %d", at) << "\"" + repeated('x', std::max(at - 1, 0))
                + ",\",z" << Rows { { "\"" + repeated('x', std::max(at - 1, 0)) + ",\"", "z" } };
        // The first line takes two bytes, so "q" falls on byte "at" and is the last byte of the
        // input. Offsets below 2 put it on byte 2.
        QTest::addRow("line ending at %d without line feed", at)
            << "a\n" + before.left(std::max(at - 2, 0)) + "q"
            << Rows { { "a" }, { before.left(std::max(at - 2, 0)) + "q" } };
    }
    {
        // Quote opens at 60, the comma at 64 is quoted, the quote closes at 70.
        const QByteArray cell = repeated('x', 60) + "\"abc,efghi\"";
        QTest::newRow("quotes spanning a block edge") << cell + ",z" << Rows { { cell, "z" } };
    }
    {
        // The quote opens at byte 5 and closes at byte 161. The commas between them, at 36, 67,
        // 98, 129 and 160, lie in all three blocks, so the open state has to be carried over two
        // block edges.
        QByteArray cell = repeated('a', 5) + '"';
        for (int i = 0; i < 5; ++i)
            cell += repeated('b', 30) + ',';
        cell += '"';
        QTest::newRow("quotes spanning three blocks") << cell + ",end\n"
                                                      << Rows { { cell, "end" } };
    }
    {
        // The quote is byte 62 and the line feed byte 64, the first of the second block. Quoting
        // closes on byte 127, the last of that block, so the comma that splits is the first byte
        // of the third.
        const QByteArray first = repeated('a', 62) + "\"b";
        const QByteArray second = repeated('c', 60) + ",d\"";
        QTest::newRow("quoting carried over a line feed on a block edge") << first + '\n' + second
                + ",e\n" << Rows { { first, "" }, { second, "e" } };
    }
    {
        const QByteArray cell = repeated('L', 1000);
        const QByteArray line = cell + ',' + cell + ',' + cell;
        QTest::newRow("long lines") << line + '\n' + line + '\n'
                                    << Rows { { cell, cell, cell }, { cell, cell, cell } };
    }
    {
        // Cells and commas alternate over 399 bytes, so half the bytes of each full block are
        // delimiters.
        QByteArray line;
        QByteArrayList cells;
        for (int i = 0; i < 200; ++i) {
            line += QByteArray::number(i % 10) + (i < 199 ? "," : "");
            cells.append(QByteArray::number(i % 10));
        }
        QTest::newRow("many one-byte cells") << line << Rows { cells };
    }
    // 130 commas part 131 fields; they fill two blocks and run two bytes into a third.
    QTest::newRow("a block of commas")
        << repeated(',', 130) << Rows { QByteArrayList(131, QByteArray()) };
    QTest::newRow("a block of line feeds")
        << repeated('\n', 70) << Rows(70, QByteArrayList { QByteArray() });
    // 66 is even, so quoting is closed again when the comma comes, although the quotes run over a
    // block edge.
    QTest::newRow("a block of quotes hides nothing")
        << repeated('"', 66) + ",a" << Rows { { repeated('"', 66), "a" } };
    // The first carriage return is byte 101, so the block before it has none. The second line has
    // one field and is widened to 101 cells.
    QTest::newRow("carriage return first seen in a later block")
        << repeated(',', 100) + "a\r\nb"
        << Rows { QByteArrayList(100, QByteArray()) + QByteArrayList { "a" },
               QByteArrayList { "b" } + QByteArrayList(100, QByteArray()) };
    QTest::newRow("byte 26 in a later block") << repeated('x', 70) + "\x1A,y\n"
                                              << Rows { { repeated('x', 70) } };
    // The line feed is byte 63 and byte 26 is byte 64, so the last line ends exactly with its
    // block and nothing follows it.
    QTest::newRow("byte 26 first in a block") << repeated('x', 63) + "\n\x1A,y\n"
                                              << Rows { { repeated('x', 63) } };
    QTest::newRow("carriage return before byte 26 in one block")
        << repeated('x', 64) + "a\rb\x1A,c" << Rows { { repeated('x', 64) + "ab" } };
    // The counterpart of the case above: here the carriage return lies in the hidden part, so the
    // cell ends at "a".
    QTest::newRow("byte 26 before a carriage return in one block")
        << repeated('x', 64) + "a\x1A\rb,c" << Rows { { repeated('x', 64) + "a" } };
    // The carriage return goes but quoting stays open: the comma after it joins the 70 before it,
    // which makes 71.
    QTest::newRow("carriage return while quoting is open") << "\"" + repeated(',', 70)
            + "\r,\",z" << Rows { { "\"" + repeated(',', 71) + "\"", "z" } };
    // The carriage returns are bytes 15, 32 and 33, on either side of the edges between 16-byte
    // parts.
    QTest::newRow("carriage returns on block edges") << repeated('x', 15) + "\r" + repeated('y', 16)
            + "\r\r,z\r\n" << Rows { { repeated('x', 15) + repeated('y', 16), "z" } };
}

void CsvTest::reads()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Rows, expected);
    const QByteArray original = bytes;

    const CellTable table = parseCsv(bytes);

    QCOMPARE(table.rowCount(), int(expected.size()));
    QCOMPARE(table.columnCount(), int(expected.first().size()));
    QCOMPARE(cellsOf(table), expected);
    // Holds the second reader to the same hand-written rows; the random tests then use its answer
    // as the expected one.
    QCOMPARE(readByteByByte(bytes), expected);
    // A column one past the last reads as empty.
    QVERIFY(table.cell(table.columnCount(), 0).isEmpty());
    // The caller's buffer is shared, never changed.
    QCOMPARE(bytes, original);
}

void CsvTest::readsAsTheRulesSayForRandomBytes()
{
    QRandomGenerator random(20260611);
    // Seven of the eleven bytes are delimiters or quotes, so short inputs already hold many rows,
    // empty cells and open quotes. NUL and 255 stand for unusual text bytes.
    const QByteArray alphabet = QByteArrayLiteral("ab,,,\"\"\n\n\0\xFF");
    for (int round = 0; round < 4000; ++round) {
        // One round in ten may run to nearly 3000 bytes, over many blocks; the others stay below
        // 300.
        const int length = round % 10 == 0 ? random.bounded(3000) : random.bounded(300);
        // Carriage returns never, seldom or often: each takes another way
        // through the reader.
        const int returnOdds = std::array { 0, 400, 10 }[round % 3];
        QByteArray bytes;
        for (int i = 0; i < length; ++i) {
            // Byte 26 is kept rare because it hides all that follows it. The odds for a carriage
            // return are tested for zero before they are used as a bound, which has to be
            // positive.
            if (random.bounded(2000) == 0)
                bytes.append(char(26));
            else if (returnOdds > 0 && random.bounded(returnOdds) == 0)
                bytes.append('\r');
            else
                bytes.append(alphabet.at(random.bounded(int(alphabet.size()))));
        }
        const CellTable table = parseCsv(bytes);
        const Rows expected = readByteByByte(bytes);
        if (cellsOf(table) != expected) {
            // Names the round, which the fixed seed makes repeatable, and percent-encodes the
            // start of the data so that control bytes can be read in the log.
            QFAIL(qPrintable(QStringLiteral("round %1 differs; its data begins %2")
                                 .arg(round)
                                 .arg(QString::fromLatin1(bytes.left(120).toPercentEncoding()))));
        }
        QCOMPARE(table.columnCount(), int(expected.first().size()));
    }
}

void CsvTest::rejectsOverlongLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("fits");

    // With the longest line set to 100 bytes.
    const QByteArray longest = repeated('a', 50) + ',' + repeated('b', 49);
    // Together 162 bytes but each line below 100, so these must pass: the limit is for a line, not
    // for the file.
    const QByteArray lines = repeated('x', 70) + '\n' + repeated('y', 90) + '\n';
    QTest::newRow("longest line ended by a line feed") << longest + '\n' << true;
    QTest::newRow("longest line last, without line feed") << lines + longest << true;
    QTest::newRow("longest line between others") << lines + longest + '\n' + lines << true;
    // 103 bytes stand before the line feed, but the carriage returns are dropped and 100 count.
    QTest::newRow("carriage returns do not count") << longest + "\r\r\r\n" << true;
    QTest::newRow("beyond byte 26 does not count")
        << longest + '\n' + char(26) + repeated('z', 300) << true;
    QTest::newRow("one byte too long, line feed") << longest + "c\n" << false;
    QTest::newRow("one byte too long, last line") << lines + longest + 'c' << false;
    QTest::newRow("too long after many lines") << lines + lines + lines + longest + "c\nd\n"
                                               << false;
    // Quoting does not exempt a line: the two quotes and 150 commas count as 152 bytes.
    QTest::newRow("too long as one quoted field") << '"' + repeated(',', 150) + "\"\n" << false;
    // 101 commas and no text: the last field is empty, so the length comes from the delimiters
    // alone.
    QTest::newRow("too long as an empty last field") << repeated(',', 101) << false;
}

void CsvTest::rejectsOverlongLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, fits);

    // Each input is read under a limit of 100 and then under the default one. The second pass
    // shows that a refused input was refused for its length alone.
    if (fits)
        QCOMPARE(cellsOf(parseCsv(bytes, 100)), readByteByByte(bytes));
    else
        QVERIFY_THROWS_EXCEPTION(FileError, parseCsv(bytes, 100));
    // No limit below the one 32-bit offsets set.
    QCOMPARE(cellsOf(parseCsv(bytes)), readByteByByte(bytes));
}

void CsvTest::writes_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QByteArray>("expected");

    // The last row is left out when all its cells are empty, and an empty row anywhere else is
    // written with its commas.
    QTest::newRow("empty last row is dropped")
        << 3 << Rows { { "a", "b", "c" }, { "d", "e", "f" }, {} }
        << QByteArrayLiteral("a,b,c\nd,e,f\n");
    QTest::newRow("last row with text only in its last column")
        << 3 << Rows { { "a", "b", "c" }, {}, { "", "", "z" } }
        << QByteArrayLiteral("a,b,c\n,,\n,,z\n");
    // The rule is applied once: the row before the dropped one is now the last line, yet it stays.
    QTest::newRow("of two empty last rows only the last is dropped")
        << 3 << Rows { { "a", "b", "c" }, {}, {} } << QByteArrayLiteral("a,b,c\n,,\n");
    QTest::newRow("short rows are written full width")
        << 4 << Rows { { "a" }, { "", "b" } } << QByteArrayLiteral("a,,,\n,b,,\n");
    // The writer adds no quotes, so this row would read back as three cells. Quoting is up to the
    // caller, through quoteForReading().
    QTest::newRow("unquoted comma written unchanged")
        << 2 << Rows { { "a,b", "c" } } << QByteArrayLiteral("a,b,c\n");
    QTest::newRow("quoted text written with its quotes")
        << 2 << Rows { { "\"a,b\"", "c\"\"d" } } << QByteArrayLiteral("\"a,b\",c\"\"d\n");
    QTest::newRow("one empty cell") << 1 << Rows { { "" } } << QByteArray();
    QTest::newRow("one cell with text") << 1 << Rows { { "t" } } << QByteArrayLiteral("t\n");
    QTest::newRow("no rows") << 3 << Rows {} << QByteArray();
    // Two rows without cells: the last is dropped as empty and the other leaves just its line
    // feed.
    QTest::newRow("no columns") << 0 << Rows { {}, {} } << QByteArrayLiteral("\n");
    // Byte 26 is written like any other, although the reader would stop there.
    QTest::newRow("bytes written as they are")
        << 2 << Rows { { QByteArrayLiteral("\0\xFF\xC3\x28"), "\x80\x1A" } }
        << QByteArrayLiteral("\0\xFF\xC3\x28,\x80\x1A\n");
    // A single cell of 3,145,733 bytes, so the writer cannot count on a cell fitting into one
    // chunk.
    QTest::newRow("cell larger than a write chunk")
        << 2 << Rows { { repeated('x', 3 * 1024 * 1024 + 5), "y" } }
        << repeated('x', 3 * 1024 * 1024 + 5) + ",y\n";
}

void CsvTest::writes()
{
    QFETCH(int, columns);
    QFETCH(Rows, rows);
    QFETCH(QByteArray, expected);

    const CellTable table = tableOf(columns, rows);
    QCOMPARE(csvBytes(table), expected);
    // What a save checks the free space against.
    QCOMPARE(csvSize(table), expected.size());
}

void CsvTest::writesBackWhatWasRead_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("normal file unchanged")
        << QByteArrayLiteral("a,b\nc,d\n") << QByteArrayLiteral("a,b\nc,d\n");
    // The last line ends in a line feed alone, so the whole file is written with line feeds, and
    // the stray carriage return goes as well.
    QTest::newRow("carriage returns gone")
        << QByteArrayLiteral("a,b\r\nc,\rd\n") << QByteArrayLiteral("a,b\nc,d\n");
    QTest::newRow("a lone carriage return gone, CR LF line ends kept")
        << QByteArrayLiteral("a,b\r\nc,\rd\r\n") << QByteArrayLiteral("a,b\r\nc,d\r\n");
    QTest::newRow("line feed added after the last line")
        << QByteArrayLiteral("a,b\nc,d") << QByteArrayLiteral("a,b\nc,d\n");
    QTest::newRow("short lines gain commas")
        << QByteArrayLiteral("a,b,c\nd\n,e\n") << QByteArrayLiteral("a,b,c\nd,,\n,e,\n");
    // The literal is split so that the "c" is not taken as a digit of the hex escape.
    QTest::newRow("everything from byte 26 on gone") << QByteArrayLiteral("a\nb\x1A"
                                                                          "c\n")
                                                     << QByteArrayLiteral("a\nb\n");
    QTest::newRow("empty last line dropped")
        << QByteArrayLiteral("a,b\n,\n") << QByteArrayLiteral("a,b\n");
    QTest::newRow("empty line before the last kept")
        << QByteArrayLiteral("a\n\nb\n") << QByteArrayLiteral("a\n\nb\n");
    // Both lines read as one cell each, since the commas are quoted. They stand inside the cells
    // and are written back with them.
    QTest::newRow("unclosed quote kept")
        << QByteArrayLiteral("\"a,b\nc,d\n") << QByteArrayLiteral("\"a,b\nc,d\n");
    QTest::newRow("empty file") << QByteArray() << QByteArray();
    // Reads as one row with one empty cell, which is an empty last row for the writer, so no byte
    // is left.
    QTest::newRow("only a line feed") << QByteArrayLiteral("\n") << QByteArray();
}

void CsvTest::writesBackWhatWasRead()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, expected);

    const CellTable table = parseCsv(file);
    QCOMPARE(csvBytes(table), expected);
    QCOMPARE(csvSize(table), expected.size());
}

void CsvTest::rereadsEditedCells_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("rowAfterReading");

    QTest::newRow("unquoted comma splits the cell")
        << QByteArrayLiteral("x,y") << QByteArrayList { "x", "y", "end" };
    QTest::newRow("quoted comma keeps the cell")
        << QByteArrayLiteral("\"x,y\"") << QByteArrayList { "\"x,y\"", "end" };
    // The open quote hides the comma and the row has one cell left. The header line keeps the
    // table two columns wide, hence the empty second cell.
    QTest::newRow("lone quote joins the next cell")
        << QByteArrayLiteral("x\"y") << QByteArrayList { "x\"y,end", "" };
}

void CsvTest::rereadsEditedCells()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, rowAfterReading);

    // Loaded cells and edited ones are stored apart; both are written.
    CellTable table = parseCsv(QByteArrayLiteral("h1,h2\nold,end\n"));
    // Column 0 of row 1, the cell "old"; its neighbour "end" stays a loaded cell.
    table.setCell(0, 1, text);
    const QByteArray written = csvBytes(table);
    QCOMPARE(written, "h1,h2\n" + text + ",end\n");

    const CellTable reread = parseCsv(written);
    QCOMPARE(reread.rowCount(), 2);
    QCOMPARE(reread.columnCount(), int(rowAfterReading.size()));
    QCOMPARE(cellsOf(reread).at(1), rowAfterReading);
}

void CsvTest::quotesCellsToReadBack_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<CellQuoting>("quoting");

    using Q = CellQuoting;
    QTest::newRow("empty") << QByteArray() << Q::AsItIs;
    QTest::newRow("plain") << QByteArrayLiteral("Fighter") << Q::AsItIs;
    QTest::newRow("a comma") << QByteArrayLiteral("Fighter, light") << Q::Wrapped;
    QTest::newRow("a comma alone") << QByteArrayLiteral(",") << Q::Wrapped;
    QTest::newRow("a comma as the first byte") << QByteArrayLiteral(",a") << Q::Wrapped;
    QTest::newRow("a comma as the last byte") << QByteArrayLiteral("a,") << Q::Wrapped;
    QTest::newRow("two quotes") << QByteArrayLiteral("\"\"") << Q::AsItIs;
    // An odd count leaves quoting open, and wrapping adds two quotes, so the count stays odd. Such
    // a text is refused.
    QTest::newRow("one quote") << QByteArrayLiteral("\"") << Q::OddQuotes;
    QTest::newRow("a quote at the start") << QByteArrayLiteral("\"a") << Q::OddQuotes;
    QTest::newRow("a quote at the end") << QByteArrayLiteral("5\" gun") << Q::OddQuotes;
    QTest::newRow("a quote at each end") << QByteArrayLiteral("\"a\"") << Q::AsItIs;
    QTest::newRow("quoted already") << QByteArrayLiteral("\"Light, fast\"") << Q::AsItIs;
    // The comma stands between the first and the second quote and is hidden already, so nothing
    // has to be added.
    QTest::newRow("a comma between two quotes")
        << QByteArrayLiteral("5\" gun, 6\" gun") << Q::AsItIs;
    // Wrapped, the first added quote is closed by the one before hi, and the one after hi opens
    // again, so the comma is hidden until the last quote.
    QTest::newRow("quotes inside a wrapped text")
        << QByteArrayLiteral("say \"hi\", then") << Q::Wrapped;
    QTest::newRow("quotes at each end, then a comma") << QByteArrayLiteral("\"a\",b") << Q::Wrapped;
    QTest::newRow("two quotes side by side and a comma")
        << QByteArrayLiteral("a\"\"b,c") << Q::Wrapped;
    // Wrapping turns inside and outside around: it would hide the second comma and expose the
    // first. Neither form reads back as one cell.
    QTest::newRow("a comma in quotes and one outside")
        << QByteArrayLiteral("\"a,b\",c") << Q::CommasInAndOutOfQuotes;
    QTest::newRow("a row as it is saved")
        << QByteArrayLiteral("cafe,7,1,\"a, b\",3") << Q::CommasInAndOutOfQuotes;
    // The counterpart without quotes: all the commas are outside, so one pair around the text
    // hides them all.
    QTest::newRow("a row without quotes") << QByteArrayLiteral("scout,2,,,") << Q::Wrapped;
    // The odd quote decides and not the comma, as wrapping could not help here.
    QTest::newRow("a comma and an odd quote") << QByteArrayLiteral("a,\"") << Q::OddQuotes;
    // Quotes do not hide byte 26 from the reader, so no wrapping can save the text.
    QTest::newRow("byte 26") << QByteArrayLiteral("a\x1A"
                                                  "b")
                             << Q::EndOfData;
    QTest::newRow("byte 26 alone") << QByteArrayLiteral("\x1A") << Q::EndOfData;
    // This and the next case are the direct neighbours of byte 26, to catch a comparison that
    // takes in too much.
    QTest::newRow("byte 25") << QByteArrayLiteral("a\x19"
                                                  "b")
                             << Q::AsItIs;
    QTest::newRow("byte 27") << QByteArrayLiteral("a\x1B"
                                                  "b")
                             << Q::AsItIs;
    QTest::newRow("a line feed") << QByteArrayLiteral("a\nb") << Q::LineBreak;
    QTest::newRow("a carriage return") << QByteArrayLiteral("a\rb") << Q::LineBreak;
    QTest::newRow("bytes 9 and 11 beside the line feed") << QByteArrayLiteral("a\x09\x0B"
                                                                              "b")
                                                         << Q::AsItIs;
    QTest::newRow("bytes 12 and 14 beside the carriage return") << QByteArrayLiteral("a\x0C\x0E"
                                                                                     "b")
                                                                << Q::AsItIs;
    // Across the blocks the scan reads: bytes 63 and 64, and a last block of one byte.
    const QByteArray block(63, 'x');
    // The quotes are bytes 0 and 64, and the second is all there is of the second block.
    QTest::newRow("a quote in the first block, its partner in the second")
        << "\"" + block + "\"" << Q::AsItIs;
    QTest::newRow("a comma as byte 64 inside quotes opened in byte 0")
        << "\"" + block.first(62) + ",\"" << Q::AsItIs;
    QTest::newRow("a comma as byte 65, after the quotes closed")
        << "\"" + block + "\"," << Q::Wrapped;
    QTest::newRow("quoting open over two blocks") << "\"" + block + block << Q::OddQuotes;
    QTest::newRow("byte 26 as byte 64") << block + "\x1A" << Q::EndOfData;
    QTest::newRow("a line feed as byte 129") << block + block + "xx\n" << Q::LineBreak;
}

// The bytes quoteForReading() writes read back as the text's one cell, in
// any place of a row; a refused text has no such bytes, quoted or not.
void CsvTest::quotesCellsToReadBack()
{
    QFETCH(QByteArray, text);
    QFETCH(CellQuoting, quoting);

    // The cell stands once inside the row and once at its end, before a line feed. The "next" row
    // shows that the cell neither ended the data nor disturbed the line after it.
    const auto readsBack = [](const QByteArray &cell) {
        const Rows rows = cellsOf(parseCsv("x," + cell + ',' + cell + "\nnext"));
        return rows == Rows { { "x", cell, cell }, { "next", "", "" } };
    };
    QByteArray written = text;
    // quoteForReading() changes its argument in place, so it works on a copy and text stays as the
    // measure. cellQuoting() has to give the same verdict without adding anything.
    QCOMPARE(quoteForReading(written), quoting);
    QCOMPARE(cellQuoting(text), quoting);
    switch (quoting) {
    case CellQuoting::AsItIs:
        QCOMPARE(written, text);
        QVERIFY(readsBack(written));
        break;
    // The bare text must fail to read back, which shows that the quotes were needed and not just
    // harmless.
    case CellQuoting::Wrapped:
        QCOMPARE(written, '"' + text + '"');
        QVERIFY(readsBack(written));
        QVERIFY(!readsBack(text));
        break;
    // The refused kinds: the bytes are left as they were, and neither the bare nor the wrapped
    // text reads back as the cell.
    default:
        QCOMPARE(written, text);
        QVERIFY(isRefused(quoting));
        QVERIFY(!readsBack(text));
        QVERIFY(!readsBack('"' + text + '"'));
    }
}

void CsvTest::keepsLineEnds_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<LineEnd>("lineEnd");
    QTest::addColumn<QByteArray>("saved");

    using L = LineEnd;
    QTest::newRow("line feeds") << QByteArrayLiteral("a,b\nc,d\n") << L::LineFeed
                                << QByteArrayLiteral("a,b\nc,d\n");
    QTest::newRow("CR LF after every line")
        << QByteArrayLiteral("a,b\r\nc,d\r\n") << L::CarriageReturnLineFeed
        << QByteArrayLiteral("a,b\r\nc,d\r\n");
    // A last line without a line end does not count against CR LF, and it gets one when saved.
    QTest::newRow("CR LF, the last line without a line end") << QByteArrayLiteral(
        "a,b\r\nc,d") << L::CarriageReturnLineFeed << QByteArrayLiteral("a,b\r\nc,d\r\n");
    // One line feed alone is enough for the whole file to be saved with line feeds.
    QTest::newRow("CR LF, one line with a line feed alone") << QByteArrayLiteral(
        "a,b\r\nc,d\ne,f\r\n") << L::LineFeed << QByteArrayLiteral("a,b\nc,d\ne,f\n");
    QTest::newRow("CR LF, the first line with a line feed alone")
        << QByteArrayLiteral("a,b\nc,d\r\n") << L::LineFeed << QByteArrayLiteral("a,b\nc,d\n");
    QTest::newRow("CR LF, the last line with a line feed alone")
        << QByteArrayLiteral("a,b\r\nc,d\n") << L::LineFeed << QByteArrayLiteral("a,b\nc,d\n");
    QTest::newRow("one line with CR LF")
        << QByteArrayLiteral("a,b\r\n") << L::CarriageReturnLineFeed
        << QByteArrayLiteral("a,b\r\n");
    // A carriage return without a line feed after it ends no line, so it says nothing about the
    // line ends.
    QTest::newRow("one line, a carriage return alone")
        << QByteArrayLiteral("a,b\r") << L::LineFeed << QByteArrayLiteral("a,b\n");
    QTest::newRow("one line, no line end")
        << QByteArrayLiteral("a,b") << L::LineFeed << QByteArrayLiteral("a,b\n");
    // Only the carriage return next to the line feed belongs to the line end; the one before it is
    // dropped as part of the text.
    QTest::newRow("CR CR LF") << QByteArrayLiteral("a\r\r\nb\r\r\n") << L::CarriageReturnLineFeed
                              << QByteArrayLiteral("a\r\nb\r\n");
    // Each carriage return follows its line feed, so it is dropped from the next line. The last
    // one makes no row of its own.
    QTest::newRow("LF CR") << QByteArrayLiteral("a\n\rb\n\r") << L::LineFeed
                           << QByteArrayLiteral("a\nb\n");
    QTest::newRow("CR LF, a line feed alone after byte 26") << QByteArrayLiteral(
        "a\r\nb\r\n\x1A"
        "c\nd\n") << L::CarriageReturnLineFeed << QByteArrayLiteral("a\r\nb\r\n");
    // A line feed ends the row even while quoting is open, so this line end counts like the
    // others.
    QTest::newRow("CR LF, quoting open over a line end")
        << QByteArrayLiteral("x,\"a\r\nb\",c\r\n") << L::CarriageReturnLineFeed
        << QByteArrayLiteral("x,\"a\r\nb\",c\r\n");
    QTest::newRow("empty") << QByteArray() << L::LineFeed << QByteArray();
    // The reader looks at 64 bytes at a time: a line end across two of them.
    const QByteArray line(63, 'x');
    // The carriage return is the last byte of one block and its line feed the first of the next,
    // so the pair can be seen only by looking across the edge.
    QTest::newRow("CR as byte 63, LF as byte 64") << line + "\r\n" + line
            + "\r\n" << L::CarriageReturnLineFeed << line + "\r\n" + line + "\r\n";
    // Three bytes and 61 more fill the first block, so the line feed opens the second. The byte
    // before it, in the other block, is an x.
    QTest::newRow("LF alone as byte 64 after CR LF lines") << "a\r\n" + line.first(61) + "\n" + line
            + "\r\n" << L::LineFeed << "a\n" + line.first(61) + "\n" + line + "\n";
    // The line feed alone is byte 66, in a remainder far shorter than a block.
    QTest::newRow("LF alone in the last bytes after CR LF blocks") << line + "\r\n" + "b\n"
                                                                   << L::LineFeed << line + "\nb\n";
}

// A file whose every line ends in CR LF is saved so; any other file with
// line feeds alone. A row copied alone has no line end either way.
void CsvTest::keepsLineEnds()
{
    QFETCH(QByteArray, file);
    QFETCH(LineEnd, lineEnd);
    QFETCH(QByteArray, saved);

    // Not const, since the table is edited below to show that the line end stays with it.
    CellTable table = parseCsv(file);
    QCOMPARE(table.lineEnd(), lineEnd);
    QCOMPARE(csvBytes(table), saved);
    QCOMPARE(csvSize(table), saved.size());
    QVERIFY(!csvLine(table, 0).contains('\r') && !csvLine(table, 0).contains('\n'));
    // Kept through edits, and read back from what was saved.
    table.setCell(0, 0, "edited");
    QCOMPARE(table.lineEnd(), lineEnd);
    QCOMPARE(parseCsv(csvBytes(table)).lineEnd(), saved.isEmpty() ? LineEnd::LineFeed : lineEnd);
}

void CsvTest::readsLargeFilesSplitInTwoAsOne_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("megabytesBefore");

    // A 6 MB file is split by two threads from a line feed past its middle;
    // the second one starts on the guess that quoting is closed there.
    QTest::newRow("quoting closed before the middle") << QByteArrayLiteral("m,\"n,o\",p") << 2;
    // The quote opens after 2 MB and is still open past the middle at 3 MB, so the second thread's
    // guess is wrong here and its commas are text.
    QTest::newRow("quoting left open over the middle") << QByteArrayLiteral("m,\"n,o,p") << 2;
    // Placed after 4 MB, so the first carriage returns of the file lie in the second half.
    QTest::newRow("carriage return after the middle") << QByteArrayLiteral("m,n\r\r,o") << 4;
    // The end of the data lies in the second half: the rows of the first half stay, and everything
    // after this byte is hidden.
    QTest::newRow("byte 26 after the middle") << QByteArrayLiteral("m,n\x1A,o") << 4;
}

void CsvTest::readsLargeFilesSplitInTwoAsOne()
{
    QFETCH(QByteArray, line);
    QFETCH(int, megabytesBefore);
    QByteArray bytes;
    QRandomGenerator random(4242);
    while (bytes.size() < 6 * 1024 * 1024) {
        // 1 to 30 cells of up to 11 letters, so rows differ in width and some cells are empty. No
        // quotes are drawn, so quoting changes just where the special line and the last one say
        // so.
        const int cells = 1 + random.bounded(30);
        for (int cell = 0; cell < cells; ++cell) {
            bytes += cell == 0 ? "" : ",";
            bytes += QByteArray(random.bounded(12), char('a' + random.bounded(26)));
        }
        bytes += '\n';
        // Puts the special line in once, at the first row end past the mark; clearing it keeps it
        // from being added again.
        if (bytes.size() > megabytesBefore * 1024 * 1024 && !line.isEmpty()) {
            bytes += line + '\n';
            line.clear();
        }
    }
    // Ends without a line feed and with quotes, so the very last bytes still decide how the row is
    // split.
    bytes += "x,\"y,z\"";

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("large.csv")));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QCOMPARE(file.write(bytes), bytes.size());
    // Writing left the position at the end; this goes back to the start and has QFile pass on what
    // it still buffers.
    QVERIFY(file.seek(0));

    const Rows expected = readByteByByte(bytes);
    // From bytes in memory, and read from a file by the two threads at once.
    for (const CellTable &table : { parseCsv(bytes), readCsv(file) }) {
        QCOMPARE(table.rowCount(), int(expected.size()));
        QCOMPARE(table.columnCount(), int(expected.first().size()));
        QVERIFY(cellsOf(table) == expected);
    }
}

void CsvTest::roundTripsNormalFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("table.csv"));
    QRandomGenerator random(7321);

    for (int round = 0; round < 400; ++round) {
        // Now and then a table larger than one write chunk.
        const bool large = round % 200 == 199;
        // Rounds 199 and 399 are the large ones, with 240,000 cells each.
        const int rowCount = large ? 12000 : 1 + random.bounded(30);
        const int columnCount = large ? 20 : 1 + random.bounded(12);
        // 399 is a multiple of 7 and 199 is not, so one large table has long cells and the other
        // short ones.
        const int maxLength = round % 7 == 0 ? 200 : 12;
        Rows rows;
        QByteArray file;
        for (int row = 0; row < rowCount; ++row) {
            QByteArrayList cells;
            for (int column = 0; column < columnCount; ++column)
                cells.append(random.bounded(4) == 0 ? QByteArray() : randomCell(random, maxLength));
            // A last row without any text would be dropped by the writer, and the file would come
            // back one line shorter. One cell of text prevents that.
            if (row == rowCount - 1 && cells.join().isEmpty())
                cells[random.bounded(columnCount)] = "z";
            // Joining is enough to make the file, since randomCell() leaves no comma outside
            // quotes and no line end.
            file += cells.join(',') + '\n';
            rows.append(cells);
        }

        QVERIFY(!large || file.size() > 1024 * 1024);

        const CellTable table = parseCsv(file);
        QCOMPARE(cellsOf(table), rows);

        QFile out(path);
        // The path is the same in every round, so the bytes of the round before have to be cut
        // off.
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        writeCsv(table, out);
        out.close();
        QVERIFY(out.open(QIODevice::ReadOnly));
        // Compared with the input byte for byte: cells equal after reading would not show a change
        // in delimiters or line ends.
        QCOMPARE(out.readAll(), file);
    }
}

void CsvTest::writesThroughShortWrites()
{
    const CellTable table = largeTable(10000);
    // Room without end, but 999 bytes a call: the writer needs at least 1702 calls for its
    // 1,700,000 bytes and has to go on each time from where the device stopped.
    LimitedDevice device(std::numeric_limits<qint64>::max(), 999);

    writeCsv(table, device);

    QCOMPARE(device.written, csvBytes(table));
    QCOMPARE(cellsOf(parseCsv(device.written)), cellsOf(table));
}

void CsvTest::writeFailureThrows_data()
{
    QTest::addColumn<qint64>("capacity");
    QTest::addColumn<qint64>("refusal");

    QTest::newRow("first write fails") << qint64(0) << qint64(-1);
    // The table is 3,400,000 bytes, so the device fills up at 1,572,864, well before the end.
    QTest::newRow("write fails after the first chunk") << qint64(1536 * 1024) << qint64(-1);
    // A write that returns 0 is no error to QIODevice, but the writer has to give up here as well
    // and not try again for ever.
    QTest::newRow("device takes nothing") << qint64(0) << qint64(0);
}

void CsvTest::writeFailureThrows()
{
    QFETCH(qint64, capacity);
    QFETCH(qint64, refusal);
    const CellTable table = largeTable(20000);
    LimitedDevice device(capacity, std::numeric_limits<qint64>::max(), refusal);

    // Caught by hand because the message is checked too. QFAIL returns from the test if nothing
    // was thrown.
    try {
        writeCsv(table, device);
        QFAIL("no FileError thrown");
    } catch (const FileError &error) {
        QCOMPARE(error.message(), device.errorString());
        QCOMPARE(QString::fromUtf8(error.what()), device.errorString());
    }
    // Everything up to the limit was handed over before the failure, so the device is exactly
    // full.
    QCOMPARE(device.written.size(), capacity);
}

void CsvTest::writeToReadOnlyFileThrows()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("kept.csv")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("old\n");
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));

    // QIODevice warns about a write to a read-only device. QTest expects the message after this
    // call and fails the test if it does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("ReadOnly device")));
    QVERIFY_THROWS_EXCEPTION(FileError, writeCsv(parseCsv(QByteArrayLiteral("a,b\n")), file));
    file.close();
    // Opened anew so that reading begins at the start; the old contents must still be there.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), "old\n");
}

void CsvTest::judgesEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("encoding");

    const QByteArray ascii(300, 'a'); // more than the parser's blocks
    QTest::newRow("empty") << QByteArray() << TextEncoding::Utf8;
    QTest::newRow("ASCII") << "name,type\n" + ascii + '\n' << TextEncoding::Utf8;
    QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9,\xC3\x86ther\n") << TextEncoding::Utf8;
    QTest::newRow("Windows-1252") << QByteArray("caf\xE9,\xC6ther\n") << TextEncoding::Windows1252;
    // The byte that decides is the last of 602, so no verdict can come from the start of the file
    // alone.
    QTest::newRow("Windows-1252 byte in the last line, far in")
        << ascii + '\n' + ascii + "\x9D" << TextEncoding::Windows1252;
    // Without the comma the two bytes would be one character. The comma stands between them, so
    // neither field is valid UTF-8.
    QTest::newRow("UTF-8 character split across two fields")
        << QByteArray("\xC3,\xA9\n") << TextEncoding::Windows1252;
    // The cells hold C3 A9: carriage returns are no part of the text.
    QTest::newRow("carriage return inside a UTF-8 character") << ascii + "caf\xC3\r\xA9\n"
                                                              << TextEncoding::Utf8;
    // E9 before a plain letter would be invalid UTF-8, but it lies behind byte 26 and belongs to
    // no cell.
    QTest::newRow("other bytes after a byte 26 are not read")
        << "caf\xC3\xA9\n\x1A\xE9" + ascii << TextEncoding::Utf8;
}

// Judged once, on the bytes the cells hold.
void CsvTest::judgesEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);

    QCOMPARE(parseCsv(bytes).encoding(), encoding);
}

void CsvTest::checksumOfEveryReadAndWrite_data()
{
    QTest::addColumn<qint64>("size");
    constexpr qint64 Segment = FileChecksum::SegmentSize;
    // From 4 MB on, two threads read a file, each hashing its own segments.
    constexpr qint64 TwoReaders = 4 * Segment;
    // Sizes just below, on and just above a full segment and the start of two-thread reading. The
    // last one ends in a partial sixth segment.
    for (const qint64 size : { qint64(0), qint64(1), qint64(31), qint64(32), qint64(33),
             Segment - 1, Segment, Segment + 1, TwoReaders - 1, TwoReaders, TwoReaders + 1,
             5 * Segment + Segment / 2 + 3 })
        QTest::addRow("%lld bytes", size) << size;
}

// A file's checksum is the same whether its bytes are hashed at once, as
// they are written piece by piece, or as the reader (one thread or two) has
// them come in.
void CsvTest::checksumOfEveryReadAndWrite()
{
    QFETCH(qint64, size);
    // Seeded with the size, so each row has its own bytes, the same on every run.
    QRandomGenerator random { quint32(size) };
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes) {
        // Lines of a few dozen bytes, so both halves of a large file hold some.
        const quint32 pick = random.bounded(40);
        // One byte in 40 is a line feed and one in 40 a comma; the rest are letters. There are no
        // quotes, carriage returns or byte 26.
        byte = pick == 0 ? '\n' : pick == 1 ? ',' : char('a' + pick % 26);
    }
    const quint64 whole = FileChecksum::of(bytes);

    StreamChecksum stream;
    // Pieces of 0 to 69,999 bytes cut across the segments at odd places. An empty piece leaves the
    // position alone, and the loop draws again.
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype piece = std::min<qsizetype>(bytes.size() - at, random.bounded(70000));
        stream.add(QByteArrayView(bytes).sliced(at, piece));
        at += piece;
    }
    QCOMPARE(stream.value(), whole);

    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("units.csv")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    // Unbuffered, so QFile keeps no buffer of its own between the file and the reader.
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    quint64 read = 0;
    // The line limit is spelled out because the pointer for the checksum comes after it.
    const CellTable table = readCsv(file, LongestCsvLine, &read);
    QCOMPARE(read, whole);

    // What the writer writes is hashed as it goes out.
    QBuffer out;
    QVERIFY(out.open(QIODevice::WriteOnly));
    quint64 written = 0;
    writeCsv(table, out, &written);
    // Compared with the checksum of the output and not of the input: short rows have gained commas
    // and the last line a line feed, so the two files can differ.
    QCOMPARE(written, FileChecksum::of(out.data()));
}

// Any one byte changed, bytes moved between segments, or one more byte
// gives another checksum.
void CsvTest::checksumSeesEveryByte()
{
    constexpr qint64 Segment = FileChecksum::SegmentSize;
    // Two full segments and a third of 100 bytes.
    QByteArray bytes(2 * Segment + 100, 'x');
    const quint64 original = FileChecksum::of(bytes);
    // The first byte, both sides of the first segment edge, and the very last byte.
    for (const qint64 at : { qint64(0), Segment - 1, Segment, 2 * Segment + 99 }) {
        QByteArray changed = bytes;
        changed[at] = 'y';
        QVERIFY2(FileChecksum::of(changed) != original, qPrintable(QString::number(at)));
    }
    // The two arrays hold the same segments in another order, with the odd byte first in each. A
    // checksum that merely added up its segments would not tell them apart.
    QByteArray swapped = bytes;
    swapped[0] = 'a';
    swapped[Segment] = 'b';
    QByteArray swappedBack = bytes;
    swappedBack[0] = 'b';
    swappedBack[Segment] = 'a';
    QVERIFY(FileChecksum::of(swapped) != FileChecksum::of(swappedBack));
    // A zero byte at the end must count, so the length matters and not just the bytes that are
    // set.
    QVERIFY(FileChecksum::of(bytes + '\0') != original);
    // The same for the hash itself: no bytes and a single zero byte must differ. The view gets its
    // length explicitly, so the NUL is not taken as an end.
    QVERIFY(Hash64::of("") != Hash64::of(QByteArrayView("\0", 1)));
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(CsvTest)
#include "tst_csv.moc"
