#include "checkentriesdialog.h"

#include "dialogparts.h"
#include "entrychecksession.h"
#include "failures.h"
#include "linelistview.h"
#include "problemlistmodel.h"

#include <QLabel>
#include <QTableView>

using tabwick::EntryCheckSession;

CheckEntriesDialog::CheckEntriesDialog(EntryCheckSession &session, QWidget *parent)
    : QDialog(parent)
    , m_session(session)
    , m_problemList(new QTableView(this))
{
    setWindowTitle(QStringLiteral("Check Entries"));
    setModal(false);

    auto *status = new QLabel(this);
    tabwick::setUpStatusLine(*status, QStringLiteral("Check Entries status"));
    tabwick::setUpLineList(*m_problemList, session.problemList(), QStringLiteral("Problems"),
        QAbstractItemView::ExtendedSelection);
    tabwick::layOutListWindow(*this, *m_problemList, *status,
        { { QStringLiteral("Check Again"), [this] { m_session.check(); } },
            { QStringLiteral("Fix"),
                [this] { m_session.fix(tabwick::selectedLines(*m_problemList)); } },
            { QStringLiteral("Fix All"), [this] { m_session.fixAll(); } } });
    resize(700, 420);

    connect(&session, &EntryCheckSession::statusChanged, status, &QLabel::setText);
    connect(m_problemList, &QAbstractItemView::activated, this,
        [this](const QModelIndex &index) { Q_EMIT cellActivated(m_session.cellOf(index.row())); });
}

void CheckEntriesDialog::showAndCheck()
{
    tabwick::showInFront(*this);
    tabwick::runHandler([this] { m_session.check(); });
    m_problemList->setFocus(Qt::ShortcutFocusReason);
}
