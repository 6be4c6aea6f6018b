#include "checkentriesdialog.h"

#include "entrychecksession.h"
#include "failures.h"
#include "linelistview.h"
#include "problemlistmodel.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>
#include <vector>

using tabwick::EntryCheckSession;

CheckEntriesDialog::CheckEntriesDialog(EntryCheckSession &session, QWidget *parent)
    : QDialog(parent)
    , m_session(session)
    , m_problemList(new QTableView(this))
{
    setWindowTitle(QStringLiteral("Check Entries"));
    setModal(false);

    auto *buttons = new QHBoxLayout;
    const auto button = [&](const QString &caption) {
        auto *pushButton = new QPushButton(caption, this);
        pushButton->setAccessibleName(caption);
        // Return in the list activates a line and must press nothing else.
        pushButton->setAutoDefault(false);
        buttons->addWidget(pushButton);
        return pushButton;
    };
    QPushButton *checkAgain = button(QStringLiteral("Check Again"));
    QPushButton *fix = button(QStringLiteral("Fix"));
    QPushButton *fixAll = button(QStringLiteral("Fix All"));
    buttons->addStretch();
    QPushButton *close = button(QStringLiteral("Close"));

    auto *status = new QLabel(this);
    // Cell texts: never markup.
    status->setTextFormat(Qt::PlainText);
    status->setAccessibleDescription(QStringLiteral("Check Entries status"));

    tabwick::setUpLineList(*m_problemList, session.problemList(), QStringLiteral("Problems"),
        QAbstractItemView::ExtendedSelection);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_problemList, 1);
    layout->addWidget(status);
    layout->addLayout(buttons);
    resize(700, 420);

    connect(&session, &EntryCheckSession::statusChanged, status, &QLabel::setText);
    // As every handler runs: no exception reaches the event loop.
    const auto onClick = [this](QPushButton *pushButton, const std::function<void()> &work) {
        connect(pushButton, &QPushButton::clicked, this, [work] { tabwick::runHandler(work); });
    };
    onClick(checkAgain, [this] { m_session.check(); });
    onClick(fix, [this] {
        std::vector<int> lines;
        for (const QModelIndex &index : m_problemList->selectionModel()->selectedRows())
            lines.push_back(index.row());
        m_session.fix(lines);
    });
    onClick(fixAll, [this] { m_session.fixAll(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_problemList, &QAbstractItemView::activated, this,
        [this](const QModelIndex &index) { Q_EMIT cellActivated(m_session.cellOf(index.row())); });
}

void CheckEntriesDialog::showAndCheck()
{
    show();
    raise();
    activateWindow();
    tabwick::runHandler([this] { m_session.check(); });
    m_problemList->setFocus(Qt::ShortcutFocusReason);
}
