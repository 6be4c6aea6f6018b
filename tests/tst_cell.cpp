/*
 * Tests how the bytes of one table cell become text to edit and come back, and how a field name
 * decides which reference entries can be added to it. The first tests call free functions row by
 * row, each with a _data slot that lists its inputs and expected results. The pending-edit tests
 * build an EditedTable instead: a PendingEdit works there between a FakeEditLine and a
 * TableHistory over a CurrentCellEditor. They set the state of the line and the current cell
 * directly, call the PendingEdit, then read the outcome from the table and the line.
 */
#include "caseless.h"
#include "celltable.h"
#include "columnkeywords.h"
#include "editline.h"
#include "elementpicker.h"
#include "pendingedit.h"
#include "referencefiles.h"
#include "tableeditor.h"
#include "tablehistory.h"
#include "textcodec.h"

#include <QTest>

#include <algorithm>
#include <numeric>
#include <optional>

using namespace tabwick;

namespace {

// Takes the file name up to its first dot, so "mounts.txt" gives "mounts". The argument subscripts
// ReferenceFileNames directly and must lie from 0 to ReferenceFileCount - 1.
QByteArray stemOf(int list)
{
    const QByteArray file(ReferenceFileNames[size_t(list)]);
    return file.left(file.indexOf('.'));
}

// Every list names its own file in its values, so a value taken from the
// wrong list shows. Names has one entry more than Values (an odd-length
// file), and the entry at 1 has an empty value.
ReferenceLists distinctLists()
{
    ReferenceLists lists;
    for (int i = 0; i < ReferenceFileCount; ++i) {
        const QByteArray stem = stemOf(i);
        // Positions 0 to 2 have both a name and a value, position 3 a name only. Selecting 1
        // therefore means a value that is empty, and selecting 3 means no value at all;
        // pickedText_data() expects different results for the two.
        lists[size_t(i)].Names
            = { stem + " first", stem + " blank", stem + " second", stem + " odd" };
        lists[size_t(i)].Values = { stem + "=1", QByteArray(), stem + "=2" };
    }
    return lists;
}

// Gives the 128 bytes from 0x80 to 0xFF in ascending order. None of them is ASCII, and the run is
// not valid UTF-8, since 0x80 cannot begin a character.
QByteArray allHighBytes()
{
    QByteArray bytes;
    // The counter is an int because an unsigned char could never pass 0xFF and the loop would not
    // end.
    for (int b = 0x80; b <= 0xFF; ++b)
        bytes.append(char(b));
    return bytes;
}

// A table with a current cell, as the grid has, and nothing shown.
class CurrentCellEditor final : public TableEditor
{
public:
    explicit CurrentCellEditor(CellTable table)
        : m_cells(std::move(table))
    {
    }
    const CellTable &table() const override { return m_cells.table(); }
    // Gives tests a table they can write to. Such writes do not pass through the TableHistory
    // built on this editor, so EditedTable makes them before it calls startAfterRead().
    CellTable &table() { return m_cells.table(); }
    void setCell(int column, int row, QByteArrayView text) override
    {
        m_cells.setCell(column, row, text);
    }
    void setCells(int count, const CellTable::CellWrites &write) override
    {
        m_cells.setCells(count, write);
    }
    void insertRow(int at, const CellTable::RowCells &cells) override
    {
        m_cells.insertRow(at, cells);
    }
    void removeRow(int at) override { m_cells.removeRow(at); }
    void appendCopyOfRow(int row) override { m_cells.appendCopyOfRow(row); }
    void insertRows(int at, const CellTable::RowBlock &rows) override
    {
        m_cells.insertRows(at, rows);
    }
    void removeRows(int first, int count) override { m_cells.removeRows(first, count); }
    void appendCopiesOfRows(int first, int count) override
    {
        m_cells.appendCopiesOfRows(first, count);
    }
    void insertColumn(int at, const CellTable::ColumnCells &cells) override
    {
        m_cells.insertColumn(at, cells);
    }
    void removeColumn(int at) override { m_cells.removeColumn(at); }
    void insertColumns(std::span<const CellTable::PlacedColumn> columns) override
    {
        m_cells.insertColumns(columns);
    }
    void removeColumns(std::span<const int> columns) override { m_cells.removeColumns(columns); }
    void reorderRows(
        int first, std::span<const quint32> order, CellTable::Reorder direction) override
    {
        m_cells.reorderRows(first, order, direction);
    }
    void setFixedRows(int rows) override { m_cells.setFixedRows(rows); }
    void replaceTable(CellTable table) override { m_cells.replaceTable(std::move(table)); }
    void makeBlank(int columns) override { m_cells.makeBlank(columns); }
    // There is no view to keep quiet, so the change simply runs at once, before this returns.
    void runQuietly(const std::function<void()> &change) override { change(); }
    // With nothing to scroll, moving to a cell and showing it both come down to recording the
    // position. It is not compared with the size of the table.
    void moveCurrentCell(CellPosition cell) override { current = cell; }
    void showCell(CellPosition cell) override { current = cell; }
    std::optional<CellPosition> currentCell() const override { return current; }
    const ShownRows &shownRows() const override { return m_cells.shownRows(); }

    // Public so that a test can place the current cell, or reset it to stand for a grid without
    // one. The code under test gets it through currentCell().
    std::optional<CellPosition> current;

private:
    // Table changes are forwarded here unchanged; the class around it adds only the current cell.
    CellTableEditor m_cells;
};

// A line editor as Qt's behaves: showing a text makes it unmodified.
class FakeEditLine final : public EditLineView
{
public:
    QString text() const override { return shownText; }
    bool isModified() const override { return modified; }
    void setModified(bool value) override { modified = value; }
    bool isReadOnly() const override { return readOnly; }
    // A text that is not complete makes the line read-only, so that a shortened text cannot be
    // edited and then written over the full cell.
    void show(const EditLineText &shown) override
    {
        shownText = shown.text;
        readOnly = !shown.complete;
        modified = false;
    }

    // Tests assign these fields directly. Assigning shownText leaves modified as it was, so a test
    // that stands for typing has to set both, as pendingEditWrite() does.
    QString shownText;
    bool modified = false;
    bool readOnly = false;
};

// A header row and one unit row, in Windows-1252, with the edit line of its history.
struct EditedTable
{
    EditedTable()
        : editor(CellTable(2, 2))
        , history(editor)
        , pending(history, line)
    {
        CellTable &table = editor.table();
        // Windows-1252 gives the tests characters that cannot be stored, such as U+0101, which
        // UTF-8 could encode.
        table.setEncoding(TextEncoding::Windows1252);
        table.setCell(0, 0, "name");
        table.setCell(1, 0, "mass");
        table.setCell(0, 1, "u1");
        table.setCell(1, 1, "5");
        table.setFixedRows(1);
        // Called once the cells are filled, so that the history starts from the finished table and
        // not from a blank one.
        history.startAfterRead();
        // This is the cell that holds "5", under the field "mass". That name selects no reference
        // list, which pendingEditShowsCells() relies on when it adds an entry.
        editor.current = CellPosition { 1, 1 };
    }

    // The order of these members matters. They are constructed as declared, and history needs
    // editor while pending needs both history and line; destruction runs the other way round.
    CurrentCellEditor editor;
    TableHistory history;
    FakeEditLine line;
    PendingEdit pending;
};

} // namespace

// The data tables hold TextEncoding values by their metatype. The macro specialises a template at
// global scope, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(TextEncoding)

class TestCell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with the one of the same name ending in _data, and runs it once for
    // each row that one adds. The names must therefore stay in step. A slot without such a
    // partner, like pendingEditShowsCells(), runs once.
    void columnKeywordFor_data();
    void columnKeywordFor();
    void pickedText_data();
    void pickedText();
    void cellTextFromEditLine_data();
    void cellTextFromEditLine();
    void unencodableMessage_data();
    void unencodableMessage();
    void editLineRoundTripsCellBytes_data();
    void editLineRoundTripsCellBytes();
    void pendingEditHolds_data();
    void pendingEditHolds();
    void pendingEditWrite_data();
    void pendingEditWrite();
    void pendingEditShowsCells();
};

// Letter case is ignored, but otherwise the whole name has to match. The rows without a file are
// near misses: a blank at either end, a plural, quotes, and file stems such as "lights" where the
// keyword is "light". A lookup that trimmed the name, compared prefixes or went by file name would
// fail on one of them.
void TestCell::columnKeywordFor_data()
{
    QTest::addColumn<QByteArray>("fieldName");
    QTest::addColumn<QByteArray>("file"); // empty: no list
    QTest::addColumn<QString>("caption");

    const QString none = NoKeywordCaption.toString();
    QTest::newRow("mounts") << QByteArray("mounts") << QByteArray("mounts.txt")
                            << QStringLiteral("Mounts: ");
    QTest::newRow("MOUNTS") << QByteArray("MOUNTS") << QByteArray("mounts.txt")
                            << QStringLiteral("Mounts: ");
    QTest::newRow("Mounts") << QByteArray("Mounts") << QByteArray("mounts.txt")
                            << QStringLiteral("Mounts: ");
    QTest::newRow("sub_units") << QByteArray("sub_units") << QByteArray("subunits.txt")
                               << QStringLiteral("SubUnits: ");
    QTest::newRow("light") << QByteArray("light") << QByteArray("lights.txt")
                           << QStringLiteral("Lights: ");
    QTest::newRow("upgrades") << QByteArray("UpGrades") << QByteArray("upgrades.txt")
                              << QStringLiteral("Upgrades: ");
    // This name begins with another keyword, "cargo", so a match by prefix could return the wrong
    // list.
    QTest::newRow("cargo_import is not cargo")
        << QByteArray("cargo_import") << QByteArray("cargoimport.txt")
        << QStringLiteral("Cargo Imp: ");
    QTest::newRow("CARGO_IMPORT") << QByteArray("CARGO_IMPORT") << QByteArray("cargoimport.txt")
                                  << QStringLiteral("Cargo Imp: ");
    QTest::newRow("cargo") << QByteArray("cargo") << QByteArray("cargo.txt")
                           << QStringLiteral("Cargo: ");
    QTest::newRow("Cargo") << QByteArray("Cargo") << QByteArray("cargo.txt")
                           << QStringLiteral("Cargo: ");
    QTest::newRow("leading blank") << QByteArray(" mounts") << QByteArray() << none;
    QTest::newRow("trailing blank") << QByteArray("mounts ") << QByteArray() << none;
    QTest::newRow("plural cargos") << QByteArray("cargos") << QByteArray() << none;
    QTest::newRow("cargo_import2") << QByteArray("cargo_import2") << QByteArray() << none;
    QTest::newRow("empty field name") << QByteArray() << QByteArray() << none;
    QTest::newRow("mount, one letter short") << QByteArray("mount") << QByteArray() << none;
    QTest::newRow("file stem lights") << QByteArray("lights") << QByteArray() << none;
    QTest::newRow("file stem subunits") << QByteArray("subunits") << QByteArray() << none;
    QTest::newRow("file stem cargoimport") << QByteArray("cargoimport") << QByteArray() << none;
    // The explicit length of 6 keeps the NUL in the name. Without it the array would end after the
    // "o" and match the keyword "cargo".
    QTest::newRow("trailing NUL") << QByteArray("cargo\0", 6) << QByteArray() << none;
    QTest::newRow("quoted") << QByteArray("\"cargo\"") << QByteArray() << none;
}

void TestCell::columnKeywordFor()
{
    QFETCH(QByteArray, fieldName);
    QFETCH(QByteArray, file);
    QFETCH(QString, caption);

    QCOMPARE(NoKeywordCaption, u"Void: ");
    // The namespace has to be written out: inside this member function the plain name finds the
    // test slot, which takes no argument.
    const ColumnKeyword *keyword = tabwick::columnKeywordFor(fieldName);
    if (file.isEmpty()) {
        // A name without a keyword yields a null pointer, so there is no caption to compare. The
        // caption for that case was compared with its literal text above.
        QVERIFY(!keyword);
        return;
    }
    QVERIFY(keyword);
    // This comes before the index is used, because ReferenceFileNames is subscripted without a
    // range check on the next line. A failed QVERIFY leaves the function.
    QVERIFY(keyword->referenceList >= 0 && keyword->referenceList < ReferenceFileCount);
    QCOMPARE(QByteArray(ReferenceFileNames[size_t(keyword->referenceList)]), file);
    QCOMPARE(keyword->caption.toString(), caption);
    // Compared without case because the field name may be written "MOUNTS" or "UpGrades" and still
    // select the keyword.
    QVERIFY(tabwick::sameTextIgnoringCase(keyword->keyword, fieldName));
}

// A row expects the cell's text with the value added, that text alone, or no text. With "abc"
// under "mounts", position 0 gives "abcmounts=1" and position -1 gives nothing. Under "name",
// which has no list, the position plays no part, so -1 still gives "abc".
void TestCell::pickedText_data()
{
    QTest::addColumn<QByteArray>("fieldName");
    QTest::addColumn<QByteArray>("cellText");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("selected");
    QTest::addColumn<std::optional<QByteArray>>("expected");

    using Text = std::optional<QByteArray>;
    QTest::newRow("mounts, first entry")
        << QByteArray("mounts") << QByteArray("abc") << 2 << 0 << Text("abcmounts=1");
    QTest::newRow("MOUNTS selects the same list")
        << QByteArray("MOUNTS") << QByteArray("abc") << 2 << 2 << Text("abcmounts=2");
    QTest::newRow("sub_units") << QByteArray("sub_units") << QByteArray("x") << 2 << 0
                               << Text("xsubunits=1");
    QTest::newRow("light") << QByteArray("light") << QByteArray("x") << 2 << 2 << Text("xlights=2");
    QTest::newRow("upgrades") << QByteArray("upgrades") << QByteArray("x") << 2 << 0
                              << Text("xupgrades=1");
    QTest::newRow("cargo_import takes cargoimport")
        << QByteArray("cargo_import") << QByteArray("x") << 2 << 0 << Text("xcargoimport=1");
    QTest::newRow("Cargo takes cargo")
        << QByteArray("Cargo") << QByteArray("x") << 2 << 2 << Text("xcargo=2");
    QTest::newRow("empty cell takes the value alone")
        << QByteArray("mounts") << QByteArray() << 2 << 0 << Text("mounts=1");
    // Position 1 has a value, though an empty one, so the result is a text and not an empty
    // optional.
    QTest::newRow("empty value leaves the stored text")
        << QByteArray("mounts") << QByteArray("abc") << 2 << 1 << Text("abc");
    QTest::newRow("cell bytes kept exactly") << QByteArray("cargo") << QByteArray("caf\xE9,\"q\"")
                                             << 2 << 0 << Text("caf\xE9,\"q\"cargo=1");
    // In row 0 the cell is the field name, which both selects the list and begins the result. The
    // cellText column is not used for this row.
    QTest::newRow("header row: the field name itself")
        << QByteArray("mounts") << QByteArray() << 0 << 2 << Text("mountsmounts=2");
    QTest::newRow("no keyword: stored text alone")
        << QByteArray("name") << QByteArray("abc") << 2 << 0 << Text("abc");
    QTest::newRow("no keyword, nothing selected: stored text alone")
        << QByteArray("name") << QByteArray("abc") << 2 << -1 << Text("abc");
    QTest::newRow("trailing blank in field name: no keyword")
        << QByteArray("mounts ") << QByteArray("abc") << 2 << 0 << Text("abc");
    QTest::newRow("mount: no keyword")
        << QByteArray("mount") << QByteArray("abc") << 2 << 0 << Text("abc");
    QTest::newRow("nothing selected")
        << QByteArray("mounts") << QByteArray("abc") << 2 << -1 << Text();
    // Position 3 is inside the four names but past the three values. Checking it against the names
    // alone would read beyond the end of the values.
    QTest::newRow("last name of an odd-length list has no value")
        << QByteArray("cargo") << QByteArray("abc") << 2 << 3 << Text();
    QTest::newRow("position past every name")
        << QByteArray("light") << QByteArray("abc") << 2 << 9 << Text();
}

void TestCell::pickedText()
{
    QFETCH(QByteArray, fieldName);
    QFETCH(QByteArray, cellText);
    QFETCH(int, row);
    QFETCH(int, selected);
    QFETCH(std::optional<QByteArray>, expected);

    // Neighbouring cells hold text of their own, so text taken from
    // anywhere but the cell itself shows.
    CellTable table(3, 4);
    // The tested field stands in column 1. The field to its right is a keyword too, so a lookup in
    // the wrong column would add a cargo value and show in the result.
    const QList<QByteArray> names { "name", fieldName, "cargo" };
    for (int column = 0; column < 3; ++column) {
        table.setCell(column, 0, names[column]);
        table.setCell(column, 1, "desc" + QByteArray::number(column));
        table.setCell(column, 2, "unit" + QByteArray::number(column));
        table.setCell(column, 3, "next" + QByteArray::number(column));
    }
    // Row 0 is left alone, because writing there would replace the field name that selects the
    // list.
    if (row != 0)
        table.setCell(1, row, cellText);

    const ReferenceLists lists = distinctLists();
    // The optionals are compared whole, so a missing result differs from one that holds an empty
    // text.
    QCOMPARE(tabwick::pickedText(table, 1, row, selected, lists), expected);
    // Nothing in the table changes.
    QCOMPARE(table.cell(1, row), row == 0 ? fieldName : cellText);
}

// The rows in the loop hold for both encodings, because their characters are all ASCII. Those
// after it depend on the encoding and name it themselves.
void TestCell::cellTextFromEditLine_data()
{
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QString>("editText");
    QTest::addColumn<QByteArray>("cell");
    QTest::addColumn<char32_t>("refused"); // 0: the text is stored

    for (const TextEncoding encoding : { TextEncoding::Utf8, TextEncoding::Windows1252 }) {
        // Starts a row with its first column already filled, so that each call adds only the other
        // three. The return type is spelled out because the lambda would otherwise return the
        // QTestData by value instead of by reference.
        const auto row = [encoding](const char *name) -> QTestData & {
            return QTest::addRow("%s: %s", encodingName(encoding).data(), name) << encoding;
        };
        row("plain ASCII") << QStringLiteral("tank 42") << QByteArray("tank 42") << U'\0';
        row("empty") << QString() << QByteArray() << U'\0';
        // Line breaks vanish without a blank in their place, so the two words run together.
        row("line feed dropped") << QStringLiteral("one\ntwo") << QByteArray("onetwo") << U'\0';
        row("CR LF dropped") << QStringLiteral("one\r\ntwo\r\n") << QByteArray("onetwo") << U'\0';
        row("lone CR dropped") << QStringLiteral("\rone\rtwo") << QByteArray("onetwo") << U'\0';
        row("only line breaks") << QStringLiteral("\r\n\n\r") << QByteArray() << U'\0';
        // CR and LF are the only characters removed; a tab and 0x1A reach the cell as they are.
        row("other control characters kept")
            << QStringLiteral("a\tb\x1A") << QByteArray("a\tb\x1A") << U'\0';
        row("quotes and commas kept")
            << QStringLiteral("\"a,b\"") << QByteArray("\"a,b\"") << U'\0';
    }
    const auto utf8 = TextEncoding::Utf8;
    QTest::newRow("UTF-8: typed accent")
        << utf8 << QStringView(u"caf\u00E9").toString() << QByteArray("caf\xC3\xA9") << U'\0';
    QTest::newRow("UTF-8: any character") << utf8 << QStringView(u"\u0142 \U0001F680").toString()
                                          << QByteArray("\xC5\x82 \xF0\x9F\x9A\x80") << U'\0';
    // A byte that cannot be read as UTF-8 appears in the line as a character from U+F780 to
    // U+F7FF. Subtracting 0xF700 gives the byte back, so U+F7E9 is stored as 0xE9.
    QTest::newRow("UTF-8: stand-in character back to its byte")
        << utf8 << QStringView(u"caf\uF7E9").toString() << QByteArray("caf\xE9") << U'\0';
    QTest::newRow("UTF-8: stand-ins and a line break")
        << utf8 << QStringView(u"\uF780\n\uF7FF").toString() << QByteArray("\x80\xFF") << U'\0';
    const auto cp1252 = TextEncoding::Windows1252;
    QTest::newRow("Windows-1252: typed accent is one byte")
        << cp1252 << QStringView(u"caf\u00E9").toString() << QByteArray("caf\xE9") << U'\0';
    QTest::newRow("Windows-1252: euro sign and a line break")
        << cp1252 << QStringView(u"5\u20AC\r\n").toString() << QByteArray("5\x80") << U'\0';
    // The first character that does not fit is the one reported. U+00F3 further on does exist in
    // the code page, but no part of a refused text is returned.
    QTest::newRow("Windows-1252: letter outside the code page refused")
        << cp1252 << QStringView(u"\u0141\u00F3d\u017A").toString() << QByteArray() << U'\u0141';
    // The character is reported as a whole code point, although the QString holds it as two
    // surrogates.
    QTest::newRow("Windows-1252: refused after a line break")
        << cp1252 << QStringView(u"a\n\U0001F680").toString() << QByteArray() << U'\U0001F680';
}

void TestCell::cellTextFromEditLine()
{
    QFETCH(TextEncoding, encoding);
    QFETCH(QString, editText);
    QFETCH(QByteArray, cell);
    QFETCH(char32_t, refused);

    const EncodedText bytes = tabwick::cellTextFromEditLine(editText, encoding);
    QCOMPARE(bytes.bytes, cell);
    // An absent optional becomes 0, the value that the data rows use for a text that is stored.
    QCOMPARE(bytes.unencodable.value_or(0), refused);
    QVERIFY(!bytes.bytes.contains('\r'));
    QVERIFY(!bytes.bytes.contains('\n'));
}

void TestCell::unencodableMessage_data()
{
    QTest::addColumn<char32_t>("character");
    QTest::addColumn<QString>("message");

    // The code point is padded to four hexadecimal digits, so 0x142 reads U+0142. Lines inside the
    // message are separated by a lone CR.
    QTest::newRow("a letter") << U'\u0142'
                              << QStringView(u"The character \u0142 (U+0142) cannot be stored\r"
                                             "in this file's encoding, Windows-1252.\r\r"
                                             "The cell has not been changed.")
                                     .toString();
    // Above U+FFFF the number takes five digits, and the character still has to appear whole.
    QTest::newRow("beyond 16 bits") << U'\U0001F680'
                                    << QStringView(u"The character \U0001F680 (U+1F680) cannot "
                                                   "be stored\rin this file's encoding, "
                                                   "Windows-1252.\r\rThe cell has not been "
                                                   "changed.")
                                           .toString();
}

void TestCell::unencodableMessage()
{
    QFETCH(char32_t, character);
    QFETCH(QString, message);

    QCOMPARE(tabwick::unencodableMessage(character, TextEncoding::Windows1252), message);
}

// These cells are hard to decode without loss. Each has to come back byte for byte in both
// encodings, whether or not it is valid text there.
void TestCell::editLineRoundTripsCellBytes_data()
{
    QTest::addColumn<QByteArray>("cell");

    QTest::newRow("ASCII") << QByteArray("Heavy Tank, Mk 2");
    QTest::newRow("valid UTF-8") << QByteArray("\xC3\x89T\xC3\x89 \xE2\x82\xAC");
    QTest::newRow("Latin-1") << QByteArray("caf\xE9 na\xEFve");
    QTest::newRow("every byte from 128 to 255") << allHighBytes();
    // 0xC3 announces a second byte that never comes.
    QTest::newRow("truncated UTF-8 sequence") << QByteArray("a\xC3");
    // A lenient decoder would read these two bytes as a slash and then write back the single byte
    // 0x2F.
    QTest::newRow("overlong encoding") << QByteArray("\xC0\xAF");
    // These three bytes are the proper UTF-8 form of U+F7E9, the character that stands for a lone
    // 0xE9. Decoded plainly, they would come back as that one byte.
    QTest::newRow("UTF-8 of a stand-in character") << QByteArray("\xEF\x9F\xA9");
    // The length is given because the array would otherwise end at the NUL.
    QTest::newRow("NUL and control bytes") << QByteArray("a\0\x1A\tb", 5);
}

void TestCell::editLineRoundTripsCellBytes()
{
    QFETCH(QByteArray, cell);

    // Windows-1252 needs the test as well: it assigns no character to some bytes, such as 0x81,
    // and those must survive too.
    for (const TextEncoding encoding : { TextEncoding::Utf8, TextEncoding::Windows1252 }) {
        const EditLineText shown = tabwick::editLineText(cell, encoding);
        // A shortened text could not give back the whole cell, so the comparison below means
        // something only for a complete one.
        QVERIFY(shown.complete);
        const EncodedText back = tabwick::cellTextFromEditLine(shown.text, encoding);
        QVERIFY(!back.unencodable);
        QCOMPARE(back.bytes, cell);
    }
}

// In these rows the line holds the user's text when it is modified and not read-only; for the text
// to need writing, there must be a current cell too. Typed text without a current cell is thus
// held but has nowhere to go.
void TestCell::pendingEditHolds_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("hasCell");
    QTest::addColumn<bool>("holds");
    QTest::addColumn<bool>("mustBeWritten");

    QTest::newRow("typed") << true << false << true << true << true;
    QTest::newRow("typed, no current cell") << true << false << false << true << false;
    QTest::newRow("cell's own text") << false << false << true << false << false;
    QTest::newRow("cut cell, changed") << true << true << true << false << false;
    QTest::newRow("cut cell") << false << true << true << false << false;
}

void TestCell::pendingEditHolds()
{
    QFETCH(bool, modified);
    QFETCH(bool, readOnly);
    QFETCH(bool, hasCell);
    QFETCH(bool, holds);
    QFETCH(bool, mustBeWritten);

    EditedTable edited;
    edited.line.modified = modified;
    edited.line.readOnly = readOnly;
    if (!hasCell)
        edited.editor.current.reset();
    QCOMPARE(edited.pending.holds(), holds);
    QCOMPARE(edited.pending.mustBeWritten(), mustBeWritten);
}

// Both written and refused are false where there is nothing to attempt: the line is read-only or
// no cell is current. A refusal is kept for text that the encoding cannot store. In the rows
// without a write the cell stays at the fixture's "5".
void TestCell::pendingEditWrite_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("hasCell");
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QByteArray>("cell");

    QTest::newRow("written") << QStringLiteral("7") << false << true << true << false
                             << QByteArray("7");
    // The comma makes the stored form differ from the typed one: three characters in the line
    // become five bytes in the cell.
    QTest::newRow("wrapped in quotes")
        << QStringLiteral("a,b") << false << true << true << false << QByteArray("\"a,b\"");
    // U+0101 is not in Windows-1252.
    QTest::newRow("unencodable") << QStringLiteral("a\u0101") << false << true << false << true
                                 << QByteArray("5");
    QTest::newRow("cut cell") << QStringLiteral("7") << true << true << false << false
                              << QByteArray("5");
    QTest::newRow("no current cell")
        << QStringLiteral("7") << false << false << false << false << QByteArray("5");
}

void TestCell::pendingEditWrite()
{
    QFETCH(QString, text);
    QFETCH(bool, readOnly);
    QFETCH(bool, hasCell);
    QFETCH(bool, written);
    QFETCH(bool, refused);
    QFETCH(QByteArray, cell);

    EditedTable edited;
    // The fields are set one by one because show() would mark the text as unmodified, and then it
    // would not count as the user's.
    edited.line.shownText = text;
    edited.line.modified = true;
    edited.line.readOnly = readOnly;
    if (!hasCell)
        edited.editor.current.reset();
    const PendingEdit::Written outcome = edited.pending.write();
    QCOMPARE(outcome.written, written);
    QCOMPARE(!outcome.refusal.isEmpty(), refused);
    // The cell is read at its fixed position, so this also holds when the current cell was reset:
    // it must then still contain "5".
    QCOMPARE(edited.editor.table().cell(1, 1), cell);
    // Refused or not written, the line keeps the user's text to be put right.
    QCOMPARE(edited.line.modified, !written);
    // After a successful write the line still shows what was typed, even where the cell received
    // the quoted form.
    QCOMPARE(edited.line.shownText, text);
}

// The steps share one fixture, and each starts from the state the one before it left, so their
// order matters.
void TestCell::pendingEditShowsCells()
{
    EditedTable edited;
    FakeEditLine &line = edited.line;
    // Nothing is held yet, so this text replaces the one in the line. The table's encoding turns
    // each byte 0xE9 into U+00E9.
    edited.pending.showUnlessHeld("\xe9t\xe9");
    QCOMPARE(line.shownText, QStringLiteral("\u00e9t\u00e9"));
    QVERIFY(!line.modified);

    QVERIFY(edited.pending.canStartTyping());
    // Typing starts with a text that replaces the shown one and counts as the user's at once.
    edited.pending.startTyping(QStringLiteral("9"));
    QCOMPARE(line.shownText, QStringLiteral("9"));
    QVERIFY(edited.pending.holds());
    // The user's text stays while another cell's text would be shown.
    edited.pending.showUnlessHeld("other");
    QCOMPARE(line.shownText, QStringLiteral("9"));

    // Giving up returns to the current cell's text as the table has it, which is "5" and not the
    // text shown first.
    edited.pending.giveUp();
    QCOMPARE(line.shownText, QStringLiteral("5"));
    QVERIFY(!edited.pending.holds());

    // What the picker adds is the user's text, not yet written; a column
    // without a list adds the cell's own text.
    const ReferenceLists lists;
    // The lists are empty, so position 0 has no entry. The call succeeds all the same because
    // "mass" selects no list, which leaves the position unused.
    QVERIFY(edited.pending.addEntry(0, lists));
    QCOMPARE(line.shownText, QStringLiteral("5"));
    QVERIFY(edited.pending.holds());
    QCOMPARE(edited.editor.table().cell(1, 1), "5");
    edited.pending.giveUp();

    // A cell cut for the line cannot take typing.
    edited.pending.showCell(QByteArray(EditLineLimit + 1, 'x'));
    // One byte over the limit is enough to make the text incomplete, and FakeEditLine::show()
    // turns that into a read-only line.
    QVERIFY(line.readOnly);
    QVERIFY(!edited.pending.canStartTyping());
    // The line is made writable again along with this reset, so that the two refusals below come
    // from the missing cell alone.
    edited.editor.current.reset();
    line.readOnly = false;
    QVERIFY(!edited.pending.canStartTyping());
    QVERIFY(!edited.pending.addEntry(0, lists));
}

// Runs under a QCoreApplication, which is enough because the tests create no widget. The include
// after it is needed because the Q_OBJECT class is defined in this source.
QTEST_GUILESS_MAIN(TestCell)
#include "tst_cell.moc"
