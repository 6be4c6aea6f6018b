#include "comparedialog.h"

#include "comparesession.h"
#include "differencelistmodel.h"
#include "failures.h"
#include "linelistview.h"
#include "prompter.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>
#include <vector>

using tabwick::CompareSession;

CompareDialog::CompareDialog(CompareSession &session, QWidget *parent)
    : QDialog(parent)
    , m_session(session)
    , m_differenceList(new QTableView(this))
    , m_status(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Compare"));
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
    QPushButton *takeTheirs = button(QStringLiteral("Take Theirs"));
    QPushButton *takeAll = button(QStringLiteral("Take Theirs for All"));
    QPushButton *compareAgain = button(QStringLiteral("Compare Again"));
    buttons->addStretch();
    QPushButton *close = button(QStringLiteral("Close"));

    // A file's name and cell texts: never markup.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setAccessibleDescription(QStringLiteral("Compare status"));

    tabwick::setUpLineList(*m_differenceList, session.differenceList(),
        QStringLiteral("Differences"), QAbstractItemView::ExtendedSelection);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_differenceList, 1);
    layout->addWidget(m_status);
    layout->addLayout(buttons);
    resize(760, 420);

    connect(&session, &CompareSession::statusChanged, this, &CompareDialog::showStatus);
    // As every handler runs: no exception reaches the event loop.
    const auto onClick = [this](QPushButton *pushButton, const std::function<void()> &work) {
        connect(pushButton, &QPushButton::clicked, this, [work] { tabwick::runHandler(work); });
    };
    onClick(takeTheirs, [this] {
        std::vector<int> lines;
        for (const QModelIndex &index : m_differenceList->selectionModel()->selectedRows())
            lines.push_back(index.row());
        take(m_session.takeTheirs(lines));
    });
    onClick(takeAll, [this] { take(m_session.takeAll()); });
    onClick(compareAgain, [this] { m_session.compareAgain(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(
        m_differenceList, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
            if (const std::optional<tabwick::CellPosition> cell = m_session.cellOf(index.row()))
                Q_EMIT cellActivated(*cell);
        });
}

void CompareDialog::showList()
{
    show();
    raise();
    activateWindow();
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
