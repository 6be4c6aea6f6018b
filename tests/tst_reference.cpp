/*
 * Checks how six reference text files become lists of names and values, from raw bytes through the
 * choice of text encoding to whole folders. Each slot ending in _data fills a table, and Qt Test
 * runs the slot of the same name without that ending once per row. File names, contents and
 * expected lists are derived from one index, so what a test writes and what it expects agree
 * without shared state. The loader tests build real files, links and pipes in temporary folders,
 * then compare both the returned message and the lists. Most of them start from prefilled lists,
 * because an emptied slot must not pass for an untouched one.
 */
#include "referencefiles.h"
#include "referencelist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace tabwick;

namespace {

using ByteList = QList<QByteArray>;

// What stands in a test folder under one reference file's name.
enum class Entry {
    File,
    Absent,
    Directory,
    // Opening a FIFO for reading normally blocks until a writer appears, so a loader that opened
    // it would hang the test instead of failing it.
    Fifo,
    SymlinkToFile,
    SymlinkToDirectory,
    // The link is created but its target never is, so the name shows in the folder while following
    // it leads nowhere.
    DanglingSymlink,
};

// How a present file is made unreadable.
enum class Unreadable {
    NoPermission,
    ReadFails,
};

// The index is not checked, so callers keep it from 0 to ReferenceFileCount - 1.
QString fileName(int index)
{
    return QString::fromLatin1(ReferenceFileNames[size_t(index)]);
}

// Cuts at the first dot: index 0 is mounts.txt, which gives "mounts".
QByteArray stem(int index)
{
    const QByteArray name(ReferenceFileNames[size_t(index)]);
    return name.left(name.indexOf('.'));
}

// Two pairs a file, different in every file, so a list loaded into the wrong slot shows.
QByteArray fileContent(int index)
{
    // Index 0 gives the line "mounts A","{mounts;1;1}", and then the same with B and 2. Each field
    // ends in a comma because a field without one would be dropped by the parser.
    const QByteArray s = stem(index);
    return '"' + s + " A\",\"{" + s + ";1;1}\",\r\n\"" + s + " B\",\"{" + s + ";2;2}\",\r\n";
}

// Has to change together with fileContent: the first and third field of the file become names, the
// second and fourth become values.
ReferenceList expectedList(int index)
{
    const QByteArray s = stem(index);
    return { { s + " A", s + " B" }, { '{' + s + ";1;1}", '{' + s + ";2;2}" } };
}

// Lists a loader must not touch keep this.
ReferenceList untouched()
{
    // One name and no values is a shape that fileContent cannot produce, so it cannot be mistaken
    // for a loaded list.
    return { { QByteArrayLiteral("untouched") }, {} };
}

ReferenceLists prefilledLists()
{
    ReferenceLists lists;
    lists.fill(untouched());
    return lists;
}

// The message is compared in full, with bare carriage returns as its line breaks.
QString notPresent(const QString &name)
{
    return QStringLiteral("OOPS!\r\r") + name
        + QStringLiteral(" not present\rin current directory\r\rExiting");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as failure too. The file closes when the function returns, so the bytes
    // are there for the next reader.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every byte value except the four the format gives a meaning to inside quotes.
QByteArray ordinaryBytes()
{
    QByteArray bytes;
    // The counter is an int because a char could not reach 256 and the loop would not end. The
    // result has 252 bytes, and the comma is among them.
    for (int b = 0; b < 256; ++b) {
        if (b != '"' && b != '\r' && b != '\n' && b != 26)
            bytes.append(char(b));
    }
    return bytes;
}

} // namespace

// Qt Test keeps column values by metatype, and this macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Entry)
Q_DECLARE_METATYPE(Unreadable)
Q_DECLARE_METATYPE(TextEncoding)

class TestReference : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void parseStopsAtEndOfView();
    void parseLarge_data();
    void parseLarge();
    void encoding_data();
    void encoding();

    void load_data();
    void load();
    void loadFromCurrentDirectory();
    void unreadableFile_data();
    void unreadableFile();
    void folderChoice_data();
    void folderChoice();
};

// The rows share one model: a quote switches quoting on or off and is not stored, bytes are stored
// only while it is on, and a comma while it is off completes a field. Completed fields go by turns
// to names and values, starting with names.
void TestReference::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<ByteList>("names");
    QTest::addColumn<ByteList>("values");

    QTest::newRow("empty file") << QByteArray() << ByteList() << ByteList();
    QTest::newRow("one pair a line with CRLF")
        << QByteArrayLiteral("\"Alpha\",\"A1\",\r\n\"Beta\",\"B2\",\r\n")
        << ByteList { "Alpha", "Beta" } << ByteList { "A1", "B2" };
    QTest::newRow("one pair a line with LF")
        << QByteArrayLiteral("\"Alpha\",\"A1\",\n\"Beta\",\"B2\",\n")
        << ByteList { "Alpha", "Beta" } << ByteList { "A1", "B2" };
    // With no comma after "A1" its field stays open across the line break and takes Beta as well.
    // The comma after Beta completes "A1Beta" as the first value, and B2 never meets a comma.
    QTest::newRow("line break ends no field, last field without comma dropped")
        << QByteArrayLiteral("\"Alpha\",\"A1\"\r\n\"Beta\",\"B2\"") << ByteList { "Alpha" }
        << ByteList { "A1Beta" };
    QTest::newRow("comma inside quotes is stored")
        << QByteArrayLiteral("\"a,b\",\"c\",") << ByteList { "a,b" } << ByteList { "c" };
    // The second quote switches quoting off and the third switches it on again with no comma
    // between, so x and y join in one field.
    QTest::newRow("doubled quote stores nothing")
        << QByteArrayLiteral("\"x\"\"y\",\"z\",") << ByteList { "xy" } << ByteList { "z" };
    // The comma after abc still completes a field, an empty one. It takes the name's turn, which
    // makes d a value.
    QTest::newRow("unquoted text is dropped")
        << QByteArrayLiteral("abc,\"d\",") << ByteList { "" } << ByteList { "d" };
    QTest::newRow("line break inside quotes is dropped")
        << QByteArrayLiteral("\"ab\r\ncd\",") << ByteList { "abcd" } << ByteList();
    QTest::newRow("odd field count leaves one more name")
        << QByteArrayLiteral("\"a\",\"b\",\"c\",") << ByteList { "a", "c" } << ByteList { "b" };
    QTest::newRow("blanks, tabs and line breaks outside quotes are dropped")
        << QByteArrayLiteral("  \"a\" ,\t\"b\"\r\n, \r\n") << ByteList { "a" } << ByteList { "b" };
    // Three commas complete three empty fields: name, value, name.
    QTest::newRow("bare commas give empty fields")
        << QByteArrayLiteral(",,,") << ByteList { "", "" } << ByteList { "" };
    QTest::newRow("empty quoted fields are kept")
        << QByteArrayLiteral("\"\",\"\",") << ByteList { "" } << ByteList { "" };
    QTest::newRow("file order and duplicates are kept")
        << QByteArrayLiteral("\"b\",\"2\",\"a\",\"1\",\"b\",\"2\",") << ByteList { "b", "a", "b" }
        << ByteList { "2", "1", "2" };
    QTest::newRow("bytes after byte 26 are never read") << QByteArrayLiteral("\"a\",\"b\",\x1a"
                                                                             "\"c\",\"d\",")
                                                        << ByteList { "a" } << ByteList { "b" };
    // The value was still being gathered when byte 26 came, so it is discarded, and the name
    // before it stays without a partner.
    QTest::newRow("byte 26 inside quotes ends the data")
        << QByteArrayLiteral("\"a\",\"b\x1a\",\"c\",") << ByteList { "a" } << ByteList();
    QTest::newRow("byte 26 first gives nothing")
        << QByteArrayLiteral("\x1a\"a\",\"b\",") << ByteList() << ByteList();
    // The expected arrays give their length because a QByteArray built from a plain C string would
    // stop at the NUL.
    QTest::newRow("NUL and high bytes kept inside quotes")
        << QByteArrayLiteral("\"\0\x80\xff\",\"x\0y\",") << ByteList { QByteArray("\0\x80\xff", 3) }
        << ByteList { QByteArray("x\0y", 3) };
    QTest::newRow("every other byte value kept inside quotes")
        << '"' + ordinaryBytes() + "\",\"v\"," << ByteList { ordinaryBytes() } << ByteList { "v" };
    // The comma has to be taken out of these bytes: outside quotes it would complete an empty name
    // and push "v" over to the values.
    QTest::newRow("every other byte value dropped outside quotes")
        << ordinaryBytes().removeIf([](char c) { return c == ','; }) + "\"v\"," << ByteList { "v" }
        << ByteList();
    // The quote that opens "e" closes the stray one instead, and so on to the end.
    QTest::newRow("stray quote shifts the quoting for the rest of the file") << QByteArrayLiteral(
        "\"a\",\"b\",\"c,d,\r\n\"e\",\"f\",") << ByteList { "a" } << ByteList { "b" };
    // The quote before c stays open, so the commas and the line break after it are field content
    // and nothing completes that field.
    QTest::newRow("unclosed quote at the end is discarded")
        << QByteArrayLiteral("\"a\",\"b\",\"c,d,e,\r\n") << ByteList { "a" } << ByteList { "b" };
}

void TestReference::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(ByteList, names);
    QFETCH(ByteList, values);

    // Both lists are compared separately because their lengths may differ: an odd number of fields
    // gives one more name than values.
    const ReferenceList list = parseReferenceList(bytes);
    QCOMPARE(list.Names, names);
    QCOMPARE(list.Values, values);
}

void TestReference::parseStopsAtEndOfView()
{
    // The view ends after the second comma; the bytes beyond it must not be seen.
    const QByteArray buffer = QByteArrayLiteral("\"a\",\"b\",\"c\",\"d\",");
    // The two quoted letters take three bytes each and their commas one each, which makes 8.
    const ReferenceList list = parseReferenceList(QByteArrayView(buffer).first(8));
    QCOMPARE(list.Names, ByteList { "a" });
    QCOMPARE(list.Values, ByteList { "b" });

    // Cut inside a quoted field: what was gathered is not a field.
    const ReferenceList cut = parseReferenceList(QByteArrayView(buffer).first(11));
    // Eleven bytes end with the closing quote of "c", just before its comma. The comma is what
    // completes a field, so c appears in neither list.
    QCOMPARE(cut.Names, ByteList { "a" });
    QCOMPARE(cut.Values, ByteList { "b" });
}

void TestReference::parseLarge_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<ByteList>("names");
    QTest::addColumn<ByteList>("values");

    // About 10 MB of one pair a line, the expected lists built beside the bytes.
    {
        QByteArray bytes;
        ByteList names, values;
        // The size of the bytes ends the loop, so the number of pairs follows from the lengths of
        // the lines.
        for (int i = 0; bytes.size() < 10'000'000; ++i) {
            // The comma inside each name makes the parser respect quotes on every line. For i = 8
            // the line is "Entry 8, mark 1","{8;xxxxxxxx}", and for i = 13 the value is {13;}
            // because the count of x starts again at 0.
            const QByteArray n
                = "Entry " + QByteArray::number(i) + ", mark " + QByteArray::number(i % 7);
            const QByteArray v = '{' + QByteArray::number(i) + ';' + QByteArray(i % 13, 'x') + '}';
            bytes += '"' + n + "\",\"" + v + "\",\r\n";
            names.append(n);
            values.append(v);
        }
        QTest::newRow("many pairs") << bytes << names << values;
    }
    // One field of about 10 MB with a line break every few bytes inside the quotes.
    {
        QByteArray bytes = QByteArrayLiteral("\"");
        QByteArray field;
        // The limit applies to the expected field, so the input grows larger by its line breaks.
        // The first three rounds add 0 LF, 1 CRLF and 2 LF to the bytes, and 012 to the field.
        for (int i = 0; field.size() < 10'000'000; ++i) {
            const QByteArray chunk = QByteArray::number(i);
            bytes += chunk + (i % 2 ? "\r\n" : "\n");
            field += chunk;
        }
        bytes += "\",\"end\",";
        QTest::newRow("one long field") << bytes << ByteList { field } << ByteList { "end" };
    }
}

void TestReference::parseLarge()
{
    QFETCH(QByteArray, bytes);
    QFETCH(ByteList, names);
    QFETCH(ByteList, values);

    const ReferenceList list = parseReferenceList(bytes);
    // The sizes are compared first because QCOMPARE prints both numbers on a mismatch. The
    // contents then need only a yes or no.
    QCOMPARE(list.Names.size(), names.size());
    QCOMPARE(list.Values.size(), values.size());
    QVERIFY(list.Names == names);
    QVERIFY(list.Values == values);
}

void TestReference::encoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("encoding");

    // With no bytes to judge by, the answer is UTF-8.
    QTest::newRow("empty file") << QByteArray() << TextEncoding::Utf8;
    QTest::newRow("ASCII") << QByteArray("\"Alpha\",\"A1\",\n") << TextEncoding::Utf8;
    QTest::newRow("UTF-8 names and values")
        << QByteArray("\"Caf\xC3\xA9\",\"\xC3\x86\",\n") << TextEncoding::Utf8;
    // E9 starts a three-byte sequence in UTF-8, but the field ends right after it. One such field
    // decides for the whole file, although the other three are plain ASCII.
    QTest::newRow("one Windows-1252 name")
        << QByteArray("\"Alpha\",\"A1\",\"Caf\xE9\",\"x\",") << TextEncoding::Windows1252;
    // The name is valid UTF-8 and the value is not, so the value decides. Values count as much as
    // names do.
    QTest::newRow("one Windows-1252 value")
        << QByteArray("\"Caf\xC3\xA9\",\"\xC6\",") << TextEncoding::Windows1252;
    // Only what the lists hold counts.
    QTest::newRow("other bytes outside quotes")
        << QByteArray("\xE9\"Caf\xC3\xA9\",\xFF") << TextEncoding::Utf8;
    QTest::newRow("other bytes in a field cut off at the end")
        << QByteArray("\"a\",\"\xE9") << TextEncoding::Utf8;
}

void TestReference::encoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);

    // The encoding is judged from the parsed lists and not from the raw bytes, which is why
    // dropped bytes have no say.
    QCOMPARE(textEncodingOf(parseReferenceList(bytes)), encoding);
}

void TestReference::load_data()
{
    using E = Entry;
    // The entries stand in the order of the file names: mounts, subunits, lights, upgrades,
    // cargoimport, cargo.
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<int>("firstMissing"); // -1: all six load

    QTest::newRow("all six regular files")
        << QList<E> { E::File, E::File, E::File, E::File, E::File, E::File } << -1;
    QTest::newRow("symlinks to regular files count") << QList<E> { E::SymlinkToFile, E::File,
        E::SymlinkToFile, E::File, E::File, E::SymlinkToFile }
                                                     << -1;
    QTest::newRow("empty folder names mounts.txt")
        << QList<E> { E::Absent, E::Absent, E::Absent, E::Absent, E::Absent, E::Absent } << 0;
    QTest::newRow("mounts present, subunits missing")
        << QList<E> { E::File, E::Absent, E::File, E::File, E::File, E::File } << 1;
    QTest::newRow("several missing, only the first named")
        << QList<E> { E::File, E::File, E::Absent, E::File, E::Absent, E::Absent } << 2;
    QTest::newRow("only the last missing")
        << QList<E> { E::File, E::File, E::File, E::File, E::File, E::Absent } << 5;
    QTest::newRow("directory named cargo.txt")
        << QList<E> { E::File, E::File, E::File, E::File, E::File, E::Directory } << 5;
    QTest::newRow("FIFO named upgrades.txt")
        << QList<E> { E::File, E::File, E::File, E::Fifo, E::File, E::File } << 3;
    QTest::newRow("symlink to a directory named lights.txt")
        << QList<E> { E::File, E::File, E::SymlinkToDirectory, E::File, E::File, E::File } << 2;
    QTest::newRow("dangling symlink named cargoimport.txt")
        << QList<E> { E::File, E::File, E::File, E::File, E::DanglingSymlink, E::File } << 4;
    // Both index 1 and index 4 are unusable, for different reasons. The first in file order is
    // named, so a check for absent files and one for wrong types must not run as two separate
    // passes.
    QTest::newRow("missing file ahead of a directory")
        << QList<E> { E::File, E::Absent, E::File, E::File, E::Directory, E::File } << 1;
}

void TestReference::load()
{
    QFETCH(QList<Entry>, entries);
    QFETCH(int, firstMissing);
    // Guards the indexing below: a row with too few entries fails here instead of reading past the
    // end of the list.
    QCOMPARE(entries.size(), ReferenceFileCount);

    QTemporaryDir dir;
    // Link targets live in a second folder, so the folder under test holds nothing but the six
    // names.
    QTemporaryDir elsewhere;
    QVERIFY(dir.isValid() && elsewhere.isValid());
    for (int i = 0; i < ReferenceFileCount; ++i) {
        const QString path = dir.filePath(fileName(i));
        const QString target = elsewhere.filePath(fileName(i));
        switch (entries[i]) {
        case Entry::File:
            QVERIFY(writeFile(path, fileContent(i)));
            break;
        case Entry::Absent:
            break;
        case Entry::Directory:
            QVERIFY(QDir().mkpath(path));
            QVERIFY(writeFile(path + QStringLiteral("/inside.txt"), fileContent(i)));
            break;
        case Entry::Fifo:
            // mkfifo is a system call wrapper and takes the path in the file system's own
            // encoding. It returns 0 on success.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
            break;
        case Entry::SymlinkToFile:
            QVERIFY(writeFile(target, fileContent(i)));
            // The first argument is what the link points to, the second is the link itself.
            QVERIFY(QFile::link(target, path));
            break;
        case Entry::SymlinkToDirectory:
            QVERIFY(QDir().mkpath(target));
            QVERIFY(QFile::link(target, path));
            break;
        case Entry::DanglingSymlink:
            // Making a symbolic link does not require its target to exist, so this succeeds with
            // nothing written there.
            QVERIFY(QFile::link(target, path));
            break;
        }
    }

    ReferenceLists lists = prefilledLists();
    const QString message = loadReferenceLists(QDir(dir.path()), lists);

    // The index of the first missing file is also the number of files before it. With firstMissing
    // 2, slots 0 and 1 are loaded, slots 2 to 5 stay untouched and the message names lights.txt.
    const int loaded = firstMissing < 0 ? ReferenceFileCount : firstMissing;
    // An empty message means success.
    QCOMPARE(message, firstMissing < 0 ? QString() : notPresent(fileName(firstMissing)));
    // Present files after the missing one hold entries, so a loader that read past it shows.
    for (int i = 0; i < ReferenceFileCount; ++i) {
        const ReferenceList expected = i < loaded ? expectedList(i) : untouched();
        QCOMPARE(lists[size_t(i)].Names, expected.Names);
        QCOMPARE(lists[size_t(i)].Values, expected.Values);
    }
}

void TestReference::loadFromCurrentDirectory()
{
    // The program looks the files up by bare name in its working directory.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (int i = 0; i < ReferenceFileCount; ++i)
        QVERIFY(writeFile(dir.filePath(fileName(i)), fileContent(i)));

    // The working directory belongs to the whole process. It is put back before the results are
    // compared, because a failing comparison returns at once and would leave later tests in a
    // folder about to be deleted.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    ReferenceLists lists;
    // A default QDir stands for the current directory, so the names are looked up relative to it.
    const QString message = loadReferenceLists(QDir(), lists);
    QVERIFY(QDir::setCurrent(previous));

    QCOMPARE(message, QString());
    for (int i = 0; i < ReferenceFileCount; ++i)
        QCOMPARE(lists[size_t(i)].Names, expectedList(i).Names);

    // Elsewhere the same call finds nothing.
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    QVERIFY(QDir::setCurrent(empty.path()));
    ReferenceLists none;
    const QString missing = loadReferenceLists(QDir(), none);
    QVERIFY(QDir::setCurrent(previous));
    // With all six absent, the first in file order is named.
    QCOMPARE(missing, notPresent(QStringLiteral("mounts.txt")));
}

void TestReference::unreadableFile_data()
{
    QTest::addColumn<Unreadable>("how");
    QTest::newRow("no read permission") << Unreadable::NoPermission;
    QTest::newRow("read fails after a successful open") << Unreadable::ReadFails;
}

void TestReference::unreadableFile()
{
    QFETCH(Unreadable, how);
    // Index 1 leaves one good file ahead of the bad one, so the test can show that a list loaded
    // before the failure is kept.
    constexpr int bad = 1; // subunits.txt

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (int i = 0; i < ReferenceFileCount; ++i) {
        if (i != bad)
            QVERIFY(writeFile(dir.filePath(fileName(i)), fileContent(i)));
    }
    const QString path = dir.filePath(fileName(bad));
    switch (how) {
    case Unreadable::NoPermission:
        // Without this check the file would load for root and the test would fail for no fault of
        // the loader. QSKIP leaves only the current row.
        if (::geteuid() == 0)
            QSKIP("root reads files regardless of their permissions");
        QVERIFY(writeFile(path, fileContent(bad)));
        // An empty permission set takes reading away from the owner too, so the content must be
        // written first.
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        break;
    case Unreadable::ReadFails: {
        // A regular file that opens but fails with EIO on the first read, even for root.
        const QString mem = QStringLiteral("/proc/self/mem");
        if (!QFileInfo(mem).isFile())
            QSKIP("no /proc/self/mem here");
        // The link is followed to something that reports itself as a regular file, so a check of
        // the type lets it through and the failure comes from the read.
        QVERIFY(QFile::link(mem, path));
        break;
    }
    }

    ReferenceLists lists = prefilledLists();
    const QString message = loadReferenceLists(QDir(dir.path()), lists);

    const QString head = QStringLiteral("OOPS!\r\rsubunits.txt cannot be read\r");
    const QString tail = QStringLiteral("\r\rExiting");
    // This has to hold before the reason is cut out below, since the length of the middle part is
    // computed from both ends.
    QVERIFY2(message.startsWith(head) && message.endsWith(tail), qPrintable(message));
    // The system words the reason, and its text can differ between machines, so the test only asks
    // that it is not blank.
    const QString reason = message.mid(head.size(), message.size() - head.size() - tail.size());
    QVERIFY2(!reason.trimmed().isEmpty(), "the system's reason is missing");

    QCOMPARE(lists[0].Names, expectedList(0).Names);
    QCOMPARE(lists[0].Values, expectedList(0).Values);
    // The bad file's own slot counts as untouched as well: a failed read must not leave an empty
    // or partial list there.
    for (int i = bad; i < ReferenceFileCount; ++i) {
        QCOMPARE(lists[size_t(i)].Names, untouched().Names);
        QCOMPARE(lists[size_t(i)].Values, untouched().Values);
    }
}

void TestReference::folderChoice_data()
{
    // How many of the six files each folder holds, from mounts.txt on.
    QTest::addColumn<int>("preferredHolds");
    QTest::addColumn<int>("fallbackHolds");
    QTest::addColumn<bool>("fallbackChosen");

    // The fallback wins in just one case: it holds all six and the preferred folder does not. A
    // count of 5 means that only cargo.txt is absent.
    QTest::newRow("both hold all six: the preferred folder") << 6 << 6 << false;
    QTest::newRow("the preferred folder lacks cargo.txt: the fallback") << 5 << 6 << true;
    QTest::newRow("the preferred folder is empty: the fallback") << 0 << 6 << true;
    QTest::newRow("neither holds all six: the preferred folder, never a mix") << 5 << 3 << false;
    QTest::newRow("the fallback lacks one: the preferred folder, though empty") << 0 << 5 << false;
}

void TestReference::folderChoice()
{
    QFETCH(int, preferredHolds);
    QFETCH(int, fallbackHolds);
    QFETCH(bool, fallbackChosen);

    QTemporaryDir preferred;
    QTemporaryDir fallback;
    QVERIFY(preferred.isValid() && fallback.isValid());
    for (int i = 0; i < preferredHolds; ++i)
        QVERIFY(writeFile(preferred.filePath(fileName(i)), fileContent(i)));
    for (int i = 0; i < fallbackHolds; ++i)
        QVERIFY(writeFile(fallback.filePath(fileName(i)), fileContent(i)));

    // The function only picks a folder. Loading from it, and reporting what it lacks, is a
    // separate step.
    const QDir chosen = referenceFolder(QDir(preferred.path()), QDir(fallback.path()));
    // absolutePath does not resolve symbolic links, so the comparison also holds where the
    // system's temporary folder is reached through one.
    QCOMPARE(chosen.absolutePath(), fallbackChosen ? fallback.path() : preferred.path());
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestReference)
#include "tst_reference.moc"
