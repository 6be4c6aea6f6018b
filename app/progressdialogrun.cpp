#include "progressdialogrun.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>

namespace tabwick {

namespace {

// A run shorter than this shows no window.
constexpr qint64 ShowAfterMs = 500;
// Events are handled this often while the window is up: the Cancel button
// answers at once, and the run loses next to no time.
constexpr qint64 LookEveryMs = 50;
// The bar's steps.
constexpr int Steps = 1000;

} // namespace

ProgressDialogRun::ProgressDialogRun(QWidget *parent, const QString &label)
    : m_parent(parent)
    , m_label(label)
{
    m_clock.start();
}

ProgressDialogRun::~ProgressDialogRun()
{
    delete m_dialog;
}

bool ProgressDialogRun::keepGoing(qint64 done, qint64 total)
{
    if (m_cancelled)
        return false;
    const qint64 elapsed = m_clock.elapsed();
    if (elapsed < ShowAfterMs || elapsed - m_lastLook < LookEveryMs)
        return true;
    m_lastLook = elapsed;
    if (!m_dialog) {
        m_dialog = new QProgressDialog(m_label, QStringLiteral("Cancel"), 0, Steps, m_parent);
        m_dialog->setWindowTitle(m_label);
        m_dialog->setAccessibleName(m_label);
        // Nothing else in the application may change the table meanwhile.
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->show();
    }
    m_dialog->setValue(total > 0 ? int(std::clamp<qint64>(done * Steps / total, 0, Steps - 1)) : 0);
    QCoreApplication::processEvents();
    m_cancelled = m_dialog->wasCanceled();
    return !m_cancelled;
}

} // namespace tabwick
