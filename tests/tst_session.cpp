/*
 * Drives a document session through opening, editing, saving, reverting and recovering small CSV
 * tables, and checks the order in which it asks, reads and writes. The session puts its questions
 * to a scripted object that takes answers from queues and logs each call. The fixture adds an
 * entry to the same log when a read starts, so comparing one list of strings checks the whole
 * order. Answers must be queued before the command runs, and tests clear the log after their
 * setup. Calling start again on the same fixture plays the next run of the program, with the
 * journals of the run before still on disk.
 */
#include "cellwrite.h"
#include "documentsession.h"
#include "documentstatus.h"
#include "fileerror.h"
#include "sessionquestions.h"
#include "tableeditor.h"
#include "tablehistory.h"

#include <QFile>
#include <QQueue>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tabwick;
using Answer = SessionQuestions::UnsavedChangesAnswer;

namespace {

// The header is row 0, so column 0, row 1 holds Tank here and Jeep in FileB. Tests read that one
// cell to tell which file the table came from.
const QByteArray FileA = "Name,Speed\nTank,40\n";
const QByteArray FileB = "Name,Armour\nJeep,5\nTruck,9\n";

// Answers from a script and writes every question, dialog and message into
// one log, so a test sees the order they came in.
class ScriptedQuestions final : public SessionQuestions
{
public:
    QQueue<Answer> unsavedAnswers;
    QQueue<QString> fileAnswers; // an empty path cancels the dialog
    QQueue<bool> recoveryAnswers;
    // This is not used up like the queues: the same answer is given each time, and without a value
    // the question returns an empty optional.
    std::optional<int> columns;
    QStringList log;
    QStringList messages;

    // The log gets only a fixed word, so tests of the order need not repeat long texts. The text
    // itself goes to messages.
    void showMessage(const QString &text) override
    {
        log.append(QStringLiteral("message"));
        messages.append(text);
    }
    UnsavedChangesAnswer askAboutUnsavedChanges(const QString &text) override
    {
        log.append(QStringLiteral("unsaved: ") + text);
        // With no answer queued the work is discarded, so a command goes on. A test that needs it
        // to stop must queue Cancel.
        return unsavedAnswers.isEmpty() ? Answer::Discard : unsavedAnswers.dequeue();
    }
    bool confirmReplace(const QString &) override
    {
        log.append(QStringLiteral("replace"));
        // Replacing is refused each time, so a save that gets this far must leave the file on disk
        // alone.
        return false;
    }
    bool offerRecovery(const QString &) override
    {
        log.append(QStringLiteral("recovery"));
        // An empty queue accepts the recovery. It is tested first because dequeue needs at least
        // one entry.
        return recoveryAnswers.isEmpty() || recoveryAnswers.dequeue();
    }
    bool chooseFile(FileDialog &dialog) override
    {
        log.append(QStringLiteral("dialog: ") + dialog.Title);
        // An empty queue works like an empty path: the dialog counts as cancelled and its FileName
        // is left as it was.
        const QString answer = fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
        if (answer.isEmpty())
            return false;
        dialog.FileName = answer;
        return true;
    }
    std::optional<int> askColumnCount() override
    {
        log.append(QStringLiteral("columns"));
        return columns;
    }
};

const QString UnsavedQuestion
    = QStringLiteral("unsaved: The table has unsaved changes.\r\rSave them first?");
const QString SaveDialog = QStringLiteral("dialog: Save file as");
const QString OpenDialog = QStringLiteral("dialog: Open existing file");
// This entry comes from the session's readingStarted signal and not from a question, which lets
// tests place the read among the questions.
const QString Read = QStringLiteral("read");

// A session on a bare table, its journals and files in a folder of its own.
struct SessionFixture
{
    QTemporaryDir folder;
    CellTableEditor editor;
    ScriptedQuestions questions;
    // Declared last so that it is destroyed first, while the editor, the questions and the folder
    // it works with still exist.
    std::unique_ptr<DocumentSession> session;

    SessionFixture() { start(); }

    // A new session on the same folder, as the next run of the program.
    void start()
    {
        // The old session has to go first. The assignment below builds the new one before it drops
        // the old, so without this line two sessions would be alive on one journal folder.
        session.reset();
        session = std::make_unique<DocumentSession>(editor, questions, journals());
        // Connected again for each session, since the connection ends with its sender, and before
        // startBlank so that no read is missed.
        QObject::connect(session.get(), &DocumentSession::readingStarted,
            [this] { questions.log.append(Read); });
        session->startBlank();
    }

    QString journals() const { return folder.filePath(QStringLiteral("journals")); }
    QString path(const QString &name) const { return folder.filePath(name); }
    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        // A failed open is recorded as a test failure, but it returns only from this helper and
        // not from the test that called it.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray readFile(const QString &name) const
    {
        QFile file(path(name));
        // A file that cannot be opened reads as empty, which fails any comparison with expected
        // content.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray cell(int column, int row) const
    {
        return editor.table().cell(column, row).toByteArray();
    }
    // The write goes through the history, so it counts as unsaved work and can be undone. It
    // replaces the first cell below the header.
    void edit() { writeCell(session->history(), 0, 1, "edited"); }
};

enum class Command { Close, New, Open, Revert };
// The first three all answer Save to the question and differ only in what happens afterwards.
enum class Reply { Save, SaveCancelled, SaveFails, Discard, Cancel };

} // namespace

Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(Reply)

class TestSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unsavedQuestion_data();
    void unsavedQuestion();
    void noQuestionWithoutUnsavedWork();
    void pendingWorkComesFirst();
    void cancelledOpenForgetsTheFile();
    void failedReadKeepsTheTableAndStatus();
    void saveAsksBeforeReplacingChangedFile();
    void recoveryAfterTheRead();
    void recoveryOfBlankTable();
    void otherWindowNote();
    void transientStatusUntilHistoryTells();
};

// Every row of the unsaved-changes question, for each command that asks it:
// the question comes first, then Save's dialog and write, then the command's
// own dialog and read. A cancelled save dialog or a failed write stops it.
void TestSession::unsavedQuestion_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<Reply>("reply");
    const std::pair<const char *, Command> commands[]
        = { { "Exit, close, session end", Command::Close }, { "New", Command::New },
              { "Open", Command::Open }, { "Revert", Command::Revert } };
    const std::pair<const char *, Reply> replies[]
        = { { "Save", Reply::Save }, { "Save, dialog cancelled", Reply::SaveCancelled },
              { "Save, write fails", Reply::SaveFails }, { "Discard", Reply::Discard },
              { "Cancel", Reply::Cancel } };
    // Four commands times five replies give 20 rows, each named after its pair, such as "Open:
    // Cancel".
    for (const auto &[commandName, command] : commands) {
        for (const auto &[replyName, reply] : replies)
            QTest::addRow("%s: %s", commandName, replyName) << command << reply;
    }
}

void TestSession::unsavedQuestion()
{
    QFETCH(Command, command);
    QFETCH(Reply, reply);
    SessionFixture f;
    f.writeFile(QStringLiteral("a.csv"), FileA);
    f.writeFile(QStringLiteral("b.csv"), FileB);
    f.session->openFile(f.path(QStringLiteral("a.csv")));
    f.edit();
    // Opening a.csv has already logged a read, which must not count towards the command under
    // test.
    f.questions.log.clear();
    QVERIFY(f.session->history().holdsUnsavedWork());

    f.questions.unsavedAnswers.enqueue(reply == Reply::Discard
            ? Answer::Discard
            : (reply == Reply::Cancel ? Answer::Cancel : Answer::Save));
    // The folder in this path does not exist, so the write cannot succeed.
    const QString saved = reply == Reply::SaveFails
        ? f.path(QStringLiteral("no such folder/saved.csv"))
        : f.path(QStringLiteral("saved.csv"));
    // The save dialog comes before the command's own, so its answer is queued first. An empty path
    // cancels it.
    if (reply != Reply::Discard && reply != Reply::Cancel)
        f.questions.fileAnswers.enqueue(reply == Reply::SaveCancelled ? QString() : saved);
    // Queued for every command, though only Open asks for it. If a cancelled save failed to stop
    // Open, b.csv would load and the test would notice.
    f.questions.fileAnswers.enqueue(f.path(QStringLiteral("b.csv")));
    f.questions.columns = 4;

    bool went = false;
    const auto run = [&] {
        switch (command) {
        case Command::Close:
            went = f.session->closeQuery();
            break;
        case Command::New:
            f.session->newTable();
            // newTable reports nothing used here, so success is read from the table: 4 columns as
            // scripted, against 2 in a.csv.
            went = f.editor.table().columnCount() == 4;
            break;
        case Command::Open:
            f.session->open();
            went = f.cell(0, 1) == "Jeep";
            break;
        case Command::Revert:
            f.session->revert();
            // After the reply Save the edit lies in saved.csv, so finding Tank shows that Revert
            // reads a.csv again and not the file just saved.
            went = f.cell(0, 1) == "Tank";
            break;
        }
    };
    // The exception leaves run before went is assigned, so went stays false, as expected for a
    // command that was stopped.
    if (reply == Reply::SaveFails)
        QVERIFY_THROWS_EXCEPTION(FileError, run());
    else
        run();

    const bool goesOn = reply == Reply::Save || reply == Reply::Discard;
    QCOMPARE(went, goesOn);
    // A stopped command must cost nothing: the edit is still in the table and still counts as
    // unsaved.
    if (!goesOn) {
        QCOMPARE(f.cell(0, 1), QByteArray("edited"));
        QVERIFY(f.session->history().holdsUnsavedWork());
    }
    // Only a completed save may leave this file behind. For a failed write the path is the one in
    // the absent folder.
    QCOMPARE(QFile::exists(saved), reply == Reply::Save);
    if (reply == Reply::Save)
        QCOMPARE(f.readFile(QStringLiteral("saved.csv")), QByteArray("Name,Speed\nedited,40\n"));

    QStringList expected { UnsavedQuestion };
    if (reply != Reply::Discard && reply != Reply::Cancel)
        expected.append(SaveDialog);
    if (goesOn) {
        switch (command) {
        case Command::Close:
            break;
        case Command::New:
            // New shows a message and then asks for the columns. It reads no file, so no read
            // entry follows.
            expected.append({ QStringLiteral("message"), QStringLiteral("columns") });
            break;
        case Command::Open:
            expected.append({ OpenDialog, Read });
            break;
        case Command::Revert:
            // Revert already knows its file, so the read follows with no dialog.
            expected.append(Read);
            break;
        }
    }
    QCOMPARE(f.questions.log, expected);
}

void TestSession::noQuestionWithoutUnsavedWork()
{
    SessionFixture f;
    f.writeFile(QStringLiteral("a.csv"), FileA);
    QVERIFY(f.session->closeQuery());
    f.session->openFile(f.path(QStringLiteral("a.csv")));
    f.edit();
    // Undoing the only edit brings the table back to what the file holds, so nothing is unsaved
    // any more.
    f.session->history().stack().undo();
    f.questions.log.clear();
    f.session->revert();
    QVERIFY(f.session->closeQuery());
    // One entry covers both commands: Revert only reads, and closeQuery asks nothing.
    QCOMPARE(f.questions.log, QStringList { Read });
    QCOMPARE(f.session->status(), DocumentStatus::NoChanges.toString());
}

// Work held outside the table goes in before the question; when it cannot,
// nothing is asked and the command stops.
void TestSession::pendingWorkComesFirst()
{
    SessionFixture f;
    bool writes = false;
    // The callback returns whether the outside work could be put into the table. It captures
    // writes by reference, so setting the flag later changes the answer without installing it
    // again.
    f.session->setPendingWork([&] {
        f.questions.log.append(QStringLiteral("pending"));
        if (writes)
            f.edit();
        return writes;
    });
    QVERIFY(!f.session->closeQuery());
    QVERIFY(!f.session->save());
    // One entry for each command, closeQuery and save, and no question or dialog from either.
    QCOMPARE(
        f.questions.log, QStringList({ QStringLiteral("pending"), QStringLiteral("pending") }));

    writes = true;
    f.questions.log.clear();
    // Cancel has to be queued, as the default answer would discard the work and let closeQuery
    // return true.
    f.questions.unsavedAnswers.enqueue(Answer::Cancel);
    QVERIFY(!f.session->closeQuery());
    QCOMPARE(f.questions.log, QStringList({ QStringLiteral("pending"), UnsavedQuestion }));
}

// A cancelled Open forgets the file, so Revert has nothing to read.
void TestSession::cancelledOpenForgetsTheFile()
{
    SessionFixture f;
    f.writeFile(QStringLiteral("a.csv"), FileA);
    f.session->openFile(f.path(QStringLiteral("a.csv")));
    QCOMPARE(f.session->openDialog().FileName, f.path(QStringLiteral("a.csv")));
    // No file answer is queued, so the dialog is cancelled.
    f.session->open();
    QCOMPARE(f.session->openDialog().FileName, QString());
    f.questions.log.clear();
    f.session->revert();
    QVERIFY(f.questions.log.isEmpty());
}

// A read that fails leaves the table as it was, and the status says again
// what it said before " Reading File".
void TestSession::failedReadKeepsTheTableAndStatus()
{
    SessionFixture f;
    f.writeFile(QStringLiteral("a.csv"), FileA);
    f.session->openFile(f.path(QStringLiteral("a.csv")));
    f.edit();
    QStringList statuses;
    // Connected only now, so the statuses of the first open and of the edit are not collected.
    QObject::connect(f.session.get(), &DocumentSession::statusChanged,
        [&](const QString &status) { statuses.append(status); });
    // A folder's path stands where a file is expected, so the read cannot succeed.
    QVERIFY_THROWS_EXCEPTION(FileError, f.session->openFile(f.folder.path()));
    const QString unsaved = DocumentStatus::UnsavedChanges.toString();
    QCOMPARE(statuses, QStringList({ DocumentStatus::Reading.toString(), unsaved }));
    QCOMPARE(f.session->status(), unsaved);
    QCOMPARE(f.cell(0, 1), QByteArray("edited"));
}

void TestSession::saveAsksBeforeReplacingChangedFile()
{
    SessionFixture f;
    f.writeFile(QStringLiteral("a.csv"), FileA);
    f.session->openFile(f.path(QStringLiteral("a.csv")));
    f.edit();
    // The file changes on disk behind the session's back, after it was read and before it is
    // saved.
    f.writeFile(QStringLiteral("a.csv"), FileB);
    f.questions.log.clear();
    // The dialog picks the very file that was opened, which is what leads to the question about
    // replacing it.
    f.questions.fileAnswers.enqueue(f.path(QStringLiteral("a.csv")));
    QVERIFY(!f.session->save());
    QCOMPARE(f.questions.log, QStringList({ SaveDialog, QStringLiteral("replace") }));
    // The refusal keeps FileB on disk, save returns false and the edit stays unsaved, so neither
    // version is lost.
    QCOMPARE(f.readFile(QStringLiteral("a.csv")), FileB);
    QVERIFY(f.session->history().holdsUnsavedWork());
}

// A session that ended without a word leaves its journal: the next Open of
// the file offers it before the read and replays it after the read.
void TestSession::recoveryAfterTheRead()
{
    SessionFixture f;
    f.writeFile(QStringLiteral("a.csv"), FileA);
    f.session->openFile(f.path(QStringLiteral("a.csv")));
    f.edit();
    // The session is destroyed without closeQuery, so nothing saves or discards the edit and its
    // journal stays.
    f.start();
    f.questions.log.clear();
    f.session->openFile(f.path(QStringLiteral("a.csv")));
    QCOMPARE(f.questions.log, QStringList({ QStringLiteral("recovery"), Read }));
    QCOMPARE(f.cell(0, 1), QByteArray("edited"));
    // Recovered work is not yet in the file. It counts as unsaved, so its journal outlives the
    // next start as well and can be declined below.
    QVERIFY(f.session->history().holdsUnsavedWork());
    QCOMPARE(f.session->status(), DocumentStatus::UnsavedChanges.toString());

    // Declined, the journal is gone: the next Open offers nothing.
    f.start();
    f.questions.recoveryAnswers.enqueue(false);
    f.session->openFile(f.path(QStringLiteral("a.csv")));
    QCOMPARE(f.cell(0, 1), QByteArray("Tank"));
    f.start();
    f.questions.log.clear();
    f.session->openFile(f.path(QStringLiteral("a.csv")));
    QCOMPARE(f.questions.log, QStringList { Read });
}

// The work left in a table no file holds comes back on a table of its columns.
void TestSession::recoveryOfBlankTable()
{
    SessionFixture f;
    f.questions.columns = 3;
    f.session->newTable();
    // Column 2 exists only in a table of at least three columns, so the entry can come back only
    // if the width does too.
    writeCell(f.session->history(), 2, 1, "left");
    f.start();
    // The editor outlives the session, so its table is replaced by a single cell. The three
    // columns found below can then come only from the journal.
    f.editor.table() = CellTable(1, 1);
    f.questions.log.clear();
    f.session->recoverBlankTable();
    QCOMPARE(f.questions.log, QStringList { QStringLiteral("recovery") });
    QCOMPARE(f.editor.table().columnCount(), 3);
    QCOMPARE(f.cell(2, 1), QByteArray("left"));
}

void TestSession::otherWindowNote()
{
    SessionFixture f;
    f.writeFile(QStringLiteral("a.csv"), FileA);
    ScriptedQuestions otherQuestions;
    CellTableEditor otherEditor;
    // The second session has its own table and questions, and shares only the journal folder with
    // the first.
    DocumentSession other(otherEditor, otherQuestions, f.journals());
    // The other window opens the file first, so the note is due in the session that opens it
    // second, and its questions receive exactly one message.
    other.openFile(f.path(QStringLiteral("a.csv")));
    f.session->openFile(f.path(QStringLiteral("a.csv")));
    QCOMPARE(f.questions.messages,
        QStringList { QStringLiteral("a.csv is also open in another window of tabwick.\r\rEach "
                                     "window keeps its own unsaved changes.") });
}

void TestSession::transientStatusUntilHistoryTells()
{
    SessionFixture f;
    f.session->showTransientStatus(DocumentStatus::NoMatches);
    QCOMPARE(f.session->status(), DocumentStatus::NoMatches.toString());
    // No edit is made here. On a blank table the history's own status is already UnsavedChanges,
    // and it replaces the transient one as soon as the history reports.
    f.session->history().showStatus();
    QCOMPARE(f.session->status(), DocumentStatus::UnsavedChanges.toString());
}

// No window or display is needed: the editor is a bare table and the scripted object gives the
// user's answers.
QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
