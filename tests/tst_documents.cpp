// The document commands on a real main window: New, Open, Revert and Save
// with scripted dialogs, what they leave in the grid and the controls around
// it, the document status in panel 0, and what Save leaves on disk.

#include "failingallocations.h"
#include "mainwindowfixture.h"
#include "pipewatch.h"
#include "scriptedprompter.h"

#include "cellwrite.h"
#include "journal.h"
#include "journalformat.h"
#include "memorycheck.h"
#include "tablehistory.h"

#include "stringgrid.h"
#include "tform1.h"
#include "tform2.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tabwick;

using Table = QList<QByteArrayList>;

namespace {

// These texts are compared whole, with the blank they begin with.
const QString Unsaved = QStringLiteral(" File has unsaved changes");
const QString NoChanges = QStringLiteral(" File has no changes");
const QString Saved = QStringLiteral(" File has been saved");
const QString NoMatches = QStringLiteral(" No matches found");

const QString OpenTitle = QStringLiteral("Open existing file");
const QString SaveTitle = QStringLiteral("Save file as");

// The lines are parted by carriage returns alone, as in the other messages here, and the
// comparison is with the full text.
const QString NewWarning = QStringLiteral("Warning!\rIf you continue with this action\rand click "
                                          "<OK> in the next dialog\rit will permanently delete "
                                          "all Your work!");
// The end of each failure box. A test puts the expected reason before it, for instance the
// system's text for an error, and compares the result whole.
const QString FailureTail = QStringLiteral(".\r\rPress Ok to ignore and risk data corruption.\r"
                                           "Press Cancel to kill the program.");

// A small document: field names, descriptions, two units.
const QByteArray UnitsFile = "unit,speed,mounts\nname,int,list\nTank,30,gun\nJeep,60,none\n";
// UnitsFile as the grid should hold it. Row 0 is the fixed header row after a read, so (0, 1) is
// the first cell that becomes current; changing the one constant means changing the other.
const Table UnitsTable = { { "unit", "speed", "mounts" }, { "name", "int", "list" },
    { "Tank", "30", "gun" }, { "Jeep", "60", "none" } };

// Another small document, the target of symbolic links.
const QByteArray LinkedFile = "name,type\nx,y\n";
const Table LinkedTable = { { "name", "type" }, { "x", "y" } };

// Asks the system for its wording, so the expected failure texts hold in whatever language the
// test runs.
QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Copies the bytes of every cell, the fixed row included. The copy does not follow the grid, so it
// can be kept and compared after a command has run.
Table cellsOf(const StringGrid &grid)
{
    Table rows;
    for (int row = 0; row < grid.rowCount(); ++row) {
        QByteArrayList cells;
        for (int column = 0; column < grid.columnCount(); ++column)
            cells.append(grid.cell(column, row).toByteArray());
        rows.append(cells);
    }
    return rows;
}

// One line per row, cells in brackets, bytes outside printable ASCII escaped,
// so a failed comparison shows where the tables differ.
QByteArray render(const Table &table)
{
    // A cell of the bytes caf and E9 gives [caf%E9], and an empty cell gives []. Blanks, commas
    // and quotes are left readable.
    QByteArray text;
    for (const QByteArrayList &row : table) {
        for (const QByteArray &cell : row)
            text += '[' + cell.toPercentEncoding(" ,\"'") + ']';
        text += '\n';
    }
    return text;
}

QStringList entriesOf(const QComboBox &box)
{
    QStringList entries;
    for (int i = 0; i < box.count(); ++i)
        entries.append(box.itemText(i));
    return entries;
}

// Everything a command may change in the window, for "nothing changed" checks.
struct WindowState
{
    // The cells are held as bytes, not as shown text, so a change of encoding alone is noticed
    // too.
    Table cells;
    int fixedRows;
    int column;
    int row;
    bool visible;
    QString status;
    QString unit;
    QString field;
    QString memo;
    QString edit;
    QString caption;
    QStringList entries;
};

// The values are listed in the order in which WindowState declares its fields, and nothing names
// them. A new field has to be added in the struct, here and in compareStates, or it is not
// checked.
WindowState stateOf(const MainWindowFixture &f)
{
    const Ui::TForm1 &ui = f.ui();
    const StringGrid &grid = f.grid();
    return { cellsOf(grid), grid.fixedRows(), grid.currentColumn(), grid.currentRow(),
        grid.isVisible(), ui.StatPanel0->text(), ui.StatPanel1->text(), ui.StatPanel2->text(),
        ui.tipo->toPlainText(), ui.Edit->text(), ui.Label5->text(), entriesOf(*ui.Elements) };
}

// A failed comparison returns from this function only. The test is then marked as failed, but its
// caller carries on with the next line.
void compareStates(const WindowState &actual, const WindowState &expected)
{
    QCOMPARE(render(actual.cells), render(expected.cells));
    QCOMPARE(actual.fixedRows, expected.fixedRows);
    QCOMPARE(actual.column, expected.column);
    QCOMPARE(actual.row, expected.row);
    QCOMPARE(actual.visible, expected.visible);
    QCOMPARE(actual.status, expected.status);
    QCOMPARE(actual.unit, expected.unit);
    QCOMPARE(actual.field, expected.field);
    QCOMPARE(actual.memo, expected.memo);
    QCOMPARE(actual.edit, expected.edit);
    QCOMPARE(actual.caption, expected.caption);
    QCOMPARE(actual.entries, expected.entries);
}

QSpinBox &columnCountBox(QDialog &dialog)
{
    // Finds the spin box by its object name; a dialog without it ends the run at the assertion
    // rather than at a null pointer.
    auto *box = dialog.findChild<QSpinBox *>(QStringLiteral("SpinEdit1"));
    Q_ASSERT(box);
    return *box;
}

// The column-count dialog answered with OK after `columns` is set.
std::function<void(QDialog &)> confirmColumns(int columns)
{
    // The number is captured by value, so the function can be stored in the prompter after
    // confirmColumns has returned. The cast is unchecked: this answer fits the column-count dialog
    // and no other. OK is given by calling its handler, not by a click.
    return [columns](QDialog &dialog) {
        columnCountBox(dialog).setValue(columns);
        static_cast<TForm2 &>(dialog).Sel_OKClick(nullptr);
    };
}

// The paths the next file dialogs choose, in order; an empty one cancels.
void queueFiles(ScriptedPrompter &prompter, const QStringList &paths)
{
    // Open and Save dialogs draw from one queue. A test therefore lists the paths in the order the
    // dialogs come up, whichever command shows them.
    for (const QString &path : paths)
        prompter.fileAnswers.enqueue(path);
}

// Return in the edit line writes its text to the current cell, so a test selects the cell first.
// The text goes through the same path as typed text, history and status included.
void writeThroughEditLine(Ui::TForm1 &ui, const QString &text)
{
    ui.Edit->setText(text);
    QTest::keyClick(ui.Edit, Qt::Key_Return);
}

void searchFor(Ui::TForm1 &ui, const QString &text)
{
    ui.search->setText(text);
    ui.Button_F->click();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    // Opening for writing empties an existing file, and its inode and mode stay. A short write
    // counts as a failure.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString &path)
{
    // Gives an empty array for a file that cannot be opened as well as for an empty one. Where the
    // difference matters, a test checks for existence apart.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

mode_t modeOf(const QString &path)
{
    // stat follows links, so for a link this is the mode of the file it leads to. The mask drops
    // the file type and keeps the permission bits; 0 is also the answer when the file cannot be
    // examined.
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

bool setMode(const QString &path, mode_t mode)
{
    // chmod sets exactly the bits given, while the mode of a newly made file also depends on the
    // process's umask.
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Names and contents of everything in a folder, to show that a failed save
// left neither a changed file nor a stray temporary one behind.
QStringList folderListing(const QString &folder)
{
    // Hidden and system entries are included, as a stray temporary file may be hidden and a broken
    // link is listed as a system entry. A file gives its name, an equals sign and its bytes in
    // hexadecimal; a folder gives its name alone.
    QStringList listing;
    const QDir dir(folder);
    for (const QFileInfo &entry : dir.entryInfoList(
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        QString line = entry.fileName();
        if (entry.isFile())
            line += u'=' + QString::fromLatin1(readBytes(entry.filePath()).toHex());
        listing.append(line);
    }
    return listing;
}

// What a symbolic link says, as written.
QByteArray linkText(const QString &path)
{
    // readlink adds no terminating zero, so the returned length alone says where the text ends.
    char buffer[4096];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return length < 0 ? QByteArray() : QByteArray(buffer, length);
}

bool isFailureBox(const QString &text)
{
    // The size test asks for a reason before the common ending: a box that holds nothing but the
    // ending does not pass.
    return text.endsWith(FailureTail) && text.size() > FailureTail.size();
}

// Where a child run of a test row finds its small file system, when it has one.
const char SmallDiskVariable[] = "TABWICK_TEST_SMALL_DISK";

// Permission checks mean nothing to root: the current test row is run again
// in a child process as the unprivileged user "nobody". With `smallDisk`,
// the child first gets a file system of 64 KB of its own (a tmpfs in a
// mount namespace of its own), which it finds in SmallDiskVariable.
void runCurrentRowUnprivileged(bool smallDisk = false)
{
    // The steps are a scratch folder open to all users, an environment that points into it, a
    // command line that drops the privileges, and a check of what the child printed. Callers
    // return straight after this call, so the row's own body runs in the child only.
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        QSKIP("Running as root and setpriv is not available to drop privileges; "
              "permission cases need an unprivileged user");
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    // The child runs under another user id than the one that made the folder, so without this it
    // could not create its own files in there.
    QVERIFY(setMode(scratch.path(), 0777));

    // Temporary files and the home folder are moved to the scratch folder, where the child may
    // write; those inherited from root would refuse it. The offscreen platform spares the child a
    // display it might have no access to.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), scratch.path());
    environment.insert(QStringLiteral("HOME"), scratch.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(scratch.path());
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Qt Test takes a function and a data tag joined by a colon as an argument and then runs that
    // row alone. Without the tag the child would run through all rows of the function.
    QString row = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        row += u':' + QString::fromLatin1(QTest::currentDataTag());
    QStringList command { setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
        QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(), row };
    if (smallDisk) {
        // The mount needs root, so unshare and the shell come first and setpriv, with the test
        // behind it, last. The mount lives in a namespace of its own and goes away with the child.
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (unshare.isEmpty())
            QSKIP("unshare is not available to mount a small file system");
        const QString disk = scratch.filePath(QStringLiteral("disk"));
        QVERIFY(QDir().mkdir(disk));
        // QProcess was given the environment by value, so after the new variable is put in, the
        // environment has to be set once more.
        environment.insert(QString::fromLatin1(SmallDiskVariable), disk);
        child.setProcessEnvironment(environment);
        // After -c the shell takes the next argument as $0, here the mount point, and the rest as
        // "$@", here the whole setpriv command. Neither path is pasted into the script, so blanks
        // in them do no harm. exec puts the command in the shell's place, so its exit code is the
        // one seen here.
        command = QStringList { unshare, QStringLiteral("--mount"),
            QStringLiteral("--propagation=private"), QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("mount -t tmpfs -o size=64k,mode=0777 tmpfs \"$0\" "
                           "|| exit 1; exec \"$@\""),
            disk }
            + command;
    }
    child.start(command.takeFirst(), command);
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    // Waits without a limit of its own; the child is a test run whose length is not known here.
    QVERIFY(child.waitForFinished(-1));
    const QByteArray output = child.readAll();
    // A message that starts with the tool's own name means that the test never began. The row is
    // then skipped, since it has shown nothing either way.
    if (output.startsWith("setpriv: "))
        QSKIP(qPrintable(QStringLiteral("Cannot run as an unprivileged user: ")
            + QString::fromLocal8Bit(output.trimmed())));
    if (output.startsWith("unshare: ") || output.startsWith("mount: "))
        QSKIP(qPrintable(QStringLiteral("Cannot mount a small file system: ")
            + QString::fromLocal8Bit(output.trimmed())));
    QVERIFY2(
        child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    // A row that is skipped in the child also ends with exit code 0. Asking for the PASS line of
    // this very function keeps such a run from counting as a success here.
    QVERIFY2(output.contains(
                 QByteArray("PASS   : tst_Documents::") + QTest::currentTestFunction() + '('),
        output.constData());
}

// While it lives, no file written by this process grows beyond `bytes`
// (none for 0): a write past the limit fails as on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        if (bytes == 0)
            return;
        // Only the soft limit is lowered and the hard one is kept, so the process may raise it
        // again later without privileges.
        m_active = ::getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        // By default this signal ends the process when a write passes the limit. Ignored, the
        // write returns an error instead, which is what the save under test has to deal with.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_saved;
        limited.rlim_cur = bytes;
        m_active = m_active && ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
        QVERIFY(m_active);
    }
    // Undoes the two settings when the block ends, also when a check has left it early. Until then
    // the limit holds for every file the process writes, so the blocks that use it enclose the
    // save and nothing more.
    ~FileSizeLimit()
    {
        if (m_active) {
            ::setrlimit(RLIMIT_FSIZE, &m_saved);
            std::signal(SIGXFSZ, m_oldHandler);
        }
    }
    // A copy would restore the saved limit a second time when it goes, perhaps while another limit
    // is in force.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_saved = {};
    void (*m_oldHandler)(int) = SIG_DFL;
    bool m_active = false;
};

// What a name given to Open, Revert or the command line can lead to.
enum class FileKind {
    // The links are listed apart because the kind of the target decides, not that of the name: a
    // link to a regular file is read, a link to a pipe is refused.
    NamedPipe,
    Socket,
    DevNull,
    DevZero,
    Directory,
    LinkToPipe,
    LinkToFile,
    ProcFile,
};

// How the name reaches the reader. Revert reads the file it had opened, which
// has since been replaced.
enum class ReadCommand { Open, Revert, CommandLine };

// The system's own file of a kind, which the tests cannot make; empty for the
// kinds made in the test folder.
QString systemFileOf(FileKind kind)
{
    // The kinds that end up in the default branch are the ones SpecialFiles::make creates itself;
    // the empty string tells the caller to have one made.
    switch (kind) {
    case FileKind::DevNull:
        return QStringLiteral("/dev/null");
    case FileKind::DevZero:
        return QStringLiteral("/dev/zero");
    case FileKind::ProcFile:
        // Reports size 0, like every file in /proc, yet holds the program's name.
        return QStringLiteral("/proc/self/comm");
    default:
        return QString();
    }
}

// A socket file, left behind by a socket that is closed at once: opening it
// fails, as nobody listens.
bool makeSocketFile(const QString &path)
{
    const QByteArray localPath = QFile::encodeName(path);
    // The address is zeroed first, so the copied path is followed by a zero byte.
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // A socket path has a small fixed room in this structure. A path that would leave no byte for
    // the ending zero is turned down, and the test fails at its set-up instead of binding to a
    // shortened name.
    if (size_t(localPath.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, localPath.constData(), size_t(localPath.size()));
    const int handle = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (handle < 0)
        return false;
    // It is bind that puts the file into the folder, and closing the handle does not take it away.
    // That leaves a name of the socket kind with nothing behind it.
    const bool bound
        = ::bind(handle, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(handle);
    return bound;
}

// Makes files of each kind. A named pipe is watched (PipeWatch): a reader
// blocked in opening it goes on, so a test fails instead of hanging.
class SpecialFiles
{
public:
    // Puts a file of that kind at `path`; the system's own files (devices,
    // /proc) by a symbolic link. Links point to targets beside them.
    bool make(FileKind kind, const QString &path)
    {
        // For given.csv the target is given.csv.target in the same folder. The link holds the bare
        // name, which the system resolves from the folder of the link.
        const QDir folder = QFileInfo(path).dir();
        const QString target = QFileInfo(path).fileName() + QStringLiteral(".target");
        switch (kind) {
        case FileKind::NamedPipe:
            return makePipe(path);
        case FileKind::Socket:
            return makeSocketFile(path);
        case FileKind::Directory:
            return QDir().mkdir(path);
        // The target is made first, and the link only when that has worked.
        case FileKind::LinkToPipe:
            return makePipe(folder.filePath(target)) && QFile::link(target, path);
        case FileKind::LinkToFile:
            return writeBytes(folder.filePath(target), LinkedFile) && QFile::link(target, path);
        case FileKind::DevNull:
        case FileKind::DevZero:
        case FileKind::ProcFile:
            return QFile::link(systemFileOf(kind), path);
        }
        return false;
    }

private:
    bool makePipe(const QString &path)
    {
        // Each watch is kept until the SpecialFiles object goes, which is at the end of the test,
        // so Revert can meet the pipe a second time. They are held by pointer, so they stay where
        // they are when the vector grows.
        m_pipes.push_back(std::make_unique<PipeWatch>(path));
        return m_pipes.back()->made();
    }

    std::vector<std::unique_ptr<PipeWatch>> m_pipes;
};

bool needsUnprivilegedRun(bool permissionCase)
{
    // The child process is no longer root, so there this is false and the row runs its body. That
    // is what ends the chain of runs after one child.
    return permissionCase && ::geteuid() == 0;
}

} // namespace

// Makes the two enums usable as column types of the test data, so that QFETCH can hand them back.
Q_DECLARE_METATYPE(FileKind)
Q_DECLARE_METATYPE(ReadCommand)

class tst_Documents : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statusFollowsCommands();
    void encodingChosenByEachRead();
    void lineEndChosenByEachRead();
    void readDescribesFirstUnit_data();
    void readDescribesFirstUnit();
    void dialogsRememberTheirOwnNames();
    void revertRightAfterStartDoesNothing();
    void revertAfterCancelledOpenDoesNothing();
    void revertReadsTheOpenedFileNotTheSavedOne();
    void revertReadsTheFileAsItIsNow();
    void newWarnsEveryTime();
    void newGivesBlankTable_data();
    void newGivesBlankTable();
    void newNotConfirmedLeavesTable_data();
    void newNotConfirmedLeavesTable();
    void newGivesFocusBack_data();
    void newGivesFocusBack();
    void failedReadLeavesGrid_data();
    void failedReadLeavesGrid();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void saveInReadOnlyFolderWritesFileInPlace();
    void saveInPlaceKeepsTheOldFileFirst_data();
    void saveInPlaceKeepsTheOldFileFirst();
    void saveThroughSymlinkWritesTarget_data();
    void saveThroughSymlinkWritesTarget();
    void saveKeepsPermissions_data();
    void saveKeepsPermissions();
    void longPathsAreUsedWhole();
    void bytesSurviveOpenAndSave_data();
    void bytesSurviveOpenAndSave();

    // Never losing work.
    void questionBeforeWorkIsDropped_data();
    void questionBeforeWorkIsDropped();
    void questionOnlyWithUnsavedWork_data();
    void questionOnlyWithUnsavedWork();
    void saveAsksBeforeReplacingChangedFile_data();
    void saveAsksBeforeReplacingChangedFile();
    void saveKnowsTheFileByAnyName_data();
    void saveKnowsTheFileByAnyName();
    void readNeedsRoomInMemory_data();
    void readNeedsRoomInMemory();
    void availableMemoryFromSystemFigures_data();
    void availableMemoryFromSystemFigures();
    void workLeftByACrashIsRecovered_data();
    void workLeftByACrashIsRecovered();
    void stepWithoutMemoryLeavesWindowAsItWas();
    void crashDuringARecoveryLosesNothing_data();
    void crashDuringARecoveryLosesNothing();
    void replayThatStopsEarlySaysSoAndKeepsTheJournal();
    void windowsOnOneFileKeepTheirOwnJournals();
    void windowsWithoutAFileKeepTheirOwnJournals();
    void newOffersBlankTableWorkLeftByACrash_data();
    void newOffersBlankTableWorkLeftByACrash();
    void journalsThatAreNotOursAreLeftAlone_data();
    void journalsThatAreNotOursAreLeftAlone();
};

// One window goes through all steps in order, and each step starts from what the one before it has
// left. Adding or moving a step can therefore change what later ones should show, and the queued
// paths have to follow.
void tst_Documents::statusFollowsCommands()
{
    ScriptedPrompter prompter;
    MainWindowFixture f;
    f.writeFile(QStringLiteral("a.csv"), UnitsFile);
    const QString a = f.path(QStringLiteral("a.csv"));
    const QString b = f.path(QStringLiteral("b.csv"));
    // Consumed by Open, Save, Save again, Save after a failed search and the last Open, in this
    // order. Revert shows no dialog and takes none. The queue must be empty at the end.
    queueFiles(prompter, { a, f.path(QStringLiteral("edited.csv")), b, b, a });
    prompter.modalAnswer = confirmColumns(3);
    Ui::TForm1 &ui = f.ui();

    struct Step
    {
        const char *what;
        std::function<void()> act;
        QString status;
    };
    // Two rows matter most for the rule. Writing the text a cell already holds leaves the panel at
    // saved, as nothing changed. A search that finds nothing puts its own text into the panel, and
    // the next command replaces it.
    const Step steps[] = {
        { "start-up", [] {}, Unsaved },
        { "Open", [&] { ui.Button_O->click(); }, NoChanges },
        { "a cell written through the edit line",
            [&] { writeThroughEditLine(ui, QStringLiteral("Tiger")); }, Unsaved },
        { "Save", [&] { ui.Button_S->click(); }, Saved },
        { "a cell written with the text it holds",
            [&] { writeThroughEditLine(ui, QStringLiteral("Tiger")); }, Saved },
        { "Duplicate", [&] { ui.Button_D->click(); }, Unsaved },
        { "Save again", [&] { ui.Button_S->click(); }, Saved },
        { "Insert", [&] { ui.Button_I->click(); }, Unsaved },
        { "a search without a match", [&] { searchFor(ui, QStringLiteral("no such cell")); },
            NoMatches },
        { "Delete", [&] { ui.Button_C->click(); }, Unsaved },
        { "a search with a match", [&] { searchFor(ui, QStringLiteral("jeep")); }, Unsaved },
        { "New", [&] { ui.Button_N->click(); }, Unsaved },
        { "Revert", [&] { ui.Button_R->click(); }, NoChanges },
        { "a search without a match after a read",
            [&] { searchFor(ui, QStringLiteral("no such cell")); }, NoMatches },
        { "Save after a failed search", [&] { ui.Button_S->click(); }, Saved },
        { "Open after a save", [&] { ui.Button_O->click(); }, NoChanges },
    };
    for (const Step &step : steps) {
        step.act();
        // The loop shares one check between all steps, so the message names the step; the line
        // number would not tell which one failed.
        QVERIFY2(f.status() == step.status,
            qPrintable(QStringLiteral("after %1: \"%2\" instead of \"%3\"")
                           .arg(QString::fromLatin1(step.what), f.status(), step.status)));
    }
    QVERIFY(prompter.failures.isEmpty());
    QVERIFY(prompter.fileAnswers.isEmpty());
    // The edit line really wrote its cell, as the first save shows; the last
    // save came after Revert had dropped it again.
    QCOMPARE(f.readFile(QStringLiteral("edited.csv")),
        QByteArray("unit,speed,mounts\nTiger,int,list\nTank,30,gun\nJeep,60,none\n"));
    QCOMPARE(f.readFile(QStringLiteral("b.csv")), UnitsFile);
}

// Each read judges its file afresh and New starts a UTF-8 document; what the
// edit line shows and what typing stores follow that choice.
void tst_Documents::encodingChosenByEachRead()
{
    ScriptedPrompter prompter;
    MainWindowFixture f;
    // The two files hold the same word. The byte E9 followed by a line feed is not valid UTF-8, so
    // this one is taken as Windows-1252.
    const QByteArray legacy = "unit\ncaf\xE9\n";
    const QByteArray utf8 = "unit\ncaf\xC3\xA9\n";
    f.writeFile(QStringLiteral("legacy.csv"), legacy);
    f.writeFile(QStringLiteral("utf8.csv"), utf8);
    const QString saved = f.path(QStringLiteral("saved.csv"));
    queueFiles(prompter,
        { f.path(QStringLiteral("legacy.csv")), saved, f.path(QStringLiteral("utf8.csv")) });
    prompter.modalAnswer = confirmColumns(2);
    Ui::TForm1 &ui = f.ui();
    const QString cafe = QStringLiteral(u"café");

    struct Step
    {
        const char *what;
        std::function<void()> act;
        QString shown; // the edit line after the step
        QByteArray typed; // what "é" written through the edit line stores
    };
    // Each step is followed by typing one letter, which then is the cell's text at the next step.
    // That is why the row for Save expects the single letter in the edit line and not the whole
    // word.
    const Step steps[] = {
        { "Open a Windows-1252 file", [&] { ui.Button_O->click(); }, cafe, "\xE9" },
        { "Save keeps the document's encoding", [&] { ui.Button_S->click(); }, QStringLiteral(u"é"),
            "\xE9" },
        { "New", [&] { ui.Button_N->click(); }, QString(), "\xC3\xA9" },
        { "Open a UTF-8 file", [&] { ui.Button_O->click(); }, cafe, "\xC3\xA9" },
        { "Revert after the file became Windows-1252",
            [&] {
                // The open file is rewritten under the same name before Revert reads it, so the
                // encoding has to be judged anew and not remembered with the name.
                f.writeFile(QStringLiteral("utf8.csv"), legacy);
                ui.Button_R->click();
            },
            cafe, "\xE9" },
    };
    for (const Step &step : steps) {
        step.act();
        QVERIFY2(ui.Edit->text() == step.shown, step.what);
        writeThroughEditLine(ui, QStringLiteral(u"é"));
        const StringGrid &grid = f.grid();
        // Compares the stored bytes: the letter looks the same in both encodings on screen, but is
        // one byte in the one and two in the other.
        QVERIFY2(grid.cell(grid.currentColumn(), grid.currentRow()) == step.typed, step.what);
    }
    QCOMPARE(prompter.messages, QStringList { NewWarning });
    // Nothing was turned into another encoding on the way out.
    QCOMPARE(readBytes(saved), "unit\n\xE9\n");
}

// A file of CR LF lines is saved with them until the next Open, Revert or
// New; every other document with line feeds alone.
void tst_Documents::lineEndChosenByEachRead()
{
    ScriptedPrompter prompter;
    MainWindowFixture f;
    const QByteArray crLf = "unit,cost\r\nx,1\r\n";
    const QByteArray lf = "unit,cost\nx,1\n";
    f.writeFile(QStringLiteral("crlf.csv"), crLf);
    f.writeFile(QStringLiteral("lf.csv"), lf);
    // Each save goes to a numbered file of its own, so the outcome of an earlier one cannot be
    // taken for that of a later one.
    const auto saved = [&](int n) { return f.path(QStringLiteral("saved%1.csv").arg(n)); };
    queueFiles(prompter,
        { f.path(QStringLiteral("crlf.csv")), saved(1), saved(2), f.path(QStringLiteral("lf.csv")),
            saved(3), saved(4) });
    prompter.modalAnswer = confirmColumns(2);
    Ui::TForm1 &ui = f.ui();

    ui.Button_O->click();
    // The cell is edited so that the save writes a changed table: the line ends have to come from
    // the document, not from bytes copied over.
    writeThroughEditLine(ui, QStringLiteral("y"));
    ui.Button_S->click();
    QCOMPARE(readBytes(saved(1)), "unit,cost\r\ny,1\r\n");
    ui.Button_N->click();
    writeThroughEditLine(ui, QStringLiteral("z"));
    ui.Button_S->click();
    // The new table has two blank rows of two cells, and z went into one of them. The file holds
    // that row alone, and its line feed shows that the CR LF of the document before is forgotten.
    QCOMPARE(readBytes(saved(2)), "z,\n");
    ui.Button_O->click();
    ui.Button_S->click();
    QCOMPARE(readBytes(saved(3)), lf);
    // The same name now leads to lines ended by CR LF. Revert has to judge them again, so the next
    // save must give exactly these bytes.
    f.writeFile(QStringLiteral("lf.csv"), crLf);
    ui.Button_R->click();
    ui.Button_S->click();
    QCOMPARE(readBytes(saved(4)), crLf);
}

void tst_Documents::readDescribesFirstUnit_data()
{
    QTest::addColumn<bool>("byRevert");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Table>("expected");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("entries");

    const QStringList none;
    // The entries the window offers for a mounts column; with the other cases the list stays empty
    // and the caption is the one for no list.
    const QStringList mountNames = { QStringLiteral("Alpha"), QStringLiteral("Beta") };
    const QString noList = QStringLiteral("Void: ");
    struct Case
    {
        const char *what;
        QByteArray bytes;
        Table expected;
        QString caption;
        QStringList entries;
    };
    // A line feed alone ends a line. A carriage return is dropped wherever it stands, so a,b CR
    // c,d CR is a single row with the cells a, bc and d. An empty file still gives a table of one
    // empty cell, and a line feed at the very end starts no further row.
    const Case cases[] = {
        { "two lines, each ended by a line feed", "name,type\nx,y\n",
            { { "name", "type" }, { "x", "y" } }, noList, none },
        { "two lines ended by CR LF", "name,type\r\nx,y\r\n", { { "name", "type" }, { "x", "y" } },
            noList, none },
        { "last line without a line feed", "a,b\nc,d", { { "a", "b" }, { "c", "d" } }, noList,
            none },
        { "last byte a carriage return", "a,b\nc,d\r", { { "a", "b" }, { "c", "d" } }, noList,
            none },
        { "lines ended by carriage returns alone", "a,b\rc,d\r", { { "a", "bc", "d" } }, noList,
            none },
        { "empty file", "", { { "" } }, noList, none },
        { "one line", "solo,line\n", { { "solo", "line" } }, noList, none },
        { "three lines, a keyword column first", "MOUNTS,x\nmount list,y\nTank,z\n",
            { { "MOUNTS", "x" }, { "mount list", "y" }, { "Tank", "z" } },
            QStringLiteral("Mounts: "), mountNames },
    };
    // Each case runs twice, once read by Open and once by Revert, as both have to leave the window
    // the same.
    for (const Case &c : cases) {
        for (const bool byRevert : { false, true })
            QTest::addRow("%s, by %s", c.what, byRevert ? "Revert" : "Open")
                << byRevert << c.bytes << c.expected << c.caption << c.entries;
    }
}

// Whatever the previous document showed, a completed read leaves the
// controls around the grid describing the new document's first unit.
void tst_Documents::readDescribesFirstUnit()
{
    QFETCH(bool, byRevert);
    QFETCH(QByteArray, bytes);
    QFETCH(Table, expected);
    QFETCH(QString, caption);
    QFETCH(QStringList, entries);

    ScriptedPrompter prompter;
    MainWindowFixture f;
    // A previous document with its own texts everywhere, ended by a line
    // feed, with (0, 1) current.
    f.writeFile(QStringLiteral("previous.csv"), "cargo,old\nold description,o\nold unit,p\n");
    f.writeFile(QStringLiteral("new.csv"), bytes);
    queueFiles(prompter, { f.path(QStringLiteral("previous.csv")) });
    f.ui().Button_O->click();
    // Confirms that the earlier document's texts really are on show. Otherwise controls that were
    // never filled would pass for controls brought up to date.
    QCOMPARE(f.ui().Edit->text(), QStringLiteral("old description"));
    QCOMPARE(f.ui().Label5->text(), QStringLiteral("Cargo: "));
    // Takes the focus off the grid, so that finding it there later is the work of the read.
    f.ui().Button_O->setFocus();

    if (byRevert) {
        // Revert reads the name that was opened, so the new bytes have to be put under that name.
        f.writeFile(QStringLiteral("previous.csv"), bytes);
        f.ui().Button_R->click();
    } else {
        queueFiles(prompter, { f.path(QStringLiteral("new.csv")) });
        f.ui().Button_O->click();
    }
    QVERIFY(prompter.failures.isEmpty());

    const StringGrid &grid = f.grid();
    QCOMPARE(render(cellsOf(grid)), render(expected));
    // A table of one row has no header: nothing is fixed and row 0 is the current one. From two
    // rows on, row 0 is fixed and row 1 becomes current.
    const int firstUnitRow = expected.size() > 1 ? 1 : 0;
    QCOMPARE(grid.fixedRows(), firstUnitRow);
    QCOMPARE(grid.currentColumn(), 0);
    QCOMPARE(grid.currentRow(), firstUnitRow);
    QVERIFY(grid.isVisible());
    QCOMPARE(f.window->focusWidget(), static_cast<QWidget *>(&f.grid()));
    QCOMPARE(f.status(), NoChanges);

    const auto text = [&](int row) { return QString::fromUtf8(expected[row][0]); };
    QCOMPARE(f.ui().StatPanel1->text(), QStringLiteral("Current Unit: ") + text(firstUnitRow));
    QCOMPARE(f.ui().StatPanel2->text(), QStringLiteral("Field Description: ") + text(0));
    // The memo shows the row below the names, and a table of one row has none.
    QCOMPARE(f.ui().tipo->toPlainText(), expected.size() > 1 ? text(1) : QString());
    QCOMPARE(f.ui().Edit->text(), text(firstUnitRow));
    QCOMPARE(f.ui().Label5->text(), caption);
    QCOMPARE(entriesOf(*f.ui().Elements), entries);
    // The list may be filled, but no entry of it is chosen by a read.
    QCOMPARE(f.ui().Elements->currentIndex(), -1);
}

void tst_Documents::dialogsRememberTheirOwnNames()
{
    ScriptedPrompter prompter;
    MainWindowFixture f;
    f.writeFile(QStringLiteral("a.csv"), UnitsFile);
    const QString a = f.path(QStringLiteral("a.csv"));
    const QString b = f.path(QStringLiteral("b.csv"));
    const QString c = f.path(QStringLiteral("c.csv"));
    const QString d = f.path(QStringLiteral("d.csv"));
    Ui::TForm1 &ui = f.ui();

    // The two dialogs keep a name each, and a cancelled one forgets its own: its next showing
    // starts empty, while the name of the other stays. The starting names compared below follow
    // from this step by step.
    queueFiles(prompter, { a, b, c, a, QString(), d, QString(), a });
    ui.Button_O->click(); // a
    ui.Button_S->click(); // b: starts empty although a file is open
    ui.Button_S->click(); // c: offers b
    ui.Button_R->click(); // no dialog
    ui.Button_O->click(); // a again: offers a
    QCOMPARE(f.window->SaveD.FileName, c);
    ui.Button_S->click(); // cancelled: offers c
    QCOMPARE(f.window->SaveD.FileName, QString());
    QCOMPARE(f.window->OpenD.FileName, a);
    ui.Button_S->click(); // d: starts empty again
    ui.Button_O->click(); // cancelled: offers a
    QCOMPARE(f.window->OpenD.FileName, QString());
    QCOMPARE(f.window->SaveD.FileName, d);
    ui.Button_O->click(); // a: starts empty again

    QCOMPARE(prompter.dialogTitles,
        QStringList({ OpenTitle, SaveTitle, SaveTitle, OpenTitle, SaveTitle, SaveTitle, OpenTitle,
            OpenTitle }));
    QCOMPARE(prompter.dialogStartNames,
        QStringList({ QString(), QString(), b, a, c, QString(), a, QString() }));
    QCOMPARE(f.window->OpenD.FileName, a);
    QVERIFY(prompter.failures.isEmpty());
    // Each chosen save name was written; the cancelled save wrote nothing new.
    for (const QString &name :
        { QStringLiteral("b.csv"), QStringLiteral("c.csv"), QStringLiteral("d.csv") })
        QCOMPARE(f.readFile(name), UnitsFile);
    // Lists the folder itself, so a file written under some unexpected name would be noticed too.
    QCOMPARE(QDir(f.folder.path()).entryList({ QStringLiteral("*.csv") }, QDir::Files),
        QStringList({ QStringLiteral("a.csv"), QStringLiteral("b.csv"), QStringLiteral("c.csv"),
            QStringLiteral("d.csv") }));
}

void tst_Documents::revertRightAfterStartDoesNothing()
{
    ScriptedPrompter prompter;
    MainWindowFixture f;
    // Taken before the click and compared after it: without a file to read again, Revert must
    // change nothing and also show no dialog or box.
    const WindowState before = stateOf(f);
    f.ui().Button_R->click();
    compareStates(stateOf(f), before);
    QCOMPARE(f.status(), Unsaved);
    QVERIFY(prompter.dialogTitles.isEmpty());
    QVERIFY(prompter.messages.isEmpty());
    QVERIFY(prompter.failures.isEmpty());
}

void tst_Documents::revertAfterCancelledOpenDoesNothing()
{
    ScriptedPrompter prompter;
    MainWindowFixture f;
    f.writeFile(QStringLiteral("a.csv"), UnitsFile);
    queueFiles(prompter, { f.path(QStringLiteral("a.csv")), QString() });
    f.ui().Button_O->click();
    f.ui().Button_O->click();
    // Cancelling emptied the name, and this is the name Revert reads. The table of the first Open
    // stays on show all the same.
    QCOMPARE(f.window->OpenD.FileName, QString());
    QCOMPARE(render(cellsOf(f.grid())), render(UnitsTable));

    // Even with the file changed on disk, Revert has no file to read.
    f.writeFile(QStringLiteral("a.csv"), "changed,file\n");
    // Moves away from (0, 1), the cell each read makes current. A Revert that read the file after
    // all would move back and be noticed even with equal cells.
    f.grid().selectCell(2, 3);
    const WindowState before = stateOf(f);
    f.ui().Button_R->click();
    compareStates(stateOf(f), before);
    QCOMPARE(f.status(), NoChanges);
    QCOMPARE(prompter.dialogTitles.size(), 2);
    QVERIFY(prompter.failures.isEmpty());
}

void tst_Documents::revertReadsTheOpenedFileNotTheSavedOne()
{
    ScriptedPrompter prompter;
    MainWindowFixture f;
    f.writeFile(QStringLiteral("a.csv"), UnitsFile);
    queueFiles(prompter, { f.path(QStringLiteral("a.csv")), f.path(QStringLiteral("b.csv")) });
    f.ui().Button_O->click();
    f.ui().Button_S->click();
    QCOMPARE(f.readFile(QStringLiteral("b.csv")), UnitsFile);
    // The saved copy gets other bytes, so if Revert took the name of the last save, the table
    // would differ from UnitsTable.
    f.writeFile(QStringLiteral("b.csv"), "the,saved,copy\nchanged,on,disk\n");
    f.grid().selectCell(1, 2);
    // Leaves the table with one row more and unsaved, so the read has something to take back.
    f.ui().Button_D->click();
    QCOMPARE(f.grid().rowCount(), UnitsTable.size() + 1);
    QCOMPARE(f.status(), Unsaved);

    f.ui().Button_R->click();
    QCOMPARE(render(cellsOf(f.grid())), render(UnitsTable));
    QCOMPARE(f.grid().currentRow(), 1);
    QCOMPARE(f.ui().Edit->text(), QStringLiteral("name"));
    QCOMPARE(f.status(), NoChanges);
    QCOMPARE(prompter.dialogTitles, QStringList({ OpenTitle, SaveTitle }));
    QVERIFY(prompter.messages.isEmpty());
    QVERIFY(prompter.failures.isEmpty());
}

void tst_Documents::revertReadsTheFileAsItIsNow()
{
    ScriptedPrompter prompter;
    MainWindowFixture f;
    f.writeFile(QStringLiteral("a.csv"), UnitsFile);
    queueFiles(prompter, { f.path(QStringLiteral("a.csv")) });
    prompter.modalAnswer = confirmColumns(4);
    f.ui().Button_O->click();

    // Replaced on disk by a wider table, while the grid is moved and edited.
    f.writeFile(QStringLiteral("a.csv"), "id,cargo,a,b,c\ncode,goods,,,\nT1,oil,1,2,3\n");
    f.grid().selectCell(2, 3);
    writeThroughEditLine(f.ui(), QStringLiteral("edited"));
    f.ui().Button_R->click();
    // Five columns and three rows, where the table on show had three and four. The short fields of
    // the second line come out as empty cells.
    const Table fromDisk = { { "id", "cargo", "a", "b", "c" }, { "code", "goods", "", "", "" },
        { "T1", "oil", "1", "2", "3" } };
    QCOMPARE(render(cellsOf(f.grid())), render(fromDisk));
    QCOMPARE(f.grid().fixedRows(), 1);
    QCOMPARE(f.grid().currentColumn(), 0);
    QCOMPARE(f.grid().currentRow(), 1);
    QCOMPARE(f.ui().Edit->text(), QStringLiteral("code"));
    QCOMPARE(f.status(), NoChanges);

    // A blank table from New is replaced too.
    f.ui().Button_N->click();
    QCOMPARE(f.grid().columnCount(), 4);
    QCOMPARE(f.grid().fixedRows(), 0);
    // New leaves the name of the opened file alone, so Revert still finds it and brings back the
    // header row that the blank table does not have.
    f.ui().Button_R->click();
    QCOMPARE(render(cellsOf(f.grid())), render(fromDisk));
    QCOMPARE(f.grid().fixedRows(), 1);
    QCOMPARE(f.ui().StatPanel1->text(), QStringLiteral("Current Unit: code"));

    QCOMPARE(prompter.dialogTitles, QStringList({ OpenTitle }));
    QVERIFY(prompter.failures.isEmpty());
}

void tst_Documents::newWarnsEveryTime()
{
    ScriptedPrompter prompter;
    MainWindowFixture f;
    f.writeFile(QStringLiteral("a.csv"), UnitsFile);
    queueFiles(prompter, { f.path(QStringLiteral("a.csv")) });
    int dialogShowings = 0;
    // The function refers to the counter and the prompter of this test, which outlive each showing
    // of the dialog. At the nth showing n messages must be there, so the warning of the same click
    // has already been given.
    prompter.modalAnswer = [&](QDialog &dialog) {
        ++dialogShowings;
        // The warning comes first, before the column count is asked.
        QCOMPARE(prompter.messages.size(), dialogShowings);
        confirmColumns(3)(dialog);
    };

    f.ui().Button_N->click(); // at start-up, unsaved
    f.ui().Button_O->click();
    f.ui().Button_N->click(); // after a read: no changes
    f.ui().Button_N->click(); // on a blank table
    QCOMPARE(prompter.messages, QStringList({ NewWarning, NewWarning, NewWarning }));
    QCOMPARE(dialogShowings, 3);
    QVERIFY(prompter.failures.isEmpty());
}

void tst_Documents::newGivesBlankTable_data()
{
    // A null array keeps the table of start-up, and an empty one would be a file to open.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("insertedRows");
    QTest::addColumn<QPoint>("selected");
    QTest::addColumn<int>("columns");
    // From a table without a header the current row is kept as far as two rows allow: 1 stays 1,
    // and 2 becomes 1. From a table with a header it is row 0.
    QTest::addColumn<int>("expectedRow");

    QTest::newRow("start-up table, second row current")
        << QByteArray() << 0 << QPoint(0, 1) << 5 << 1;
    QTest::newRow("header row and a mounts column current, 5 columns")
        << UnitsFile << 0 << QPoint(2, 3) << 5 << 0;
    QTest::newRow("one row read, 2 columns") << QByteArray("a,b\n") << 0 << QPoint(1, 0) << 2 << 0;
    QTest::newRow("three rows without a header, last current, 3 columns")
        << QByteArray("a,b\n") << 2 << QPoint(1, 2) << 3 << 1;
    QTest::newRow("header row, 256 columns") << UnitsFile << 0 << QPoint(1, 1) << 256 << 0;
}

void tst_Documents::newGivesBlankTable()
{
    QFETCH(QByteArray, file);
    QFETCH(int, insertedRows);
    QFETCH(QPoint, selected);
    QFETCH(int, columns);
    QFETCH(int, expectedRow);

    ScriptedPrompter prompter;
    MainWindowFixture f;
    if (!file.isNull()) {
        f.writeFile(QStringLiteral("a.csv"), file);
        queueFiles(prompter, { f.path(QStringLiteral("a.csv")) });
        f.ui().Button_O->click();
    }
    // One row was read and two are put in, which gives three rows, none of them fixed.
    for (int i = 0; i < insertedRows; ++i)
        f.ui().Button_I->click();
    f.grid().selectCell(selected.x(), selected.y());
    // Makes sure that the selection was taken before New is judged by it.
    QCOMPARE(f.grid().currentRow(), selected.y());
    const QString status = f.status();
    const QString openName = f.window->OpenD.FileName;

    prompter.modalAnswer = confirmColumns(columns);
    f.ui().Button_N->click();

    const StringGrid &grid = f.grid();
    QCOMPARE(grid.rowCount(), 2);
    QCOMPARE(grid.columnCount(), columns);
    // Two rows of empty cells; Table(2, ...) repeats the same blank row.
    QCOMPARE(render(cellsOf(grid)), render(Table(2, QByteArrayList(columns))));
    QCOMPARE(grid.fixedRows(), 0);
    QCOMPARE(grid.currentColumn(), 0);
    QCOMPARE(grid.currentRow(), expectedRow);
    QVERIFY(grid.isVisible());
    // New leaves panel 0 as it was, whether it reads unsaved or no changes.
    QCOMPARE(f.status(), status);
    QCOMPARE(f.ui().StatPanel1->text(), QStringLiteral("Current Unit: "));
    QCOMPARE(f.ui().StatPanel2->text(), QStringLiteral("Field Description: "));
    QCOMPARE(f.ui().Edit->text(), QString());
    QCOMPARE(f.ui().tipo->toPlainText(), QString());
    QCOMPARE(f.ui().Label5->text(), QStringLiteral("Void: "));
    QCOMPARE(f.ui().Elements->count(), 0);
    QCOMPARE(f.window->OpenD.FileName, openName);
    QCOMPARE(f.window->SaveD.FileName, QString());
    QCOMPARE(prompter.messages, QStringList({ NewWarning }));
}

void tst_Documents::newNotConfirmedLeavesTable_data()
{
    QTest::addColumn<bool>("confirmedBefore");
    QTest::newRow("column-count dialog closed at its first showing") << false;
    QTest::newRow("column-count dialog closed after a confirmed New") << true;
}

void tst_Documents::newNotConfirmedLeavesTable()
{
    QFETCH(bool, confirmedBefore);

    ScriptedPrompter prompter;
    MainWindowFixture f;
    f.writeFile(QStringLiteral("a.csv"), UnitsFile);
    queueFiles(prompter, { f.path(QStringLiteral("a.csv")) });
    if (confirmedBefore) {
        prompter.modalAnswer = confirmColumns(3);
        f.ui().Button_N->click();
        QCOMPARE(f.grid().columnCount(), 3);
    }
    // Opens and changes a table after the confirmed New, so there is a selection, an extra row and
    // a status that a half-done New would disturb.
    f.ui().Button_O->click();
    f.grid().selectCell(2, 2);
    f.ui().Button_D->click();
    const WindowState before = stateOf(f);
    prompter.messages.clear();

    // The box is set to 7 before the dialog is closed. A New that took the value without an OK
    // would show seven columns.
    prompter.modalAnswer = [](QDialog &dialog) {
        columnCountBox(dialog).setValue(7);
        QVERIFY(dialog.close());
    };
    f.ui().Button_N->click();
    compareStates(stateOf(f), before);
    QCOMPARE(prompter.messages, QStringList({ NewWarning }));
}

void tst_Documents::newGivesFocusBack_data()
{
    QTest::addColumn<QString>("focused"); // empty: no control has the focus
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("expected");

    for (const bool confirmed : { true, false }) {
        const char *how = confirmed ? "confirmed" : "not confirmed";
        // The names are those of the window's child widgets. csv is the grid and Button_N the
        // button that is clicked itself.
        for (const char *control : { "Edit", "search", "csv", "Elements", "Button_N" }) {
            QTest::addRow("%s had the focus, %s", control, how)
                << QString::fromLatin1(control) << confirmed << QString::fromLatin1(control);
        }
        QTest::addRow("no control had the focus, %s", how)
            << QString() << confirmed << QStringLiteral("csv");
    }
}

// New ends by giving the focus back to the control that had it, as a
// window does when it is activated again, or to the grid: never to the
// window itself, where keys would do nothing.
void tst_Documents::newGivesFocusBack()
{
    QFETCH(QString, focused);
    QFETCH(bool, confirmed);
    QFETCH(QString, expected);

    ScriptedPrompter prompter;
    MainWindowFixture f;
    TForm1 &window = *f.window;
    // Qt has a focus widget for the application only while one of its windows is active, so the
    // test waits for that before it moves the focus.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    if (focused.isEmpty()) {
        QApplication::focusWidget()->clearFocus();
        QCOMPARE(window.focusWidget(), nullptr);
    } else {
        window.findChild<QWidget *>(focused)->setFocus();
    }
    // Without an answer set, the dialog is not confirmed and the table of one column from start-up
    // stays. The column count checked below shows which of the two happened.
    if (confirmed)
        prompter.modalAnswer = confirmColumns(3);

    f.ui().Button_N->click();

    QCOMPARE(f.grid().columnCount(), confirmed ? 3 : 1);
    // Asked of the application and then of the window: the first says where keys go now, the
    // second where they go once the window is activated again.
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), expected);
    QCOMPARE(window.focusWidget()->objectName(), expected);
}

void tst_Documents::failedReadLeavesGrid_data()
{
    QTest::addColumn<QString>("target");
    // Open tries a name chosen for the row while units.csv is on show. Revert has first opened the
    // very file that is then removed or locked.
    QTest::addColumn<bool>("byRevert");
    QTest::addColumn<QString>("reason"); // empty: any text the system gives
    QTest::addColumn<bool>("permissionCase");

    QTest::newRow("Open of a missing file")
        << QStringLiteral("missing.csv") << false << systemText(ENOENT) << false;
    QTest::newRow("Open in a missing folder")
        << QStringLiteral("nowhere/a.csv") << false << systemText(ENOENT) << false;
    QTest::newRow("Revert of a file removed since it was opened")
        << QStringLiteral("removed.csv") << true << systemText(ENOENT) << false;
    QTest::newRow("Open of a folder") << QStringLiteral("folder") << false << QString() << false;
    QTest::newRow("Open of a file without read permission")
        << QStringLiteral("locked.csv") << false << systemText(EACCES) << true;
    QTest::newRow("Revert of a file whose read permission was taken")
        << QStringLiteral("locked.csv") << true << systemText(EACCES) << true;
}

void tst_Documents::failedReadLeavesGrid()
{
    QFETCH(QString, target);
    QFETCH(bool, byRevert);
    QFETCH(QString, reason);
    QFETCH(bool, permissionCase);
    if (needsUnprivilegedRun(permissionCase)) {
        runCurrentRowUnprivileged();
        return;
    }

    ScriptedPrompter prompter;
    MainWindowFixture f;
    const QString path = f.path(target);
    f.writeFile(QStringLiteral("units.csv"), UnitsFile);
    QVERIFY(QDir(f.folder.path()).mkdir(QStringLiteral("folder")));
    // For Revert the file must be readable at first, as it has to be opened before it can be read
    // again.
    if (byRevert)
        f.writeFile(target, "name,type\nx,y\n");
    queueFiles(prompter, { f.path(byRevert ? target : QStringLiteral("units.csv")) });
    f.ui().Button_O->click();
    f.grid().selectCell(2, 3);
    f.ui().Button_D->click();
    if (target == u"removed.csv")
        QVERIFY(QFile::remove(path));
    if (target == u"locked.csv") {
        // In the Open row the file is only made here, after the first read. In the Revert row it
        // exists already and just loses its permission.
        if (!byRevert)
            f.writeFile(target, "name,type\nx,y\n");
        // With no bits set not even the owner may read the file, but root still could. That is why
        // this row needs the unprivileged run.
        QVERIFY(setMode(path, 0));
    }
    WindowState before = stateOf(f);

    queueFiles(prompter, { path });
    if (byRevert)
        f.ui().Button_R->click();
    else
        f.ui().Button_O->click();

    QCOMPARE(prompter.failures.size(), 1);
    const QString failure = prompter.failures.constFirst();
    QVERIFY2(isFailureBox(failure), qPrintable(failure));
    if (!reason.isEmpty())
        QCOMPARE(failure, reason + FailureTail);
    // The status too: the table is the one it described.
    compareStates(stateOf(f), before);
    // The dialog still names the file, so Revert tries it again.
    QCOMPARE(f.window->OpenD.FileName, path);
    // The second try must fail in the same way and still leave the window alone.
    f.ui().Button_R->click();
    QCOMPARE(prompter.failures.size(), 2);
    compareStates(stateOf(f), before);
}

void tst_Documents::onlyRegularFilesAreRead_data()
{
    QTest::addColumn<FileKind>("kind");
    QTest::addColumn<ReadCommand>("command");
    QTest::addColumn<bool>("read");

    // Eight kinds and three commands make 24 rows. The last column depends on the kind alone: no
    // command may read what another refuses.
    const struct
    {
        const char *what;
        FileKind kind;
        bool read;
    } kinds[] = {
        { "a named pipe", FileKind::NamedPipe, false },
        { "a socket", FileKind::Socket, false },
        { "/dev/null", FileKind::DevNull, false },
        { "/dev/zero", FileKind::DevZero, false },
        { "a directory", FileKind::Directory, false },
        { "a link to a named pipe", FileKind::LinkToPipe, false },
        { "a link to a regular file", FileKind::LinkToFile, true },
        { "a /proc file of size 0", FileKind::ProcFile, true },
    };
    const struct
    {
        const char *what;
        ReadCommand command;
    } commands[] = {
        { "Open", ReadCommand::Open },
        { "Revert, the file replaced by", ReadCommand::Revert },
        { "command line", ReadCommand::CommandLine },
    };
    for (const auto &c : commands) {
        for (const auto &k : kinds)
            QTest::addRow("%s: %s", c.what, k.what) << k.kind << c.command << k.read;
    }
}

// Only a regular file is read, whichever command names it. Anything else is
// refused through the general error box before anything changes: the grid,
// its unsaved edit and the history stay, panel 0 reads as after any failed
// read, and the open dialog keeps the name, so Revert refuses it again.
void tst_Documents::onlyRegularFilesAreRead()
{
    QFETCH(FileKind, kind);
    QFETCH(ReadCommand, command);
    QFETCH(bool, read);

    ScriptedPrompter prompter;
    MainWindowFixture f;
    SpecialFiles specialFiles;
    const QString units = f.path(QStringLiteral("units.csv"));
    f.writeFile(QStringLiteral("units.csv"), UnitsFile);
    queueFiles(prompter, { units });
    f.ui().Button_O->click();
    f.grid().selectCell(2, 3);
    f.ui().Button_D->click();
    // Held by reference, so it shows the state of the action at each later look. The text copied
    // next names the step that undo would take back.
    QAction &undo = *f.window->UndoAction;
    const QString undoDuplicate = undo.text();
    QVERIFY(undo.isEnabled());
    WindowState before = stateOf(f);

    // Revert reads units.csv again, which the kind has replaced; Open and the
    // command line name the system's own file or one made for the row.
    const QString systemFile = systemFileOf(kind);
    // Open and the command line get /dev/null and its like by their own names. Revert can only
    // read units.csv again, so for it even a system file has to stand behind that name, as a link.
    QString path = systemFile;
    if (command == ReadCommand::Revert) {
        path = units;
        QVERIFY(QFile::remove(units));
    } else if (systemFile.isEmpty()) {
        path = f.path(QStringLiteral("given.csv"));
    }
    // When the name is the system's own, there is nothing to make.
    if (path != systemFile)
        QVERIFY(specialFiles.make(kind, path));

    switch (command) {
    case ReadCommand::Open:
        queueFiles(prompter, { path });
        f.ui().Button_O->click();
        break;
    case ReadCommand::Revert:
        f.ui().Button_R->click();
        break;
    case ReadCommand::CommandLine:
        f.window->openFile(path);
        break;
    }
    QCOMPARE(f.window->OpenD.FileName, path);

    if (read) {
        Table expected = LinkedTable;
        if (kind == FileKind::ProcFile) {
            QFile proc(systemFile);
            QVERIFY(proc.open(QIODevice::ReadOnly));
            const QByteArray name = proc.readAll();
            // The program's name is expected as one line without a comma, since then the table is
            // a single cell. This checks the assumption before the expected table is built on it.
            QVERIFY2(name.size() > 1 && name.endsWith('\n') && !name.contains(','), name);
            expected = { { name.chopped(1) } };
        }
        QCOMPARE(prompter.failures, QStringList());
        QCOMPARE(render(cellsOf(f.grid())), render(expected));
        QCOMPARE(f.status(), NoChanges);
        // A completed read empties the history. A step from the old table would not fit the new
        // one.
        QVERIFY(!undo.isEnabled());
        // Revert reads it again over a change.
        f.ui().Button_D->click();
        QVERIFY(cellsOf(f.grid()) != expected);
        f.ui().Button_R->click();
        QCOMPARE(prompter.failures, QStringList());
        QCOMPARE(render(cellsOf(f.grid())), render(expected));
        QCOMPARE(f.status(), NoChanges);
        return;
    }

    // The box names the last part of the path as it was given: null for /dev/null, units.csv for a
    // Revert, and the link's name, not its target's.
    const QString refusal
        = QFileInfo(path).fileName() + QStringLiteral(" is not a regular file") + FailureTail;
    QCOMPARE(prompter.failures, QStringList { refusal });
    // The status too: the table is the one it described.
    compareStates(stateOf(f), before);
    f.ui().Button_R->click();
    QCOMPARE(prompter.failures, QStringList({ refusal, refusal }));
    compareStates(stateOf(f), before);
    // The history still ends with the edit, which undo takes back.
    QCOMPARE(undo.text(), undoDuplicate);
    // Taking the duplicate back has to give exactly the table read at first, so neither the cells
    // nor the step were touched by the refused reads.
    undo.trigger();
    QCOMPARE(render(cellsOf(f.grid())), render(UnitsTable));
}

void tst_Documents::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::addColumn<bool>("readOnlyFile");
    QTest::addColumn<bool>("permissionCase");
    // A file may grow to 16 bytes, less than the table needs, so the write starts and then fails.
    QTest::addColumn<int>("sizeLimit"); // bytes a file may grow to; 0 for no limit

    QTest::newRow("folder does not exist")
        << QStringLiteral("missing/out.csv") << false << false << false << 0;
    QTest::newRow("path names a folder") << QStringLiteral("sub") << false << false << false << 0;
    QTest::newRow("new file in a read-only folder")
        << QStringLiteral("sub/new.csv") << true << false << true << 0;
    QTest::newRow("read-only file") << QStringLiteral("sub/old.csv") << false << true << true << 0;
    QTest::newRow("read-only file in a read-only folder")
        << QStringLiteral("sub/old.csv") << true << true << true << 0;
    // The system refuses the write after the first bytes, as on a full disk.
    QTest::newRow("write cut short part-way")
        << QStringLiteral("sub/old.csv") << false << false << false << 16;
}

void tst_Documents::failedSaveKeepsOldFile()
{
    QFETCH(QString, target);
    QFETCH(bool, readOnlyFolder);
    QFETCH(bool, readOnlyFile);
    QFETCH(bool, permissionCase);
    QFETCH(int, sizeLimit);
    if (needsUnprivilegedRun(permissionCase)) {
        runCurrentRowUnprivileged();
        return;
    }

    ScriptedPrompter prompter;
    MainWindowFixture f;
    const QString sub = f.path(QStringLiteral("sub"));
    QVERIFY(QDir(f.folder.path()).mkdir(QStringLiteral("sub")));
    const QByteArray old = "old,file\nmust,stay\n";
    f.writeFile(QStringLiteral("sub/old.csv"), old);
    f.writeFile(QStringLiteral("a.csv"), UnitsFile);
    if (readOnlyFile)
        QVERIFY(setMode(f.path(QStringLiteral("sub/old.csv")), 0444));
    if (readOnlyFolder)
        QVERIFY(setMode(sub, 0555));
    // Runs however the test ends, and before the fixture goes, as it was declared later. A folder
    // without write permission could not be emptied when the temporary files are removed.
    const auto restore = qScopeGuard([&] { setMode(sub, 0755); });

    queueFiles(prompter, { f.path(QStringLiteral("a.csv")) });
    f.ui().Button_O->click();
    f.ui().Button_D->click();
    const WindowState before = stateOf(f);
    // Taken after the Open and the edit and before the save, so what the window keeps of its own
    // by then is part of both listings. Only the save can make them differ.
    const QStringList topListing = folderListing(f.folder.path());
    const QStringList subListing = folderListing(sub);

    const QString path = f.path(target);
    queueFiles(prompter, { path });
    {
        // The block ends right after the click, and the limit with it, so nothing written later
        // runs into it.
        const FileSizeLimit limit(sizeLimit);
        f.ui().Button_S->click();
    }

    QCOMPARE(prompter.failures.size(), 1);
    QVERIFY2(
        isFailureBox(prompter.failures.constFirst()), qPrintable(prompter.failures.constFirst()));
    compareStates(stateOf(f), before);
    QCOMPARE(f.status(), Unsaved);
    // The save dialog keeps the name although nothing was written.
    QCOMPARE(f.window->SaveD.FileName, path);
    // The names and the bytes of both folders are the same as before: no old file changed, and no
    // temporary one was left over.
    QCOMPARE(folderListing(f.folder.path()), topListing);
    QCOMPARE(folderListing(sub), subListing);
    QCOMPARE(f.readFile(QStringLiteral("sub/old.csv")), old);
    QVERIFY(QFileInfo(sub).isDir());
}

// A folder that refuses a new file still lets a writable file in it be saved.
void tst_Documents::saveInReadOnlyFolderWritesFileInPlace()
{
    if (needsUnprivilegedRun(true)) {
        runCurrentRowUnprivileged();
        return;
    }
    ScriptedPrompter prompter;
    MainWindowFixture f;
    const QString sub = f.path(QStringLiteral("sub"));
    QVERIFY(QDir(f.folder.path()).mkdir(QStringLiteral("sub")));
    f.writeFile(QStringLiteral("a.csv"), UnitsFile);
    f.writeFile(QStringLiteral("sub/old.csv"), "old,file\n");
    // The old file is writable and its folder is not. Replacing it by a new file would need the
    // right to create one there, so writing into the existing file is the way left.
    QVERIFY(setMode(f.path(QStringLiteral("sub/old.csv")), 0640));
    QVERIFY(setMode(sub, 0555));
    const auto restore = qScopeGuard([&] { setMode(sub, 0755); });

    queueFiles(
        prompter, { f.path(QStringLiteral("a.csv")), f.path(QStringLiteral("sub/old.csv")) });
    f.ui().Button_O->click();
    f.ui().Button_S->click();
    QVERIFY(prompter.failures.isEmpty());
    QCOMPARE(f.status(), Saved);
    // The folder must hold this one entry with the new bytes and nothing else.
    QCOMPARE(folderListing(sub),
        QStringList({ QStringLiteral("old.csv=") + QString::fromLatin1(UnitsFile.toHex()) }));
    // Written in place, the file keeps its mode.
    QCOMPARE(uint(modeOf(f.path(QStringLiteral("sub/old.csv")))), 0640u);
}

void tst_Documents::saveInPlaceKeepsTheOldFileFirst_data()
{
    QTest::addColumn<bool>("inPlace"); // in a folder that refuses new files
    QTest::addColumn<bool>("smallDisk"); // on a file system of 64 KB
    QTest::addColumn<qint64>(
        "beyondRoom"); // table bytes past the free room; none without a small disk
    QTest::addColumn<int>("sizeLimit"); // bytes a file may grow to; 0 for no limit
    QTest::addColumn<bool>("written");

    QTest::newRow("in place, written whole") << true << false << qint64(0) << 0 << true;
    // The system refuses the write after the first bytes, as on a full disk.
    QTest::newRow("in place, write cut short part-way")
        << true << false << qint64(0) << 40 << false;
    QTest::newRow("small disk, exactly the free room") << false << true << qint64(0) << 0 << true;
    QTest::newRow("small disk, one byte more than the free room")
        << false << true << qint64(1) << 0 << false;
    QTest::newRow("small disk, in place, exactly the free room")
        << true << true << qint64(0) << 0 << true;
    QTest::newRow("small disk, in place, one byte more than the free room")
        << true << true << qint64(1) << 0 << false;
}

// A save that must write the file in place keeps a copy of the old file in
// the state folder first: when the write fails, the failure box names it,
// and a later save that succeeds removes it. A table that the file system
// says will not fit is refused before anything is touched.
void tst_Documents::saveInPlaceKeepsTheOldFileFirst()
{
    QFETCH(bool, inPlace);
    QFETCH(bool, smallDisk);
    QFETCH(qint64, beyondRoom);
    QFETCH(int, sizeLimit);
    QFETCH(bool, written);
    // Set only in a child that was given its own small file system, so it tells the two runs of a
    // row apart.
    const QByteArray disk = qgetenv(SmallDiskVariable);
    // This comes before the general check for root. A small disk row needs root to mount and a
    // child that has given root up; in that child the variable is set, and both checks let it
    // pass.
    if (smallDisk && disk.isEmpty()) {
        if (::geteuid() != 0)
            QSKIP("Needs root to mount a small file system");
        runCurrentRowUnprivileged(true);
        return;
    }
    if (needsUnprivilegedRun(inPlace)) {
        runCurrentRowUnprivileged();
        return;
    }

    ScriptedPrompter prompter;
    MainWindowFixture f;
    const QString sub = smallDisk ? QFile::decodeName(disk) + QStringLiteral("/sub")
                                  : f.path(QStringLiteral("sub"));
    QVERIFY(QDir().mkpath(sub));
    const QString old = sub + QStringLiteral("/old.csv");
    const QByteArray oldBytes = "old,file\nmust,stay\n";
    QVERIFY(writeBytes(old, oldBytes));
    QByteArray table = UnitsFile;
    if (smallDisk) {
        // One cell that fills the free room, the old file's own room included
        // when it is written in place, and `beyondRoom` more.
        struct statvfs system;
        // Asked after old.csv was written, so the room that file takes is already missing from the
        // free figure.
        QCOMPARE(::statvfs(QFile::encodeName(sub).constData(), &system), 0);
        // f_bavail counts the blocks an ordinary user may fill, in units of f_frsize bytes.
        qint64 room = qint64(system.f_bavail) * qint64(system.f_frsize);
        struct stat status;
        QCOMPARE(::stat(QFile::encodeName(old).constData(), &status), 0);
        // st_blocks counts units of 512 bytes whatever the block size of the file system. The old
        // file gives up its room when it is written in place, so the table may be larger by that
        // much.
        if (inPlace)
            room += qint64(status.st_blocks) * 512;
        // The line feed is one of the bytes, hence the minus 1. With 61440 bytes free and
        // beyondRoom 1 the file is 61440 letters and a line feed, one byte too many.
        table = QByteArray(room + beyondRoom - 1, 'x') + '\n';
    }
    f.writeFile(QStringLiteral("a.csv"), table);
    // Set after old.csv was made, as the folder takes no new file from here on.
    if (inPlace)
        QVERIFY(setMode(sub, 0555));
    const auto restore = qScopeGuard([&] { setMode(sub, 0755); });
    const QDir kept(f.path(QStringLiteral("state/tabwick/kept")));
    // A function and not a list, so that each check reads the folder afresh.
    const auto keptCopies = [&] { return kept.entryList(QDir::Files | QDir::Hidden); };

    queueFiles(prompter, { f.path(QStringLiteral("a.csv")), old });
    f.ui().Button_O->click();
    {
        const FileSizeLimit limit(sizeLimit);
        f.ui().Button_S->click();
    }

    if (written) {
        QCOMPARE(prompter.failures, QStringList());
        QCOMPARE(prompter.messages, QStringList());
        QCOMPARE(f.status(), Saved);
        QCOMPARE(readBytes(old), table);
        // The copy is only there while the save runs, and after a success none is left.
        QCOMPARE(keptCopies(), QStringList());
        return;
    }
    if (sizeLimit == 0) {
        // Refused before the file was touched: no box of failure, no copy.
        QCOMPARE(prompter.failures, QStringList());
        QCOMPARE(prompter.messages.size(), 1);
        const QString refusal = prompter.messages.constFirst();
        QVERIFY2(refusal.startsWith(QStringLiteral("old.csv needs "))
                && refusal.endsWith(
                    QStringLiteral(" are free there.\r\rNothing has been written.")),
            qPrintable(refusal));
        // The old bytes are still there, and the panel reads as after the Open: a refusal for lack
        // of room comes before the first write, so no copy was needed either.
        QCOMPARE(readBytes(old), oldBytes);
        QCOMPARE(keptCopies(), QStringList());
        QCOMPARE(f.status(), NoChanges);
        return;
    }
    // The write failed part way: the file is cut, the copy keeps it whole.
    QCOMPARE(keptCopies().size(), 1);
    const QString copy = kept.filePath(keptCopies().constFirst());
    QCOMPARE(readBytes(copy), oldBytes);
    // Neither the copy nor its folder is open to other users, whatever the mode of the file that
    // was saved.
    QCOMPARE(uint(modeOf(copy)), 0600u);
    QCOMPARE(uint(modeOf(kept.path())), 0700u);
    // The reason is the system's text for a write past the size limit. The path of the copy
    // follows, so the user can find the old bytes.
    QCOMPARE(prompter.failures,
        QStringList { QStringLiteral("File too large.\r\rold.csv as it was before this save is "
                                     "kept in %1")
                          .arg(copy)
            + FailureTail });
    // A save that succeeds leaves no copy behind.
    queueFiles(prompter, { old });
    // The limit is gone by now, so this save goes through, and the number of failures stays at 1.
    f.ui().Button_S->click();
    QCOMPARE(prompter.failures.size(), 1);
    QCOMPARE(readBytes(old), table);
    QCOMPARE(keptCopies(), QStringList());
}

void tst_Documents::saveThroughSymlinkWritesTarget_data()
{
    QTest::addColumn<QString>("linkTarget");
    QTest::addColumn<QString>("link");
    QTest::newRow("relative link beside the file")
        << QStringLiteral("real.csv") << QStringLiteral("link.csv");
    QTest::newRow("link in another folder to an absolute path")
        << QStringLiteral("@/real.csv") << QStringLiteral("other/link.csv");
    QTest::newRow("link to a link") << QStringLiteral("link1.csv") << QStringLiteral("link2.csv");
}

void tst_Documents::saveThroughSymlinkWritesTarget()
{
    QFETCH(QString, linkTarget);
    QFETCH(QString, link);

    ScriptedPrompter prompter;
    MainWindowFixture f;
    // The @ stands for the fixture's folder, whose path is not known until the test runs.
    linkTarget.replace(u'@', f.folder.path());
    const QString real = f.path(QStringLiteral("real.csv"));
    f.writeFile(QStringLiteral("real.csv"), "old,text\n");
    f.writeFile(QStringLiteral("a.csv"), UnitsFile);
    QVERIFY(QDir(f.folder.path()).mkdir(QStringLiteral("other")));
    // link1.csv is made in every row, but only the last row goes through it: link2.csv leads to
    // link1.csv, and that to real.csv.
    QVERIFY(QFile::link(QStringLiteral("real.csv"), f.path(QStringLiteral("link1.csv"))));
    QVERIFY(QFile::link(linkTarget, f.path(link)));

    queueFiles(prompter, { f.path(QStringLiteral("a.csv")), f.path(link) });
    f.ui().Button_O->click();
    f.ui().Button_S->click();
    QVERIFY(prompter.failures.isEmpty());
    QCOMPARE(f.status(), Saved);

    // The bytes have to arrive at the end of the chain. Renaming a new file over the link would
    // leave real.csv as it was and put a regular file where the link stood.
    QCOMPARE(readBytes(real), UnitsFile);
    const QFileInfo linkInfo(f.path(link));
    QVERIFY(linkInfo.isSymLink());
    // The text of the link is compared as written, so a relative link must not have been turned
    // into an absolute one.
    QCOMPARE(linkText(f.path(link)), QFile::encodeName(linkTarget));
    QVERIFY(QFileInfo(f.path(QStringLiteral("link1.csv"))).isSymLink());
    QVERIFY(!QFileInfo(real).isSymLink());
}

void tst_Documents::saveKeepsPermissions_data()
{
    // A mode that is both wider and narrower than the usual ones is among them, so no single
    // default for new files could pass all rows.
    QTest::addColumn<uint>("mode");
    QTest::newRow("0640") << 0640u;
    QTest::newRow("0600") << 0600u;
    QTest::newRow("0604") << 0604u;
    QTest::newRow("0755") << 0755u;
}

void tst_Documents::saveKeepsPermissions()
{
    QFETCH(uint, mode);

    ScriptedPrompter prompter;
    MainWindowFixture f;
    f.writeFile(QStringLiteral("a.csv"), UnitsFile);
    f.writeFile(QStringLiteral("kept.csv"), "old\n");
    const QString kept = f.path(QStringLiteral("kept.csv"));
    // Set by chmod and not left to the creation, where the umask could take bits away before the
    // save is even tried.
    QVERIFY(setMode(kept, mode_t(mode)));

    queueFiles(prompter, { f.path(QStringLiteral("a.csv")), kept });
    f.ui().Button_O->click();
    f.ui().Button_S->click();
    QVERIFY(prompter.failures.isEmpty());
    QCOMPARE(f.readFile(QStringLiteral("kept.csv")), UnitsFile);
    QCOMPARE(uint(modeOf(kept)), mode);
}

// A path longer than 255 characters is opened, re-read and saved whole: a
// decoy at the path cut to 255 characters is neither read nor written.
void tst_Documents::longPathsAreUsedWhole()
{
    ScriptedPrompter prompter;
    MainWindowFixture f;
    QString folder = f.folder.path();
    // Adds folders with names of 40 letters until the path has at least 200 characters. No single
    // name comes near the system's limit for one; only the path as a whole gets long.
    while (folder.size() < 200)
        folder += u'/' + QString(40, u'd');
    QVERIFY(QDir().mkpath(folder));
    // Both names share the part that a cut at 255 characters keeps.
    const QString stem = folder + u'/' + QString(255 - folder.size() + 10, u'f');
    const QString source = stem + QStringLiteral("-source.csv");
    const QString copy = stem + QStringLiteral("-copy.csv");
    const QString decoy = source.left(255);
    // These two checks prove the set-up: the decoy is the cut form of both names, and it lies in
    // the same folder, so a shortened path would really find it.
    QCOMPARE(copy.left(255), decoy);
    QVERIFY(QFileInfo(decoy).absolutePath() == folder);
    QVERIFY(writeBytes(source, UnitsFile));
    const QByteArray decoyBytes = "decoy,file\nnot,this\n";
    QVERIFY(writeBytes(decoy, decoyBytes));

    queueFiles(prompter, { source, copy });
    f.ui().Button_O->click();
    QCOMPARE(render(cellsOf(f.grid())), render(UnitsTable));
    // A change to take back, so that the Revert after it has to read the long path once more.
    f.ui().Button_D->click();
    f.ui().Button_R->click();
    QCOMPARE(render(cellsOf(f.grid())), render(UnitsTable));
    f.ui().Button_S->click();
    QVERIFY(prompter.failures.isEmpty());
    QCOMPARE(f.window->OpenD.FileName, source);
    QCOMPARE(f.window->SaveD.FileName, copy);
    QCOMPARE(readBytes(copy), UnitsFile);
    QCOMPARE(readBytes(decoy), decoyBytes);
}

void tst_Documents::bytesSurviveOpenAndSave_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QByteArray high;
    // Counts with an int, as a char could not hold 256 and the loop would not end.
    for (int b = 128; b < 256; ++b)
        high += char(b);
    QTest::newRow("every byte from 128 to 255")
        << QByteArray("name,data\n" + high + ",x\nlow," + high + "\n");

    const QByteArray invalid[] = {
        "\xC3\x28",
        "\xE2\x82",
        "\xF0\x28\x8C\xBC",
        "\xC0\xAF",
        "\xED\xA0\x80",
        "\xF8\x88\x80\x80",
        "\xF4\x90\x80\x80",
        "\xFF\xFE",
        "\xE2\x82\xAC\x80",
        // A character from the range that shows other bytes on screen.
        "\xEF\x9E\x80",
    };
    // The row holds ten sequences, one for each letter of the header below, and none of them
    // contains a comma. One more sequence needs one more field name.
    QByteArray invalidRow;
    for (const QByteArray &sequence : invalid)
        invalidRow += sequence + ',';
    // Drops the comma after the last sequence, which would otherwise add an empty cell at the end
    // of the row.
    invalidRow.chop(1);
    const QByteArray header = "a,b,c,d,e,f,g,h,i,j\n";
    QTest::newRow("invalid UTF-8 sequences")
        << QByteArray(header + invalidRow + '\n' + invalidRow + '\n' + "end,,,,,,,,,x\n");
    QTest::newRow("valid UTF-8 next to stray bytes")
        << QByteArray("caf\xC3\xA9,\xE9t\xE9\n\xE2\x82\xAC\xA4,na\xC3\xAFve\xFF\n");

    QByteArray control;
    // Line feed and carriage return are left out because they belong to the line ends and do not
    // stay in a cell as data.
    for (int b = 0; b < 32; ++b) {
        if (b != '\n' && b != '\r' && b != 26)
            control += char(b);
    }
    control += char(127);
    QTest::newRow("NUL and other control bytes")
        << QByteArray("name,data\n" + control + ",x\nunit," + control + "\n");
}

// Opened and saved again, a file comes back byte for byte, also after its
// cells went through the edit line unchanged.
void tst_Documents::bytesSurviveOpenAndSave()
{
    QFETCH(QByteArray, bytes);

    ScriptedPrompter prompter;
    MainWindowFixture f;
    f.writeFile(QStringLiteral("in.csv"), bytes);
    queueFiles(prompter,
        { f.path(QStringLiteral("in.csv")), f.path(QStringLiteral("out.csv")),
            f.path(QStringLiteral("edited.csv")) });
    f.ui().Button_O->click();
    f.ui().Button_S->click();
    // Compared in hexadecimal, so a failure shows the bytes that differ even where they cannot be
    // printed.
    QCOMPARE(f.readFile(QStringLiteral("out.csv")).toHex(' '), bytes.toHex(' '));

    // Every unit's cell shown in the edit line and written back unchanged.
    StringGrid &grid = f.grid();
    // Begins below the fixed row, as the loop needs cells that can be made current.
    for (int row = grid.fixedRows(); row < grid.rowCount(); ++row) {
        for (int column = 0; column < grid.columnCount(); ++column) {
            // Making a cell current puts its text into the edit line, and Return writes that text
            // back. The way from bytes to text and back must therefore lose nothing, not even
            // bytes that are no valid character.
            grid.selectCell(column, row);
            QTest::keyClick(f.ui().Edit, Qt::Key_Return);
        }
    }
    f.ui().Button_S->click();
    QCOMPARE(f.readFile(QStringLiteral("edited.csv")).toHex(' '), bytes.toHex(' '));
    QVERIFY(prompter.failures.isEmpty());
}

// ---------------------------------------------------------------------------
// Never losing work.

namespace {

const QString UnsavedQuestion
    = QStringLiteral("The table has unsaved changes.\r\rSave them first?");
using Answer = Prompter::UnsavedChangesAnswer;

// The four ways to lose the table on show. Each must come through the same question.
enum class Dropping { CloseBox, New, Open, Revert };

// Runs a command that drops the table; true when the window is still open.
bool drop(MainWindowFixture &f, Dropping command)
{
    Ui::TForm1 &ui = f.ui();
    switch (command) {
    case Dropping::CloseBox:
        // close() returns false when the window refused to go, so the result is turned round to
        // mean still open.
        return !f.window->close();
    case Dropping::New:
        ui.Button_N->click();
        break;
    case Dropping::Open:
        ui.Button_O->click();
        break;
    case Dropping::Revert:
        ui.Button_R->click();
        break;
    }
    return true;
}

// The meaning of each scripted save in the question's Save answer.
enum class SaveOutcome { Written, DialogCancelled, WriteFails };

void writeMemoryInfo(const QString &path, const QByteArray &availableLine)
{
    // Puts the given line between others, as in the system's file, so the reader has to find it by
    // its name and not by its place.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("MemTotal:       16000000 kB\nMemFree:          100000 kB\n" + availableLine
        + "\nBuffers:           1000 kB\n");
}

} // namespace

void tst_Documents::questionBeforeWorkIsDropped_data()
{
    QTest::addColumn<Dropping>("command");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<SaveOutcome>("save");
    const std::pair<const char *, Dropping> commands[] = { { "close box", Dropping::CloseBox },
        { "New", Dropping::New }, { "Open", Dropping::Open }, { "Revert", Dropping::Revert } };
    for (const auto &[name, command] : commands) {
        const QLatin1String commandName(name);
        // newRow returns a reference, and a lambda with a deduced return type would hand back a
        // copy. The pointer keeps the row itself, and the star at the call gives it to the <<
        // operators.
        const auto row = [&](const char *what) {
            return &QTest::newRow(
                qPrintable(QStringLiteral("%1, %2").arg(commandName, QLatin1String(what))));
        };
        *row("Save") << command << Answer::Save << SaveOutcome::Written;
        *row("Save, its dialog cancelled")
            << command << Answer::Save << SaveOutcome::DialogCancelled;
        *row("Save, the write fails") << command << Answer::Save << SaveOutcome::WriteFails;
        *row("Discard") << command << Answer::Discard << SaveOutcome::Written;
        *row("Cancel") << command << Answer::Cancel << SaveOutcome::Written;
    }
}

// With an unsaved edit, each command that would drop the table asks first:
// Save saves through the save dialog and goes on only when the file was
// written, Discard goes on, Cancel changes nothing at all.
void tst_Documents::questionBeforeWorkIsDropped()
{
    QFETCH(Dropping, command);
    QFETCH(Answer, answer);
    QFETCH(SaveOutcome, save);

    ScriptedPrompter prompter;
    MainWindowFixture f;
    f.writeFile(QStringLiteral("a.csv"), UnitsFile);
    f.writeFile(QStringLiteral("b.csv"), LinkedFile);
    const QString a = f.path(QStringLiteral("a.csv"));
    queueFiles(prompter, { a });
    f.ui().Button_O->click();
    f.grid().selectCell(0, 2);
    writeThroughEditLine(f.ui(), QStringLiteral("Tiger"));
    const QByteArray edited = "unit,speed,mounts\nname,int,list\nTiger,30,gun\nJeep,60,none\n";
    QVERIFY(prompter.unsavedChangesQuestions.isEmpty());

    const WindowState before = stateOf(f);
    const int steps = f.window->history().stack().count();
    // The folder of the failing case does not exist, so the write fails while the dialog itself
    // went well.
    const QString savedPath = save == SaveOutcome::WriteFails
        ? f.path(QStringLiteral("no such folder/saved.csv"))
        : f.path(QStringLiteral("saved.csv"));
    prompter.unsavedChangesAnswers.enqueue(answer);
    // The order in the queue matters: a Save answer shows its dialog before Open shows its own, so
    // its path goes in first. An empty path cancels that dialog.
    if (answer == Answer::Save)
        prompter.fileAnswers.enqueue(save == SaveOutcome::DialogCancelled ? QString() : savedPath);
    prompter.fileAnswers.enqueue(f.path(QStringLiteral("b.csv"))); // for Open's own dialog
    prompter.modalAnswer = confirmColumns(3);
    // The first Open's title is dropped, so only dialogs of the command under test are compared.
    prompter.dialogTitles.clear();

    const bool stillOpen = drop(f, command);
    QCOMPARE(prompter.unsavedChangesQuestions, QStringList { UnsavedQuestion });

    const bool saved = answer == Answer::Save && save == SaveOutcome::Written;
    QCOMPARE(f.readFile(QStringLiteral("saved.csv")), saved ? edited : QByteArray());
    QCOMPARE(prompter.failures.size(), answer == Answer::Save && save == SaveOutcome::WriteFails);
    // The one rule behind all rows: go on after Discard or after a save that was written,
    // otherwise leave everything alone. A cancelled dialog and a failed write both count as not
    // saved.
    const bool goesOn = answer == Answer::Discard || saved;
    if (!goesOn) {
        // Nothing changed, not even the open dialog's name Revert reads.
        QVERIFY(stillOpen);
        // A failed write is among these cases, so it too leaves the status and the edit alone.
        compareStates(stateOf(f), before);
        QCOMPARE(f.window->history().stack().count(), steps);
        QCOMPARE(f.window->OpenD.FileName, a);
        // For New this shows that the question comes before the warning, which is not given when
        // the command stops here.
        QCOMPARE(prompter.messages, QStringList());
        QCOMPARE(prompter.dialogTitles,
            answer == Answer::Save ? QStringList { SaveTitle } : QStringList());
        return;
    }
    // With a Save the save dialog must come first and Open's own dialog after it.
    QStringList dialogs = saved ? QStringList { SaveTitle } : QStringList();
    switch (command) {
    case Dropping::CloseBox:
        QVERIFY(!stillOpen);
        break;
    case Dropping::New:
        QCOMPARE(prompter.messages, QStringList { NewWarning });
        QCOMPARE(f.grid().columnCount(), 3);
        QCOMPARE(f.grid().rowCount(), 2);
        break;
    case Dropping::Open:
        dialogs.append(OpenTitle);
        QCOMPARE(render(cellsOf(f.grid())), render(LinkedTable));
        break;
    case Dropping::Revert:
        QCOMPARE(render(cellsOf(f.grid())), render(UnitsTable));
        break;
    }
    QCOMPARE(prompter.dialogTitles, dialogs);
    // The command ran as it would have without the question.
    if (command != Dropping::CloseBox)
        QCOMPARE(f.status(), command == Dropping::New ? (saved ? Saved : Unsaved) : NoChanges);
}

void tst_Documents::questionOnlyWithUnsavedWork_data()
{
    QTest::addColumn<std::function<void(MainWindowFixture &)>>("before");
    QTest::addColumn<bool>("asks");
    using Setup = std::function<void(MainWindowFixture &)>;
    // Small actions that the rows put together in order. edit writes one cell, undo takes the last
    // step back, and open reads a.csv without a dialog.
    const auto edit
        = [](MainWindowFixture &f) { writeThroughEditLine(f.ui(), QStringLiteral("changed")); };
    const auto undo = [](MainWindowFixture &f) { f.window->history().stack().undo(); };
    const auto open
        = [](MainWindowFixture &f) { f.window->openFile(f.path(QStringLiteral("a.csv"))); };
    const auto newTable = [](MainWindowFixture &f) { f.ui().Button_N->click(); };
    const auto save = [](MainWindowFixture &f) { f.ui().Button_S->click(); };
    // Bundles the actions into a single function. They are copied into a vector that the function
    // owns, because the elements of an initializer list do not outlive the call.
    const auto steps = [](std::initializer_list<Setup> setups) {
        return Setup([list = std::vector<Setup>(setups)](MainWindowFixture &f) {
            for (const Setup &setup : list)
                setup(f);
        });
    };
    QTest::newRow("start-up") << steps({}) << false;
    QTest::newRow("start-up table edited") << steps({ edit }) << true;
    QTest::newRow("start-up table edited and undone") << steps({ edit, undo }) << false;
    QTest::newRow("right after Open") << steps({ open }) << false;
    QTest::newRow("edited") << steps({ open, edit }) << true;
    QTest::newRow("edited, then undone") << steps({ open, edit, undo }) << false;
    QTest::newRow("edited, then saved") << steps({ open, edit, save }) << false;
    // Unsaved means away from the saved position in the history, in either direction: after the
    // save the undo leads back to a table that the file no longer holds.
    QTest::newRow("saved, then undone") << steps({ open, edit, save, undo }) << true;
    QTest::newRow("a row command")
        << steps({ open, [](MainWindowFixture &f) { f.ui().Button_D->click(); } }) << true;
    // Whatever steps the three clicks made, index 0 takes them all back, and the table counts as
    // untouched again.
    QTest::newRow("a row command without a row to change") << steps({ [](MainWindowFixture &f) {
        f.ui().Button_C->click();
        f.ui().Button_C->click();
        f.ui().Button_C->click();
        f.window->history().stack().setIndex(0);
    } }) << false;
    QTest::newRow("right after New") << steps({ open, edit, newTable }) << false;
    QTest::newRow("New, then edited") << steps({ open, newTable, edit }) << true;
    QTest::newRow("right after Revert")
        << steps({ open, edit, [](MainWindowFixture &f) { f.ui().Button_R->click(); } }) << false;
}

// The question comes only when the table differs from what was last read or
// saved, or from a blank table no step has touched.
void tst_Documents::questionOnlyWithUnsavedWork()
{
    QFETCH(std::function<void(MainWindowFixture &)>, before);
    QFETCH(bool, asks);
    ScriptedPrompter prompter;
    MainWindowFixture f;
    f.writeFile(QStringLiteral("a.csv"), UnitsFile);
    prompter.modalAnswer = confirmColumns(3);
    // Stays in the queue when a row does not save, which is why the queue is emptied before the
    // commands under test.
    prompter.fileAnswers.enqueue(f.path(QStringLiteral("saved.csv")));
    before(f);
    prompter.unsavedChangesQuestions.clear();

    // Cancel, so the first command that asks leaves the rest to ask again.
    for (int i = 0; i < 4; ++i)
        prompter.unsavedChangesAnswers.enqueue(Answer::Cancel);
    prompter.fileAnswers.clear();
    // Gives Revert a file also in the rows that never opened one; without a name it would do
    // nothing, and the count below would be one short.
    f.window->OpenD.FileName = f.path(QStringLiteral("a.csv"));
    f.ui().Button_R->click();
    f.ui().Button_N->click();
    f.ui().Button_O->click();
    // Cancel keeps the unsaved work, so each of the three commands asks again. Without unsaved
    // work the first two run through and leave a table that needs no question either.
    QCOMPARE(prompter.unsavedChangesQuestions.size(), asks ? 3 : 0);
    if (asks) {
        QVERIFY(!f.window->close());
        QCOMPARE(prompter.unsavedChangesQuestions.size(), 4);
    }
}

void tst_Documents::saveAsksBeforeReplacingChangedFile_data()
{
    QTest::addColumn<std::function<void(const MainWindowFixture &)>>("otherProgram");
    QTest::addColumn<bool>("asks");
    using Change = std::function<void(const MainWindowFixture &)>;
    const QString name = QStringLiteral("a.csv");
    QTest::newRow("untouched") << Change([](const MainWindowFixture &) {}) << false;
    // Each row stands for one thing that can give the other program away: the size, the time, or
    // the file itself.
    QTest::newRow("rewritten in place, longer") << Change([name](const MainWindowFixture &f) {
        f.writeFile(name, UnitsFile + "Bike,90,none\n");
    }) << true;
    QTest::newRow("rewritten in place, same size, later time") << Change(
        [name](const MainWindowFixture &f) {
            QFile file(f.path(name));
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Moves the time by five seconds explicitly. Writing the same bytes again at once
            // might leave a time that looks unchanged.
            QVERIFY(file.setFileTime(file.fileTime(QFileDevice::FileModificationTime).addSecs(5),
                QFileDevice::FileModificationTime));
        }) << true;
    // The new file is renamed over the old name with the same size and the same time. Only its
    // identity in the file system differs, so a check of size and time alone would miss it.
    QTest::newRow("replaced by another file of the same bytes and time") << Change(
        [name](const MainWindowFixture &f) {
            const QString path = f.path(name);
            const QDateTime time = QFileInfo(path).lastModified();
            f.writeFile(QStringLiteral("new.csv"), UnitsFile);
            QFile file(f.path(QStringLiteral("new.csv")));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
            file.close();
            QCOMPARE(::rename(QFile::encodeName(file.fileName()).constData(),
                         QFile::encodeName(path).constData()),
                0);
        }) << true;
    // There are no bytes of another program to lose, so the save writes without a question.
    QTest::newRow("deleted") << Change([name](const MainWindowFixture &f) {
        QVERIFY(QFile::remove(f.path(name)));
    }) << false;
}

// Save asks before it replaces the file last read or saved when another
// program has changed it since; Cancel keeps the other program's bytes.
void tst_Documents::saveAsksBeforeReplacingChangedFile()
{
    QFETCH(std::function<void(const MainWindowFixture &)>, otherProgram);
    QFETCH(bool, asks);
    const QString a = QStringLiteral("a.csv");
    const QString question = QStringLiteral(
        "a.csv was changed by another program after it was read.\r\rReplace it with this table?");

    // Each answer gets a window of its own, as a replaced file would change the starting point of
    // the other.
    for (const bool replace : { false, true }) {
        ScriptedPrompter prompter;
        MainWindowFixture f;
        f.writeFile(a, UnitsFile);
        queueFiles(prompter, { f.path(a) });
        f.ui().Button_O->click();
        f.ui().Button_D->click();
        otherProgram(f);
        const QByteArray onDisk = f.readFile(a);
        const WindowState before = stateOf(f);

        // Queued in every row, but only taken when the question comes.
        prompter.replaceAnswers.enqueue(replace);
        queueFiles(prompter, { f.path(a) });
        f.ui().Button_S->click();
        QCOMPARE(prompter.replaceQuestions, asks ? QStringList { question } : QStringList());
        QCOMPARE(f.window->SaveD.FileName, f.path(a));
        if (asks && !replace) {
            QCOMPARE(f.readFile(a), onDisk);
            compareStates(stateOf(f), before);
            // The work must still count as unsaved, so that a later close asks about it.
            QVERIFY(f.window->history().holdsUnsavedWork());
            continue;
        }
        // The duplicate is of the current row 1 and went to the end of the table, hence the
        // repeated line.
        QCOMPARE(f.readFile(a), UnitsFile + "name,int,list\n");
        QCOMPARE(f.status(), Saved);

        // What this save wrote is now the file as it stands: no question.
        f.ui().Button_D->click();
        // The window must have noted the file as it wrote it. If it kept the state from the read,
        // its own save would look like a change by another program.
        queueFiles(prompter, { f.path(a) });
        f.ui().Button_S->click();
        QCOMPARE(prompter.replaceQuestions.size(), asks ? 1 : 0);
        // A save to another name never asks.
        f.writeFile(QStringLiteral("other.csv"), "other\n");
        // This file exists and holds other bytes, but the window never read or saved it, so the
        // question about another program does not apply.
        queueFiles(prompter, { f.path(QStringLiteral("other.csv")) });
        f.ui().Button_S->click();
        QCOMPARE(prompter.replaceQuestions.size(), asks ? 1 : 0);
        QVERIFY(prompter.failures.isEmpty());
    }
}

void tst_Documents::saveKnowsTheFileByAnyName_data()
{
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<bool>("otherProgramAppends");
    QTest::addColumn<bool>("asks");
    const QString units = QStringLiteral("units.csv");
    const QString link = QStringLiteral("link.csv");
    const QString hardLink = QStringLiteral("hard.csv");
    QTest::newRow("opened through a link, saved by the file's name")
        << link << units << true << true;
    QTest::newRow("opened by the file's name, saved through a link")
        << units << link << true << true;
    QTest::newRow("opened by the file's name, saved by a hard link")
        << units << hardLink << true << true;
    // The control case: the names differ, yet the file is unchanged, so a different name alone
    // must not bring up the question.
    QTest::newRow("opened through a link, unchanged, saved by the file's name")
        << link << units << false << false;
}

// The file last read or saved is the same file under any name: a symbolic
// link to it or a hard link. Another program's bytes there are never
// overwritten without the question, and Cancel keeps them.
void tst_Documents::saveKnowsTheFileByAnyName()
{
    QFETCH(QString, opened);
    QFETCH(QString, saved);
    QFETCH(bool, otherProgramAppends);
    QFETCH(bool, asks);

    ScriptedPrompter prompter;
    MainWindowFixture f;
    f.writeFile(QStringLiteral("units.csv"), UnitsFile);
    QVERIFY(QFile::link(QStringLiteral("units.csv"), f.path(QStringLiteral("link.csv"))));
    // A hard link is a second name for the same file with no target to follow. Resolving links in
    // the paths cannot match it; only comparing the files themselves can.
    QCOMPARE(::link(QFile::encodeName(f.path(QStringLiteral("units.csv"))).constData(),
                 QFile::encodeName(f.path(QStringLiteral("hard.csv"))).constData()),
        0);
    queueFiles(prompter, { f.path(opened) });
    f.ui().Button_O->click();
    f.ui().Button_D->click();
    if (otherProgramAppends) {
        // Appends through the file's own name, which changes what all three names lead to.
        QFile file(f.path(QStringLiteral("units.csv")));
        QVERIFY(file.open(QIODevice::Append));
        QVERIFY(file.write("Bike,90,none\n") > 0);
    }
    const QByteArray onDisk = f.readFile(QStringLiteral("units.csv"));

    prompter.replaceAnswers.enqueue(false);
    queueFiles(prompter, { f.path(saved) });
    f.ui().Button_S->click();
    // The question uses the name chosen in the save dialog, not the one the file was opened by.
    const QString question = saved
        + QStringLiteral(" was changed by another program after it was read.\r\r"
                         "Replace it with this table?");
    QCOMPARE(prompter.replaceQuestions, asks ? QStringList { question } : QStringList());
    QVERIFY(prompter.failures.isEmpty());
    if (asks) {
        QCOMPARE(f.readFile(QStringLiteral("units.csv")), onDisk);
        QCOMPARE(f.status(), Unsaved);
    } else {
        QCOMPARE(f.readFile(QStringLiteral("units.csv")), UnitsFile + "name,int,list\n");
        QCOMPARE(f.status(), Saved);
    }
}

void tst_Documents::readNeedsRoomInMemory_data()
{
    QTest::addColumn<QByteArray>("available");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("refusal");
    // 56 lines of two bytes and a row index entry for each of 57 lines (the
    // last one may lack its line feed): 112 + 57 * 16 = 1024 bytes.
    const QByteArray fits = QByteArray("a\n").repeated(56);
    QTest::newRow("exactly the memory available")
        << QByteArray("MemAvailable: 1 kB") << fits << QString();
    // The added byte makes 113 bytes, and the 57 index entries stay at 912, together 1025 for 1024
    // available. In the message the need is rounded up to 1 MB and the supply down to 0 MB.
    QTest::newRow("one byte more than available")
        << QByteArray("MemAvailable: 1 kB") << QByteArray(fits + 'b')
        << QStringLiteral("big.csv needs about 1 MB of memory to open, but only 0 MB are "
                          "available.\r\rThe table has not been changed.");
    // 3 << 20 commas are a single line of 3 MB, and its index entry takes the need just past that,
    // so it reads 4 MB. 2047 kB are a little less than 2 MB and read 1 MB. Rounding this way never
    // makes a refused file look as if it fitted.
    QTest::newRow("in megabytes, rounded against the file")
        << QByteArray("MemAvailable:    2047 kB") << QByteArray(3 << 20, ',')
        << QStringLiteral("big.csv needs about 4 MB of memory to open, but only 1 MB are "
                          "available.\r\rThe table has not been changed.");
    QTest::newRow("figures that cannot be read: no check")
        << QByteArray("MemAvailable: lots") << QByteArray(fits + 'b') << QString();
}

// A file whose table would not fit in the memory the system has is not read:
// the table, its history, panel 0 and the name Revert reads stay as they were.
void tst_Documents::readNeedsRoomInMemory()
{
    QFETCH(QByteArray, available);
    QFETCH(QByteArray, file);
    QFETCH(QString, refusal);
    ScriptedPrompter prompter;
    MainWindowFixture f;
    const QString meminfo = f.path(QStringLiteral("meminfo"));
    // The figures are prepared here but not used yet: a.csv is read under the real ones, as it
    // would have to fit too.
    writeMemoryInfo(meminfo, available);
    f.writeFile(QStringLiteral("a.csv"), UnitsFile);
    f.writeFile(QStringLiteral("big.csv"), file);
    f.window->openFile(f.path(QStringLiteral("a.csv")));
    f.ui().Button_D->click();

    setMemoryInfoFile(meminfo);
    // The path set here holds for the whole process, so it must be put back however the test ends,
    // or later tests would read a file that is gone.
    const auto restore = qScopeGuard([] { setMemoryInfoFile(QStringLiteral("/proc/meminfo")); });
    const WindowState before = stateOf(f);
    const auto readsRefused = [&](const std::function<void()> &read) {
        prompter.messages.clear();
        read();
        QCOMPARE(prompter.messages, QStringList { refusal });
        compareStates(stateOf(f), before);
        // The one step is the duplicate made before, so the history was neither emptied nor added
        // to.
        QCOMPARE(f.window->history().stack().count(), 1);
        QCOMPARE(f.window->OpenD.FileName, f.path(QStringLiteral("a.csv")));
    };
    if (refusal.isEmpty()) {
        f.window->openFile(f.path(QStringLiteral("big.csv")));
        QCOMPARE(f.status(), NoChanges);
        // One row for each line feed, and one more for a last line that lacks it: 56 for the plain
        // file, 57 for the one with b at its end.
        QCOMPARE(f.grid().rowCount(), int(file.count('\n') + !file.endsWith('\n')));
        QVERIFY(prompter.messages.isEmpty());
    } else {
        queueFiles(prompter, { f.path(QStringLiteral("big.csv")) });
        // Both ways in are tried, the dialog and the call the command line uses. Neither may leave
        // the refused name behind.
        readsRefused([&] { f.ui().Button_O->click(); });
        readsRefused([&] { f.window->openFile(f.path(QStringLiteral("big.csv"))); });
    }
    QVERIFY(prompter.failures.isEmpty());
}

void tst_Documents::availableMemoryFromSystemFigures_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<qint64>("bytes"); // -1: no figure
    QTest::newRow("kilobytes") << QByteArray("MemAvailable:   24152892 kB")
                               << qint64(24152892) * 1024;
    QTest::newRow("zero") << QByteArray("MemAvailable: 0 kB") << qint64(0);
    // This times 1024 is 2^63 - 1024, which a qint64 still holds. One kilobyte more gives 2^63,
    // one past its largest value, and must count as no figure and not wrap to a negative one.
    QTest::newRow("largest that fits")
        << QByteArray("MemAvailable: 9007199254740991 kB") << qint64(9007199254740991) * 1024;
    QTest::newRow("one past what fits")
        << QByteArray("MemAvailable: 9007199254740992 kB") << qint64(-1);
    QTest::newRow("negative") << QByteArray("MemAvailable: -5 kB") << qint64(-1);
    QTest::newRow("no unit") << QByteArray("MemAvailable: 5") << qint64(-1);
    QTest::newRow("missing") << QByteArray("MemShared: 5 kB") << qint64(-1);
}

void tst_Documents::availableMemoryFromSystemFigures()
{
    QFETCH(QByteArray, line);
    QFETCH(qint64, bytes);
    QTemporaryDir folder;
    const QString meminfo = folder.filePath(QStringLiteral("meminfo"));
    writeMemoryInfo(meminfo, line);
    setMemoryInfoFile(meminfo);
    const auto restore = qScopeGuard([] { setMemoryInfoFile(QStringLiteral("/proc/meminfo")); });
    // A system figure is never negative, so -1 can stand for no figure. Zero is a real answer and
    // stays apart from it.
    QCOMPARE(availableMemory().value_or(-1), bytes);
    // A file that does not exist gives no figure either.
    setMemoryInfoFile(folder.filePath(QStringLiteral("none")));
    QVERIFY(!availableMemory());
}

void tst_Documents::workLeftByACrashIsRecovered_data()
{
    QTest::addColumn<bool>("blank");
    QTest::addColumn<bool>("recover");
    QTest::addColumn<bool>("fileChanged");
    QTest::addColumn<bool>("savedBetween");
    QTest::newRow("a file, Recover") << false << true << false << false;
    QTest::newRow("a file saved during the session, Recover") << false << true << false << true;
    QTest::newRow("a file, Discard") << false << false << false << false;
    QTest::newRow("a file changed since, Recover") << false << true << true << false;
    QTest::newRow("a new table, Recover") << true << true << false << false;
    QTest::newRow("a new table, Discard") << true << false << false << false;
}

// A window that goes without a word (as in a crash) leaves its unsaved work
// in a journal; the next start with the same file, or without one for a new
// table, offers it, and Recover makes every step again, each to be undone.
void tst_Documents::workLeftByACrashIsRecovered()
{
    QFETCH(bool, blank);
    QFETCH(bool, recover);
    QFETCH(bool, fileChanged);
    QFETCH(bool, savedBetween);
    ScriptedPrompter prompter;
    MainWindowFixture f;
    const QString a = f.path(QStringLiteral("a.csv"));
    f.writeFile(QStringLiteral("a.csv"), UnitsFile);
    prompter.modalAnswer = confirmColumns(3);
    if (blank)
        f.ui().Button_N->click();
    else
        f.window->openFile(a);
    // The table before the first step, to be compared once every recovered step has been undone.
    const Table start = cellsOf(f.grid());
    f.grid().selectCell(1, 1);
    writeThroughEditLine(f.ui(), QStringLiteral("edited"));
    // The save moves the start of the journal to the saved table, so the recovery has to build on
    // a.csv as saved and not as first opened.
    if (savedBetween) {
        queueFiles(prompter, { a });
        f.ui().Button_S->click();
    }
    f.ui().Button_D->click();
    f.ui().Button_I->click();
    // Takes the insertion back, so the journal holds an undo among its moves and the recovery has
    // to repeat that as well.
    f.window->history().stack().undo();
    f.grid().selectCell(0, 1);
    f.ui().Button_C->click();
    const Table left = cellsOf(f.grid());
    const QDateTime crash = QDateTime::currentDateTime();

    // Destroys the window without a close, so no question is asked and nothing clears the journal
    // away. This is how the tests play a crash.
    f.window.reset();
    if (fileChanged)
        f.writeFile(QStringLiteral("a.csv"), LinkedFile);
    const QByteArray onDisk = f.readFile(QStringLiteral("a.csv"));
    const QString journals = f.path(QStringLiteral("state/tabwick/recovery"));
    QCOMPARE(QDir(journals).entryList(QDir::Files).size(), 1);
    f.window = std::make_unique<TForm1>();
    // Form2 is a global, and the column-count dialog behind it is made anew for the new window.
    Unit2::Form2 = new TForm2(f.window.get());
    f.window->show();
    prompter.recoveryAnswers.enqueue(recover);
    if (blank)
        f.window->recoverBlankTable();
    else
        f.window->openFile(a);

    QCOMPARE(prompter.recoveryOffers.size(), 1);
    const QString offer = prompter.recoveryOffers.constFirst();
    const QString expectedStart = blank ? QStringLiteral("The new table") : QStringLiteral("a.csv");
    // Only the day is compared. The time after it is left open, as the minute could change between
    // the crash and the note taken above.
    QVERIFY2(offer.startsWith(expectedStart
                 + QStringLiteral(" has unsaved changes from a session that ended on ")
                 + crash.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" at ")),
        qPrintable(offer));
    QVERIFY2(offer.endsWith(QStringLiteral(".\r\rRecover them?")), qPrintable(offer));
    QCOMPARE(f.readFile(QStringLiteral("a.csv")), onDisk);
    if (!recover) {
        // For the new table the discard leaves the table of start-up, two rows of one empty cell,
        // since this window has not run New.
        QCOMPARE(render(cellsOf(f.grid())), render(blank ? Table { { "" }, { "" } } : UnitsTable));
        QCOMPARE(QDir(journals).entryList(QDir::Files), QStringList());
        return;
    }
    if (fileChanged) {
        // The steps belong to other bytes: the file is read as it is, the
        // journal kept aside where the message says.
        QCOMPARE(render(cellsOf(f.grid())), render(LinkedTable));
        QCOMPARE(prompter.messages.size(), 1);
        // Setting the journal aside gives it a name with .kept- in it, and the message must end
        // with exactly that name.
        const QStringList kept = QDir(journals).entryList({ QStringLiteral("*.kept-*") });
        QCOMPARE(kept.size(), 1);
        QVERIFY2(prompter.messages.constFirst().startsWith(QStringLiteral(
                     "a.csv has changed since that session, so its unsaved changes were not "
                     "applied to it.\r\rThey are kept in ")),
            qPrintable(prompter.messages.constFirst()));
        QVERIFY(prompter.messages.constFirst().endsWith(kept.constFirst() + u'.'));
        return;
    }
    QCOMPARE(render(cellsOf(f.grid())), render(left));
    // Recovered work counts as unsaved: it is in the window and not in the file.
    QCOMPARE(f.status(), Unsaved);
    QVERIFY(f.window->history().holdsUnsavedWork());
    // Each step comes back on its own; undoing them all gives the table the
    // journal began at.
    f.window->history().stack().setIndex(0);
    // After a save in between, the journal starts with the edit already in the table, so going
    // back to index 0 does not reach the table from before the edit.
    if (!savedBetween)
        QCOMPARE(render(cellsOf(f.grid())), render(start));
    QVERIFY(prompter.failures.isEmpty());
}

namespace {

// A window started again in the fixture's folder, as after a crash.
void startAgain(MainWindowFixture &f)
{
    // Replaces the window and its column-count dialog. A test resets the old window first when it
    // wants the crash to come before other preparations.
    f.window = std::make_unique<TForm1>();
    Unit2::Form2 = new TForm2(f.window.get());
    f.window->show();
}

QString journalFolder(const MainWindowFixture &f)
{
    return f.path(QStringLiteral("state/tabwick/recovery"));
}

// The folder's files as a crash leaves them, copied to `to`.
void copyFiles(const QString &from, const QString &to)
{
    // The target is emptied first, as QFile::copy does not overwrite, and files left from an
    // earlier copy would look like journals of this one.
    QDir(to).removeRecursively();
    QVERIFY(QDir().mkpath(to));
    for (const QString &name : QDir(from).entryList(QDir::Files | QDir::Hidden))
        QVERIFY(QFile::copy(from + u'/' + name, to + u'/' + name));
}

// Edits of several kinds in the window's table, some undone.
void makeSteps(MainWindowFixture &f, int count)
{
    // Ten rounds give 10 edits, 3 duplicates at i = 1, 4 and 7, and 2 undos at i = 3 and 7,
    // together 15 moves. Two rounds give 3. Tests that count journal records rely on these
    // numbers.
    for (int i = 0; i < count; ++i) {
        // Alternates between (1, 2) and (2, 3), so neighbouring steps touch different rows and
        // columns.
        f.grid().selectCell(1 + i % 2, 2 + i % 2);
        writeThroughEditLine(f.ui(), QStringLiteral("step%1").arg(i));
        if (i % 3 == 1)
            f.ui().Button_D->click();
        if (i % 4 == 3)
            f.window->history().stack().undo();
    }
}

} // namespace

void tst_Documents::crashDuringARecoveryLosesNothing_data()
{
    // The numbers refer to the 15 moves that makeSteps leaves in the journal: 15 is the last of
    // them, 0 the state after openFile has returned.
    QTest::addColumn<int>("crashAfter"); // replayed moves; 0: once the recovery is done
    QTest::newRow("after the first move made again") << 1;
    QTest::newRow("half way") << 7;
    QTest::newRow("after the last move, before the aside copy goes") << 15;
    QTest::newRow("once the recovery is done") << 0;
}

// The program killed at any moment of a recovery: the next start offers
// all the work the first crash had kept, and recovers it whole.
void tst_Documents::crashDuringARecoveryLosesNothing()
{
    QFETCH(int, crashAfter);
    ScriptedPrompter prompter;
    MainWindowFixture f;
    const QString a = f.path(QStringLiteral("a.csv"));
    f.writeFile(QStringLiteral("a.csv"), UnitsFile);
    f.window->openFile(a);
    makeSteps(f, 10);
    const Table left = cellsOf(f.grid());
    f.window.reset();
    // Reads the journal as the crash left it. If the count were not 15, the row for the last move
    // would no longer copy the folder at that point.
    const Journal written = readJournal(f.readFile(QStringLiteral("state/tabwick/recovery/")
        + QFileInfo(JournalWriter::journalPath(journalFolder(f), a)).fileName()));
    QCOMPARE(qsizetype(written.records.size()), 15);

    startAgain(f);
    const QString crash = f.path(QStringLiteral("crash"));
    int moves = 0;
    // The signal comes once for each move made again, so the folder is copied in the middle of the
    // recovery, just as a kill at that moment would leave it. With crashAfter 0 the counter never
    // matches, and the copy is made later.
    connect(&f.window->history(), &TableHistory::moved, this, [&] {
        if (++moves == crashAfter)
            copyFiles(journalFolder(f), crash);
    });
    f.window->openFile(a);
    // The first recovery is allowed to finish and must be right in itself; the copy taken during
    // it is tried next.
    QCOMPARE(render(cellsOf(f.grid())), render(left));
    if (crashAfter == 0)
        copyFiles(journalFolder(f), crash);
    f.window.reset();
    QVERIFY(QDir(journalFolder(f)).removeRecursively());
    // Puts the copied state where the journals live. What the finished recovery wrote there has to
    // go first, or the next start would find that instead.
    QVERIFY(QDir().rename(crash, journalFolder(f)));

    startAgain(f);
    f.window->openFile(a);
    // One offer for each of the two starts: the interrupted recovery must not have used up the
    // work.
    QCOMPARE(prompter.recoveryOffers.size(), 2);
    QCOMPARE(render(cellsOf(f.grid())), render(left));
    // Every step is there to be undone, down to the table as it was read.
    f.window->history().stack().setIndex(0);
    QCOMPARE(render(cellsOf(f.grid())), render(UnitsTable));
    // The part the crashed recovery had copied is kept aside, never offered.
    QCOMPARE(QDir(journalFolder(f)).entryList({ QStringLiteral("*.kept-*") }).size(),
        crashAfter == 0 ? 0 : 1);
    QVERIFY(prompter.messages.isEmpty());
    QVERIFY(prompter.failures.isEmpty());
}

// A journal whose later moves do not fit the table: the moves before are
// made, the box says how many, and the journal is kept aside whole.
void tst_Documents::replayThatStopsEarlySaysSoAndKeepsTheJournal()
{
    ScriptedPrompter prompter;
    MainWindowFixture f;
    const QString a = f.path(QStringLiteral("a.csv"));
    f.writeFile(QStringLiteral("a.csv"), UnitsFile);
    f.window->openFile(a);
    makeSteps(f, 2);
    const Table left = cellsOf(f.grid());
    f.window.reset();
    const QString journal = JournalWriter::journalPath(journalFolder(f), a);
    QFile file(journal);
    QVERIFY(file.open(QIODevice::Append));
    // A row far below the table's last, then one that would fit.
    file.write(encodeJournalRecord(
        { JournalRecord::Move::Step, { TableStep::Kind::EditCell, 0, 999, 0, "far", {}, {} } }));
    file.write(encodeJournalRecord(
        { JournalRecord::Move::Step, { TableStep::Kind::EditCell, 0, 2, 0, "near", {}, {} } }));
    file.close();
    const QByteArray bytes = readBytes(journal);
    // The three moves of the session and the two added ones can all be read, so what stops the
    // replay is the table and not a damaged journal.
    QCOMPARE(qsizetype(readJournal(bytes).records.size()), 5);

    startAgain(f);
    f.window->openFile(a);
    // Neither the step that does not fit nor the one after it was made. Later moves count on the
    // earlier ones, so the replay ends at the first that fails.
    QCOMPARE(render(cellsOf(f.grid())), render(left));
    const QStringList kept = QDir(journalFolder(f)).entryList({ QStringLiteral("*.kept-*") });
    QCOMPARE(kept.size(), 1);
    const QString keptPath = journalFolder(f) + u'/' + kept.constFirst();
    // Kept byte for byte, with the moves that were made as well as those that were not.
    QCOMPARE(readBytes(keptPath), bytes);
    QCOMPARE(prompter.messages,
        QStringList(QStringLiteral("Recovered 3 of 5 changes; the rest could not be applied. "
                                   "The journal was kept as %1.")
                        .arg(keptPath)));
}

// Two windows on one file: the second is told once and journals apart; the
// first one's Discard leaves the second one's journal, whose work a crash
// then leaves to be offered.
void tst_Documents::windowsOnOneFileKeepTheirOwnJournals()
{
    ScriptedPrompter prompter;
    MainWindowFixture f;
    const QString a = f.path(QStringLiteral("a.csv"));
    f.writeFile(QStringLiteral("a.csv"), UnitsFile);
    f.window->openFile(a);
    f.grid().selectCell(1, 2);
    writeThroughEditLine(f.ui(), QStringLiteral("first"));

    // Lives in the same process as the first window, and both share the prompter and the journal
    // folder.
    auto second = std::make_unique<TForm1>();
    second->show();
    second->openFile(a);
    // The first window's journal belongs to a session that still runs, so it must not be offered
    // as work left behind.
    QVERIFY(prompter.recoveryOffers.isEmpty());
    QCOMPARE(prompter.messages,
        QStringList(QStringLiteral(
            "a.csv is also open in another window of tabwick.\r\rEach window keeps its own "
            "unsaved changes.")));
    second->ui().csv->selectCell(2, 3);
    writeThroughEditLine(second->ui(), QStringLiteral("second"));
    // The second window read the file from disk, so this table has its own edit and nothing of the
    // first window's.
    const Table secondTable = cellsOf(*second->ui().csv);
    QCOMPARE(QDir(journalFolder(f)).entryList({ QStringLiteral("*.journal") }).size(), 2);

    bool canClose = false;
    // Asks as the close box would. canClose starts false, so finding it true shows that the
    // handler has agreed.
    f.window->FormCloseQuery(nullptr, canClose);
    QVERIFY(canClose);
    f.window.reset();
    // Only the journal of the window that was properly left is gone.
    QCOMPARE(QDir(journalFolder(f)).entryList({ QStringLiteral("*.journal") }).size(), 1);
    // No close query for this one, so its journal stays as after a crash.
    second.reset();

    startAgain(f);
    f.window->openFile(a);
    QCOMPARE(prompter.recoveryOffers.size(), 1);
    QCOMPARE(render(cellsOf(f.grid())), render(secondTable));
    // The message is still the one from before: with a single window running, nothing is told
    // about another.
    QCOMPARE(prompter.messages.size(), 1);
}

// Two windows without a file each journal their own blank table: both are
// offered after a crash, one to each window started again.
void tst_Documents::windowsWithoutAFileKeepTheirOwnJournals()
{
    ScriptedPrompter prompter;
    MainWindowFixture f;
    auto second = std::make_unique<TForm1>();
    second->show();
    f.grid().selectCell(0, 1);
    writeThroughEditLine(f.ui(), QStringLiteral("first"));
    second->ui().csv->selectCell(0, 1);
    writeThroughEditLine(second->ui(), QStringLiteral("second"));
    QCOMPARE(QDir(journalFolder(f)).entryList({ QStringLiteral("unnamed*.journal") }).size(), 2);
    const QSet<QByteArray> tables { render(cellsOf(f.grid())), render(cellsOf(*second->ui().csv)) };
    // The tables must differ, or one journal recovered twice would look the same as both recovered
    // once.
    QCOMPARE(tables.size(), 2);
    second.reset();
    f.window.reset();

    startAgain(f);
    // Both windows are open before either looks for journals, so the second has to pass over the
    // one the first has taken.
    second = std::make_unique<TForm1>();
    second->show();
    f.window->recoverBlankTable();
    second->recoverBlankTable();
    QCOMPARE(prompter.recoveryOffers.size(), 2);
    // Compared as sets, because it does not matter which of the windows gets which table.
    QCOMPARE((QSet<QByteArray> { render(cellsOf(f.grid())), render(cellsOf(*second->ui().csv)) }),
        tables);
    QVERIFY(prompter.messages.isEmpty());
}

void tst_Documents::newOffersBlankTableWorkLeftByACrash_data()
{
    QTest::addColumn<bool>("recover");
    QTest::newRow("Recover") << true;
    QTest::newRow("Discard") << false;
}

// Typed into the blank table at start-up, then a crash; started with a
// file, New offers that work before its own blank table takes its place.
void tst_Documents::newOffersBlankTableWorkLeftByACrash()
{
    QFETCH(bool, recover);
    ScriptedPrompter prompter;
    MainWindowFixture f;
    f.grid().selectCell(0, 1);
    writeThroughEditLine(f.ui(), QStringLiteral("typed"));
    const Table typed = cellsOf(f.grid());
    f.window.reset();

    startAgain(f);
    f.writeFile(QStringLiteral("a.csv"), UnitsFile);
    f.window->openFile(f.path(QStringLiteral("a.csv")));
    // Opening a file says nothing about the journal of the blank table; that one waits for a table
    // without a file.
    QVERIFY(prompter.recoveryOffers.isEmpty());
    prompter.modalAnswer = confirmColumns(3);
    prompter.recoveryAnswers.enqueue(recover);
    f.ui().Button_N->click();
    QCOMPARE(prompter.recoveryOffers.size(), 1);
    QVERIFY(prompter.recoveryOffers.constFirst().startsWith(
        QStringLiteral("The new table has unsaved changes from a session that ended on ")));
    if (recover) {
        // The recovered table takes the place of the one New was about to make, so its size is
        // that of the old table and not the three columns confirmed.
        QCOMPARE(render(cellsOf(f.grid())), render(typed));
        QVERIFY(f.window->history().holdsUnsavedWork());
    } else {
        QCOMPARE(f.grid().columnCount(), 3);
        // After Discard the journal is gone, and the blank table of New has no step yet to start
        // another.
        QCOMPARE(QDir(journalFolder(f)).entryList(QDir::Files), QStringList());
    }
}

void tst_Documents::journalsThatAreNotOursAreLeftAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("leftAlone"); // the message's end; empty: offered
    const QString notRegular = QStringLiteral(" is not a regular file.");
    QTest::newRow("a link to a journal outside the folder") << "link" << notRegular;
    QTest::newRow("a link to /dev/zero") << "zero" << notRegular;
    QTest::newRow("a named pipe") << "pipe" << notRegular;
    // A number as the kind is the length the journal is filled up to. 1024 bytes need 2048, which
    // is just the 2 kB reported; 1025 need 2050 and are refused.
    QTest::newRow("twice its size is the memory there is") << "1024" << QString();
    QTest::newRow("one byte longer")
        << "1025" << QStringLiteral(" MB are available.\r\rThe table has not been changed.");
}

// Only a regular file in the folder is read as a journal, and only when
// the memory can hold it; anything else is told and stays as it is.
void tst_Documents::journalsThatAreNotOursAreLeftAlone()
{
    QFETCH(QString, kind);
    QFETCH(QString, leftAlone);
    ScriptedPrompter prompter;
    MainWindowFixture f;
    const QString a = f.path(QStringLiteral("a.csv"));
    f.writeFile(QStringLiteral("a.csv"), UnitsFile);
    f.window->openFile(a);
    makeSteps(f, 1);
    f.window.reset();
    const QString journal = JournalWriter::journalPath(journalFolder(f), a);
    const QString elsewhere = f.path(QStringLiteral("elsewhere.journal"));
    // Moves the real journal out of the folder, so that its place can be taken by something else
    // and its bytes can be compared at the end.
    QVERIFY(QFile::rename(journal, elsewhere));
    const QByteArray journalBytes = readBytes(elsewhere);
    const auto restoreMemoryInfo
        = qScopeGuard([] { setMemoryInfoFile(QStringLiteral("/proc/meminfo")); });
    if (kind == QLatin1String("link")) {
        // The link leads to a valid journal of this very file, so only its being a link can be the
        // reason to leave it.
        QVERIFY(QFile::link(elsewhere, journal));
    } else if (kind == QLatin1String("zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), journal));
    } else if (kind == QLatin1String("pipe")) {
        // Nobody writes to this pipe and nothing watches it, so a plain open for reading would
        // wait for ever.
        QCOMPARE(::mkfifo(QFile::encodeName(journal).constData(), 0600), 0);
    } else {
        // Read whole and its records copied out: twice its size, here 2 kB.
        QVERIFY(journalBytes.size() <= 1024);
        // Zero bytes after the last record bring the file to the wanted length. The records before
        // them are still found, as the offer in the row for 1024 shows.
        QVERIFY(
            writeBytes(journal, journalBytes + QByteArray(kind.toInt() - journalBytes.size(), 0)));
        f.writeFile(QStringLiteral("meminfo"), "MemAvailable: 2 kB\n");
        setMemoryInfoFile(f.path(QStringLiteral("meminfo")));
    }
    QFileInfo before(journal);

    startAgain(f);
    f.window->openFile(a);
    if (leftAlone.isEmpty()) {
        QCOMPARE(prompter.recoveryOffers.size(), 1);
        QVERIFY(prompter.messages.isEmpty());
        return;
    }
    QVERIFY(prompter.recoveryOffers.isEmpty());
    QCOMPARE(prompter.messages.size(), 1);
    const QString name = QFileInfo(journal).fileName();
    // Two wordings are allowed, as a refusal for its kind and one for lack of memory begin
    // differently. Both name the journal.
    QVERIFY2(prompter.messages.constFirst().startsWith(name)
            || prompter.messages.constFirst().startsWith(
                QStringLiteral("The recovery journal ") + name),
        qPrintable(prompter.messages.constFirst()));
    QVERIFY2(prompter.messages.constFirst().endsWith(leftAlone),
        qPrintable(prompter.messages.constFirst()));
    QCOMPARE(render(cellsOf(f.grid())), render(UnitsTable));
    const QFileInfo after(journal);
    // The entry in the folder must still be what it was, a link with the same target or no link at
    // all.
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(after.symLinkTarget(), before.symLinkTarget());
    // The journal behind the link was neither emptied nor written to.
    QCOMPARE(readBytes(elsewhere), journalBytes);
}

QTEST_MAIN(tst_Documents)
// A step that runs out of memory, made from the edit line or while a journal
// is recovered with the grid hidden, ends in the failure box with the grid
// shown and the table, the history and the journal as they were before it:
// the steps before it stay made.
void tst_Documents::stepWithoutMemoryLeavesWindowAsItWas()
{
    // The memory checker brings its own allocator, so a shortage cannot be played there and the
    // test has nothing to show.
    if (!FailingAllocations::Available)
        QSKIP("Allocations cannot be made to fail under AddressSanitizer");
    // The first cell's bytes fill the table's pool of written rows; the next
    // write needs a pool twice as big, which is not there.
    const QByteArray filling(16 * 1024 * 1024, 'f');
    // Lies between the 16 MB of the filled pool and the 32 MB of the next one, so what the test
    // has needed so far still fits and the doubling does not.
    constexpr std::size_t Refused = 24 * 1024 * 1024;
    const QString notEnoughMemory = QStringLiteral("Not enough memory") + FailureTail;
    ScriptedPrompter prompter;
    MainWindowFixture f;
    const QString a = f.path(QStringLiteral("a.csv"));
    f.writeFile(QStringLiteral("a.csv"), UnitsFile);
    f.window->openFile(a);
    const QString journal = JournalWriter::journalPath(JournalWriter::defaultFolder(), a);
    // Goes straight to the history, not through the edit line, as the text is too long to be typed
    // there. It is step 1 of the stack.
    writeCell(f.window->history(), 1, 2, filling);
    f.grid().selectCell(2, 3);
    const WindowState before = stateOf(f);
    const QByteArray journalBefore = readBytes(journal);
    QVERIFY(!journalBefore.isEmpty());
    {
        // In force for this block only, so the comparisons after it can allocate freely.
        FailingAllocations failing(0, Refused);
        writeThroughEditLine(f.ui(), QStringLiteral("edited"));
        // Makes sure that an allocation really was refused. Otherwise a step that just worked
        // would be judged by the checks below.
        QVERIFY(failing.failed());
    }
    QCOMPARE(prompter.failures, QStringList { notEnoughMemory });
    // The edit line keeps the typed text, to be written again.
    WindowState typed = before;
    typed.edit = QStringLiteral("edited");
    compareStates(stateOf(f), typed);
    QCOMPARE(f.window->history().stack().count(), 1);
    // The failed step must not stay in the journal, or a recovery would make a change the window
    // never had.
    QCOMPARE(QFileInfo(journal).size(), journalBefore.size());

    // Steps left by a crash, each in a row of its own that holds a long cell,
    // so the pool of written rows grows with them, much faster than the
    // journal, until one step needs more than there is.
    const QByteArray longCell(100'000, 'l');
    // 200 rows of 100,000 bytes are about 20 MB, less than the limit of 24 MB, so reading the file
    // itself does not fail.
    QByteArray rows = "unit,speed,mounts\n";
    for (int row = 1; row <= 200; ++row)
        rows += "u" + QByteArray::number(row) + ",1," + longCell + '\n';
    f.writeFile(QStringLiteral("b.csv"), rows);
    const QString b = f.path(QStringLiteral("b.csv"));
    f.window->openFile(b);
    // A different text for each step, so the last one made can be told from its neighbours.
    const auto text = [](int step) { return "e" + QByteArray::number(step); };
    // The steps go to rows 2 to 191. Copies of that many long rows come to about 19 MB, more than
    // a pool of 16 MB holds, so the pool has to grow during the replay.
    constexpr int Steps = 190;
    // Made without a limit, so all of the steps are done and written to the journal before the
    // crash.
    for (int step = 0; step < Steps; ++step)
        writeCell(f.window->history(), 1, 2 + step, text(step));
    f.window.reset();
    f.window = std::make_unique<TForm1>();
    Unit2::Form2 = new TForm2(f.window.get());
    f.window->show();
    prompter.failures.clear();
    {
        FailingAllocations failing(0, Refused);
        f.window->openFile(b);
        QVERIFY(failing.failed());
    }
    QCOMPARE(prompter.recoveryOffers.size(), 1);
    QCOMPARE(prompter.failures, QStringList { notEnoughMemory });
    QVERIFY(f.grid().isVisible());
    const int made = f.window->history().stack().count();
    // Which step fails depends on how the pool grows, so only the range is checked: some steps
    // were made and not all.
    QVERIFY2(made > 0 && made < Steps, qPrintable(QString::number(made)));
    // Step n wrote row 2 + n, so the last one made is in row 2 + made - 1. The row below still
    // holds the 1 from the file: the step that failed left nothing behind.
    QCOMPARE(f.grid().cell(1, 2 + made - 1), text(made - 1));
    QCOMPARE(f.grid().cell(1, 2 + made), "1");
}

#include "tst_documents.moc"
