#include "checkentriesdialog.h"

#include "entrychecksession.h"
#include "failures.h"
#include "problemlistmodel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>
#include <vector>

using tabwick::EntryCheckSession;

namespace {

constexpr int ListRowHeight = 22;

} // namespace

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

    m_problemList->setAccessibleName(QStringLiteral("Problems"));
    m_problemList->setModel(&session.problemList());
    m_problemList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_problemList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_problemList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_problemList->setWordWrap(false);
    m_problemList->setTabKeyNavigation(false);
    // One fixed height for every line and no line header, as in the grid:
    // a million lines then cost nothing per line.
    m_problemList->verticalHeader()->hide();
    m_problemList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_problemList->verticalHeader()->setMinimumSectionSize(1);
    m_problemList->verticalHeader()->setDefaultSectionSize(ListRowHeight);
    m_problemList->horizontalHeader()->setStretchLastSection(true);
    m_problemList->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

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
