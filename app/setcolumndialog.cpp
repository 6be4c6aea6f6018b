/*
 * Tries an expression on the first few rows of a column, then writes its results to the whole set
 * of rows given. Typing restarts a short timer whose timeout evaluates the previewed rows, fills
 * in their new values and sets the status line. Apply runs the same preview once more, goes no
 * further for a blank or timed-out expression, and otherwise passes the rows to setColumn with the
 * history. The window closes as accepted only after a run that was neither refused nor stopped.
 */
#include "setcolumndialog.h"

#include "countedtext.h"
#include "handled.h"
#include "progressdialogrun.h"
#include "prompter.h"
#include "setcolumn.h"
#include "sortrows.h"
#include "tableeditor.h"
#include "tablehistory.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace tabwick;

namespace {

// The preview's runs stop after this: an expression that never ends shows
// as an error while it is typed, and the window keeps answering.
constexpr std::chrono::milliseconds PreviewTimeLimit(1000);
// Typing faster than this runs the preview once, for the last text.
constexpr int TypingPauseMs = 150;

// The order must match the header labels set in the constructor; the last name is the number of
// columns, 3.
enum PreviewColumn { UnitColumn, OldValueColumn, NewValueColumn, PreviewColumnCount };

// A message box's text on the window's status line: its lines one after another.
QString oneLine(const QString &text)
{
    // Pairs go first, so a blank line becomes one space: "a\r\rb\rc" gives "a b c", where
    // replacing single returns first would leave two spaces after "a".
    return QString(text).replace(QStringLiteral("\r\r"), QStringLiteral(" ")).replace(u'\r', u' ');
}

} // namespace

SetColumnDialog::SetColumnDialog(
    TableHistory &history, int column, std::vector<int> rows, QWidget *parent)
    : QDialog(parent)
    , m_history(history)
    , m_column(column)
    , m_rows(std::move(rows))
    , m_expression(new QLineEdit(this))
    , m_preview(new QTableWidget(0, PreviewColumnCount, this))
    , m_status(new QLabel(this))
    , m_apply(new QPushButton(QStringLiteral("Apply"), this))
    , m_typing(new QTimer(this))
{
    setWindowTitle(QStringLiteral("Set Column"));
    const CellTable &table = history.editor().table();
    m_expression->setAccessibleName(QStringLiteral("Expression"));
    m_expression->setMinimumWidth(420);
    m_preview->setAccessibleName(QStringLiteral("Preview"));
    m_preview->setHorizontalHeaderLabels(
        { QStringLiteral("Unit"), QStringLiteral("Old value"), QStringLiteral("New value") });
    m_preview->verticalHeader()->hide();
    m_preview->horizontalHeader()->setStretchLastSection(true);
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->setSelectionMode(QAbstractItemView::NoSelection);
    m_preview->setFocusPolicy(Qt::NoFocus);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setAccessibleDescription(QStringLiteral("Set Column status"));

    // The first rows with their units and old values; the new values come
    // with the preview.
    const int shown = int(std::min<size_t>(m_rows.size(), PreviewRows));
    // 12 rows give 5 lines, 3 rows give 3, and an empty list gives none.
    m_preview->setRowCount(shown);
    for (int line = 0; line < shown; ++line) {
        const int row = m_rows[size_t(line)];
        m_preview->setItem(line, UnitColumn,
            new QTableWidgetItem(previewText(table.cell(0, row), table.encoding())));
        m_preview->setItem(line, OldValueColumn,
            new QTableWidgetItem(previewText(table.cell(column, row), table.encoding())));
        // An empty item is needed here: updatePreview sets its text through item(), which returns
        // null for a cell that never got one.
        m_preview->setItem(line, NewValueColumn, new QTableWidgetItem);
    }
    m_preview->resizeColumnToContents(UnitColumn);
    // Room for all PreviewRows lines even when fewer are shown, plus the frame at top and bottom.
    m_preview->setFixedHeight(m_preview->horizontalHeader()->sizeHint().height()
        + PreviewRows * m_preview->verticalHeader()->defaultSectionSize()
        + 2 * m_preview->frameWidth());

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(m_apply, QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    m_apply->setDefault(true);
    // Accepted leads to apply() and not to accept(), so the window can stay open when nothing was
    // written.
    connect(buttons, &QDialogButtonBox::accepted, this, handled([this](auto &&...) { apply(); }));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *form = new QFormLayout;
    // A field name is data: shown as plain text.
    auto *field = new QLabel(
        QStringLiteral("%1, in %2")
            .arg(sortFieldName(table, column), counted(qint64(m_rows.size()), u"row", u"rows")),
        this);
    field->setTextFormat(Qt::PlainText);
    form->addRow(QStringLiteral("Field:"), field);
    form->addRow(QStringLiteral("Expression:"), m_expression);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_preview);
    layout->addWidget(m_status);
    layout->addWidget(buttons);

    m_typing->setSingleShot(true);
    m_typing->setInterval(TypingPauseMs);
    connect(m_typing, &QTimer::timeout, this, handled([this](auto &&...) { updatePreview(); }));
    // Starting a running timer begins its wait again: keys at 0, 100 and 200 ms give one preview,
    // at about 350 ms.
    connect(m_expression, &QLineEdit::textChanged, m_typing, qOverload<>(&QTimer::start));
    updatePreview();
}

void SetColumnDialog::updatePreview()
{
    // A direct call, as from apply(), makes a waiting timeout needless; left running, it would
    // evaluate the same text again.
    m_typing->stop();
    const CellTable &table = m_history.editor().table();
    const std::span<const int> firstRows(
        m_rows.data(), std::min<size_t>(m_rows.size(), PreviewRows));
    const QString expression = m_expression->text();
    ColumnResults results;
    if (!expression.trimmed().isEmpty())
        results
            = evaluateColumn(table, m_column, firstRows, expression, { nullptr, PreviewTimeLimit });
    // Lines without a result are cleared, so no value of an earlier expression stays: with 2
    // results for 5 lines, the last 3 become empty.
    for (int line = 0; line < m_preview->rowCount(); ++line) {
        m_preview->item(line, NewValueColumn)
            ->setText(line < results.cells.count()
                    ? previewText(results.cells.text(line), table.encoding())
                    : QString());
    }
    // Set anew by each preview, so a corrected expression lifts the block in apply().
    m_endless = results.status == ColumnResults::Status::TimedOut;
    switch (results.status) {
    case ColumnResults::Status::Done:
        m_status->setText(expression.trimmed().isEmpty()
                ? QStringLiteral("Type an expression: field names are its variables.")
                : QStringLiteral("Apply sets %1 in %2.")
                      .arg(sortFieldName(table, m_column),
                          counted(qint64(m_rows.size()), u"row", u"rows")));
        break;
    case ColumnResults::Status::Failed:
        m_status->setText(oneLine(results.error));
        break;
    case ColumnResults::Status::Stopped:
    case ColumnResults::Status::TimedOut:
        m_status->setText(
            QStringLiteral("The expression took longer than a second for the first rows; it may "
                           "never end."));
        break;
    }
}

void SetColumnDialog::apply()
{
    // Apply can be pressed before the typing pause ends; this makes m_endless and the status
    // belong to the text about to be used.
    updatePreview();
    if (m_expression->text().trimmed().isEmpty())
        return;
    // An expression that ran out of time on the first rows is not started on all of them.
    if (m_endless) {
        Prompter::current().showMessage(m_status->text());
        return;
    }
    ProgressDialogRun progress(this, QStringLiteral("Setting the column..."));
    const SetColumnOutcome outcome
        = setColumn(m_history, m_column, m_rows, m_expression->text(), &progress);
    if (!outcome.refusal.isEmpty()) {
        updatePreview();
        Prompter::current().showMessage(outcome.refusal);
        return;
    }
    // A stopped run leaves the window open with its expression, to be changed or applied again.
    if (!outcome.stopped)
        accept();
}
