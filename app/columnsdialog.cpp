#include "columnsdialog.h"

#include "columnlistmodel.h"
#include "dialogparts.h"
#include "stringgrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

using tabwick::ColumnListModel;

ColumnsDialog::ColumnsDialog(tabwick::StringGrid &grid, QWidget *parent)
    : QDialog(parent)
    , m_fields(new ColumnListModel(grid, this))
    , m_filter(new QLineEdit(this))
    , m_fieldList(new QTreeView(this))
{
    setWindowTitle(QStringLiteral("Columns"));
    setModal(false);

    const QString filterCaption = QStringLiteral("Filter:");
    auto *filterLabel = new QLabel(filterCaption, this);
    filterLabel->setBuddy(m_filter);
    m_filter->setAccessibleName(filterCaption);
    m_filter->setClearButtonEnabled(true);
    auto *filterLine = new QHBoxLayout;
    filterLine->addWidget(filterLabel);
    filterLine->addWidget(m_filter, 1);

    m_fieldList->setAccessibleName(QStringLiteral("Fields"));
    m_fieldList->setModel(m_fields);
    m_fieldList->setRootIsDecorated(false);
    m_fieldList->setItemsExpandable(false);
    m_fieldList->setUniformRowHeights(true);
    m_fieldList->setAllColumnsShowFocus(true);
    m_fieldList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fieldList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_fieldList->header()->setStretchLastSection(true);
    m_fieldList->header()->resizeSection(ColumnListModel::Name, 220);

    auto *buttons = new QHBoxLayout;
    QPushButton *showAll = tabwick::addWindowButton(*this, *buttons, QStringLiteral("Show All"));
    buttons->addStretch();
    QPushButton *close = tabwick::addWindowButton(*this, *buttons, QStringLiteral("Close"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filterLine);
    layout->addWidget(m_fieldList, 1);
    layout->addLayout(buttons);
    resize(460, 480);

    connect(m_filter, &QLineEdit::textChanged, m_fields, &ColumnListModel::setFilter);
    connect(showAll, &QPushButton::clicked, &grid, &tabwick::StringGrid::showAllColumns);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void ColumnsDialog::showFilter()
{
    tabwick::showInFront(*this);
    m_filter->setFocus(Qt::ShortcutFocusReason);
    m_filter->selectAll();
}
