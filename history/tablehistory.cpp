#include "tablehistory.h"

#include "documentstatus.h"
#include "tablecommand.h"

#include <QScopedValueRollback>

#include <memory>
#include <vector>

namespace tabwick {

namespace {

// The status texts are constants: a QString over them in place costs a step
// no copy.
QString statusText(QStringView text)
{
    return QString::fromRawData(text.data(), text.size());
}

} // namespace

TableHistory::TableHistory(TableEditor &editor, qsizetype byteBudget, QObject *parent)
    : QObject(parent)
    , m_editor(editor)
    , m_byteBudget(byteBudget)
    // The table at start-up is blank, as after New.
    , m_cleanStatus(statusText(DocumentStatus::UnsavedChanges))
{
    connect(&m_stack, &QUndoStack::indexChanged, this, [this] {
        if (m_rebuilding)
            return;
        showStatus();
        Q_EMIT changed();
        // Not from inside the stack's own signal: it still reads its list after it.
        if (m_heldBytes > m_byteBudget && !m_dropPending) {
            m_dropPending = true;
            QMetaObject::invokeMethod(this, &TableHistory::dropOldestSteps, Qt::QueuedConnection);
        }
    });
}

TableHistory::~TableHistory()
{
    // The stack empties itself as it goes, when no one must hear of it.
    disconnect(&m_stack, nullptr, this, nullptr);
}

void TableHistory::push(TableCommand *command)
{
    // The stack runs the command before it takes it: a command whose change
    // fails is never the stack's, and goes with the failure.
    std::unique_ptr<TableCommand> failing(command);
    m_stack.push(command);
    failing.release();
}

void TableHistory::showUnsavedChanges()
{
    Q_EMIT statusChanged(statusText(DocumentStatus::UnsavedChanges));
}

void TableHistory::startAfterRead()
{
    clear();
    m_cleanStatus = statusText(DocumentStatus::NoChanges);
    Q_EMIT started();
    Q_EMIT changed();
}

void TableHistory::startAfterNew()
{
    clear();
    m_cleanStatus = statusText(DocumentStatus::UnsavedChanges);
    Q_EMIT started();
    Q_EMIT changed();
}

void TableHistory::markSaved()
{
    m_stack.setClean();
    m_cleanStatus = statusText(DocumentStatus::Saved);
    Q_EMIT saved();
}

void TableHistory::account(qsizetype &accounted, qsizetype now)
{
    m_heldBytes += now - accounted;
    accounted = now;
}

void TableHistory::showStatus()
{
    Q_EMIT statusChanged(
        m_stack.isClean() ? m_cleanStatus : statusText(DocumentStatus::UnsavedChanges));
}

void TableHistory::clear()
{
    QScopedValueRollback rebuilding(m_rebuilding, true);
    m_stack.clear();
}

void TableHistory::dropOldestSteps()
{
    m_dropPending = false;
    const auto step
        = [this](int i) { return static_cast<const TableCommand *>(m_stack.command(i)); };
    const int index = m_stack.index();
    // Down to three quarters of the budget: the stack is rebuilt below, at
    // a cost of every step it keeps, so a long session past the budget pays
    // that once per quarter of it, not on every new step.
    const qsizetype target = m_byteBudget - m_byteBudget / 4;
    int dropped = 0;
    for (qsizetype held = m_heldBytes; held > target && dropped < index; ++dropped)
        held -= step(dropped)->m_accountedBytes;
    if (dropped == 0)
        return;

    // QUndoStack drops nothing from the bottom of a full stack, so the steps
    // that stay move to it anew, as steps already done. The stack hands its
    // steps out as const, but they are ours to empty: it deletes them next.
    std::vector<TableCommand *> kept;
    kept.reserve(size_t(m_stack.count() - dropped));
    for (int i = dropped; i < m_stack.count(); ++i)
        kept.push_back(const_cast<TableCommand *>(step(i))->takeOver());
    const int clean = m_stack.cleanIndex() - dropped;
    QScopedValueRollback rebuilding(m_rebuilding, true);
    m_stack.clear();
    m_stack.resetClean();
    const auto markCleanHere = [&] {
        if (m_stack.index() == clean)
            m_stack.setClean();
    };
    markCleanHere();
    for (TableCommand *command : kept) {
        m_stack.push(command);
        markCleanHere();
    }
    while (m_stack.index() > index - dropped) {
        m_stack.undo();
        markCleanHere();
    }
}

} // namespace tabwick
