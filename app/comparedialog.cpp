#include "comparedialog.h"

#include "comparesession.h"
#include "dialogparts.h"
#include "differencelistmodel.h"
#include "linelistview.h"
#include "prompter.h"

#include <QFileInfo>
#include <QLabel>
#include <QTableView>

using tabwick::CompareSession;

CompareDialog::CompareDialog(CompareSession &session, QWidget *parent)
    : QDialog(parent)
    , m_session(session)
    , m_differenceList(new QTableView(this))
    , m_status(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Compare"));
    setModal(false);

    tabwick::setUpStatusLine(*m_status, QStringLiteral("Compare status"));
    tabwick::setUpLineList(*m_differenceList, session.differenceList(),
        QStringLiteral("Differences"), QAbstractItemView::ExtendedSelection);
    tabwick::layOutListWindow(*this, *m_differenceList, *m_status,
        { { QStringLiteral("Take Theirs"),
              [this] { take(m_session.takeTheirs(tabwick::selectedLines(*m_differenceList))); } },
            { QStringLiteral("Take Theirs for All"), [this] { take(m_session.takeAll()); } },
            { QStringLiteral("Compare Again"), [this] { m_session.compareAgain(); } } });
    resize(760, 420);

    connect(&session, &CompareSession::statusChanged, this, &CompareDialog::showStatus);
    connect(
        m_differenceList, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
            if (const std::optional<tabwick::CellPosition> cell = m_session.cellOf(index.row()))
                Q_EMIT cellActivated(*cell);
        });
}

void CompareDialog::showList()
{
    tabwick::showInFront(*this);
    m_differenceList->setFocus(Qt::ShortcutFocusReason);
}

void CompareDialog::showStatus(const QString &status)
{
    m_status->setText(QFileInfo(m_session.otherPath()).fileName() + QStringLiteral(": ") + status);
}

void CompareDialog::take(const QString &refusal)
{
    if (!refusal.isEmpty())
        tabwick::Prompter::current().showMessage(refusal);
}
