// Measures the program's own code paths on generated units files: open,
// save, search, row commands with their undo and redo, Find and Replace,
// cell selection, sorting, Check Entries, Set Column and Compare With, each
// against the floor of reading the file and one memchr pass over it.

#include "cellwrite.h"
#include "checkentriesdialog.h"
#include "comparedialog.h"
#include "comparesession.h"
#include "csvparser.h"
#include "datagenerator.h"
#include "differencelistmodel.h"
#include "documentfile.h"
#include "entrycheck.h"
#include "entrychecksession.h"
#include "fieldcommands.h"
#include "findreplacedialog.h"
#include "findsession.h"
#include "journal.h"
#include "matchlistmodel.h"
#include "problemlistmodel.h"
#include "rowfilter.h"
#include "setcolumn.h"
#include "shownrows.h"
#include "stringgrid.h"
#include "tablehistory.h"
#include "taketheirs.h"
#include "tform1.h"
#include "ui_tform1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTableView>
#include <QTemporaryDir>
#include <QUndoStack>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <numeric>
#include <vector>

namespace {

// Builds the program's main window, feeds it generated files from a temporary folder and times
// closures that call its handlers, its grid and the library functions behind them. Every figure
// comes from `measure`, which times a piece of work several times and can put the state back,
// untimed, before each run; the figures then go to a `Report`. The sections of `main` share one
// window, one grid and one undo history, so a section reads its own file first and the measures
// inside it undo what the next one must not find. Command-line flags cut the run down to single
// sections.
constexpr int Columns = 20;

// Takes its values by copy, so the sorting leaves the caller's order alone. It needs at least one
// value, as the even branch reads the element before the middle. Of five values the third smallest
// is returned; of 1, 2, 3 and 10 the mean of 2 and 3, which is 2.5. One slow run therefore hardly
// moves the result, as it would move an average.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Median milliseconds of `runs` runs; `prepare` runs untimed before each.
// With `processor`, also the median processor time of the process in them,
// which a machine shared with other work stretches less than the wall time.
double measure(int runs, const std::function<void()> &work,
    const std::function<void()> &prepare = {}, double *processor = nullptr)
{
    // The times are kept run by run, as a median needs the whole set. `runs` must be at least 1.
    std::vector<double> times;
    std::vector<double> processorTimes;
    for (int i = 0; i < runs; ++i) {
        // An empty function counts as false, so callers with nothing to put back leave `prepare`
        // out or pass {}. It runs before both clocks start, which is what keeps undoing,
        // reselecting and reloading out of the figures.
        if (prepare)
            prepare();
        // std::clock adds up the processor time of all threads of the process. Work spread over
        // several threads can therefore show more processor time than wall time.
        const std::clock_t start = std::clock();
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Clock ticks to milliseconds: with 1,000,000 ticks a second, 1,500,000 ticks are 1,500
        // ms.
        processorTimes.push_back(1e3 * double(std::clock() - start) / CLOCKS_PER_SEC);
    }
    if (processor)
        *processor = median(processorTimes);
    // The two medians are taken separately, so the wall time and the processor time returned may
    // belong to different runs.
    return median(times);
}

// Median milliseconds of undoing the step on top of `steps`, each run from
// the step done (redone untimed where a run before undid it).
double measureUndo(int runs, QUndoStack &steps, double *processor = nullptr)
{
    // Expects the step done and nothing to redo above it. The last run leaves the step undone,
    // which is the state measureRedo can start from at once.
    return measure(
        runs, [&] { steps.undo(); },
        [&] {
            // False before the first run, when the step is still done, and true after each run has
            // undone it.
            if (steps.canRedo())
                steps.redo();
        },
        processor);
}

// Median milliseconds of redoing the step on top of `steps`, each run from
// the step undone.
double measureRedo(int runs, QUndoStack &steps, double *processor = nullptr)
{
    // Leaves the step done after its last run. Called after measureUndo, it thus brings the stack
    // back to where it stood before the pair, and callers rely on this to name the step or to undo
    // it.
    return measure(
        runs, [&] { steps.redo(); },
        [&] {
            // Straight after measureUndo there is a step to redo, so the first run needs no undo
            // here; the later ones do.
            if (!steps.canRedo())
                steps.undo();
        },
        processor);
}

// The line feeds in `bytes`, counted by memchr: the floor under every pass
// over a file's lines.
qsizetype lineFeedsIn(const QByteArray &bytes)
{
    qsizetype lineFeeds = 0;
    const char *at = bytes.constData();
    const char *end = at + bytes.size();
    // The search goes on one byte past each line feed found. When the last byte is a line feed,
    // the remaining length is 0 and memchr returns null, which ends the loop: "a\nb\n" gives 2,
    // and empty input gives 0.
    while ((at = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at))))) {
        ++lineFeeds;
        ++at;
    }
    return lineFeeds;
}

// Resident and peak resident memory in bytes, from /proc/self/status.
qint64 statusBytes(const char *field)
{
    // `field` is the start of a line with its colon, such as "VmRSS:". For a line "VmRSS:    1234
    // kB" the name is cut off, the rest trimmed and split at the space, and 1234 * 1024 gives
    // 1,263,616 bytes. The result is 0 when the file cannot be opened or has no such line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field)))
                       .trimmed()
                       .split(' ')
                       .value(0)
                       .toLongLong()
                * 1024;
    }
    return 0;
}

// Writing 5 to this file makes the kernel set the process's peak resident memory back to its
// present size, so that a later VmHWM tells of the work done since. When it returns false, callers
// take the peak as 0, because VmHWM might still hold the peak of an earlier measure.
bool resetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// Gathers the results by name. As text, a result is printed as soon as it is known; as JSON,
// nothing is printed until `finish`, so that standard output holds a single object. A path out of
// `main` that skips `finish` would lose the JSON results.
class Report
{
public:
    explicit Report(bool json)
        : m_json(json)
    {
    }

    // `detail` is for the text output alone. `name` is the key in the JSON object, where a second
    // result of the same name replaces the first; callers that measure several file sizes put the
    // size in the name.
    void add(const QString &name, double ms, const QString &detail, double ratio = 0,
        qint64 peakBytes = 0)
    {
        QJsonObject entry { { QStringLiteral("ms"), ms } };
        // Zero stands for not measured, so the entry then has no such key. A ratio below zero,
        // which a difference of two noisy timings can give, is left out in the same way.
        if (ratio > 0)
            entry[QStringLiteral("ratio")] = ratio;
        if (peakBytes > 0)
            entry[QStringLiteral("peak_mb")] = double(peakBytes) / 1e6;
        m_results[name] = entry;
        if (!m_json) {
            std::printf("%-28s %10.2f ms  %s\n", qPrintable(name), ms, qPrintable(detail));
            // Sends the line out at once even when the output goes to a pipe or a file, so the
            // results so far are kept if a later check ends the process with qFatal.
            std::fflush(stdout);
        }
    }

    // Does nothing for text output, whose lines are already printed. The JSON object lists its
    // keys in sorted order, not in the order of measuring.
    void finish() const
    {
        if (m_json)
            std::printf(
                "%s\n", QJsonDocument(m_results).toJson(QJsonDocument::Compact).constData());
    }

private:
    bool m_json;
    QJsonObject m_results;
};

// Counts in units of 1,000,000 bytes: 130,000,000 bytes in 100 ms are 130 / 0.1, shown as "1300
// MB/s".
QString throughput(qint64 bytes, double ms)
{
    return QStringLiteral("%1 MB/s").arg(double(bytes) / 1e6 / (ms / 1e3), 0, 'f', 0);
}

QString ratioText(double ratio, const char *floor)
{
    return QStringLiteral("%1x the %2 floor").arg(ratio, 0, 'f', 1).arg(QLatin1StringView(floor));
}

// Ends the process when the file cannot be opened or takes fewer bytes than given, since timings
// on a partial file would mean nothing. The file is closed on return, before a caller reads it
// back.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

// The order of the set-up matters: the platform is chosen before QApplication is made, and the
// current folder, the state folder and the reference files are in place before the window is.
// After that the sections run in a fixed order, and a flag for a single section either returns
// early or makes the other sections skip themselves.
int main(int argc, char *argv[])
{
    // Lets the benchmark run without a display, while a platform named by the caller is kept.
    // QApplication reads the variable when it is constructed, so setting it later would have no
    // effect.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool json = app.arguments().contains(QStringLiteral("--json"));
    Report report(json);

    QTemporaryDir folder;
    if (!folder.isValid())
        qFatal("no temporary folder");
    // The reference files below are written under bare names, so this puts them in the temporary
    // folder, which is removed with its contents when `folder` goes out of scope.
    QDir::setCurrent(folder.path());
    // The window's recovery journals go to the temporary folder.
    qputenv("XDG_STATE_HOME", QFile::encodeName(folder.filePath(QStringLiteral("state"))));
    // Only this list is large. Its 10,000 entries are the number the drop-down is checked against
    // further down, so the two must be changed together.
    writeFile(QStringLiteral("mounts.txt"), generateReferenceFile(10000));
    for (const char *name :
        { "subunits.txt", "lights.txt", "upgrades.txt", "cargoimport.txt", "cargo.txt" })
        writeFile(QString::fromLatin1(name), generateReferenceFile(5));

    TForm1 window;
    // Shown, and its waiting events handled, before the first measure, so that work tied to the
    // first showing does not fall into a timed run.
    window.show();
    QCoreApplication::processEvents();
    tabwick::StringGrid &grid = *window.ui().csv;
    // Two lines of two fields. Reading this file into the grid is how a large table is dropped
    // again between measures.
    const QString small = folder.filePath(QStringLiteral("small.csv"));
    writeFile(small, "a,b\nc,d\n");

    // Filters over one column of the units in the grid, column 5 numbers,
    // each on its own, with the memchr floor of the same run; then a view of
    // every other unit moved through and painted, beside the whole table.
    const auto measureFilters = [&](const QString &tag, int runs, double memchrFloor) {
        // The list of unit rows is built inside the timed work, so its cost is part of the
        // filter's figure. The row count reported is that of the last run; the runs do not change
        // the table, so it holds for them all.
        const auto measureFilter = [&](const char *name, tabwick::FilterRule rule,
                                       const QString &about) {
            size_t shown = 0;
            const double filter = measure(runs, [&] {
                const tabwick::FilterOutcome outcome
                    = tabwick::rowsMeeting(grid.table(), rule, tabwick::unitRows(grid.table()));
                shown = outcome.rows.size();
            });
            report.add(QStringLiteral("filter_%1_%2").arg(QLatin1StringView(name), tag), filter,
                QStringLiteral("%1: %2 rows, %3")
                    .arg(about)
                    .arg(shown)
                    .arg(ratioText(filter / memchrFloor, "memchr")));
        };
        using tabwick::FilterCondition;
        measureFilter("contains", { 10, FilterCondition::Contains, QStringLiteral("ab") },
            QStringLiteral("column 10 contains \"ab\""));
        // Expects a file whose column 5 holds numbers, which is why callers read such a file into
        // the grid first.
        measureFilter("number", { 5, FilterCondition::Greater, QStringLiteral("0") },
            QStringLiteral("column 5 > 0"));
        measureFilter("expression",
            { 10, FilterCondition::MatchesExpression, QStringLiteral("^a.*b$") },
            QStringLiteral("column 10 matches ^a.*b$"));
        // Unit rows are taken from row 2 on. With a row count of 1,000,000 the list is 2, 4 and so
        // on to 999,998, which is 499,999 rows.
        std::vector<int> everyOther;
        for (int unit = 2; unit < grid.rowCount(); unit += 2)
            everyOther.push_back(unit);
        const double apply = measure(runs, [&] { grid.showOnlyUnits(everyOther); });
        report.add(QStringLiteral("filter_apply_%1").arg(tag), apply,
            QStringLiteral("%1 rows shown").arg(everyOther.size()));
        // The whole table comes first and the filtered view second, with the same jumps, so that
        // the two figures can be compared.
        for (const bool filtered : { false, true }) {
            if (!filtered)
                grid.showAllRows();
            else
                grid.showOnlyUnits(everyOther);
            const QString view = filtered ? QStringLiteral("filtered") : QStringLiteral("whole");
            int line = 0;
            const int lines = grid.model()->rowCount();
            const double move = measure(runs * 20, [&] {
                line = (line + 997) % lines;
                grid.selectCell(2, grid.shownRows().tableRow(line));
                window.grab();
            });
            report.add(QStringLiteral("move_and_paint_%1_%2").arg(view, tag), move,
                QStringLiteral("a jump to another of %1 shown rows, the window painted")
                    .arg(lines));
        }
        // Ends the filter, so that measures after this one work on the whole table again.
        grid.showAllRows();
    };

    // --check-entries alone measures Check Entries and nothing else, and
    // --set-column Set Column.
    const bool checkEntriesOnly = app.arguments().contains(QStringLiteral("--check-entries"));
    const bool setColumnOnly = app.arguments().contains(QStringLiteral("--set-column"));
    // --compare alone measures Compare With and nothing else.
    const bool compareOnly = app.arguments().contains(QStringLiteral("--compare"));
    // --find alone measures Find and Replace on the 1,000,000-row file, and
    // --fields Insert and Delete Field and the deletion of a block of rows.
    const bool findOnly = app.arguments().contains(QStringLiteral("--find"));
    // These flags work by skipping: a section tests the flags of the others and stands aside when
    // one is set. A new section therefore has to test the flags already here, and a new flag has
    // to be added to the conditions of the existing sections. They are meant to be given one at a
    // time.
    const bool fieldsOnly = app.arguments().contains(QStringLiteral("--fields"));
    // --filter alone measures the filter rows on 1,000,000 units and nothing else.
    if (app.arguments().contains(QStringLiteral("--filter"))) {
        // The last argument picks column 5 as the one that holds numbers; the filter "column 5 >
        // 0" depends on it.
        const QByteArray numbers = generateUnitsFile(1000000, Columns, 20261215, 5);
        const QString path = folder.filePath(QStringLiteral("numbers-1000000.csv"));
        writeFile(path, numbers);
        // The same floor as the rows below: one memchr pass for line feeds.
        qsizetype lineFeeds = 0;
        const double memchrFloor = measure(5, [&] { lineFeeds = lineFeedsIn(numbers); });
        // A wrong line count would make the row counts in the result names untrue, so the run
        // stops. Using the count here also gives the timed pass a result that is needed.
        if (lineFeeds != 1000000)
            qFatal("generated %lld lines, not 1000000", qlonglong(lineFeeds));
        report.add(QStringLiteral("floor_memchr_1000000"), memchrFloor,
            throughput(numbers.size(), memchrFloor));
        tabwick::readCsvFile(grid, path);
        measureFilters(QStringLiteral("1000000"), 5, memchrFloor);
        report.finish();
        return 0;
    }
    // --columns alone measures the hiding of columns.
    const bool columnsOnly = app.arguments().contains(QStringLiteral("--columns"));

    // 100 of 120 columns hidden, then the window painted, on 1,000,000 rows.
    if (!checkEntriesOnly && !setColumnOnly && !findOnly && !compareOnly && !fieldsOnly) {
        constexpr int WideColumns = 120;
        constexpr int Shown = 20;
        const QString path = folder.filePath(QStringLiteral("wide-1000000.csv"));
        writeFile(path, generateUnitsFile(1000000, WideColumns, 20261217));
        tabwick::readCsvFile(grid, path);
        window.grab();
        const int runs = 5;
        // Hides columns 20 to 119 one call at a time and paints once at the end, so the cost of
        // the 100 calls and of the single paint are reported together.
        const double hide = measure(
            runs,
            [&] {
                for (int column = Shown; column < WideColumns; ++column)
                    grid.setColumnShown(column, false);
                window.grab();
            },
            [&] {
                // The paint after showing the columns is part of the preparation. Without it,
                // layout work still waiting from this step would be counted in the timed run.
                grid.showAllColumns();
                window.grab();
            });
        report.add(QStringLiteral("hide_columns_1000000"), hide,
            QStringLiteral("%1 of %2 columns hidden, then the whole window painted")
                .arg(WideColumns - Shown)
                .arg(WideColumns));
        // The mirror of the measure above: the hiding and its paint are now the untimed part.
        const double showAll = measure(
            runs,
            [&] {
                grid.showAllColumns();
                window.grab();
            },
            [&] {
                for (int column = Shown; column < WideColumns; ++column)
                    grid.setColumnShown(column, false);
                window.grab();
            });
        report.add(QStringLiteral("show_all_columns_1000000"), showAll,
            QStringLiteral("Show All of %1 hidden columns, then the whole window painted")
                .arg(WideColumns - Shown));
        // The wide table is replaced in the grid and its file deleted, so that neither takes up
        // memory or disk space during the measures that follow.
        tabwick::readCsvFile(grid, small);
        QFile::remove(path);
    }
    if (columnsOnly) {
        report.finish();
        return 0;
    }
    // The two smaller sizes go through opening, saving and searching, 1,000,000 rows through every
    // measure of the loop, and 10,000,000 rows through opening alone.
    for (const int rows : { 10000, 100000, 1000000, 10000000 }) {
        if (checkEntriesOnly || setColumnOnly || compareOnly)
            break;
        // `continue` and not `break`, as the size wanted comes third in the list.
        if ((findOnly || fieldsOnly) && rows != 1000000)
            continue;
        // Only opening is measured on the 1.3 GB file.
        const bool openOnly = rows >= 10000000;
        const QString tag = QString::number(rows);
        const QString path = folder.filePath(QStringLiteral("units-%1.csv").arg(rows));
        const QByteArray generated = generateUnitsFile(rows, Columns, 20261215);
        writeFile(path, generated);
        const qint64 size = generated.size();
        // Both counts are odd, so the median is the time of a real run and not a mean of two.
        const int runs = rows >= 1000000 ? 5 : 9;

        // Stays 0 for the largest file. That is no divisor later, because the loop moves on to the
        // next size before the save is compared with it. The file was written just before, so its
        // bytes normally come from the system's file cache: the floor is one of copying, not of
        // the disk.
        const double readFloor = openOnly ? 0 : measure(runs, [&] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly) || file.readAll().size() != size)
                qFatal("cannot read %s", qPrintable(path));
        });
        // `generated` stays in memory during the whole pass of the loop, so this floor involves no
        // file access.
        qsizetype lineFeeds = 0;
        const double memchrFloor = measure(runs, [&] { lineFeeds = lineFeedsIn(generated); });
        if (lineFeeds != rows)
            qFatal("generated %lld lines, not %d", qlonglong(lineFeeds), rows);
        if (!openOnly) {
            report.add(
                QStringLiteral("floor_read_%1").arg(tag), readFloor, throughput(size, readFloor));
        }
        report.add(
            QStringLiteral("floor_memchr_%1").arg(tag), memchrFloor, throughput(size, memchrFloor));

        // Column 0, row 1. The searches start from the current cell, so going back here makes each
        // run cover the same stretch of the table.
        const auto fromFirstCell = [&] { grid.selectCell(0, 1); };
        const auto measureFindAndReplace = [&] {
            // Find and Replace as its window runs it. "unit1" begins the names of
            // 111,110 units, a tenth of the rows and more.
            tabwick::FindSession find(window.history(), *grid.model());
            const auto query = [](const char *text, bool expression = false) {
                tabwick::FindQuery query { QString::fromLatin1(text), {} };
                query.options.regularExpression = expression;
                return query;
            };
            QString outcome;
            const double findMiss = measure(
                runs,
                [&] {
                    // The status is kept from the last run and becomes the text of the result,
                    // which shows that the search really found nothing.
                    outcome = find.find(query("no such text"), tabwick::FindDirection::Next).status;
                },
                fromFirstCell);
            report.add(QStringLiteral("find_next_no_match_%1").arg(tag), findMiss,
                QStringLiteral("%1, text inside cells, %2")
                    .arg(outcome, ratioText(findMiss / memchrFloor, "memchr")),
                findMiss / memchrFloor);
            const auto measureFindAll = [&](const char *name, const tabwick::FindQuery &query) {
                const double ms = measure(runs, [&] { outcome = find.findAll(query).status; });
                report.add(QStringLiteral("%1_%2").arg(QLatin1StringView(name), tag), ms,
                    QStringLiteral("%1, %2 bytes a match, %3")
                        .arg(outcome)
                        .arg(sizeof(tabwick::CellPosition))
                        .arg(ratioText(ms / memchrFloor, "memchr")),
                    ms / memchrFloor);
            };
            measureFindAll("find_all_substring", query("unit1"));
            measureFindAll("find_all_expression", query("^unit1\\d*$", true));

            // Replace All, each run on the table as it was; then its undo and redo.
            QUndoStack &history = window.history().stack();
            // The name is tested because the first run has no Replace All to take back. Other
            // steps may lie on the stack by then, such as the cell edit of the full run, and an
            // undo without the test would change the table being searched.
            const auto undoReplaceAll = [&] {
                if (history.undoText().startsWith(QStringLiteral("Replace All")))
                    history.undo();
            };
            const double replaceAll = measure(
                runs, [&] { outcome = find.replaceAll(query("unit1"), u"squad1").status; },
                undoReplaceAll);
            report.add(QStringLiteral("replace_all_%1").arg(tag), replaceAll, outcome);
            // Read while the step is still done. After measureUndo it is undone, and undoText
            // would name whatever lies below it.
            const QString step = history.undoText();
            const double undoReplace = measureUndo(runs, history);
            const double redoReplace = measureRedo(runs, history);
            report.add(QStringLiteral("undo_replace_all_%1").arg(tag), undoReplace,
                QStringLiteral("Undo ") + step);
            report.add(QStringLiteral("redo_replace_all_%1").arg(tag), redoReplace,
                QStringLiteral("Redo ") + step);
            // measureRedo left the replacement done, so this gives later measures the table
            // without it.
            undoReplaceAll();
        };
        // Undo and redo of each kind of step, done once: every run undoes or
        // redoes that same step, so the table is the same for each.
        QUndoStack &steps = window.history().stack();
        // The step is made once, untimed, and is left done at the end. Its text is therefore at
        // `index() - 1`, the index being the number of steps done. Callers that need the former
        // table must undo the step themselves.
        const auto measureUndoRedo = [&](const char *name, const std::function<void()> &step) {
            step();
            const double undo = measureUndo(runs, steps);
            const double redo = measureRedo(runs, steps);
            report.add(QStringLiteral("undo_%1_%2").arg(QLatin1StringView(name), tag), undo,
                QStringLiteral("Undo ") + steps.text(steps.index() - 1));
            report.add(QStringLiteral("redo_%1_%2").arg(QLatin1StringView(name), tag), redo,
                QStringLiteral("Redo ") + steps.text(steps.index() - 1));
        };
        const auto measureFieldsAndRowBlocks = [&] {
            // A field put in after column 5 and one taken out: every row written
            // anew. Each measure goes back to the table as it was.
            const int stepsBase = steps.index();
            const auto backToStepsBase = [&] {
                while (steps.index() > stepsBase)
                    steps.undo();
            };
            // The new field's two texts are joined in one string and told apart by where they end:
            // "armor" ends at 5 and "int" at 8. Changing either text means changing these numbers
            // too.
            const auto insertFieldStep = [&] {
                // The name "armor" and the description "int".
                tabwick::insertField(window.history(), 6, { "armorint", { 5, 8 } }, 2);
            };
            const auto deleteFieldStep = [&] { tabwick::deleteField(window.history(), 6, 2); };
            const double insertField = measure(runs, insertFieldStep, backToStepsBase);
            const double deleteField = measure(runs, deleteFieldStep, backToStepsBase);
            // `measure` restores the table before a run, not after the last one, so the last
            // deletion is still done at this point.
            backToStepsBase();
            report.add(QStringLiteral("insert_field_%1").arg(tag), insertField,
                QStringLiteral("Insert Field after column 5"));
            report.add(QStringLiteral("delete_field_%1").arg(tag), deleteField,
                QStringLiteral("Delete Field of column 6"));
            measureUndoRedo("insert_field", insertFieldStep);
            backToStepsBase();
            measureUndoRedo("delete_field", deleteFieldStep);
            backToStepsBase();

            // 100,000 selected rows from the middle deleted in one step.
            const auto selectRows = [&] {
                // Both ends are included: for 1,000,000 rows the selection runs from row 500,000
                // to row 599,999, which makes 100,000 rows.
                grid.selectCell(0, rows / 2);
                grid.extendRowSelection(rows / 2 + 99999);
            };
            const double deleteRows = measure(
                runs, [&] { window.Button_CClick(nullptr); },
                [&] {
                    // Undoing comes before selecting, so that the selection is made on the full
                    // table and covers the same rows in each run.
                    backToStepsBase();
                    selectRows();
                });
            backToStepsBase();
            report.add(QStringLiteral("delete_rows_100000_%1").arg(tag), deleteRows,
                QStringLiteral("Delete 100,000 selected rows"));
            measureUndoRedo("delete_rows_100000", [&] {
                selectRows();
                window.Button_CClick(nullptr);
            });
            backToStepsBase();
        };
        if (findOnly) {
            tabwick::readCsvFile(grid, path);
            measureFindAndReplace();
            continue;
        }
        if (fieldsOnly) {
            tabwick::readCsvFile(grid, path);
            // Starts the history anew for the table just read. The step counts used as a base
            // below then belong to this file alone.
            window.history().startAfterRead();
            measureFieldsAndRowBlocks();
            continue;
        }

        // Each open starts from a small table, as after start-up.
        const auto fromSmallTable = [&] { tabwick::readCsvFile(grid, small); };
        // The small table is read before each run, so the timed part does not include releasing
        // the previous large one.
        const double open = measure(
            runs, [&] { tabwick::readCsvFile(grid, path); }, fromSmallTable);
        // The order counts: first the large table is dropped, then the peak is reset, then the
        // present size is read, and only then is the file opened. With 100 MB resident before and
        // a peak of 400 MB after, the open is charged with 300 MB. The generated bytes held by
        // this loop are in both numbers and cancel out.
        fromSmallTable();
        const bool peakKnown = resetPeakMemory();
        const qint64 before = statusBytes("VmRSS:");
        tabwick::readCsvFile(grid, path);
        const qint64 peak = peakKnown ? statusBytes("VmHWM:") - before : 0;
        report.add(QStringLiteral("open_%1").arg(tag), open,
            QStringLiteral("%1, %2, peak +%3 MB for a %4 MB file")
                .arg(throughput(size, open), ratioText(open / memchrFloor, "memchr"))
                .arg(double(peak) / 1e6, 0, 'f', 0)
                .arg(double(size) / 1e6, 0, 'f', 0),
            open / memchrFloor, peak);

        const double paint = measure(
            runs,
            [&] {
                tabwick::readCsvFile(grid, path);
                window.grab();
            },
            fromSmallTable);
        report.add(QStringLiteral("open_and_paint_%1").arg(tag), paint,
            QStringLiteral("open, then the whole window painted"));
        if (openOnly)
            continue;

        // What hashing the bytes as they come in adds to the open.
        const auto readAndSplit = [&](quint64 *checksum) {
            // Opened anew for each run and without QFile's own buffer, and the grid is not
            // involved: this is the reading and splitting part of an open. A null `checksum` asks
            // for no hashing.
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
                qFatal("cannot read %s", qPrintable(path));
            tabwick::readCsv(file, tabwick::LongestCsvLine, checksum);
        };
        quint64 checksum = 0;
        const double unhashed = measure(runs, [&] { readAndSplit(nullptr); });
        const double hashed = measure(runs, [&] { readAndSplit(&checksum); });
        // The difference of two medians. With 110 ms hashed, 100 ms unhashed and an open of 200 ms
        // it is 10 ms, or 5.0% of the open. On short runs noise can make it negative.
        report.add(QStringLiteral("checksum_in_open_%1").arg(tag), hashed - unhashed,
            QStringLiteral("read and split %1 ms with the checksum, %2 ms without: %3% of the open")
                .arg(hashed, 0, 'f', 1)
                .arg(unhashed, 0, 'f', 1)
                .arg(100 * (hashed - unhashed) / open, 0, 'f', 1),
            (hashed - unhashed) / open);

        tabwick::readCsvFile(grid, path);
        const QString saved = folder.filePath(QStringLiteral("saved.csv"));
        // Each run writes the same path again, so only one saved copy takes up disk space.
        const double save = measure(runs, [&] { tabwick::writeCsvFile(grid.table(), saved); });
        report.add(QStringLiteral("save_%1").arg(tag), save,
            QStringLiteral("%1, %2").arg(
                throughput(size, save), ratioText(save / readFloor, "read")),
            save / readFloor);

        // Set outside the timed work, so the figure is that of the search handler alone.
        window.ui().search->setText(QStringLiteral("no such cell"));
        const double miss = measure(
            runs, [&] { window.Button_FClick(nullptr); }, fromFirstCell);
        report.add(QStringLiteral("search_no_match_%1").arg(tag), miss,
            QStringLiteral("every cell compared, %1").arg(ratioText(miss / memchrFloor, "memchr")),
            miss / memchrFloor);
        window.ui().search->setText(QString::fromLatin1(LastCellText));
        const double last = measure(
            runs, [&] { window.Button_FClick(nullptr); }, fromFirstCell);
        // Rows count from 0. Ending on any other row would mean that the search stopped early and
        // that its time does not stand for a pass over the whole table.
        if (grid.currentRow() != rows - 1)
            qFatal("the search did not find the last cell");
        report.add(QStringLiteral("search_last_cell_%1").arg(tag), last,
            QStringLiteral("the only match is the last cell"));

        // The measures from here to the end of the loop run on 1,000,000 rows only; smaller files
        // stop here and the largest one stopped further up.
        if (rows < 1000000)
            continue;

        // These runs are not undone: the inserts lengthen the table row by row and the deletions
        // that follow shorten it again.
        const double insert = measure(
            runs, [&] { window.Button_IClick(nullptr); }, fromFirstCell);
        const double remove = measure(
            runs, [&] { window.Button_CClick(nullptr); }, fromFirstCell);
        report.add(QStringLiteral("insert_row_1_%1").arg(tag), insert, QStringLiteral("Insert"));
        report.add(QStringLiteral("delete_row_1_%1").arg(tag), remove, QStringLiteral("Delete"));
        // The row count is asked for before each run, because every duplicate makes the table
        // longer.
        const double duplicate = measure(
            runs, [&] { window.Button_DClick(nullptr); },
            [&] { grid.selectCell(0, grid.rowCount() - 1); });
        report.add(
            QStringLiteral("duplicate_last_%1").arg(tag), duplicate, QStringLiteral("Duplicate"));

        // The cell is selected inside the step, as the measure before it leaves the current cell
        // elsewhere.
        measureUndoRedo("insert_row_1", [&] {
            fromFirstCell();
            window.Button_IClick(nullptr);
        });
        measureUndoRedo("delete_row_1", [&] {
            fromFirstCell();
            window.Button_CClick(nullptr);
        });
        measureUndoRedo("duplicate_last", [&] {
            grid.selectCell(0, grid.rowCount() - 1);
            window.Button_DClick(nullptr);
        });
        measureFieldsAndRowBlocks();

        // Counts on through the journal measure below as well, so that each write puts in a number
        // not written before and is a real change.
        int edits = 0;
        measureUndoRedo("edit_cell", [&] {
            fromFirstCell();
            window.ui().Edit->setText(QString::number(++edits));
            char enter = '\r';
            window.EditKeyPress(nullptr, enter);
        });

        measureFindAndReplace();

        // The window's match list taking ten million matches and painting.
        window.showFindReplace();
        // The cast is unchecked. It holds as long as the first table view in the dialog has the
        // match list itself as its model; a proxy model in between would break it.
        FindReplaceDialog &dialog = window.findReplaceDialog();
        auto &matchList
            = static_cast<tabwick::MatchListModel &>(*dialog.findChild<QTableView *>()->model());
        // Columns go round from 0 to 19 and rows from 2 to the last one, so every position lies in
        // the table. Entry 1,000,000 gets column 0 and row 2 + 1,000,000 % 999,998, which is row
        // 4.
        std::vector<tabwick::CellPosition> many(10000000);
        for (size_t i = 0; i < many.size(); ++i)
            many[i] = { int(i % Columns), 2 + int(i % size_t(rows - 2)) };
        std::vector<tabwick::CellPosition> matches;
        const double list = measure(
            runs,
            [&] {
                matchList.setMatches(std::move(matches));
                // The list is moved into the model, which leaves `matches` without it. The ten
                // million positions are copied back in the preparation, so the copying is not
                // timed.
                dialog.grab();
            },
            [&] { matches = many; });
        report.add(QStringLiteral("match_list_10000000"), list,
            QStringLiteral("10,000,000 matches into the list, then the window painted"));
        matchList.clear();
        dialog.hide();

        // A cell written as a step of a history with a journal, against the
        // same on a history without one.
        const auto cellWrites = [&](tabwick::TableHistory &history) {
            // One write is very short, so many are made, and an odd number of them. They go round
            // 1,000 rows of column 1: with `edits` at 2, the cell is in row 4.
            return measure(1001, [&] {
                ++edits;
                tabwick::writeCell(history, 1, 2 + edits % 1000, QByteArray::number(edits));
            });
        };
        {
            tabwick::TableHistory bare(grid);
            const double unjournaled = cellWrites(bare);
            // The journal writer is declared after the history it records and so is destroyed
            // before it. The inner block ends both before the recovery measure starts.
            tabwick::TableHistory recorded(grid);
            tabwick::JournalWriter journal(
                recorded, folder.filePath(QStringLiteral("bench-journal")));
            journal.setDocument({ path, 0, 0, 0, 0 });
            const double journaled = cellWrites(recorded);
            report.add(QStringLiteral("journal_per_step_%1").arg(tag), journaled - unjournaled,
                QStringLiteral("a cell written: %1 ms with its journal record, %2 ms without "
                               "(medians of 1,001)")
                    .arg(journaled, 0, 'f', 3)
                    .arg(unjournaled, 0, 'f', 3));
        }

        // Recovery: 100,000 steps of a journal read and made again on the
        // file just read, beyond the open itself.
        std::vector<tabwick::JournalRecord> records;
        // Multiplying by 7919 scatters the edits over the table in place of going down row by row.
        // For i = 127 the product is 1,005,713, the remainder by 999,999 is 5,714, and so the cell
        // is in column 7, row 5,715. The product has to fit an int, which it does up to i =
        // 271,181; a much longer journal needs a wider type.
        for (int i = 0; i < 100000; ++i) {
            tabwick::TableStep step { tabwick::TableStep::Kind::EditCell, i % Columns,
                1 + (i * 7919) % (rows - 1), 0, QByteArray::number(i), {}, {} };
            records.push_back({ tabwick::JournalRecord::Move::Step, std::move(step) });
        }
        // A journal is the encoded document followed by its encoded records, simply joined in
        // order.
        QByteArray journal = tabwick::encodeJournalDocument({ path, 0, 0, 0, 0 });
        for (const tabwick::JournalRecord &record : records)
            journal += tabwick::encodeJournalRecord(record);
        const double recovery = measure(
            runs,
            [&] {
                // As the window replays: with the grid hidden meanwhile.
                const tabwick::Journal read = tabwick::readJournal(journal);
                grid.hide();
                const qsizetype made = tabwick::replayJournal(window.history(), read.records);
                grid.show();
                // A replay that stops early would look fast, so anything short of the 100,000
                // steps ends the run.
                if (made != 100000)
                    qFatal("the journal was not replayed whole");
            },
            [&] { tabwick::readCsvFile(grid, path); });
        report.add(QStringLiteral("recover_100000_steps_%1").arg(tag), recovery,
            QStringLiteral("a %1 MB journal read and its 100,000 steps made again")
                .arg(double(journal.size()) / 1e6, 0, 'f', 1));

        // Mounts cells after an ordinary one, so every selection fills the
        // drop-down with all 10,000 entries.
        int row = 2;
        // The preparation moves to column 2 of the next row and the timed call to column 1 of that
        // same row, so each run is a real change of cell. The first row used is 3.
        const double select = measure(
            runs, [&] { grid.selectCell(1, row); }, [&] { grid.selectCell(2, ++row); });
        // With fewer entries the figure would not be that of a full drop-down.
        if (window.ui().Elements->count() != 10000)
            qFatal("the drop-down was not filled");
        report.add(QStringLiteral("select_mounts_cell"), select,
            QStringLiteral("drop-down filled with 10,000 entries"));

        // Sorting all units by a text column and by a column of numbers,
        // each sort undone before the next; the peak is what the process
        // grew by while one sort ran, the step it leaves included.
        const auto measureSort = [&](const char *name, int column) {
            // The steps of the measures before this one stay on the stack, so the sort is undone
            // down to this index and no further.
            const int base = steps.index();
            const auto sortBy = [&] {
                grid.selectCell(column, 2);
                window.SortAscendingAction->trigger();
            };
            const auto backToBase = [&] {
                while (steps.index() > base)
                    steps.undo();
            };
            const double sort = measure(runs, sortBy, backToBase);
            backToBase();
            const bool peakKnown = resetPeakMemory();
            const qint64 before = statusBytes("VmRSS:");
            sortBy();
            // The undo measure and the texts below take the sort to be exactly one step, at index
            // `base`. A sort that changed nothing or made several steps would make them wrong.
            if (steps.index() != base + 1)
                qFatal("the sort made no step");
            const qint64 peak = peakKnown ? statusBytes("VmHWM:") - before : 0;
            // Unlike measureUndo, this makes the sort again before each run in place of redoing
            // it, so what is undone is a fresh step.
            const double undo = measure(
                runs, [&] { steps.undo(); },
                [&] {
                    backToBase();
                    sortBy();
                });
            backToBase();
            // The sort is undone by now, but its step still lies on the stack to be redone, so
            // text(base) gives its name.
            report.add(QStringLiteral("sort_%1_%2").arg(QLatin1StringView(name), tag), sort,
                QStringLiteral("%1, peak +%2 bytes a row")
                    .arg(steps.text(base))
                    .arg(double(peak) / rows, 0, 'f', 1),
                0, peak);
            report.add(QStringLiteral("undo_sort_%1_%2").arg(QLatin1StringView(name), tag), undo,
                QStringLiteral("Undo ") + steps.text(base));
        };
        // From here on large blocks come straight from the system and go
        // back to it, so the peak of resident memory shows what a sort takes
        // (glibc otherwise reuses freed heap, and the peak would read low).
        mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
        measureSort("text", 5);
        // The same column as in the text sort, in a file of the same shape whose column 5 holds
        // numbers. The two sorts thus differ in what they compare and not in where it is found.
        const QString numbers = folder.filePath(QStringLiteral("numbers-%1.csv").arg(tag));
        writeFile(numbers, generateUnitsFile(rows, Columns, 20261215, 5));
        tabwick::readCsvFile(grid, numbers);
        window.history().startAfterRead();
        measureSort("numbers", 5);

        // Relies on the numbers file that is still in the grid from the sort above.
        measureFilters(tag, runs, memchrFloor);
    }

    // Set Column over the 1,000,000 units of a file whose column 5,
    // "field5", holds numbers such as -1234.5: the step, its undo and redo.
    if (!checkEntriesOnly && !findOnly && !compareOnly && !fieldsOnly) {
        // Written again even if the loop has already made it, because with --set-column the loop
        // does not run.
        const QString path = folder.filePath(QStringLiteral("numbers-1000000.csv"));
        writeFile(path, generateUnitsFile(1000000, Columns, 20261215, 5));
        tabwick::readCsvFile(grid, path);
        window.history().startAfterRead();
        const int runs = 5;
        QUndoStack &steps = window.history().stack();
        // Worked out once for all runs. The rows stay right because each step is undone before the
        // next run.
        const std::vector<int> rows = tabwick::unitRows(grid.table());
        const auto setColumn = [&] {
            const tabwick::SetColumnOutcome outcome
                = tabwick::setColumn(window.history(), 5, rows, u"round(field5 * 1.1)", nullptr);
            // The history was started anew and is undone to its beginning before each run, so a
            // successful call leaves exactly one step. This catches both a refusal and a call that
            // wrote nothing.
            if (!outcome.refusal.isEmpty() || steps.index() != 1)
                qFatal("Set Column made no step: %s", qPrintable(outcome.refusal));
        };
        const auto backToRead = [&] {
            while (steps.canUndo())
                steps.undo();
        };
        // The values alone, without the step that writes them; each with the
        // processor time it took, which a busy machine stretches less.
        const auto processorNote = [](double ms) {
            return QStringLiteral("%1 ms of processor time").arg(ms, 0, 'f', 0);
        };
        double processor = 0;
        // Set beside the next measure, this tells how much of Set Column is working out the values
        // and how much is writing them as a step.
        const double values = measure(
            runs,
            [&] {
                if (tabwick::evaluateColumn(grid.table(), 5, rows, u"round(field5 * 1.1)").status
                    != tabwick::ColumnResults::Status::Done)
                    qFatal("round(field5 * 1.1) failed");
            },
            {}, &processor);
        report.add(QStringLiteral("set_column_values_1000000"), values,
            QStringLiteral("the values of round(field5 * 1.1), nothing written; ")
                + processorNote(processor));
        // The last run leaves the step done, so undoText names it and measureUndo can start from
        // it. Each call puts its own value in `processor`, which must be used before the next
        // call.
        const double set = measure(runs, setColumn, backToRead, &processor);
        report.add(QStringLiteral("set_column_1000000"), set,
            QStringLiteral("%1: round(field5 * 1.1); ").arg(steps.undoText())
                + processorNote(processor));
        const double undo = measureUndo(runs, steps, &processor);
        report.add(QStringLiteral("undo_set_column_1000000"), undo,
            QStringLiteral("Undo; ") + processorNote(processor));
        const double redo = measureRedo(runs, steps, &processor);
        report.add(QStringLiteral("redo_set_column_1000000"), redo,
            QStringLiteral("Redo; ") + processorNote(processor));
        backToRead();
    }
    if (setColumnOnly) {
        report.finish();
        return 0;
    }

    // Check Entries on 1,000,000 units whose six keyword columns hold 0 to 6
    // entries each, against six lists of 10,000 values; 100,000 entries are
    // typos, each one edit from a known name.
    if (!findOnly && !compareOnly && !fieldsOnly) {
        tabwick::ReferenceLists lists;
        std::array<QList<QByteArray>, tabwick::ReferenceFileCount> names;
        for (size_t i = 0; i < lists.size(); ++i) {
            lists[i] = tabwick::parseReferenceList(generateEntryReferenceFile(10000, quint32(i)));
            // Takes the name from between the first character and the semicolon. When the
            // semicolon is at index 4, sliced(1, 3) gives the three characters before it. Each
            // value must contain a semicolon.
            for (const QByteArray &value : lists[i].Values)
                names[i].append(value.sliced(1, value.indexOf(';') - 1));
        }
        const QString path = folder.filePath(QStringLiteral("entries-1000000.csv"));
        writeFile(path, generateEntriesFile(1000000, names, 100000, 20261217));
        tabwick::readCsvFile(grid, path);
        window.history().startAfterRead();
        const int runs = 5;

        tabwick::EntryCheckSession session(window.history(), lists);
        // The first check also builds each list's index for suggestions.
        const double first = measure(1, [&] { session.check(); });
        report.add(QStringLiteral("check_entries_first_1000000"), first,
            QStringLiteral("the first check: %1").arg(session.status()));
        const double check = measure(runs, [&] { session.check(); });
        report.add(QStringLiteral("check_entries_1000000"), check, session.status());

        CheckEntriesDialog dialog(session);
        dialog.show();
        // The check is made again before each paint, so the window paints a list that has just
        // been filled.
        const double list = measure(
            runs, [&] { dialog.grab(); }, [&] { session.check(); });
        report.add(QStringLiteral("check_entries_list_shown"), list,
            QStringLiteral("the window painted with %1 lines")
                .arg(session.problemList().rowCount()));
        dialog.hide();

        // Fix All's step on the problems found, then its undo and redo.
        const tabwick::KnownEntries known(lists);
        const tabwick::EntryCheck found = tabwick::checkEntries(grid.table(), known);
        // Holds 0 to count - 1, which selects every problem found.
        std::vector<int> lines(size_t(found.count()));
        std::iota(lines.begin(), lines.end(), 0);
        QUndoStack &steps = window.history().stack();
        const auto backToRead = [&] {
            while (steps.canUndo())
                steps.undo();
        };
        int fixed = 0;
        const double fix = measure(
            runs, [&] { fixed = tabwick::fixEntries(window.history(), found, lines, known); },
            backToRead);
        report.add(QStringLiteral("fix_all_entries_1000000"), fix,
            QStringLiteral("the step %1").arg(steps.undoText()));
        const double undo = measureUndo(runs, steps);
        report.add(QStringLiteral("undo_fix_all_entries_1000000"), undo,
            QStringLiteral("Undo %1 entries fixed").arg(fixed));
        const double redo = measureRedo(runs, steps);
        report.add(QStringLiteral("redo_fix_all_entries_1000000"), redo, QStringLiteral("Redo"));
        backToRead();
        session.check();
        // Here the session does the work, including the new check after the fixes. Its list of
        // problems must fit the table when fixAll starts, so undoing is followed by a check.
        const double fixAll = measure(
            runs, [&] { session.fixAll(); },
            [&] {
                backToRead();
                session.check();
            });
        report.add(QStringLiteral("fix_all_and_check_again_1000000"), fixAll, session.status());
    }

    // Compare With: two versions of a file of 100,000 units by 120 fields
    // that differ in about 1% of the cells and by 100 units each way, the
    // same with two fields only in the other, and a file of 1,000,000 units
    // by 20 fields against itself with about 10,000 cells changed.
    if (!checkEntriesOnly && !findOnly && !fieldsOnly) {
        const auto measureCompare = [&](int units, int columns, int changes, int unitsEachWay,
                                        int addedFields) {
            // Names both the files and the results. The two runs of 100,000 units by 120 fields
            // differ only in their added fields, so these are part of the name: "100000x120" and
            // "100000x120_2_fields_only_there".
            const QString tag = QStringLiteral("%1x%2").arg(units).arg(columns)
                + (addedFields > 0 ? QStringLiteral("_%1_fields_only_there").arg(addedFields)
                                   : QString());
            const QString mine = folder.filePath(QStringLiteral("mine-%1.csv").arg(tag));
            const QString theirs = folder.filePath(QStringLiteral("theirs-%1.csv").arg(tag));
            // Two lines more than there are units, for the two rows above the first unit.
            const QByteArray generated = generateUnitsFile(units + 2, columns, 20261217);
            writeFile(mine, generated);
            // Made from the bytes of the first file, so the two differ only by the changes asked
            // for here.
            writeFile(theirs,
                generateChangedUnitsFile(
                    generated, changes, unitsEachWay, unitsEachWay, 7, addedFields));
            const int runs = 5;
            tabwick::CompareSession session(window.history());
            const double open = measure(runs, [&] { tabwick::readCsvFile(grid, mine); });
            window.history().startAfterRead();
            // The other file is read again in each run, so its reading is part of the figure.
            const double compare = measure(runs, [&] { session.compareWith(theirs); });
            report.add(QStringLiteral("compare_open_%1").arg(tag), open,
                QStringLiteral("this file opened"));
            report.add(QStringLiteral("compare_read_and_compare_%1").arg(tag), compare,
                QStringLiteral("the other read and compared: %1").arg(session.status()));

            CompareDialog dialog(session);
            dialog.show();
            const double list = measure(runs, [&] { dialog.grab(); });
            report.add(QStringLiteral("compare_list_shown_%1").arg(tag), list,
                QStringLiteral("the window painted with %1 lines")
                    .arg(session.differenceList().rowCount()));
            dialog.hide();

            QUndoStack &steps = window.history().stack();
            // Comparing again is as needed as undoing: the differences point at rows of the table,
            // and a list made after taking changes would not fit the table as read.
            const auto backToRead = [&] {
                while (steps.canUndo())
                    steps.undo();
                session.compare();
            };
            // Selects all differences by their indexes. It is built once, because comparing the
            // same two tables again gives the same number of lines.
            std::vector<int> lines(session.differenceList().comparison().lines.size());
            std::iota(lines.begin(), lines.end(), 0);
            // The step alone, without the comparison that follows it; takeAll further down is
            // measured with both.
            const double take = measure(
                runs,
                [&] {
                    tabwick::takeTheirs(window.history(), session.otherTable(),
                        session.differenceList().comparison(), lines);
                },
                backToRead);
            report.add(QStringLiteral("take_theirs_for_all_%1").arg(tag), take,
                QStringLiteral("the step %1").arg(steps.undoText()));
            const double undo = measureUndo(runs, steps);
            report.add(QStringLiteral("undo_take_theirs_for_all_%1").arg(tag), undo,
                QStringLiteral("Undo"));
            const double takeAll = measure(
                runs, [&] { session.takeAll(); }, backToRead);
            report.add(QStringLiteral("take_all_and_compare_again_%1").arg(tag), takeAll,
                session.status());
            backToRead();
        };
        // 120,000 changes among 100,000 by 120 cells are 1%. The last call asks for 10,000 among
        // 20,000,000, or 0.05%, with no units missing on either side.
        measureCompare(100000, 120, 120000, 100, 0);
        measureCompare(100000, 120, 120000, 100, 2);
        measureCompare(1000000, 20, 10000, 0, 0);
    }
    report.finish();
    return 0;
}
