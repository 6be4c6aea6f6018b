#pragma once

#include "workprogress.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

namespace tabwick {

// A long run over the table as the user sees it: once it has taken half a
// second, a modal progress window with a Cancel button, kept responsive
// while the run goes on. Made on the stack for one run; the window goes with it.
class ProgressDialogRun final : public WorkProgress
{
public:
    ProgressDialogRun(QWidget *parent, const QString &label);
    ~ProgressDialogRun() override;

    bool keepGoing(qint64 done, qint64 total) override;
    bool cancelled() const { return m_cancelled; }

private:
    QWidget *m_parent;
    QString m_label;
    QElapsedTimer m_clock;
    qint64 m_lastLook = 0;
    QPointer<QProgressDialog> m_dialog;
    bool m_cancelled = false;
};

} // namespace tabwick
