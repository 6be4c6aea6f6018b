#include "cellwrite.h"
#include "replacecells.h"
#include "rowcommands.h"
#include "tableeditor.h"
#include "tablehistory.h"
#include "tablestep.h"

#include <QRandomGenerator>
#include <QTest>

#include <vector>

using namespace tabwick;

namespace {

const QString NoChanges = QStringLiteral(" File has no changes");
const QString Saved = QStringLiteral(" File has been saved");
const QString Unsaved = QStringLiteral(" File has unsaved changes");

// The table as plain rows of cells, with its fixed header row: what every
// step must leave behind, and what undo and redo must bring back.
struct PlainTable
{
    std::vector<std::vector<QByteArray>> rows;
    int columns = 0;
    int fixedRows = 0;

    static PlainTable of(const CellTable &table)
    {
        PlainTable plain;
        plain.columns = table.columnCount();
        plain.fixedRows = table.fixedRows();
        for (int row = 0; row < table.rowCount(); ++row) {
            auto &cells = plain.rows.emplace_back();
            for (int column = 0; column < table.columnCount(); ++column)
                cells.push_back(table.cell(column, row).toByteArray());
        }
        return plain;
    }

    bool operator==(const PlainTable &) const = default;

    QByteArray dump() const
    {
        QByteArray text = "fixed " + QByteArray::number(fixedRows) + ", columns "
            + QByteArray::number(columns) + ":";
        for (const auto &row : rows) {
            text += " [";
            for (const QByteArray &cell : row)
                text += cell + '|';
            text += ']';
        }
        return text;
    }
};

// A table of three columns with a fixed header row and `units` rows below
// it, and its history; no widget shows it.
struct Editor
{
    explicit Editor(int units, qsizetype byteBudget = TableHistory::DefaultByteBudget)
        : history(editor, byteBudget)
    {
        CellTable &table = editor.table();
        table.setColumnCount(3);
        table.setRowCount(units + 1);
        for (int row = 0; row <= units; ++row) {
            for (int column = 0; column < 3; ++column)
                table.setCell(
                    column, row, "r" + QByteArray::number(row) + "c" + QByteArray::number(column));
        }
        table.setFixedRows(1);
        history.startAfterRead();
        status = NoChanges;
        QObject::connect(
            &history, &TableHistory::statusChanged, [this](const QString &text) { status = text; });
    }

    const CellTable &table() const { return editor.table(); }
    PlainTable plain() const { return PlainTable::of(editor.table()); }

    CellTableEditor editor;
    TableHistory history;
    QString status;
};

} // namespace

Q_DECLARE_METATYPE(TextEncoding)

class TestHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void randomStepsUndoAndRedoExactly_data();
    void randomStepsUndoAndRedoExactly();
    void deleteOfTheLastUnitRowComesBackUnderAFixedHeader();
    void statusFollowsTheCleanState();
    void startTableIsBlank();
    void unchangedWriteAddsNoStep();
    void oldestStepsGoWhenTheHistoryHoldsTooMuch();
    void droppingLeavesRoomForLaterSteps();
    void replaceAllIsOneStep_data();
    void replaceAllIsOneStep();
    void replaceThatChangesNothingAddsNoStep_data();
    void replaceThatChangesNothingAddsNoStep();
};

void TestHistory::randomStepsUndoAndRedoExactly_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("units");
    for (const quint32 seed : { 1u, 2u, 3u, 4u, 5u })
        QTest::addRow("seed %u, small table", seed) << seed << 2;
    for (const quint32 seed : { 11u, 12u, 13u })
        QTest::addRow("seed %u, larger table", seed) << seed << 12;
}

// Random writes and row commands, some of which empty the table down to its
// header (which then stops being fixed); every state is kept in a plain
// model. Undo and redo in random order must give exactly the state the
// model has for that point, and undo all the table as it started. Each move
// the history reports, replayed as a step of its own on a second table,
// keeps that table equal to the first.
void TestHistory::randomStepsUndoAndRedoExactly()
{
    QFETCH(quint32, seed);
    QFETCH(int, units);
    QRandomGenerator random(seed);
    Editor editor(units);
    const CellTable &table = editor.table();
    QUndoStack &stack = editor.history.stack();
    Editor mirror(units);
    int replayed = 0;
    QObject::connect(
        &editor.history, &TableHistory::moved, [&](TableHistory::Move, const TableStep &change) {
            QVERIFY(replayStep(mirror.history, change));
            ++replayed;
        });

    std::vector<PlainTable> states { editor.plain() };
    for (int i = 0; i < 400; ++i) {
        const int action = random.bounded(10);
        if (action < 2 && stack.canUndo()) {
            stack.undo();
        } else if (action < 3 && stack.canRedo()) {
            stack.redo();
        } else {
            // A current cell anywhere below the fixed rows, when there is one.
            std::optional<CellPosition> current;
            if (table.rowCount() > table.fixedRows())
                current = CellPosition { int(random.bounded(3)),
                    table.fixedRows() + int(random.bounded(table.rowCount() - table.fixedRows())) };
            const int before = stack.index();
            PlainTable expected = editor.plain();
            switch (random.bounded(5)) {
            case 0:
            case 1: {
                if (!current)
                    continue;
                const QByteArray text
                    = "w" + QByteArray::number(i) + QByteArray(random.bounded(3), ',');
                writeCell(editor.history, current->column, current->row, text);
                expected.rows[size_t(current->row)][size_t(current->column)] = text;
                break;
            }
            case 2:
                insertRow(editor.history, current);
                expected.rows.insert(
                    expected.rows.begin() + (current ? current->row : int(expected.rows.size())),
                    std::vector<QByteArray>(size_t(expected.columns)));
                break;
            case 3:
                duplicateRow(editor.history, current);
                if (!current) {
                    QCOMPARE(stack.index(), before);
                    continue;
                }
                expected.rows.push_back(expected.rows[size_t(current->row)]);
                break;
            case 4:
                deleteRow(editor.history, current);
                if (!current) {
                    QCOMPARE(stack.index(), before);
                    continue;
                }
                expected.rows.erase(expected.rows.begin() + current->row);
                // The header row is never left alone as a fixed row.
                if (expected.rows.size() <= size_t(expected.fixedRows))
                    expected.fixedRows = 0;
                break;
            }
            QCOMPARE(stack.index(), before + 1);
            states.resize(size_t(before) + 1);
            states.push_back(expected);
        }
        QVERIFY2(editor.plain() == states[size_t(stack.index())],
            editor.plain().dump() + " expected " + states[size_t(stack.index())].dump());
        QVERIFY2(mirror.plain() == editor.plain(), mirror.plain().dump());
        QCOMPARE(mirror.history.stack().count(), replayed);
    }
    QVERIFY(stack.count() > 50);

    while (stack.canUndo())
        stack.undo();
    QVERIFY2(editor.plain() == states.front(), editor.plain().dump());
    QCOMPARE(editor.status, NoChanges);
    while (stack.canRedo())
        stack.redo();
    QVERIFY2(editor.plain() == states.back(), editor.plain().dump());
    QVERIFY2(mirror.plain() == states.back(), mirror.plain().dump());
    // The replayed steps go back one by one to the table as it started.
    mirror.history.stack().setIndex(0);
    QVERIFY2(mirror.plain() == states.front(), mirror.plain().dump());
}

void TestHistory::deleteOfTheLastUnitRowComesBackUnderAFixedHeader()
{
    Editor editor(1);
    deleteRow(editor.history, CellPosition { 2, 1 });
    QCOMPARE(editor.table().rowCount(), 1);
    QCOMPARE(editor.table().fixedRows(), 0);

    editor.history.stack().undo();
    QCOMPARE(editor.table().rowCount(), 2);
    QCOMPARE(editor.table().fixedRows(), 1);
    QCOMPARE(editor.table().cell(2, 1), QByteArrayView("r1c2"));
}

void TestHistory::statusFollowsTheCleanState()
{
    Editor editor(3);
    QUndoStack &stack = editor.history.stack();

    writeCell(editor.history, 1, 2, "edited");
    QCOMPARE(editor.status, Unsaved);
    stack.undo();
    QCOMPARE(editor.status, NoChanges);
    stack.redo();
    QCOMPARE(editor.status, Unsaved);

    editor.history.markSaved();
    editor.status = Saved;
    deleteRow(editor.history, CellPosition { 0, 1 });
    QCOMPARE(editor.status, Unsaved);
    stack.undo();
    QCOMPARE(editor.status, Saved);
    stack.undo();
    // The state that was read is no longer the one on disk.
    QCOMPARE(editor.status, Unsaved);

    QVERIFY(editor.history.holdsUnsavedWork());

    // A new blank table is on no disk at all: going back to it reads unsaved,
    // but holds no work to lose.
    editor.history.startAfterNew();
    QCOMPARE(editor.status, Unsaved);
    QCOMPARE(stack.count(), 0);
    QVERIFY(!editor.history.holdsUnsavedWork());
    insertRow(editor.history, CellPosition { 0, 1 });
    QVERIFY(editor.history.holdsUnsavedWork());
    stack.undo();
    QCOMPARE(editor.status, Unsaved);
    QVERIFY(!editor.history.holdsUnsavedWork());
}

// The table a history starts with before any read is a blank one too.
void TestHistory::startTableIsBlank()
{
    CellTableEditor editor;
    editor.table().setColumnCount(1);
    editor.table().setRowCount(2);
    TableHistory history(editor);
    QString status;
    QObject::connect(
        &history, &TableHistory::statusChanged, [&](const QString &text) { status = text; });
    QVERIFY(!history.holdsUnsavedWork());
    writeCell(history, 0, 0, "x");
    QVERIFY(history.holdsUnsavedWork());
    history.stack().undo();
    QCOMPARE(status, Unsaved);
    QVERIFY(!history.holdsUnsavedWork());
}

void TestHistory::unchangedWriteAddsNoStep()
{
    Editor editor(2);
    writeCell(editor.history, 0, 1, "r1c0");
    QCOMPARE(editor.history.stack().count(), 0);
    QCOMPARE(editor.status, NoChanges);

    // Row commands always read as a change, even without a row to take.
    deleteRow(editor.history, std::nullopt);
    QCOMPARE(editor.history.stack().count(), 0);
    QCOMPARE(editor.status, Unsaved);
}

void TestHistory::oldestStepsGoWhenTheHistoryHoldsTooMuch()
{
    Editor editor(3, 60);
    QUndoStack &stack = editor.history.stack();
    const QByteArray a(40, 'a'), b(40, 'b'), c(40, 'c');
    // Each write keeps the text it replaced: 4 + 40 + 40 bytes, then 4 more.
    writeCell(editor.history, 1, 1, a);
    writeCell(editor.history, 1, 1, b);
    writeCell(editor.history, 1, 1, c);
    editor.history.markSaved();
    editor.status = Saved;
    writeCell(editor.history, 1, 2, "d");
    QCoreApplication::processEvents();

    // The two oldest steps go; the saved state stays within reach.
    QCOMPARE(editor.history.heldBytes(), 44);
    QCOMPARE(stack.count(), 2);
    QCOMPARE(stack.index(), 2);
    stack.undo();
    QCOMPARE(editor.status, Saved);
    QCOMPARE(editor.table().cell(1, 2), QByteArrayView("r2c1"));
    stack.undo();
    QCOMPARE(editor.table().cell(1, 1), QByteArrayView(b));
    QCOMPARE(editor.status, Unsaved);
    QVERIFY(!stack.canUndo());
    stack.redo();
    stack.redo();
    QCOMPARE(editor.table().cell(1, 1), QByteArrayView(c));
    QCOMPARE(editor.table().cell(1, 2), QByteArrayView("d"));
}

// Once over the budget, the history drops to three quarters of it, so the
// next steps are kept as they come instead of each one costing a rebuild.
void TestHistory::droppingLeavesRoomForLaterSteps()
{
    Editor editor(1, 80);
    QUndoStack &stack = editor.history.stack();
    // Each write keeps the 10 bytes it replaced.
    const auto writeTen = [&](int round) {
        writeCell(editor.history, 1, 1, QByteArray(10, char('a' + round % 26)));
        QCoreApplication::processEvents();
    };
    writeTen(0); // keeps "r1c1"
    for (int round = 1; round <= 8; ++round)
        writeTen(round);
    QVERIFY(editor.history.heldBytes() <= 60);
    const int kept = stack.count();
    writeTen(9);
    QCOMPARE(stack.count(), kept + 1);
    QCOMPARE(editor.table().cell(1, 1), QByteArrayView(QByteArray(10, 'j')));
    // Rounds oldestKept to 9 are kept; undoing them all gives the text of
    // the round before.
    const int oldestKept = 10 - stack.count();
    while (stack.canUndo())
        stack.undo();
    QCOMPARE(editor.table().cell(1, 1), QByteArrayView(QByteArray(10, char('a' + oldestKept - 1))));
}

void TestHistory::replaceAllIsOneStep_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("inCellOnly"); // Replace in cell (1, 5) rather than Replace All
    QTest::addColumn<QString>("stepName");
    QTest::addColumn<QList<CellPosition>>("changed");

    QTest::newRow("every matching cell, the header row left alone")
        << QStringLiteral("C1") << false << QStringLiteral("Replace All (1,000 cells)")
        << QList<CellPosition> {};
    QTest::newRow("a single cell")
        << QStringLiteral("r7c2") << false << QStringLiteral("Replace All (1 cell)")
        << QList<CellPosition> { { 2, 7 } };
    QTest::newRow("Replace in the current cell")
        << QStringLiteral("c1") << true << QStringLiteral("Replace")
        << QList<CellPosition> { { 1, 5 } };
}

// One step holds the changed cells alone; undo brings back every byte, redo
// the replacement; the document status follows.
void TestHistory::replaceAllIsOneStep()
{
    QFETCH(QString, text);
    QFETCH(bool, inCellOnly);
    QFETCH(QString, stepName);
    QFETCH(QList<CellPosition>, changed);

    Editor editor(1000);
    const PlainTable before = editor.plain();
    const CellMatcher matcher(FindQuery { text, {} }, TextEncoding::Utf8);
    const ReplaceOutcome outcome = inCellOnly
        ? replaceInCell(editor.history, matcher, u"<\n>", { 1, 5 })
        : replaceAll(editor.history, matcher, u"<\n>");

    PlainTable after = before;
    if (changed.isEmpty()) {
        for (int row = 1; row <= 1000; ++row)
            changed.append({ 1, row });
    }
    for (const CellPosition &cell : changed) {
        QByteArray &bytes = after.rows[size_t(cell.row)][size_t(cell.column)];
        bytes.replace(text.toLower().toLatin1(), "<>");
    }
    QCOMPARE(outcome.cells, changed.size());
    QVERIFY(!outcome.unencodable);
    QUndoStack &stack = editor.history.stack();
    QCOMPARE(stack.count(), 1);
    QCOMPARE(stack.text(0), stepName);
    QCOMPARE(editor.plain(), after);
    QCOMPARE(editor.status, Unsaved);
    // The old text of each changed cell and where it lies, never the whole table.
    QVERIFY(editor.history.heldBytes() <= changed.size() * 32);

    stack.undo();
    QCOMPARE(editor.plain(), before);
    QCOMPARE(editor.status, NoChanges);
    stack.redo();
    QCOMPARE(editor.plain(), after);
    QCOMPARE(editor.status, Unsaved);
}

void TestHistory::replaceThatChangesNothingAddsNoStep_data()
{
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<std::optional<char32_t>>("unencodable");

    QTest::newRow("no cell matches") << TextEncoding::Utf8 << QStringLiteral("zzz")
                                     << QStringLiteral("x") << std::optional<char32_t>();
    QTest::newRow("each cell keeps its bytes") << TextEncoding::Utf8 << QStringLiteral("c1")
                                               << QStringLiteral("c1") << std::optional<char32_t>();
    QTest::newRow("a replacement the code page cannot hold")
        << TextEncoding::Windows1252 << QStringLiteral("c1") << QStringView(u"\u0142").toString()
        << std::optional<char32_t>(U'\u0142');
    QTest::newRow("the same in UTF-8 is written")
        << TextEncoding::Utf8 << QStringLiteral("zzz") << QStringView(u"\u0142").toString()
        << std::optional<char32_t>();
}

void TestHistory::replaceThatChangesNothingAddsNoStep()
{
    QFETCH(TextEncoding, encoding);
    QFETCH(QString, text);
    QFETCH(QString, replacement);
    QFETCH(std::optional<char32_t>, unencodable);

    Editor editor(3);
    editor.editor.table().setEncoding(encoding);
    const PlainTable before = editor.plain();
    const CellMatcher matcher(FindQuery { text, {} }, encoding);
    for (const bool inCellOnly : { false, true }) {
        const ReplaceOutcome outcome = inCellOnly
            ? replaceInCell(editor.history, matcher, replacement, { 1, 2 })
            : replaceAll(editor.history, matcher, replacement);
        QCOMPARE(outcome.cells, 0);
        QCOMPARE(outcome.unencodable, unencodable);
        QCOMPARE(editor.history.stack().count(), 0);
        QCOMPARE(editor.plain(), before);
        QCOMPARE(editor.status, NoChanges);
    }
}

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
