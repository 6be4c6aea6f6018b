#include "filterrowsdialog.h"

#include "dialogparts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using tabwick::FilterCondition;

FilterRowsDialog::FilterRowsDialog(QWidget *parent)
    : QDialog(parent)
    , m_column(new QComboBox(this))
    , m_condition(new QComboBox(this))
    , m_value(new QLineEdit(this))
    , m_addToFilter(new QCheckBox(QStringLiteral("Add to the filter"), this))
    , m_status(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Filter Rows"));
    setModal(false);

    for (const FilterCondition condition : tabwick::FilterConditions)
        m_condition->addItem(tabwick::conditionName(condition), int(condition));

    auto *fields = new QGridLayout;
    int line = 0;
    for (const auto &[caption, control] : std::initializer_list<std::pair<QString, QWidget *>> {
             { QStringLiteral("Column:"), m_column }, { QStringLiteral("Condition:"), m_condition },
             { QStringLiteral("Value:"), m_value } }) {
        // A screen reader names each control as a person sees it: by its caption.
        control->setAccessibleName(caption);
        auto *label = new QLabel(caption, this);
        label->setBuddy(control);
        fields->addWidget(label, line, 0);
        fields->addWidget(control, line, 1);
        ++line;
    }
    m_addToFilter->setAccessibleName(m_addToFilter->text());
    fields->addWidget(m_addToFilter, line, 1);
    // Field names are data: long ones must not widen the window past the screen.
    m_column->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_column->setMinimumContentsLength(20);

    auto *buttons = new QVBoxLayout;
    QPushButton *filter = tabwick::addWindowButton(*this, *buttons, QStringLiteral("Filter"));
    QPushButton *showAll = tabwick::addWindowButton(*this, *buttons, QStringLiteral("Show All"));
    QPushButton *close = tabwick::addWindowButton(*this, *buttons, QStringLiteral("Close"));
    buttons->addStretch();
    connect(m_value, &QLineEdit::returnPressed, filter, &QPushButton::click);

    tabwick::setUpStatusLine(*m_status, QStringLiteral("Filter Rows status"));

    tabwick::layOutFieldsWindow(*this, fields, buttons, *m_status);

    connect(filter, &QPushButton::clicked, this, &FilterRowsDialog::filterRequested);
    connect(showAll, &QPushButton::clicked, this, &FilterRowsDialog::showAllRequested);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

tabwick::FilterRule FilterRowsDialog::rule() const
{
    return { m_column->currentIndex(), FilterCondition(m_condition->currentData().toInt()),
        m_value->text() };
}

bool FilterRowsDialog::addsToFilter() const
{
    return m_addToFilter->isChecked();
}

void FilterRowsDialog::showFor(const QStringList &fieldNames, int currentColumn)
{
    setFieldNames(fieldNames);
    m_column->setCurrentIndex(currentColumn);
    tabwick::showInFront(*this);
    m_value->setFocus(Qt::ShortcutFocusReason);
    m_value->selectAll();
}

void FilterRowsDialog::setFieldNames(const QStringList &fieldNames)
{
    const int chosen = m_column->currentIndex();
    m_column->clear();
    m_column->addItems(fieldNames);
    m_column->setCurrentIndex(std::clamp(chosen, 0, int(fieldNames.size()) - 1));
}

void FilterRowsDialog::showStatus(const QString &text)
{
    m_status->setText(text);
}

void FilterRowsDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape shows every row again; the window stays, as after Show All.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Q_EMIT showAllRequested();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
