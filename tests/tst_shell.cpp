// The application shell: start-up, the main window's layout and resizing,
// focus order and accessible names, the column-count dialog, the failure box
// and the ways the program ends.
//
// Start-up and ending run the real program in a child process: this test
// binary started again with TABWICK_SHELL_CHILD set, in which mode main()
// runs the program in the folder named by TABWICK_SHELL_FOLDER and prints
// every message it would show, one line each, instead of showing it.

#include "accessibleapplication.h"
#include "application.h"
#include "commandline.h"
#include "failures.h"
#include "filedialog.h"
#include "fileerror.h"
#include "mainwindowfixture.h"
#include "pipewatch.h"
#include "prompter.h"
#include "scriptedprompter.h"
#include "shortcuts.h"
#include "stringgrid.h"
#include "tform1.h"
#include "tform2.h"
#include "unit1.h"
#include "windowplacement.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <numeric>
#include <stdexcept>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace tabwick;
using namespace Qt::StringLiterals;

// One modal showing of the column-count dialog and what it must lead to.
struct Showing
{
    // OkButton and EnterKey have to end the modal showing with QDialog::Accepted, CloseBox with
    // QDialog::Rejected. dialogShowings() derives the expected result from this value.
    enum End { OkButton, EnterKey, CloseBox };

    QString typed; // typed over the value offered; empty types nothing
    End end;
    // Within one test row this equals the columns of the showing before it, because the dialog
    // object lives on between showings. The first showing of a row offers 2.
    int offered; // the value the showing starts with
    bool confirmed; // Confirmed once it has ended
    // The number stays even when nothing was confirmed: 10 typed and then the close box gives
    // confirmed false and columns 10. A caller therefore has to look at Confirmed before it uses
    // the number.
    int columns; // columnCount() once it has ended
};
// The macro specialises a Qt template, so it has to stand at global scope, outside the anonymous
// namespace below. It makes the type known to the meta-object system, through which the _data
// functions hand values to QFETCH.
Q_DECLARE_METATYPE(Showing)

// What an event handler throws.
enum class Thrown { Nothing, FileError, OutOfMemory, OtherException };
// handlerFailures() turns each value but Nothing into a throw inside runHandler(). A value added
// here needs a case in that switch as well, or the handler would simply run to its end.
Q_DECLARE_METATYPE(Thrown)
Q_DECLARE_METATYPE(CommandLine::Request)

namespace {

// main() looks only at whether this variable is set; runChild() reads its value as the mode. The
// mode travels in the environment because the command-line arguments belong to the program under
// test, which startWithFile() starts with a file name.
const char ChildModeVariable[] = "TABWICK_SHELL_CHILD";
const char ChildFolderVariable[] = "TABWICK_SHELL_FOLDER";

// The order counts. Of several absent files the program has to name the first in this order,
// startUp_data() picks a file by its position (5 is cargo.txt, 3 is upgrades.txt), and
// startWithFile() writes the first so many of them.
const QStringList ReferenceFiles = { QStringLiteral("mounts.txt"), QStringLiteral("subunits.txt"),
    QStringLiteral("lights.txt"), QStringLiteral("upgrades.txt"), QStringLiteral("cargoimport.txt"),
    QStringLiteral("cargo.txt") };

// Builds the whole line the child prints, with the "message " prefix that
// PrintingPrompter::showMessage() puts in front. The breaks inside the text are carriage returns,
// so it stays one entry when runChildProgram() splits the output at line feeds.
QString notPresent(const QString &name)
{
    return QStringLiteral("message OOPS!\r\r") + name
        + QStringLiteral(" not present\rin current directory\r\rExiting");
}

// The text comes from the same failureBoxText() the program uses, so tests that call this check
// that the right failure was reported. The wording itself is pinned down by
// failureBoxTexts_data(), which spells it out.
QString failureLine(const QString &failure)
{
    return QStringLiteral("failure ") + failureBoxText(failure);
}

// ---------------------------------------------------------------------------
// The child side.

void say(const QString &line)
{
    // One call has to give one line, as the parent splits at line feeds. A text with a line feed
    // of its own would arrive as two entries; carriage returns pass through unharmed.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Cancel in the failure box ends the process with _Exit(), which flushes nothing.
    std::fflush(stdout);
}

// Prints what the program would ask the user, and answers it.
class PrintingPrompter final : public Prompter
{
public:
    // The flag fixes the answer to every failure box of the run: true is OK and carries on, false
    // is Cancel and ends the process. The other questions have fixed answers below. Since each of
    // them prints a line first, a question nobody expected shows up as an extra entry and fails
    // the comparison of the lines.
    explicit PrintingPrompter(bool acceptFailures)
        : m_acceptFailures(acceptFailures)
    {
    }

    void showMessage(const QString &text) override { say(QStringLiteral("message ") + text); }

    UnsavedChangesAnswer askAboutUnsavedChanges(const QString &text) override
    {
        say(QStringLiteral("unsaved changes ") + text);
        // Discard lets the ending go on without a save. Any answer that saved would lead on to a
        // file dialog, for which the child has nobody to choose a name.
        return UnsavedChangesAnswer::Discard;
    }

    bool confirmReplace(const QString &text) override
    {
        say(QStringLiteral("replace ") + text);
        return false;
    }

    bool offerRecovery(const QString &text) override
    {
        say(QStringLiteral("recovery ") + text);
        return false;
    }

    bool acceptFailure(const QString &text) override
    {
        say(QStringLiteral("failure ") + text);
        return m_acceptFailures;
    }

    bool runFileDialog(FileDialog &dialog) override
    {
        say(QStringLiteral("file dialog ") + dialog.Title);
        // False means that no file was chosen, as when a user cancels.
        return false;
    }

    void runModal(QDialog &dialog) override
    {
        say(QStringLiteral("modal ") + dialog.windowTitle());
        // The dialog is rejected without being executed, so nothing is shown and no nested event
        // loop waits for input that will not come.
        dialog.reject();
    }

private:
    bool m_acceptFailures;
};

// Centred on the screen, whether the window system centres the frame or the
// client area: the two differ by no more than the frame's thickness.
bool isCentred(const QWidget &window)
{
    // geometry() is the client area without the frame. The difference of the two centres is what
    // the window system's choice of centring can shift.
    const QPoint offCentre
        = window.geometry().center() - window.screen()->availableGeometry().center();
    // The total width and height the frame adds, 0 by 0 without a frame. The lower bound of 1
    // below then still allows the pixel lost when the centre of an even or odd extent is rounded
    // to a whole number.
    const QSize frame = window.frameGeometry().size() - window.size();
    return qAbs(offCentre.x()) <= qMax(frame.width(), 1)
        && qAbs(offCentre.y()) <= qMax(frame.height(), 1);
}

// Shows whether the shared reference lists still exist. It is printed before and after the ending,
// because the ways of ending differ in it.
QString referencesState()
{
    return Unit1::References ? QStringLiteral("loaded") : QStringLiteral("released");
}

// The values correspond to the child modes "exit", "exit-key" and "close"; observeApplication()
// does the translation.
enum class Ending { ExitButton, ExitKey, CloseBox };

// Runs once the event loop has started: leaves an unsaved edit in the
// table, then ends the program by Exit, its key or by closing the main window.
void useWindowThenEnd(Ending ending)
{
    TForm1 *window = Unit1::Form1;
    Ui::TForm1 &ui = window->ui();
    // The window's own focus widget is asked for, not the application's, because it is known even
    // while the window is not the active one.
    const QWidget *focus = window->focusWidget();
    say(QStringLiteral("running focus=%1 centred=%2 references=%3")
            .arg(focus ? focus->objectName() : QStringLiteral("none"))
            .arg(isCentred(*window) ? 1 : 0)
            .arg(referencesState()));

    // Setting the text alone changes no cell; Return writes the edit line into the current cell.
    // From here on the table holds unsaved work, so each way of ending has to ask its question
    // first.
    ui.Edit->setText(QStringLiteral("edited"));
    QTest::keyClick(ui.Edit, Qt::Key_Return);
    const StringGrid &grid = *ui.csv;
    // Printed to prove that the edit really reached the grid. Without this line, an ending that
    // asked about unsaved changes could not be traced back to the edit.
    say(QStringLiteral("cell=")
        + QString::fromUtf8(grid.cell(grid.currentColumn(), grid.currentRow()).toByteArray()));

    switch (ending) {
    // The click runs the whole ending inside mouseClick(): the question is asked and answered with
    // Discard before control comes back here.
    case Ending::ExitButton:
        QTest::mouseClick(ui.Button_Q, Qt::LeftButton);
        break;
    case Ending::ExitKey:
        // Keys reach the window's shortcuts only while it is the active window.
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            say(QStringLiteral("not active"));
        QTest::keyClick(ui.csv, Qt::Key_Q, Qt::ControlModifier);
        break;
    case Ending::CloseBox:
        window->close();
        break;
    }
    // This tells the endings apart. After Exit or Ctrl+Q the window is still visible and the
    // reference lists are released; after the close box the window is hidden and the lists are
    // still loaded. startUp_data() expects exactly these two combinations.
    say(QStringLiteral("after visible=%1 references=%2")
            .arg(window->isVisible() ? 1 : 0)
            .arg(referencesState()));
}

// Says what the window shows once the file named on the command line has been
// read, and from which folder the reference lists came; then ends the program.
void reportOpenedFile()
{
    // The pointers to the window and to the reference lists are used unchecked below, so nothing
    // is read once the program has been asked to end.
    if (Unit1::terminationRequested())
        return;
    TForm1 &window = *Unit1::Form1;
    const StringGrid &grid = *window.ui().csv;
    // List 0 belongs to mounts.txt. startWithFile() writes "Here" or "Beside" as the first entry
    // of each reference file, so this one name tells which folder was read.
    const QList<QByteArray> &mounts = Unit1::References->lists[0].Names;
    say(QStringLiteral("opened file=%1 status=%2 rows=%3 cell=%4,%5 mounts=%6")
            .arg(window.OpenD.FileName, window.ui().StatPanel0->text())
            .arg(grid.rowCount())
            .arg(grid.currentColumn())
            .arg(grid.currentRow())
            .arg(mounts.isEmpty() ? QStringLiteral("none") : QString::fromUtf8(mounts.first())));
    // Nothing has been edited, so Exit has to end the program without a question. The expected
    // lines go straight from the "opened" line to "returned 0", even in the row whose status panel
    // speaks of unsaved changes.
    QTest::mouseClick(window.ui().Button_Q, Qt::LeftButton);
}

// Watches the whole program from the moment its application object exists.
class ChildObserver : public QObject
{
public:
    using QObject::QObject;

protected:
    // Installed on the application object, the filter sees the events of the other objects of the
    // main thread too, before they do. It has to return false, or the events would be swallowed
    // and the program would behave differently under observation.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            // The native window exists before the Show event is sent, so windowHandle() can be
            // used here. Its title is the finished one, with Qt's modification placeholder already
            // resolved, while windowTitle() would still contain it.
            if (const auto *window = qobject_cast<TForm1 *>(watched))
                say(QStringLiteral("shown ") + window->windowHandle()->title());
        }
        return false;
    }
};

// A global because observeApplication() is called by Qt as a pre-routine and takes no arguments.
// runChild() has to fill it before the application object is created.
QByteArray childMode;

// Runs while the application object is being constructed, before the program has made its window.
// It can therefore only install the filter and queue work for later. In mode "start" nothing is
// queued: the program has to end by itself or run into the parent's time limit.
void observeApplication()
{
    QCoreApplication *app = QCoreApplication::instance();
    // The application becomes the observer's parent and deletes it, so nobody else has to.
    app->installEventFilter(new ChildObserver(app));
    if (childMode == "exit" || childMode == "exit-key" || childMode == "close") {
        const Ending ending = childMode == "exit" ? Ending::ExitButton
            : childMode == "exit-key"             ? Ending::ExitKey
                                                  : Ending::CloseBox;
        // A direct call would find no main window yet. The queued one waits until events are
        // processed, by which time start-up has shown the window.
        QMetaObject::invokeMethod(
            app, [ending] { useWindowThenEnd(ending); }, Qt::QueuedConnection);
    } else if (childMode == "file") {
        // Queued from the first pass of the loop, so that it runs after whatever start-up
        // queued, the reading of the file named on the command line included.
        QMetaObject::invokeMethod(
            app, [app] { QMetaObject::invokeMethod(app, reportOpenedFile, Qt::QueuedConnection); },
            Qt::QueuedConnection);
    }
}

int runChild(int &argc, char **argv)
{
    // The mode decides between two kinds of child. The two failure modes exercise runHandler()
    // alone, without an application object or a folder; every other mode runs the whole program.
    childMode = qgetenv(ChildModeVariable);

    if (childMode == "failure-ok" || childMode == "failure-cancel") {
        PrintingPrompter prompter(childMode == "failure-ok");
        Prompter::install(&prompter);
        // With OK, runHandler() returns and "carried on" is printed. With Cancel, the process ends
        // inside this call, so neither the next line nor the exit code below is reached.
        runHandler([] { throw FileError(QStringLiteral("Disk Full")); });
        say(QStringLiteral("carried on"));
        Prompter::install(nullptr);
        // A code other than 0, so that carrying on can be told from Cancel, which ends the process
        // with 0.
        return 3;
    }

    // Failures are accepted here, because the test of an unreadable file on the command line
    // expects the program to report it, carry on and then end by Exit.
    PrintingPrompter prompter(true);
    Prompter::install(&prompter);
    // The folder has to be current before the program starts, since that is where it looks for the
    // reference files, and a relative file name on the command line is resolved from there too.
    if (!QDir::setCurrent(qEnvironmentVariable(ChildFolderVariable))) {
        say(QStringLiteral("no folder"));
        // No test expects this exit code or the line printed above, so a child that could not
        // enter its folder cannot pass for a program that ended normally.
        return 4;
    }
    // Has to come before runApplication(), which creates the application object: pre-routines run
    // during that construction.
    qAddPreRoutine(observeApplication);
    const int code = runApplication(argc, argv);
    // Printed after the program's main function has come back. Its presence proves an orderly
    // return, as opposed to a process that was ended from within.
    say(QStringLiteral("returned %1").arg(code));
    // The prompter is a local object, so it is taken out again before it goes out of scope.
    Prompter::install(nullptr);
    return code;
}

// ---------------------------------------------------------------------------
// The test side of a child run.

struct ChildRun
{
    // The initial values describe a run that did not end well: not ended, crashed, exit code -1. A
    // test that expects success has to see each of them replaced.
    bool endedByItself = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QStringList lines; // what it printed, one entry a line
    QString errors; // its standard error, to explain a failure
};

ChildRun runChildProgram(const QString &mode, const QString &folder = QString(),
    const QStringList &arguments = QStringList())
{
    // Starts this binary again, waits for it and gathers what it printed. It checks nothing
    // itself; the caller first looks at endedByItself, because the other values say little about a
    // child that had to be killed.
    QProcess process;
    // The child starts from this process's environment and the entries below replace or add to it,
    // so that library paths and the like keep working.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ChildModeVariable), mode);
    environment.insert(QString::fromLatin1(ChildFolderVariable), folder);
    // The child gets a platform plugin that needs no display, whatever the test itself runs on.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The window's placement is kept here, never in the user's settings.
    const QTemporaryDir settings;
    // The folder is removed when this function returns. By then the child has ended, so it cannot
    // lose its settings while it runs.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path());
    process.setProcessEnvironment(environment);
    process.start(QCoreApplication::applicationFilePath(), arguments);

    ChildRun run;
    // A generous bound: a program that waits for input never gets here by itself.
    run.endedByItself = process.waitForFinished(60000);
    if (!run.endedByItself) {
        // The second wait collects the killed process, so that its status and the output it had
        // written can still be read below.
        process.kill();
        process.waitForFinished();
    }
    run.status = process.exitStatus();
    run.exitCode = process.exitCode();
    // Splitting "a\nb\n" gives "a", "b" and an empty last entry, which is dropped. Output that is
    // empty altogether splits into one empty entry and so ends up as an empty list. Since split()
    // gives at least one entry, constLast() has something to look at.
    run.lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
    if (run.lines.constLast().isEmpty())
        run.lines.removeLast();
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// What stands under one name in a child's working folder.
enum class Entry { File, Directory, Fifo, SymlinkLoop, NoPermission, ReadFails };

// ---------------------------------------------------------------------------
// The main window's layout: every control at the design size and at 1000x700.

struct Placement
{
    // The object name, by which the control is found in the window.
    const char *control;
    QRect design; // client area 920x600
    QRect grown; // client area 1000x700
};

// The grown window is 80 wider and 100 higher, and each row shows what its control does with that.
// The grid takes both (904 + 80 = 984, 464 + 100 = 564). Button_N only moves down, from 474 to
// 574. Elements widens from 100 to 180 and pushes the controls to its right along by 80. Edit and
// tipo widen and move down but keep their height.
const Placement Placements[] = {
    { "csv", { 8, 8, 904, 464 }, { 8, 8, 984, 564 } },
    { "Button_N", { 7, 474, 49, 25 }, { 7, 574, 49, 25 } },
    { "Button_O", { 64, 474, 48, 25 }, { 64, 574, 48, 25 } },
    { "Button_S", { 120, 474, 48, 25 }, { 120, 574, 48, 25 } },
    { "Button_R", { 176, 474, 48, 25 }, { 176, 574, 48, 25 } },
    { "Label2", { 240, 475, 29, 17 }, { 240, 575, 29, 17 } },
    { "Button_D", { 272, 474, 56, 25 }, { 272, 574, 56, 25 } },
    { "Button_I", { 336, 474, 56, 25 }, { 336, 574, 56, 25 } },
    { "Button_C", { 400, 474, 56, 25 }, { 400, 574, 56, 25 } },
    { "Label5", { 464, 474, 67, 17 }, { 464, 574, 67, 17 } },
    { "Elements", { 528, 476, 100, 21 }, { 528, 576, 180, 21 } },
    { "ElemIns", { 632, 474, 32, 25 }, { 712, 574, 32, 25 } },
    { "Button_F", { 680, 474, 32, 25 }, { 760, 574, 32, 25 } },
    { "Label1", { 712, 474, 6, 17 }, { 792, 574, 6, 17 } },
    { "search", { 720, 474, 144, 27 }, { 800, 574, 144, 27 } },
    { "Button_Q", { 872, 474, 40, 25 }, { 952, 574, 40, 25 } },
    { "Label3", { 8, 504, 27, 17 }, { 8, 604, 27, 17 } },
    { "Edit", { 40, 504, 872, 23 }, { 40, 604, 952, 23 } },
    { "Label4", { 8, 528, 24, 17 }, { 8, 628, 24, 17 } },
    { "tipo", { 40, 529, 872, 48 }, { 40, 629, 952, 48 } },
    { "Stat", { 0, 577, 920, 23 }, { 0, 677, 1000, 23 } },
};

// Also the window's minimum size, which backToTheMinimum() checks before it resizes anything.
const QSize DesignSize(920, 600);
const QSize GrownSize(1000, 700);

// Searches the whole widget tree below the window and returns null when no control has the name,
// so callers check the result before use.
QWidget *control(TForm1 &window, const char *name)
{
    return window.findChild<QWidget *>(QString::fromLatin1(name));
}

// The focus order, starting with the control focused at start.
const QStringList TabOrder = { QStringLiteral("Button_O"), QStringLiteral("Button_S"),
    QStringLiteral("Button_Q"), QStringLiteral("Button_D"), QStringLiteral("Button_I"),
    QStringLiteral("Button_C"), QStringLiteral("Button_F"), QStringLiteral("Button_R"),
    QStringLiteral("search"), QStringLiteral("Edit"), QStringLiteral("tipo"), QStringLiteral("csv"),
    QStringLiteral("Elements"), QStringLiteral("ElemIns"), QStringLiteral("Button_N") };

// Finds the dialog's own controls by object name. dialogSettings() verifies that the spin box and
// the OK button exist; the other tests use the pointers without asking again.
QSpinBox *spinBox(TForm2 &dialog)
{
    return dialog.findChild<QSpinBox *>(QStringLiteral("SpinEdit1"));
}

QPushButton *okButton(TForm2 &dialog)
{
    return dialog.findChild<QPushButton *>(QStringLiteral("Sel_OK"));
}

// Shows the dialog modally, as New does, and plays one showing on it.
struct ShowingResult
{
    // QDialog::Rejected is 0 and Accepted is 1, so -1 can be neither.
    int result = -1; // what the modal showing returned
    int offered = -1;
    // This and the next member start at the value that fails the test, and offered starts below
    // the spin box's minimum of 2. If the script in playShowing() did not run, dialogShowings()
    // would notice.
    bool confirmedWhileShown = true;
    bool endedByIt = false;
};

ShowingResult playShowing(TForm2 &dialog, const Showing &showing)
{
    ShowingResult outcome;
    // exec() below blocks in its own event loop, so the user's part is queued beforehand and runs
    // inside that loop once the dialog is up. Capturing locals by reference works because this
    // function does not leave exec() before the script has ended the dialog.
    QTimer::singleShot(0, &dialog, [&] {
        QSpinBox *spin = spinBox(dialog);
        // Both values are read before anything is typed: what this showing offers, and whether an
        // OK from an earlier showing has been cleared.
        outcome.offered = spin->value();
        outcome.confirmedWhileShown = dialog.Confirmed;
        if (!showing.typed.isEmpty()) {
            // Selected text is replaced by typing. Without this the digits would be added to the
            // number already there.
            spin->selectAll();
            QTest::keyClicks(spin, showing.typed);
        }
        switch (showing.end) {
        case Showing::OkButton:
            QTest::mouseClick(okButton(dialog), Qt::LeftButton);
            break;
        case Showing::EnterKey:
            QTest::keyClick(spin, Qt::Key_Return);
            break;
        case Showing::CloseBox:
            dialog.close();
            break;
        }
        // Taken before the fallback below, so it tells whether the tested action itself ended the
        // dialog.
        outcome.endedByIt = !dialog.isVisible();
        if (!outcome.endedByIt)
            dialog.done(QDialog::Rejected); // never leave the test hanging
    });
    outcome.result = dialog.exec();
    return outcome;
}

} // namespace

// QTest runs the slots in the order declared, a test with a matching _data slot once per row of
// it. Tests that need a main window build a fixture of their own, except layout(), whose rows
// share one. Helpers must not be declared among the private slots, or they would be run as tests.
class TestShell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanupTestCase();

    // Main window layout and resizing.
    void layout_data();
    void layout();
    void backToTheMinimum_data();
    void backToTheMinimum();

    // Main window at start.
    void startState();
    void titleNamesTheFile();
    void windowPlacementIsKept();
    void tabOrder_data();
    void tabOrder();
    void accessibleTexts_data();
    void accessibleTexts();
    void openMenuIsAnAccessibleChild();
    void contextMenuReadsWholeAtEveryOpening();
    void gridTakesNoTyping();

    // Column-count dialog.
    void dialogSettings();
    void dialogShowings_data();
    void dialogShowings();
    void dialogArrowsStopAtTheLimits_data();
    void dialogArrowsStopAtTheLimits();
    void dialogTypedText_data();
    void dialogTypedText();
    void dialogIgnoresEscape();

    // The failure box.
    void failureBoxTexts_data();
    void failureBoxTexts();
    void handlerFailures_data();
    void handlerFailures();
    void failingCommandLeavesWindowWorking();
    void failureBoxAnswers_data();
    void failureBoxAnswers();
    void messageBoxesShowTextAsItStands_data();
    void messageBoxesShowTextAsItStands();

    // The file dialogs.
    void fileDialogLeavesNoPopupBehind();
    void fileDialogQuestionsNameFilesAsTheyStand();

    // Start-up and ending of the whole program.
    void startUp_data();
    void startUp();

    // The command line.
    void commandLine_data();
    void commandLine();
    void startWithFile_data();
    void startWithFile();

    // Keyboard shortcuts.
    void shortcutsPressButtons_data();
    void shortcutsPressButtons();
    void findKeyGoesToSearch();
    void lineEditorKeepsItsKeys_data();
    void lineEditorKeepsItsKeys();
    void noShortcutUnderModal_data();
    void noShortcutUnderModal();
    void shortcutToolTips_data();
    void shortcutToolTips();
    void toolTipIsPlainText_data();
    void toolTipIsPlainText();

private:
    // Built by the first row of layout() and kept for the rest of its 42 rows, 21 controls at two
    // sizes. The other tests do not touch it.
    std::unique_ptr<MainWindowFixture> m_layoutWindow;
};

void TestShell::cleanupTestCase()
{
    // Called by QTest after the last test. The window goes here, at a defined point while the
    // application object is still alive.
    m_layoutWindow.reset();
}

void TestShell::layout_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("expected");

    // The rows are grouped by size, not by control. As layout() shares one window, it is really
    // resized once for each group; in the other rows of the group the size is already right.
    for (const Placement &p : Placements) {
        QTest::addRow("%s at 920x600", p.control)
            << DesignSize << QString::fromLatin1(p.control) << p.design;
    }
    for (const Placement &p : Placements) {
        QTest::addRow("%s at 1000x700", p.control)
            << GrownSize << QString::fromLatin1(p.control) << p.grown;
    }
}

void TestShell::layout()
{
    QFETCH(QSize, client);
    QFETCH(QString, control);
    QFETCH(QRect, expected);

    // Created on first use, so running a single row by name works as well as running them all.
    if (!m_layoutWindow)
        m_layoutWindow = std::make_unique<MainWindowFixture>();
    TForm1 &window = *m_layoutWindow->window;
    window.resize(client);
    // A shown window may get its new size only after events have been processed, so the size is
    // awaited. The layout is looked at after that.
    QTRY_COMPARE(window.size(), client);

    const QWidget *widget = window.findChild<QWidget *>(control);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), expected);
}

void TestShell::backToTheMinimum_data()
{
    // Each row lists sizes to ask for, one after the other, and each row's last request has to end
    // at 920x600.
    QTest::addColumn<QList<QSize>>("sizes");

    QTest::newRow("grown to 1000x700, then restored") << QList<QSize> { GrownSize, DesignSize };
    QTest::newRow("grown to 1600x1000, then restored")
        << QList<QSize> { QSize(1600, 1000), DesignSize };
    QTest::newRow("asked for 500x400") << QList<QSize> { QSize(500, 400) };
    QTest::newRow("grown, then asked for 600x300")
        << QList<QSize> { QSize(1200, 800), QSize(600, 300) };
    // Checks the two directions separately: 1300x600 is allowed as it is, then 920x200 is raised
    // to 920x600.
    QTest::newRow("grown in width only, then asked for less height")
        << QList<QSize> { QSize(1300, 600), QSize(920, 200) };
}

// However it got there, the window at its minimum size shows the design layout.
void TestShell::backToTheMinimum()
{
    QFETCH(QList<QSize>, sizes);

    // A new window for each row, because the sequence of sizes is what is being tested and must
    // not include those of an earlier row.
    MainWindowFixture fixture;
    TForm1 &window = *fixture.window;
    QCOMPARE(window.minimumSize(), DesignSize);
    for (const QSize &size : sizes) {
        window.resize(size);
        // expandedTo() takes the larger value in each direction, which is what the minimum size
        // should do to a request: 600x300 becomes 920x600, while 1200x800 stays.
        QTRY_COMPARE(window.size(), size.expandedTo(DesignSize));
    }

    for (const Placement &p : Placements) {
        const QWidget *widget = control(window, p.control);
        QVERIFY2(widget, p.control);
        // Compared by hand so that the message can name the control and its actual place; the loop
        // goes through all the controls in one test row.
        QVERIFY2(widget->geometry() == p.design,
            qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                           .arg(QString::fromLatin1(p.control))
                           .arg(widget->x())
                           .arg(widget->y())
                           .arg(widget->width())
                           .arg(widget->height())));
    }
}

// The title names the file last read or saved, without its folders, as
// plain text, with Qt's marker while the table holds unsaved work.
void TestShell::titleNamesTheFile()
{
    ScriptedPrompter prompter;
    MainWindowFixture fixture;
    TForm1 &window = *fixture.window;
    // Reads the title the window system gets, in which Qt has resolved the placeholder.
    // windowTitle() gives the raw string and is checked on its own below.
    const auto title = [&] { return window.windowHandle()->title(); };
    QCOMPARE(title(), u"Tabwick"_s);
    const QByteArray units = "name,cost\ntype,int\ntank,10\n";
    QVERIFY(QDir(fixture.folder.path()).mkdir(u"sub"_s));
    // A name made to cause trouble: it has a folder in front, looks like markup, and contains
    // "[*]", which Qt takes for the modification placeholder in a window title.
    const QString first = u"sub/units <b>[*].csv"_s;
    fixture.writeFile(first, units);

    // The scripted prompter answers the next file dialog with this path, so the click below opens
    // the file without showing a dialog.
    prompter.fileAnswers.enqueue(fixture.path(first));
    fixture.ui().Button_O->click();
    QCOMPARE(title(), u"units <b>[*].csv - Tabwick"_s);
    QVERIFY(!window.isWindowModified());

    fixture.ui().Button_D->click();
    QVERIFY(window.isWindowModified());
    // The "[*]" in the file's name is doubled, which Qt reads as a literal "[*]". The single one
    // after ".csv" is the real placeholder, shown as a mark while the window is modified.
    QCOMPARE(window.windowTitle(), u"units <b>[*][*].csv[*] - Tabwick"_s);
    // Undoing the one change brings the table back to the state last read, so the mark has to go.
    // The redo after it makes the table differ again, which gives the save below something to do.
    window.UndoAction->trigger();
    QVERIFY(!window.isWindowModified());
    window.RedoAction->trigger();

    // Save under another name; F5 reads the first file again.
    prompter.fileAnswers.enqueue(fixture.path(u"other.csv"_s));
    fixture.ui().Button_S->click();
    // After the save the title follows the new name and the table counts as saved.
    QCOMPARE(title(), u"other.csv - Tabwick"_s);
    QVERIFY(!window.isWindowModified());
    fixture.ui().Button_R->click();
    QCOMPARE(title(), u"units <b>[*].csv - Tabwick"_s);

    // A failed read leaves the table and its name.
    prompter.fileAnswers.enqueue(fixture.path(u"missing.csv"_s));
    fixture.ui().Button_O->click();
    // The failure was reported once. The checks before and after it show that the title still
    // belongs to the table on display, not to the file that could not be read.
    QCOMPARE(prompter.failures.size(), 1);
    QCOMPARE(title(), u"units <b>[*].csv - Tabwick"_s);

    // New shows the column-count dialog modally; Return accepts the number it offers.
    prompter.modalAnswer = [](QDialog &dialog) { QTest::keyClick(&dialog, Qt::Key_Return); };
    fixture.ui().Button_N->click();
    // A new table has no file yet, so the title is the program's name alone, and the table counts
    // as unmodified.
    QCOMPARE(title(), u"Tabwick"_s);
    QVERIFY(!window.isWindowModified());
}

// Size, position and the maximised state come back in the next run; a
// first run keeps the design size, centred. The settings live in a
// temporary file here, never in the user's.
void TestShell::windowPlacementIsKept()
{
    QTemporaryDir folder;
    QSettings settings(folder.filePath(u"tabwick.conf"_s), QSettings::IniFormat);
    // Each run's window, placed as the settings say before it is shown.
    const auto placed = [&settings](TForm1 &window) -> TForm1 & {
        // The fixture's window is already on show. It is hidden so that the placement is restored
        // before the window appears, in the order a program start has.
        window.hide();
        restoreWindowPlacement(window, settings);
        window.show();
        return window;
    };
    {
        // The braces end each run before the next: this window is destroyed before the following
        // one is made, and what passes between them is the settings object.
        MainWindowFixture fixture;
        TForm1 &window = placed(*fixture.window);
        // The settings are still empty, so restoring has nothing to go by and the window keeps its
        // design size.
        QCOMPARE(window.size(), DesignSize);
        QVERIFY(isCentred(window));
        // Client area, 1020x650 at 30,40. The next run has to come back with just this geometry,
        // without drifting by the frame's thickness.
        window.setGeometry(QRect(QPoint(30, 40), DesignSize + QSize(100, 50)));
        rememberWindowPlacement(window, settings);
    }
    {
        MainWindowFixture fixture;
        TForm1 &window = placed(*fixture.window);
        QCOMPARE(window.geometry(), QRect(QPoint(30, 40), DesignSize + QSize(100, 50)));
        window.showMaximized();
        QTRY_VERIFY(window.isMaximized());
        rememberWindowPlacement(window, settings);
    }
    MainWindowFixture fixture;
    TForm1 &window = placed(*fixture.window);
    // Only the state is awaited, since the size of a maximised window depends on the screen.
    QTRY_VERIFY(window.isMaximized());
    // The anchors keep every control in place as before.
    QCOMPARE(fixture.grid().width(), window.width() - 16);
}

void TestShell::startState()
{
    MainWindowFixture fixture;
    TForm1 &window = *fixture.window;
    Ui::TForm1 &ui = fixture.ui();

    QCOMPARE(window.windowHandle()->title(), QStringLiteral("Tabwick"));
    QCOMPARE(window.size(), DesignSize);
    QVERIFY2(isCentred(window), "the window is centred on the screen");

    // One column of two empty rows, none of them fixed.
    const StringGrid &grid = fixture.grid();
    QCOMPARE(grid.columnCount(), 1);
    QCOMPARE(grid.rowCount(), 2);
    QCOMPARE(grid.fixedRows(), 0);
    // An empty view compares equal to an empty cell, as the comparison goes by content.
    QCOMPARE(grid.cell(0, 0), QByteArrayView());
    QCOMPARE(grid.cell(0, 1), QByteArrayView());
    QCOMPARE(grid.columnWidth(0), 128);
    QCOMPARE(grid.rowHeight(0), 24);

    // With its leading space, exactly as the panel has it. The panel shows this at start, before
    // any edit.
    QCOMPARE(ui.StatPanel0->text(), QStringLiteral(" File has unsaved changes"));
    QCOMPARE(ui.StatPanel1->text(), QStringLiteral("Current Unit:"));
    QCOMPARE(ui.StatPanel2->text(), QStringLiteral("Field Description:"));
    // The panels stand edge to edge: the first spans 0 to 192, the second is 240 wide and ends at
    // 432, where the third begins.
    QCOMPARE(ui.StatPanel0->geometry().left(), 0);
    QCOMPARE(ui.StatPanel0->width(), 192);
    QCOMPARE(ui.StatPanel1->geometry().left(), 192);
    QCOMPARE(ui.StatPanel1->width(), 240);
    QCOMPARE(ui.StatPanel2->geometry().left(), 432);

    QCOMPARE(ui.Label5->text(), QStringLiteral("Void: "));
    QCOMPARE(ui.Elements->count(), 0);
    QCOMPARE(ui.Elements->currentIndex(), -1);
    QVERIFY(ui.Edit->text().isEmpty());
    QVERIFY(ui.search->text().isEmpty());
    QVERIFY(ui.tipo->toPlainText().isEmpty());
    QVERIFY(ui.tipo->isReadOnly());

    QCOMPARE(window.OpenD.Title, QStringLiteral("Open existing file"));
    QCOMPARE(window.SaveD.Title, QStringLiteral("Save file as"));

    // Which control would get the focus is known before the window is active. The application-wide
    // focus widget, checked after activation, proves that it really gets the keyboard.
    QCOMPARE(window.focusWidget(), ui.Button_O);
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(QApplication::focusWidget(), ui.Button_O);
}

void TestShell::tabOrder_data()
{
    QTest::addColumn<bool>("forward");

    QTest::newRow("Tab goes forward") << true;
    QTest::newRow("Shift+Tab goes back") << false;
}

// Walks the focus once round the window from "Open" and back to it.
void TestShell::tabOrder()
{
    QFETCH(bool, forward);

    MainWindowFixture fixture;
    TForm1 &window = *fixture.window;
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(QApplication::focusWidget(), fixture.ui().Button_O);

    // The expected walk has 16 stops: the 15 controls and the first once more. Going back,
    // everything but the first name is reversed, which gives Button_O, Button_N, ElemIns and so on
    // to Button_S, then Button_O again.
    QStringList expected = TabOrder;
    if (!forward)
        std::reverse(expected.begin() + 1, expected.end());
    expected.append(TabOrder.constFirst());

    QStringList visited = { QApplication::focusWidget()->objectName() };
    for (qsizetype i = 1; i < expected.size(); ++i) {
        // Asked for anew at each step, because the key has to go to the control that has the focus
        // now. Sending it to a fixed control would test one step over and over.
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        if (forward)
            QTest::keyClick(focus, Qt::Key_Tab);
        else
            QTest::keyClick(focus, Qt::Key_Backtab, Qt::ShiftModifier);
        // Checked before the name is taken: a step that left the focus nowhere fails here instead
        // of using a null pointer.
        QVERIFY(QApplication::focusWidget());
        visited.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(visited, expected);
}

void TestShell::accessibleTexts_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QAccessible::Text>("kind");
    QTest::addColumn<QString>("expected");

    const auto name = [](const char *control, const char *text) {
        QTest::addRow("%s is named \"%s\"", control, text)
            << QString::fromLatin1(control) << QAccessible::Name << QString::fromLatin1(text);
    };
    name("Edit", "Edit");
    name("search", "Search");
    name("tipo", "Field description");
    name("Elements", "Elements");
    name("csv", "Table");
    name("Button_N", "New");
    name("Button_O", "Open");
    name("Button_S", "Save");
    name("Button_R", "Revert");
    name("Button_D", "Duplicate");
    name("Button_I", "Insert");
    name("Button_C", "Delete");
    name("ElemIns", "Ins");
    name("Button_F", "Find");
    name("Button_Q", "Exit");

    // The status panels are labels whose text is the status itself, so what each one is for is
    // checked in the description and not in the name.
    const auto described = [](const char *control, const char *text) {
        QTest::addRow("%s is described as \"%s\"", control, text) << QString::fromLatin1(
            control) << QAccessible::Description << QString::fromLatin1(text);
    };
    described("StatPanel0", "Document status");
    described("StatPanel1", "Current unit");
    described("StatPanel2", "Field");
}

// What a screen reader gets for each control.
void TestShell::accessibleTexts()
{
    QFETCH(QString, control);
    QFETCH(QAccessible::Text, kind);
    QFETCH(QString, expected);

    MainWindowFixture fixture;
    QWidget *widget = fixture.window->findChild<QWidget *>(control);
    QVERIFY(widget);
    // Qt creates the interface on demand and keeps it, so it is not deleted here.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(kind), expected);
}

// A screen reader walks down from the application's accessible interface. While the
// grid's context menu is open, it is a child there after the windows, each child's index
// agreeing with the child; once it has closed, it is gone.
void TestShell::openMenuIsAnAccessibleChild()
{
    MainWindowFixture fixture;
    QAccessibleInterface *application = QAccessible::queryAccessibleInterface(qApp);
    QVERIFY(application);
    // The count without the menu. The open menu has to raise it by one, and closing the menu has
    // to bring it back.
    const int windows = application->childCount();

    // Read while the menu is open: it is gone once the event has been handled.
    bool menuOpen = false;
    QList<int> indexes;
    bool lastIsTheMenu = false;
    QAccessible::Role lastRole = QAccessible::NoRole;
    // Starts true, the failing value, so that the check below cannot pass unless the script has
    // really asked for that child.
    bool childPastTheEnd = true;
    // Queued before the event is sent. The context menu runs an event loop of its own inside
    // sendEvent(), so code placed after that call would come too late to see it.
    QTimer::singleShot(0, [&] {
        QWidget *popup = QApplication::activePopupWidget();
        menuOpen = qobject_cast<QMenu *>(popup) != nullptr;
        const int count = application->childCount();
        // Goes from index to child and back to index. The result has to be 0, 1, 2 and so on; a
        // child that did not know its place would break the sequence.
        for (int index = 0; index < count; ++index)
            indexes.append(application->indexOfChild(application->child(index)));
        if (QAccessibleInterface *last = application->child(count - 1)) {
            lastIsTheMenu = last->object() == popup;
            lastRole = last->role();
        }
        // count is one past the last index, and asking for it has to give null.
        childPastTheEnd = application->child(count) != nullptr;
        // Closing the menu ends its event loop and lets sendEvent() return. Without it the test
        // would hang.
        if (popup)
            popup->close();
    });
    StringGrid &grid = fixture.grid();
    const QPoint at(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid.viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid.viewport(), &event);

    QVERIFY(menuOpen);
    // With two windows the list is 0, 1, 2: the windows and then the menu.
    QList<int> expected(windows + 1);
    std::iota(expected.begin(), expected.end(), 0);
    QCOMPARE(indexes, expected);
    QVERIFY(lastIsTheMenu);
    QCOMPARE(lastRole, QAccessible::PopupMenu);
    QVERIFY(!childPastTheEnd);
    QCOMPARE(application->childCount(), windows);
}

// Each opening of the grid's context menu is a new menu. Qt keeps an entry's
// accessible interface by its action, tied to the menu that first showed it,
// so from the second opening on a screen reader found the entries of a menu
// long gone, which it reads as null children. Every opening reads whole, an
// entry added since included.
void TestShell::contextMenuReadsWholeAtEveryOpening()
{
    MainWindowFixture fixture;
    StringGrid &grid = fixture.grid();
    // Owned by the window, which deletes it together with the fixture. It joins the grid's actions
    // only before the third opening.
    auto *added = new QAction(QStringLiteral("Added later"), fixture.window.get());
    // The first opening creates the entries' interfaces, the second shows whether they follow the
    // new menu, and the third has an entry that the first two did not have.
    for (int opening = 1; opening <= 3; ++opening) {
        if (opening == 3)
            grid.addAction(added);
        QStringList expected;
        // Collected anew for every opening, so the action added before the third is expected there
        // as well.
        for (const QAction *action : grid.actions())
            expected.append(action->text());
        QStringList read;
        // Problems are gathered and checked after the menu has closed. A QVERIFY inside the lambda
        // would leave only the lambda, with the menu still open and sendEvent() waiting.
        QStringList problems;
        QTimer::singleShot(0, [&] {
            QWidget *popup = QApplication::activePopupWidget();
            QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(popup);
            if (!menu) {
                problems.append(QStringLiteral("no menu"));
                return;
            }
            for (int index = 0; index < menu->childCount(); ++index) {
                QAccessibleInterface *entry = menu->child(index);
                // An entry left over from an earlier menu shows as null or as an invalid
                // interface. The loop goes on to the next entry so that one run reports every bad
                // one.
                if (!entry || !entry->isValid()) {
                    problems.append(QStringLiteral("entry %1 is null").arg(index));
                    continue;
                }
                read.append(entry->text(QAccessible::Name));
                // A readable entry could still belong to an earlier menu, so its parent has to be
                // the popup that is open now.
                if (!entry->parent() || entry->parent()->object() != popup)
                    problems.append(QStringLiteral("entry %1 is not the menu's").arg(index));
            }
            popup->close();
        });
        const QPoint at(5, 5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid.viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid.viewport(), &event);

        QVERIFY2(problems.isEmpty(),
            qPrintable(QStringLiteral("opening %1: ").arg(opening) + problems.join(u", ")));
        QCOMPARE(read, expected);
    }
}

// The grid has no cell editor: a letter typed into it goes to the edit
// line, and no cell changes until the edit line is written.
void TestShell::gridTakesNoTyping()
{
    MainWindowFixture fixture;
    StringGrid &grid = fixture.grid();
    grid.setFocus();
    const int column = grid.currentColumn();
    const int row = grid.currentRow();

    QTest::keyClick(&grid, Qt::Key_A);

    QCOMPARE(grid.cell(0, 0), QByteArrayView());
    QCOMPARE(grid.cell(0, 1), QByteArrayView());
    QCOMPARE(grid.currentColumn(), column);
    QCOMPARE(grid.currentRow(), row);
    // The letter itself has to arrive, not just the focus: the first key typed in the grid must
    // not be lost on the way to the edit line.
    QCOMPARE(fixture.ui().Edit->text(), QStringLiteral("a"));
    QVERIFY(fixture.ui().Edit->hasFocus());
}

void TestShell::dialogSettings()
{
    MainWindowFixture fixture;
    // The shared dialog, the one the New command shows, and not one made for this test.
    TForm2 &dialog = *Unit2::Form2;
    QSpinBox *spin = spinBox(dialog);
    QPushButton *ok = okButton(dialog);
    const QLabel *label = dialog.findChild<QLabel *>(QStringLiteral("Label1"));
    QVERIFY(spin && ok && label);

    QVERIFY(!dialog.isVisible());
    QVERIFY(!dialog.Confirmed);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Enter Value"));
    QCOMPARE(label->text(), QStringLiteral("Number of Columns:"));
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QVERIFY(ok->isDefault());
    QCOMPARE(spin->minimum(), 2);
    QCOMPARE(spin->maximum(), 256);
    QCOMPARE(spin->value(), 2);

    const Qt::WindowFlags flags = dialog.windowFlags();
    // The title bar has a close button but nothing to minimise or maximise, which fits the fixed
    // size checked below.
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.size(), QSize(269, 32));
    // Equal minimum and maximum sizes are what keeps the user from resizing the dialog.
    QCOMPARE(dialog.minimumSize(), QSize(269, 32));
    QCOMPARE(dialog.maximumSize(), QSize(269, 32));
    QCOMPARE(dialog.pos(), QPoint(483, 261));
    QCOMPARE(label->geometry(), QRect(8, 7, 119, 17));
    QCOMPARE(spin->geometry(), QRect(128, 7, 96, 20));
    QCOMPARE(ok->geometry(), QRect(232, 7, 35, 20));
    QCOMPARE(dialog.focusWidget(), spin);
    // The dialog was shown without exec(), so hiding it is enough and no result is set.
    dialog.hide();
}

void TestShell::dialogShowings_data()
{
    // The showings of a row are played in order on one dialog. An empty first field types nothing,
    // so such a showing ends with the number it offered.
    QTest::addColumn<QList<Showing>>("showings");

    QTest::newRow("the first showing offers 2; Enter confirms it")
        << QList<Showing> { { {}, Showing::EnterKey, 2, true, 2 } };
    QTest::newRow("10 and OK confirm 10; the next showing offers 10")
        << QList<Showing> { { QStringLiteral("10"), Showing::OkButton, 2, true, 10 },
               { {}, Showing::OkButton, 10, true, 10 } };
    QTest::newRow("10 and the close box confirm nothing; the next showing still offers 10")
        << QList<Showing> { { QStringLiteral("10"), Showing::CloseBox, 2, false, 10 },
               { {}, Showing::CloseBox, 10, false, 10 } };
    // Confirmed goes true, false, true over the three showings. The middle one shows that the flag
    // belongs to the current showing, while the number 7 is carried over.
    QTest::newRow("an earlier OK does not survive a showing closed by the close box")
        << QList<Showing> { { QStringLiteral("7"), Showing::OkButton, 2, true, 7 },
               { {}, Showing::CloseBox, 7, false, 7 },
               { QStringLiteral("256"), Showing::EnterKey, 7, true, 256 } };
}

void TestShell::dialogShowings()
{
    QFETCH(QList<Showing>, showings);

    MainWindowFixture fixture;
    TForm2 &dialog = *Unit2::Form2;
    QVERIFY(!dialog.Confirmed);

    for (qsizetype i = 0; i < showings.size(); ++i) {
        const Showing &showing = showings.at(i);
        const ShowingResult outcome = playShowing(dialog, showing);
        // Counted from 1, so that a failure names the showing within the row.
        const QByteArray step = "showing " + QByteArray::number(i + 1);

        // Checked first: if the action did not end the dialog, playShowing() ended it with
        // Rejected, and the results that follow would describe that instead.
        QVERIFY2(outcome.endedByIt, step.constData());
        QVERIFY2(!outcome.confirmedWhileShown, step.constData());
        QVERIFY2(!dialog.isVisible(), step.constData());
        QCOMPARE(outcome.offered, showing.offered);
        QCOMPARE(outcome.result,
            showing.end == Showing::CloseBox ? int(QDialog::Rejected) : int(QDialog::Accepted));
        QCOMPARE(dialog.Confirmed, showing.confirmed);
        QCOMPARE(dialog.columnCount(), showing.columns);
    }
}

void TestShell::dialogArrowsStopAtTheLimits_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("expected");

    QTest::newRow("Up steps by one") << 10 << Qt::Key_Up << 3 << 13;
    QTest::newRow("Down steps by one") << 10 << Qt::Key_Down << 3 << 7;
    QTest::newRow("Down at 2 stays at 2") << 2 << Qt::Key_Down << 1 << 2;
    // Two presses reach 2, and the remaining three change nothing: the value neither goes below
    // the limit nor wraps round to 256.
    QTest::newRow("Down from 4 stops at 2") << 4 << Qt::Key_Down << 5 << 2;
    QTest::newRow("Up from 254 stops at 256") << 254 << Qt::Key_Up << 5 << 256;
    // A page step is ten, so the first press would give 260 and is cut to 256; the others stay
    // there.
    QTest::newRow("Page Up from 250 stops at 256") << 250 << Qt::Key_PageUp << 3 << 256;
    // 15 goes to 5, and the next step of ten is cut to the lower limit of 2.
    QTest::newRow("Page Down from 15 stops at 2") << 15 << Qt::Key_PageDown << 3 << 2;
}

void TestShell::dialogArrowsStopAtTheLimits()
{
    QFETCH(int, start);
    QFETCH(Qt::Key, key);
    QFETCH(int, presses);
    QFETCH(int, expected);

    // A dialog of its own that is not shown. The keys are delivered straight to the spin box, and
    // its state cannot leak into the next row.
    TForm2 dialog;
    QSpinBox *spin = spinBox(dialog);
    spin->setValue(start);
    for (int i = 0; i < presses; ++i)
        QTest::keyClick(spin, key);
    QCOMPARE(dialog.columnCount(), expected);
}

void TestShell::dialogTypedText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected");

    // The spin box shows 40 before each typing.
    QTest::newRow("a number in range") << QStringLiteral("17") << 17;
    // The digit has to be accepted while typing, since it may be the start of 17. It is raised to
    // 2 when the number is read.
    QTest::newRow("1 is raised to the lowest value") << QStringLiteral("1") << 2;
    QTest::newRow("0 is raised to the lowest value") << QStringLiteral("0") << 2;
    // 3 and 30 can still become valid numbers, but 300 is past the maximum, so the last 0 is
    // refused and 30 stays.
    QTest::newRow("a digit past 256 is refused") << QStringLiteral("300") << 30;
    QTest::newRow("the highest value, then a digit more") << QStringLiteral("2560") << 256;
    // A refused key does not replace the selected text either, so the old 40 stays.
    QTest::newRow("letters are refused") << QStringLiteral("abc") << 40;
    // The point is dropped and the 5 after it is not: 12 becomes 125.
    QTest::newRow("a decimal point is refused") << QStringLiteral("12.5") << 125;
    QTest::newRow("a minus sign is refused") << QStringLiteral("-5") << 5;
}

// Whatever is typed, the caller reads a whole number from 2 to 256.
void TestShell::dialogTypedText()
{
    QFETCH(QString, typed);
    QFETCH(int, expected);

    TForm2 dialog;
    QSpinBox *spin = spinBox(dialog);
    // A number no other row expects as its result, so typing that had no effect at all would be
    // noticed.
    spin->setValue(40);
    spin->selectAll();
    QTest::keyClicks(spin, typed);
    // The number is read right after typing, without Return or a change of focus, so columnCount()
    // has to deal with text that has not been committed yet.
    QCOMPARE(dialog.columnCount(), expected);
}

void TestShell::dialogIgnoresEscape()
{
    MainWindowFixture fixture;
    TForm2 &dialog = *Unit2::Form2;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // Sent once to the spin box, which has the focus when the dialog opens, and once to the dialog
    // itself, so that neither way leads to a rejection.
    QTest::keyClick(spinBox(dialog), Qt::Key_Escape);
    QTest::keyClick(&dialog, Qt::Key_Escape);

    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.Confirmed);
    QCOMPARE(dialog.result(), 0);
    dialog.hide();
}

void TestShell::failureBoxTexts_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("expected");

    // Written out here and not taken from failureBoxText(), so that this test holds the exact
    // wording. The other tests build their expected texts with that function.
    const QString buttons = QStringLiteral(
        "\r\rPress Ok to ignore and risk data corruption.\rPress Cancel to kill the program.");
    QTest::newRow("a full stop is added")
        << QStringLiteral("File not found") << QStringLiteral("File not found.") + buttons;
    QTest::newRow("a text ending in a full stop keeps its one")
        << QStringLiteral("Disk Full.") << QStringLiteral("Disk Full.") + buttons;
    QTest::newRow("a full stop inside the text does not count") << QStringLiteral(
        "Version 1.2 not known") << QStringLiteral("Version 1.2 not known.") + buttons;
    // Only a full stop at the very end counts as one; after an exclamation mark another character
    // is still added.
    QTest::newRow("another closing mark still gets a full stop")
        << QStringLiteral("Access denied!") << QStringLiteral("Access denied!.") + buttons;
}

void TestShell::failureBoxTexts()
{
    QFETCH(QString, failure);
    QFETCH(QString, expected);

    QCOMPARE(tabwick::failureBoxText(failure), expected);
}

void TestShell::handlerFailures_data()
{
    QTest::addColumn<Thrown>("thrown");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("nothing fails") << Thrown::Nothing << QStringList();
    QTest::newRow("a failed file operation")
        << Thrown::FileError << QStringList { failureBoxText(QStringLiteral("Access denied")) };
    // std::bad_alloc gets a fixed text, while any other exception is reported with the text it
    // carries.
    QTest::newRow("memory runs out")
        << Thrown::OutOfMemory
        << QStringList { failureBoxText(QStringLiteral("Not enough memory")) };
    QTest::newRow("any other exception")
        << Thrown::OtherException
        << QStringList { failureBoxText(QStringLiteral("Stream broken")) };
}

// A failing handler stops where it failed, its failure goes to the failure
// box, and with OK the program carries on.
void TestShell::handlerFailures()
{
    QFETCH(Thrown, thrown);
    QFETCH(QStringList, expected);

    ScriptedPrompter prompter;
    // An OK is queued for every row. In the row where nothing fails it is simply not used.
    prompter.failureAnswers.enqueue(true);
    bool started = false;
    bool finished = false;
    runHandler([&] {
        started = true;
        switch (thrown) {
        case Thrown::Nothing:
            break;
        case Thrown::FileError:
            throw FileError(QStringLiteral("Access denied"));
        case Thrown::OutOfMemory:
            throw std::bad_alloc();
        case Thrown::OtherException:
            throw std::runtime_error("Stream broken");
        }
        // Reached only when nothing was thrown. Together with started it shows that the handler
        // ran and stopped at the failure.
        finished = true;
    });

    QVERIFY(started);
    QCOMPARE(finished, thrown == Thrown::Nothing);
    QCOMPARE(prompter.failures, expected);
    // A failure goes to the failure box alone, and no ordinary message accompanies it.
    QVERIFY(prompter.messages.isEmpty());
}

// A command of the window that fails reports it once and leaves the window usable.
void TestShell::failingCommandLeavesWindowWorking()
{
    MainWindowFixture fixture;
    ScriptedPrompter prompter;
    prompter.failureAnswers.enqueue(true);
    // The two answers are used up in order. The first names a folder that does not exist, so the
    // write fails; the second can be written.
    prompter.fileAnswers.enqueue(fixture.path(QStringLiteral("no such folder/table.csv")));
    prompter.fileAnswers.enqueue(fixture.path(QStringLiteral("table.csv")));

    QTest::mouseClick(fixture.ui().Button_S, Qt::LeftButton);
    QCOMPARE(prompter.failures.size(), 1);
    // Just the end is compared, because the reason in front of it is the system's.
    QVERIFY2(prompter.failures.constFirst().endsWith(
                 QStringLiteral(".\r\rPress Ok to ignore and risk data corruption.\r"
                                "Press Cancel to kill the program.")),
        qPrintable(prompter.failures.constFirst()));
    QVERIFY(fixture.window->isVisible());

    QTest::mouseClick(fixture.ui().Button_S, Qt::LeftButton);
    // Still one: the second save added no failure, and the file checked next proves that it was
    // carried out.
    QCOMPARE(prompter.failures.size(), 1);
    QVERIFY(QFileInfo::exists(fixture.path(QStringLiteral("table.csv"))));
    QVERIFY(prompter.messages.isEmpty());
}

void TestShell::failureBoxAnswers_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("lines");

    const QString failure = failureLine(QStringLiteral("Disk Full"));
    // 3 is the code runChild() returns after the handler has come back, and "carried on" is the
    // line it prints on the way.
    QTest::newRow("OK carries on") << QStringLiteral("failure-ok") << 3
                                   << QStringList { failure, QStringLiteral("carried on") };
    // The absence of "carried on" is the point here: nothing after the failure box was executed.
    QTest::newRow("Cancel ends the program at once with exit code 0")
        << QStringLiteral("failure-cancel") << 0 << QStringList { failure };
}

void TestShell::failureBoxAnswers()
{
    QFETCH(QString, mode);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);

    // No folder is given, since the failure modes return before the folder is read.
    const ChildRun run = runChildProgram(mode);
    QVERIFY2(run.endedByItself, qPrintable(run.errors));
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.lines, lines);
    QCOMPARE(run.exitCode, exitCode);
}

void TestShell::messageBoxesShowTextAsItStands_data()
{
    QTest::addColumn<bool>("failureBox");

    QTest::newRow("the failure box with the system's text") << true;
    QTest::newRow("a message naming a file") << false;
}

// The real message boxes show their text as it stands: a system's text or a
// file name that looks like markup is neither formatted nor allowed to load
// what an image tag in it names.
void TestShell::messageBoxesShowTextAsItStands()
{
    QFETCH(bool, failureBox);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The pipe serves as a tripwire: it tells whether anything has opened it. If the box took the
    // text for markup, loading the image would open the pipe.
    PipeWatch pipe(folder.filePath(QStringLiteral("pipe")));
    QVERIFY(pipe.made());
    const QString text = QStringLiteral("<b>Disk</b> <img src=\"")
        + folder.filePath(QStringLiteral("pipe")) + QStringLiteral("\">\rfull");
    QString expected = failureBox ? failureBoxText(text) : text;
    // The texts separate lines with carriage returns, while the box shows line feeds. Nothing else
    // may differ from the original text.
    expected.replace(u'\r', u'\n');

    // Reads the box once it is up, draws it, and answers OK.
    QStringList labels;
    // The calls below block until the box is closed, so a timer looks for it from inside the box's
    // event loop.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopped first, because the timer would otherwise fire again while this handler is at
        // work.
        poll.stop();
        // Drawing the box makes the labels lay out their text, which is when an image would be
        // loaded. Without it the pipe could stay untouched merely because nothing had been
        // painted.
        box->grab();
        for (QLabel *label : box->findChildren<QLabel *>())
            labels.append(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name));
        // OK lets the call below return. In the failure box, Cancel would end the test process
        // itself.
        box->button(QMessageBox::Ok)->click();
    });
    poll.start(10);
    // No scripted prompter is made in this test, so both branches reach the real message boxes.
    if (failureBox)
        reportFailure(text);
    else
        Prompter::current().showMessage(text);

    QVERIFY2(!pipe.opened(), "the named pipe was opened");
    QVERIFY2(labels.contains(expected), qPrintable(labels.join(u" | ")));
}

// Typing into the file name box opens the box's completion list.
// When the dialog accepts a file with the list still open (as Return in the
// list does under X), the list must close with it: an open popup holds the
// pointer, so the first click on the main window after the dialog would be
// lost.
void TestShell::fileDialogLeavesNoPopupBehind()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Two files that both begin with the letters typed below, so there is something to complete.
    for (const char *name : { "units.csv", "units-2.csv" })
        QVERIFY(QFile(folder.filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly));
    const QString path = folder.filePath(QStringLiteral("units.csv"));

    bool listShown = false;
    bool popupAtClose = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        // The state is taken at the moment the dialog finishes. Looking after runFileDialog() has
        // returned could miss a popup that was closed a little later.
        connect(box, &QDialog::finished, box,
            [&] { popupAtClose = QApplication::activePopupWidget() != nullptr; });
        auto *name = box->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QAbstractItemView *list = name->completer()->popup();
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("unit"));
        // The list opens only when the folder has been read in the background, so it is given up
        // to five seconds.
        listShown = QTest::qWaitFor([&] { return list->isVisible(); }, 5000);
        // Puts the full name of an existing file in place of the typed beginning, so that the
        // dialog has a file it can accept.
        name->setText(QStringLiteral("units.csv"));
        // accept() is protected in QFileDialog but public in QDialog. The cast makes the call
        // possible, and as the function is virtual, the file dialog's own version runs.
        static_cast<QDialog *>(box)->accept(); // QFileDialog::accept(), as Return calls it
        if (box->isVisible())
            box->reject(); // never leave the test waiting
    });
    poll.start(10);
    FileDialog dialog(FileDialog::Open, QStringLiteral("Open existing file"));
    dialog.FileName = path; // the dialog starts in the folder
    const bool chosen = Prompter::current().runFileDialog(dialog);

    QVERIFY2(listShown, "the completion list did not open");
    QVERIFY(chosen);
    QCOMPARE(dialog.FileName, path);
    QVERIFY2(!popupAtClose, "a popup was still open when the dialog closed");
}

// The file dialog's own questions name files as they stand: before it
// deletes a file whose name holds an image tag, the dialog neither formats
// the name nor opens the file the tag names.
void TestShell::fileDialogQuestionsNameFilesAsTheyStand()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    PipeWatch pipe(folder.filePath(QStringLiteral("pipe")));
    QVERIFY(pipe.made());
    // A file name holds no slash; character references stand for them.
    QString pipePath = folder.filePath(QStringLiteral("pipe"));
    // A rich text reader turns each "&#47;" back into a slash and would find the pipe. As plain
    // text the reference stays as it is, so the label has to show the name with the references in
    // it.
    pipePath.replace(u'/', QStringLiteral("&#47;"));
    const QString name = QStringLiteral("<img src=\"") + pipePath + QStringLiteral("\">.csv");
    const QString path = folder.filePath(name);
    QVERIFY(QFile(path).open(QIODevice::WriteOnly));

    bool listed = false;
    QStringList labels;
    // Two timers are needed, because two event loops are nested: one timer finds the file dialog,
    // and from within its handler this one finds the question that Delete brings up.
    QTimer answer; // answers the dialog's question: No, keep the file
    connect(&answer, &QTimer::timeout, this, [&] {
        auto *question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!question)
            return;
        answer.stop();
        question->grab();
        for (QLabel *label : question->findChildren<QLabel *>())
            labels.append(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name));
        // No keeps the file, which the last check of the test confirms.
        question->button(QMessageBox::No)->click();
    });
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        auto *files = box->findChild<QAbstractItemView *>(QStringLiteral("treeView"));
        // The folder is listed in the background; the file is picked once it shows.
        const auto entry = [&] {
            // The index is looked up afresh on each call, because an index kept from earlier may
            // no longer be valid once the model has taken in more of the folder.
            const QModelIndex folderIndex = files->rootIndex();
            for (int row = 0; row < files->model()->rowCount(folderIndex); ++row) {
                const QModelIndex index = files->model()->index(row, 0, folderIndex);
                if (index.data().toString() == name)
                    return index;
            }
            return QModelIndex();
        };
        // The window has to be active as well, so that the Delete key below finds the view ready
        // for it.
        listed = QTest::qWaitFor([&] { return entry().isValid(); }, 5000)
            && QTest::qWaitForWindowActive(box);
        files->setFocus();
        files->setCurrentIndex(entry());
        // Started before the key is sent: keyClick() does not return until the question has been
        // answered. Should no question come, the stop after it keeps the timer from running on.
        answer.start(10);
        QTest::keyClick(files, Qt::Key_Delete);
        answer.stop();
        // Lets runFileDialog() return. The choice itself does not matter to this test.
        box->reject();
    });
    poll.start(10);
    FileDialog dialog(FileDialog::Open, QStringLiteral("Open existing file"));
    dialog.FileName = path;
    Prompter::current().runFileDialog(dialog);

    QVERIFY2(listed, "the dialog did not list the file");
    QVERIFY2(!pipe.opened(), "the named pipe was opened");
    // The question as Qt words it, with the name unchanged, image tag and character references
    // included.
    const QString question = QStringLiteral("Are you sure you want to delete '%1'?").arg(name);
    QVERIFY2(labels.contains(question), qPrintable(labels.join(u" | ")));
    QVERIFY(QFileInfo::exists(path));
}

void TestShell::startUp_data()
{
    QTest::addColumn<QList<int>>("entries"); // an Entry per reference file, -1 for none
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("lines");

    // All six regular files, except `entry` at `index`.
    const auto all = [](int index, int entry) {
        // Starts from six regular files and changes one of them. An index of -1 changes none, so
        // all(-1, 0) gives the complete set.
        QList<int> entries(ReferenceFiles.size(), int(Entry::File));
        if (index >= 0)
            entries[index] = entry;
        return entries;
    };
    const QString returned = QStringLiteral("returned 0");
    const QString start = QStringLiteral("start");

    const int file = int(Entry::File);
    const QList<int> noFiles(ReferenceFiles.size(), -1);
    const QList<int> mountsOnly = { file, -1, -1, -1, -1, -1 };
    // lights.txt and cargoimport.txt are absent, at positions 2 and 4. The message has to name
    // lights.txt, the first of them.
    const QList<int> lightsAndCargoImportMissing = { file, file, -1, file, -1, file };

    QTest::newRow("an empty folder")
        << noFiles << start << QStringList { notPresent(QStringLiteral("mounts.txt")), returned };
    QTest::newRow("only mounts.txt present")
        << mountsOnly << start
        << QStringList { notPresent(QStringLiteral("subunits.txt")), returned };
    QTest::newRow("several missing: the first is named")
        << lightsAndCargoImportMissing << start
        << QStringList { notPresent(QStringLiteral("lights.txt")), returned };
    QTest::newRow("a directory named cargo.txt")
        << all(5, int(Entry::Directory)) << start
        << QStringList { notPresent(QStringLiteral("cargo.txt")), returned };
    // Opening a FIFO to read it waits for a writer that does not exist here. The program has to
    // turn it down without that, or the child would run into the time limit.
    QTest::newRow("a FIFO named upgrades.txt")
        << all(3, int(Entry::Fifo)) << start
        << QStringList { notPresent(QStringLiteral("upgrades.txt")), returned };
    QTest::newRow("a symlink loop named cargoimport.txt")
        << all(4, int(Entry::SymlinkLoop)) << start
        << QStringList { notPresent(QStringLiteral("cargoimport.txt")), returned };
    QTest::newRow("lights.txt without read permission")
        << all(2, int(Entry::NoPermission)) << start
        << QStringList { QStringLiteral("message OOPS!\r\rlights.txt cannot be read\r"
                                        "Permission denied\r\rExiting"),
               returned };
    // The line expected here stops where the reason begins; startUp() compares it as a beginning
    // and treats the rest separately.
    QTest::newRow("reading subunits.txt fails")
        << all(1, int(Entry::ReadFails)) << start
        << QStringList { QStringLiteral("message OOPS!\r\rsubunits.txt cannot be read\r"),
               returned };

    // The lines every run with all files present begins with: the window shown, Button_O focused,
    // the window centred, the lists loaded and the edit written.
    const QStringList running = {
        QStringLiteral("shown Tabwick"),
        QStringLiteral("running focus=Button_O centred=1 references=loaded"),
        QStringLiteral("cell=edited"),
    };
    // Each way of ending asks first, and ends on Discard.
    const QString question
        = QStringLiteral("unsaved changes The table has unsaved changes.\r\rSave them first?");
    QTest::newRow("all present, then Exit with an unsaved edit")
        << all(-1, 0) << QStringLiteral("exit")
        << running
            + QStringList { question, QStringLiteral("after visible=1 references=released"),
                  returned };
    QTest::newRow("all present, then Ctrl+Q with an unsaved edit")
        << all(-1, 0) << QStringLiteral("exit-key")
        << running
            + QStringList { question, QStringLiteral("after visible=1 references=released"),
                  returned };
    // Here closing hides the window and leaves the lists loaded, the reverse of the two rows
    // above.
    QTest::newRow("all present, then the window closed with an unsaved edit")
        << all(-1, 0) << QStringLiteral("close")
        << running
            + QStringList { question, QStringLiteral("after visible=0 references=loaded"),
                  returned };
}

// The program started in a folder: it either says which reference file it
// is missing and ends by itself, or shows the window until Exit or its close
// box ends it. Either way it asks nothing else and ends with exit code 0.
void TestShell::startUp()
{
    QFETCH(QList<int>, entries);
    QFETCH(QString, mode);
    QFETCH(QStringList, lines);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray content = MainWindowFixture::defaultReferenceBytes();
    for (qsizetype i = 0; i < ReferenceFiles.size(); ++i) {
        // -1 stands for no entry at all under that name.
        if (entries.at(i) < 0)
            continue;
        const QString path = folder.filePath(ReferenceFiles.at(i));
        // mkfifo() is a system call and takes the name in the file system's encoding, not as a
        // QString.
        const QByteArray localPath = QFile::encodeName(path);
        switch (Entry(entries.at(i))) {
        case Entry::File: {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(content), content.size());
            break;
        }
        case Entry::Directory:
            QVERIFY(QDir(folder.path()).mkdir(ReferenceFiles.at(i)));
            break;
        case Entry::Fifo:
            QCOMPARE(::mkfifo(localPath.constData(), 0600), 0);
            break;
        case Entry::SymlinkLoop:
            // The link points to its own name, taken relative to the folder it is in, so following
            // it never arrives anywhere.
            QVERIFY(QFile::link(ReferenceFiles.at(i), path));
            break;
        case Entry::NoPermission: {
            if (::geteuid() == 0)
                QSKIP("root reads files regardless of their permissions");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            // An empty set of permissions takes away reading even from the owner.
            QVERIFY(file.setPermissions(QFileDevice::Permissions()));
            break;
        }
        case Entry::ReadFails:
            // A regular file that opens and then fails on the first read, even for root.
            if (!QFileInfo(QStringLiteral("/proc/self/mem")).isFile())
                QSKIP("no /proc/self/mem here");
            QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
            break;
        }
    }

    const ChildRun run = runChildProgram(mode, folder.path());
    QVERIFY2(run.endedByItself, qPrintable(run.errors));
    QCOMPARE(run.status, QProcess::NormalExit);
    if (entries.contains(int(Entry::ReadFails))) {
        // The reason is the system's own text for the failed read.
        QCOMPARE(run.lines.size(), lines.size());
        QVERIFY2(run.lines.constFirst().startsWith(lines.constFirst()),
            qPrintable(run.lines.constFirst()));
        QVERIFY(run.lines.constFirst().endsWith(QStringLiteral("\r\rExiting")));
        // Longer than the fixed beginning and end together, so there has to be some reason between
        // the two.
        QVERIFY(run.lines.constFirst().size()
            > lines.constFirst().size() + QStringLiteral("\r\rExiting").size());
        QCOMPARE(run.lines.constLast(), lines.constLast());
    } else {
        QCOMPARE(run.lines, lines);
    }
    QCOMPARE(run.exitCode, 0);
}

void TestShell::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments"); // after the program's name
    QTest::addColumn<CommandLine::Request>("request");
    QTest::addColumn<QString>("file"); // null: none
    QTest::addColumn<QString>("textStart"); // what the text to print starts with

    // Taken from the running application and not written out, since the texts begin with whatever
    // name it has.
    const QString name = QCoreApplication::applicationName();
    QTest::newRow("nothing: the window as always")
        << QStringList() << CommandLine::Run << QString() << QString();
    QTest::newRow("a file") << QStringList { QStringLiteral("units.csv") } << CommandLine::Run
                            << QStringLiteral("units.csv") << QString();
    // After "--" nothing is read as an option, so the leading dash belongs to the file's name.
    QTest::newRow("a file named like an option, after --")
        << QStringList { QStringLiteral("--"), QStringLiteral("-units.csv") } << CommandLine::Run
        << QStringLiteral("-units.csv") << QString();
    QTest::newRow("--help") << QStringList { QStringLiteral("--help") } << CommandLine::Help
                            << QString() << QStringLiteral("Usage: ");
    // Help wins over the file, whichever comes first, and no file is returned with it.
    QTest::newRow("-h with a file")
        << QStringList { QStringLiteral("units.csv"), QStringLiteral("-h") } << CommandLine::Help
        << QString() << QStringLiteral("Usage: ");
    QTest::newRow("--version") << QStringList { QStringLiteral("--version") }
                               << CommandLine::Version << QString() << name + u' ';
    QTest::newRow("-v") << QStringList { QStringLiteral("-v") } << CommandLine::Version << QString()
                        << name + u' ';
    QTest::newRow("an unknown option")
        << QStringList { QStringLiteral("--bogus") } << CommandLine::Mistake << QString()
        << name + QStringLiteral(": Unknown option 'bogus'.\n\nUsage: ");
    QTest::newRow("two files") << QStringList { QStringLiteral("a.csv"), QStringLiteral("b.csv") }
                               << CommandLine::Mistake << QString()
                               << name
            + QStringLiteral(": Only one FILE can be opened.\n\nUsage: ");
}

void TestShell::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Request, request);
    QFETCH(QString, file);
    QFETCH(QString, textStart);

    // The first entry stands for the program's name, as in argv, and is not taken for a file.
    const CommandLine read = readCommandLine(QStringList { QStringLiteral("tabwick") } + arguments);
    QCOMPARE(read.request, request);
    // The column is null, not merely empty, in the rows without a file, and that is what has to
    // match the absent optional.
    QCOMPARE(read.file.has_value(), !file.isNull());
    if (read.file)
        QCOMPARE(*read.file, file);
    QVERIFY2(read.text.startsWith(textStart), qPrintable(read.text));
    if (request == CommandLine::Help || request == CommandLine::Mistake)
        QVERIFY2(read.text.contains(QStringLiteral("[options] [FILE]")), qPrintable(read.text));
    if (request == CommandLine::Version)
        QVERIFY(read.text.endsWith(u'\n'));
}

void TestShell::startWithFile_data()
{
    // The program starts in one folder and is given "../doc/units.csv"; each folder holds
    // the first so many of the six reference files, whose first mounts entry names the folder.
    QTest::addColumn<int>("hereFiles");
    QTest::addColumn<int>("besideFiles");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("lines");

    const QString shown = QStringLiteral("shown Tabwick");
    const QString returned = QStringLiteral("returned 0");
    // The opened table has three rows: the names, the types and the one unit. Column 0 of row 1 is
    // the current cell. The status text begins with a space, hence the gap after the equals sign.
    const QString opened = QStringLiteral(
        "opened file=../doc/units.csv status= File has no changes rows=3 cell=0,1 mounts=");

    QTest::newRow("started elsewhere: the reference files beside the file")
        << 0 << 6 << QStringLiteral("../doc/units.csv")
        << QStringList { shown, opened + QStringLiteral("Beside"), returned };
    QTest::newRow("both folders hold them: the current folder's")
        << 6 << 6 << QStringLiteral("../doc/units.csv")
        << QStringList { shown, opened + QStringLiteral("Here"), returned };
    // The current folder lacks only the sixth file and the other has just the first three. Neither
    // is complete, so the message names the file absent from the current folder, although the two
    // could not fill the gap between them either.
    QTest::newRow("the current folder lacks cargo.txt, the file's folder more: never a mix")
        << 5 << 3 << QStringLiteral("../doc/units.csv")
        << QStringList { notPresent(QStringLiteral("cargo.txt")), returned };
    // The table of start-up is still there: two rows with the first cell current. The reference
    // lists were loaded all the same, so the failed file does not stop the program.
    QTest::newRow("a file that cannot be read: the failure box once the window is up")
        << 6 << 0 << QStringLiteral("missing.csv")
        << QStringList { shown, failureLine(QStringLiteral("No such file or directory")),
               QStringLiteral("opened file=missing.csv status= File has unsaved changes rows=2 "
                              "cell=0,0 mounts=Here"),
               returned };
}

void TestShell::startWithFile()
{
    QFETCH(int, hereFiles);
    QFETCH(int, besideFiles);
    QFETCH(QString, file);
    QFETCH(QStringList, lines);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    // The two folders lie side by side, which is what makes "../doc/units.csv" lead from one to
    // the other.
    const QDir here(root.filePath(QStringLiteral("here")));
    const QDir beside(root.filePath(QStringLiteral("doc")));
    QVERIFY(QDir().mkpath(here.path()) && QDir().mkpath(beside.path()));
    // True only if every byte was written, so a full disk fails the test here and not later in the
    // child's output.
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    };
    for (int i = 0; i < hereFiles; ++i)
        QVERIFY(write(here.filePath(ReferenceFiles.at(i)), "\"Here\",\"h\",\n"));
    for (int i = 0; i < besideFiles; ++i)
        QVERIFY(write(beside.filePath(ReferenceFiles.at(i)), "\"Beside\",\"b\",\n"));
    QVERIFY(
        write(beside.filePath(QStringLiteral("units.csv")), "name,cost\ntype,price\nWasp,10\n"));

    const ChildRun run = runChildProgram(QStringLiteral("file"), here.path(), { file });
    QVERIFY2(run.endedByItself, qPrintable(run.errors));
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.lines, lines);
    QCOMPARE(run.exitCode, 0);
}

namespace {

// ButtonClicks pairs these names with its spies by position, so both are walked in this order.
const char *const CommandButtons[] = { "Button_N", "Button_O", "Button_S", "Button_R", "Button_D",
    "Button_I", "Button_C", "Button_F", "Button_Q", "ElemIns" };

// Counts the clicks of every command button.
struct ButtonClicks
{
    // Counting begins here, so the object is made after the window has been set up and just before
    // the keys are sent. Each name has to belong to a button, as the pointer is used unchecked.
    explicit ButtonClicks(TForm1 &window)
    {
        for (const char *name : CommandButtons) {
            auto *button = window.findChild<QPushButton *>(QString::fromLatin1(name));
            spies.emplace_back(std::make_unique<QSignalSpy>(button, &QPushButton::clicked));
        }
    }

    // The buttons clicked, each as often as it was.
    QStringList clicked() const
    {
        // Sorted by CommandButtons and not by time: two clicks on Button_D after one on Button_Q
        // give Button_D, Button_D, Button_Q. For tests that expect one click or none the order
        // makes no difference.
        QStringList names;
        for (size_t i = 0; i < spies.size(); ++i) {
            for (int n = 0; n < spies[i]->count(); ++n)
                names.append(QString::fromLatin1(CommandButtons[i]));
        }
        return names;
    }

    // Held by pointer because a QSignalSpy can be neither copied nor moved, which a vector would
    // need when it grows.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
};

// A shown fixture window, active, so that its shortcuts take keys.
bool activate(TForm1 &window)
{
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

} // namespace

void TestShell::shortcutsPressButtons_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("button"); // empty: none

    // The row is named after the keys and the control with the focus; an empty button name means
    // that the key must press nothing.
    const auto row = [](const char *focus, const QKeySequence &keys, const char *button) {
        QTest::addRow("%s in %s", qPrintable(keys.toString()), focus)
            << QString::fromLatin1(focus) << keys << QString::fromLatin1(button);
    };
    row("csv", QKeySequence(Qt::CTRL | Qt::Key_N), "Button_N");
    row("csv", QKeySequence(Qt::CTRL | Qt::Key_O), "Button_O");
    row("csv", QKeySequence(Qt::CTRL | Qt::Key_S), "Button_S");
    row("csv", QKeySequence(Qt::Key_F5), "Button_R");
    row("csv", QKeySequence(Qt::CTRL | Qt::Key_D), "Button_D");
    row("csv", QKeySequence(Qt::CTRL | Qt::Key_I), "Button_I");
    // From the grid this deletes a row. From Edit and search the same keys belong to the line
    // editor, so those rows below expect no button.
    row("csv", QKeySequence(Qt::CTRL | Qt::Key_Delete), "Button_C");
    // F3 and Shift+F3 find the next and previous match, not what Find finds.
    row("csv", QKeySequence(Qt::Key_F3), "");
    row("csv", QKeySequence(Qt::SHIFT | Qt::Key_F3), "");
    row("csv", QKeySequence(Qt::Key_Return), "");
    row("csv", QKeySequence(Qt::Key_Down), "");
    row("Edit", QKeySequence(Qt::CTRL | Qt::Key_S), "Button_S");
    row("Edit", QKeySequence(Qt::Key_F5), "Button_R");
    row("Edit", QKeySequence(Qt::CTRL | Qt::Key_I), "Button_I");
    row("Edit", QKeySequence(Qt::CTRL | Qt::Key_Delete), "");
    row("Edit", QKeySequence(Qt::CTRL | Qt::Key_A), "");
    row("search", QKeySequence(Qt::Key_F3), "");
    row("search", QKeySequence(Qt::CTRL | Qt::Key_Delete), "");
    row("Elements", QKeySequence(Qt::CTRL | Qt::Key_O), "Button_O");
    row("tipo", QKeySequence(Qt::CTRL | Qt::Key_D), "Button_D");
    row("Button_O", QKeySequence(Qt::CTRL | Qt::Key_Delete), "Button_C");
}

// Each shortcut presses its button, once, from wherever the focus is, unless the control
// with the focus needs the key itself.
void TestShell::shortcutsPressButtons()
{
    QFETCH(QString, focus);
    QFETCH(QKeySequence, keys);
    QFETCH(QString, button);

    MainWindowFixture fixture;
    // The commands really run when their button is pressed, so their questions go to this prompter
    // and do not stop the test.
    ScriptedPrompter prompter;
    TForm1 &window = *fixture.window;
    QVERIFY(activate(window));
    QWidget *control = window.findChild<QWidget *>(focus);
    QVERIFY(control);
    control->setFocus();
    QVERIFY(control->hasFocus());
    const ButtonClicks clicks(window);

    QTest::keySequence(control, keys);

    // Compares the whole list, so a second click, or a click on some other button, fails as well.
    QCOMPARE(clicks.clicked(), button.isEmpty() ? QStringList() : QStringList { button });
}

void TestShell::findKeyGoesToSearch()
{
    MainWindowFixture fixture;
    TForm1 &window = *fixture.window;
    QVERIFY(activate(window));
    // Old text is put there first, so that the test can see it being selected, ready to be typed
    // over.
    fixture.ui().search->setText(QStringLiteral("Wasp"));
    fixture.grid().setFocus();

    QTest::keyClick(&fixture.grid(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(fixture.ui().search->hasFocus());
    QCOMPARE(fixture.ui().search->selectedText(), QStringLiteral("Wasp"));

    // Again from the search box itself, its text no longer selected.
    fixture.ui().search->deselect();
    QTest::keyClick(fixture.ui().search, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(fixture.ui().search->selectedText(), QStringLiteral("Wasp"));
}

void TestShell::lineEditorKeepsItsKeys_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("the edit line") << QStringLiteral("Edit");
    QTest::newRow("the search box") << QStringLiteral("search");
}

// Ctrl+Delete deletes the next word in a line editor, and deletes no row.
void TestShell::lineEditorKeepsItsKeys()
{
    QFETCH(QString, line);

    MainWindowFixture fixture;
    TForm1 &window = *fixture.window;
    QVERIFY(activate(window));
    auto *edit = window.findChild<QLineEdit *>(line);
    QVERIFY(edit);
    edit->setText(QStringLiteral("alpha beta"));
    edit->setFocus();
    // From the start of "alpha beta", deleting to the next word removes "alpha " with its space
    // and leaves "beta".
    edit->setCursorPosition(0);
    const int rows = fixture.grid().rowCount();

    QTest::keyClick(edit, Qt::Key_Delete, Qt::ControlModifier);

    QCOMPARE(edit->text(), QStringLiteral("beta"));
    // The same keys delete a row when the grid has the focus, so the row count shows that the
    // window did not act on them as well.
    QCOMPARE(fixture.grid().rowCount(), rows);
}

void TestShell::noShortcutUnderModal_data()
{
    QTest::addColumn<bool>("messageBox"); // else the column-count dialog
    QTest::newRow("a message box") << true;
    QTest::newRow("the column-count dialog") << false;
}

// While a dialog or message box is open, the main window's shortcuts do nothing.
void TestShell::noShortcutUnderModal()
{
    QFETCH(bool, messageBox);

    MainWindowFixture fixture;
    TForm1 &window = *fixture.window;
    QVERIFY(activate(window));
    const ButtonClicks clicks(window);
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("tabwick"), QStringLiteral("Message"),
        QMessageBox::Ok, &window);
    // One reference for either case, so that the script and exec() below are the same for both.
    QDialog &modal = messageBox ? static_cast<QDialog &>(box) : *Unit2::Form2;

    bool wasActive = false;
    QTimer::singleShot(0, &modal, [&] {
        wasActive = QTest::qWaitForWindowActive(&modal);
        // If nothing has the focus, the keys go to the dialog itself, so they are sent in any
        // case.
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : &modal;
        // Each of these keys presses a button when the main window is active. Ctrl+Q is among
        // them, which is why the request to end the program is checked at the end too.
        for (const QKeyCombination key : { Qt::CTRL | Qt::Key_D, Qt::CTRL | Qt::Key_O,
                 Qt::CTRL | Qt::Key_N, QKeyCombination(Qt::Key_F5), Qt::CTRL | Qt::Key_Q })
            QTest::keyClick(focus, key.key(), key.keyboardModifiers());
        modal.done(QDialog::Rejected);
    });
    modal.exec();

    // Without this the test could pass merely because the dialog had not come up in front.
    QVERIFY(wasActive);
    QCOMPARE(clicks.clicked(), QStringList());
    QVERIFY(!Unit1::terminationRequested());
}

void TestShell::shortcutToolTips_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("toolTip");

    const auto row = [](const char *button, const char *toolTip) {
        QTest::newRow(button) << QString::fromLatin1(button) << QString::fromLatin1(toolTip);
    };
    row("Button_N", "New (Ctrl+N)");
    row("Button_O", "Open (Ctrl+O)");
    row("Button_S", "Save (Ctrl+S)");
    row("Button_R", "Revert (F5)");
    row("Button_D", "Duplicate (Ctrl+D)");
    row("Button_I", "Insert (Ctrl+I)");
    row("Button_C", "Delete (Ctrl+Del)");
    // Button_F and ElemIns have no shortcut that presses them, so their tooltips are expected to
    // be empty.
    row("Button_F", "");
    row("Button_Q", "Exit (Ctrl+Q)");
    row("ElemIns", "");
}

void TestShell::shortcutToolTips()
{
    QFETCH(QString, button);
    QFETCH(QString, toolTip);

    MainWindowFixture fixture;
    const auto *widget = fixture.window->findChild<QPushButton *>(button);
    QVERIFY(widget);
    QCOMPARE(widget->toolTip(), toolTip);
}

void TestShell::toolTipIsPlainText_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QStringLiteral("Open");
    QTest::newRow("looks like markup") << QStringLiteral("<b>Open</b> &amp;");
}

// What a tooltip shows is the name and the keys as they are.
void TestShell::toolTipIsPlainText()
{
    QFETCH(QString, name);

    // Two keys are given, to show that they are joined with a comma within one pair of brackets.
    const QString toolTip
        = shortcutToolTip(name, { QKeySequence(Qt::CTRL | Qt::Key_O), QKeySequence(Qt::Key_F2) });
    QString shown = toolTip;
    // Qt makes this same guess when it shows a tooltip. Text it takes for markup is run through a
    // document here, which gives what the user would read; other text is shown as it is.
    if (Qt::mightBeRichText(toolTip)) {
        QTextDocument document;
        document.setHtml(toolTip);
        shown = document.toPlainText();
    }
    // For the second row the tags and the "&amp;" have to appear literally, so the tooltip has to
    // escape them if Qt would treat it as markup.
    QCOMPARE(shown, name + QStringLiteral(" (Ctrl+O, F2)"));
}

int main(int argc, char *argv[])
{
    // Decided before anything else, because the child's program creates its own application object
    // and a process can have just one at a time.
    if (qEnvironmentVariableIsSet(ChildModeVariable))
        return runChild(argc, argv);

    // As the program does, before the application object exists.
    installAccessibleApplication();
    QApplication app(argc, argv);
    // Fixes the resolution used for fonts at 96 dpi, so that text sizes, and the sizes that depend
    // on them, do not change with the screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // Declared after the application object and therefore destroyed before it, as is needed for an
    // object that can own a window.
    TestShell test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shell.moc"
