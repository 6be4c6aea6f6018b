#include "findcommands.h"

#include "documentsession.h"
#include "documentstatus.h"
#include "findreplacedialog.h"
#include "findsession.h"
#include "handled.h"
#include "matchlistmodel.h"
#include "progressdialogrun.h"
#include "prompter.h"
#include "stringgrid.h"
#include "tablehistory.h"

#include <QAction>
#include <QLineEdit>

namespace tabwick {

FindCommands::FindCommands(StringGrid &grid, QLineEdit &searchBox, DocumentSession &session,
    std::function<bool()> writePendingEdit, QWidget &window)
    : QObject(&window)
    , showAction(new QAction(QStringLiteral("Find and Replace..."), &window))
    , m_grid(grid)
    , m_searchBox(searchBox)
    , m_session(session)
    , m_writePendingEdit(std::move(writePendingEdit))
    , m_find(new FindSession(session.history(), *grid.model(), &window))
    , m_dialog(new FindReplaceDialog(m_find->matchList(), &window))
{
    connect(
        showAction, &QAction::triggered, this, handled([this](auto &&...) { showFindReplace(); }));
    wireDialog();
}

void FindCommands::wireDialog()
{
    FindReplaceDialog &dialog = *m_dialog;
    // Each command runs through the handler wrapper, with a progress window
    // should it run long, and shows its outcome in the window's status line;
    // a refused replacement gets the edit line's message.
    const auto onRequest = [this, &dialog](auto signal, const QString &label, auto command) {
        connect(&dialog, signal, this, handled([this, &dialog, label, command](auto &&...args) {
            if (!m_writePendingEdit())
                return;
            ProgressDialogRun progress(&dialog, label);
            const FindSession::Report report = command(&progress, args...);
            if (!report.refusal.isEmpty())
                Prompter::current().showMessage(report.refusal);
            dialog.showStatus(report.status);
        }));
    };
    const QString finding = QStringLiteral("Finding...");
    onRequest(&FindReplaceDialog::findRequested, finding,
        [this, &dialog](WorkProgress *progress, FindDirection direction) {
            return m_find->find(dialog.query(), direction, progress);
        });
    onRequest(
        &FindReplaceDialog::findAllRequested, finding, [this, &dialog](WorkProgress *progress) {
            return m_find->findAll(dialog.query(), progress);
        });
    const QString replacing = QStringLiteral("Replacing...");
    onRequest(
        &FindReplaceDialog::replaceRequested, replacing, [this, &dialog](WorkProgress *progress) {
            return m_find->replace(dialog.query(), dialog.replacement(), progress);
        });
    onRequest(&FindReplaceDialog::replaceAllRequested, replacing,
        [this, &dialog](WorkProgress *progress) {
            return m_find->replaceAll(dialog.query(), dialog.replacement(), progress);
        });
    connect(&dialog, &FindReplaceDialog::matchActivated, this,
        handled([this](int line) { m_find->showMatch(line); }));
}

void FindCommands::search()
{
    if (!m_writePendingEdit())
        return;
    const QString text = m_searchBox.text();
    if (text.isEmpty())
        return;
    const SearchOutcome outcome = m_find->searchBox(text);
    if (outcome.cell) {
        m_grid.setCurrentColumn(outcome.cell->column);
        m_grid.setCurrentRow(outcome.cell->row);
    } else {
        m_session.showTransientStatus(outcome.status);
    }
    m_grid.setFocus();
    // A found cell mends a " No matches found" left by an earlier search.
    if (outcome.cell)
        m_session.history().showStatus();
}

void FindCommands::showFindReplace()
{
    m_dialog->showFor(m_searchBox.text());
}

void FindCommands::findAgain(FindDirection direction)
{
    const std::optional<FindQuery> query
        = m_find->repeatedQuery(m_searchBox.text(), m_searchBox.hasFocus());
    if (!query || !m_writePendingEdit())
        return;
    ProgressDialogRun progress(m_grid.window(), QStringLiteral("Finding..."));
    const FindSession::Report report = m_find->find(*query, direction, &progress);
    if (m_dialog->isVisible())
        m_dialog->showStatus(report.status);
    else if (!report.found)
        m_session.showTransientStatus(DocumentStatus::NoMatches);
    m_grid.setFocus();
}

} // namespace tabwick
