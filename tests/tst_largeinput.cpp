// Files a user should never meet but sometimes does: binary data, a line of
// 50 MB, a line of 100,000 fields, a 10 MB reference list. Each opens, shows
// and saves back without losing a byte.

#include "csvparser.h"
#include "csvwriter.h"
#include "editline.h"
#include "mainwindowfixture.h"
#include "scriptedprompter.h"
#include "textcodec.h"
#include "ui_tform1.h"

#include <QRandomGenerator>
#include <QTest>

class TestLargeInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void openEditAndSave_data();
    void openEditAndSave();
    void largeReferenceList();
};

void TestLargeInput::openEditAndSave_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QRandomGenerator random(42);
    QByteArray binary(1 << 20, Qt::Uninitialized);
    for (char &byte : binary)
        byte = char(random.bounded(256));
    binary.replace('\x1a', 'z'); // keep all of it: byte 26 would end the data
    binary.replace('\r', 'r');
    QTest::newRow("random bytes with NUL") << binary + '\n';
    QTest::newRow("50 MB without a line feed") << QByteArray(50 << 20, 'x');
    QByteArray wide;
    for (int i = 0; i < 100000; ++i)
        wide += (i ? "," : "") + QByteArray::number(i);
    QTest::newRow("a line of 100,000 fields") << wide + "\n" + wide + "\n";
}

// Opens the file, takes the last cell of the last row through the edit line
// and back, and saves: the file written must equal what the parser holds.
void TestLargeInput::openEditAndSave()
{
    QFETCH(QByteArray, bytes);
    ScriptedPrompter prompter;
    MainWindowFixture fixture;
    fixture.writeFile(QStringLiteral("in.csv"), bytes);
    prompter.fileAnswers << fixture.path(QStringLiteral("in.csv"))
                         << fixture.path(QStringLiteral("out.csv"));

    fixture.ui().Button_O->click();
    QVERIFY(prompter.failures.isEmpty());
    const tabwick::CellTable expected = tabwick::parseCsv(bytes);
    tabwick::StringGrid &grid = fixture.grid();
    QCOMPARE(grid.rowCount(), expected.rowCount());
    QCOMPARE(grid.columnCount(), expected.columnCount());

    const int lastColumn = grid.columnCount() - 1;
    const int lastRow = grid.rowCount() - 1;
    grid.selectCell(lastColumn, lastRow);
    const QByteArrayView last = expected.cell(lastColumn, lastRow);
    const bool editable = last.size() <= tabwick::EditLineLimit;
    QCOMPARE(fixture.ui().Edit->text(),
        tabwick::bytesToText(
            last.first(std::min(last.size(), tabwick::EditLineLimit)), expected.encoding()));
    QCOMPARE(fixture.ui().Edit->isReadOnly(), !editable);
    // Enter writes an editable text back unchanged, and never a cut one.
    QTest::keyClick(fixture.ui().Edit, Qt::Key_Return);
    QCOMPARE(grid.cell(lastColumn, lastRow), last);

    fixture.ui().Button_S->click();
    QVERIFY(prompter.failures.isEmpty());
    QCOMPARE(fixture.status(), QStringLiteral(" File has been saved"));
    QCOMPARE(fixture.readFile(QStringLiteral("out.csv")), tabwick::csvBytes(expected));
}

void TestLargeInput::largeReferenceList()
{
    QByteArray entries;
    int count = 0;
    for (; entries.size() < 10 << 20; ++count) {
        const QByteArray number = QByteArray::number(count);
        entries += "\"entry " + number + "\",\"{v" + number + "}\",\r\n";
    }
    ScriptedPrompter prompter;
    MainWindowFixture fixture(entries);
    QVERIFY(prompter.messages.isEmpty());
    fixture.writeFile(QStringLiteral("units.csv"), "name,cargo\ndesc,what\nship,\n");
    prompter.fileAnswers << fixture.path(QStringLiteral("units.csv"));
    fixture.ui().Button_O->click();

    fixture.grid().selectCell(1, 2);
    QCOMPARE(fixture.ui().Elements->count(), count);
    fixture.ui().Elements->setCurrentIndex(count - 1);
    fixture.ui().ElemIns->click();
    QCOMPARE(fixture.ui().Edit->text(), QStringLiteral("{v%1}").arg(count - 1));
}

QTEST_MAIN(TestLargeInput)
#include "tst_largeinput.moc"
