#include "findreplacedialog.h"

#include "dialogparts.h"
#include "linelistview.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using tabwick::FindDirection;

namespace {

// A screen reader names each control as a person sees it: by its caption.
template <typename Control> Control *captioned(Control *control, const QString &caption)
{
    control->setAccessibleName(caption);
    return control;
}

} // namespace

FindReplaceDialog::FindReplaceDialog(QAbstractItemModel &matches, QWidget *parent)
    : QDialog(parent)
    , m_find(new QLineEdit(this))
    , m_replace(new QLineEdit(this))
    , m_wholeCell(new QCheckBox(QStringLiteral("Whole cell"), this))
    , m_matchCase(new QCheckBox(QStringLiteral("Match case"), this))
    , m_regularExpression(new QCheckBox(QStringLiteral("Regular expression"), this))
    , m_thisColumnOnly(new QCheckBox(QStringLiteral("In this column only"), this))
    , m_shownRowsOnly(new QCheckBox(QStringLiteral("In shown rows only"), this))
    , m_status(new QLabel(this))
    , m_matchList(new QTableView(this))
{
    setWindowTitle(QStringLiteral("Find and Replace"));
    setModal(false);

    const auto label = [this](const QString &caption, QLineEdit *line) {
        captioned(line, caption);
        auto *text = new QLabel(caption, this);
        text->setBuddy(line);
        return text;
    };
    auto *fields = new QGridLayout;
    fields->addWidget(label(QStringLiteral("Find:"), m_find), 0, 0);
    fields->addWidget(m_find, 0, 1);
    fields->addWidget(label(QStringLiteral("Replace with:"), m_replace), 1, 0);
    fields->addWidget(m_replace, 1, 1);
    auto *options = new QGridLayout;
    options->addWidget(captioned(m_wholeCell, m_wholeCell->text()), 0, 0);
    options->addWidget(captioned(m_matchCase, m_matchCase->text()), 0, 1);
    options->addWidget(captioned(m_regularExpression, m_regularExpression->text()), 1, 0);
    options->addWidget(captioned(m_thisColumnOnly, m_thisColumnOnly->text()), 1, 1);
    options->addWidget(captioned(m_shownRowsOnly, m_shownRowsOnly->text()), 2, 1);
    m_shownRowsOnly->setEnabled(false);
    fields->addLayout(options, 2, 1);

    auto *buttons = new QVBoxLayout;
    const auto button = [&](const QString &caption) {
        return tabwick::addWindowButton(*this, *buttons, caption);
    };
    QPushButton *findNext = button(QStringLiteral("Find Next"));
    QPushButton *findPrevious = button(QStringLiteral("Find Previous"));
    QPushButton *findAll = button(QStringLiteral("Find All"));
    QPushButton *replace = button(QStringLiteral("Replace"));
    QPushButton *replaceAll = button(QStringLiteral("Replace All"));
    QPushButton *close = button(QStringLiteral("Close"));
    buttons->addStretch();
    // Return in either box finds the next match.
    connect(m_find, &QLineEdit::returnPressed, findNext, &QPushButton::click);
    connect(m_replace, &QLineEdit::returnPressed, findNext, &QPushButton::click);
    // Tab goes down the fields and options, then down the buttons, then to the list.
    QWidget *previous = m_find;
    for (QWidget *next : std::initializer_list<QWidget *> { m_replace, m_wholeCell, m_matchCase,
             m_regularExpression, m_thisColumnOnly, m_shownRowsOnly, findNext, findPrevious,
             findAll, replace, replaceAll, close, m_matchList }) {
        setTabOrder(previous, next);
        previous = next;
    }
    // F3 and Shift+F3 work here as in the main window.
    findNext->setShortcut(QKeySequence(Qt::Key_F3));
    findPrevious->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));

    tabwick::setUpStatusLine(*m_status, QStringLiteral("Find and Replace status"));

    tabwick::setUpLineList(*m_matchList, matches, QStringLiteral("Matching cells"),
        QAbstractItemView::SingleSelection);

    tabwick::layOutFieldsWindow(*this, fields, buttons, *m_status)->addWidget(m_matchList, 1);
    resize(620, 460);

    connect(findNext, &QPushButton::clicked, this,
        [this] { Q_EMIT findRequested(FindDirection::Next); });
    connect(findPrevious, &QPushButton::clicked, this,
        [this] { Q_EMIT findRequested(FindDirection::Previous); });
    connect(findAll, &QPushButton::clicked, this, &FindReplaceDialog::findAllRequested);
    connect(replace, &QPushButton::clicked, this, &FindReplaceDialog::replaceRequested);
    connect(replaceAll, &QPushButton::clicked, this, &FindReplaceDialog::replaceAllRequested);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_matchList, &QAbstractItemView::activated, this,
        [this](const QModelIndex &index) { Q_EMIT matchActivated(index.row()); });
}

tabwick::FindQuery FindReplaceDialog::query() const
{
    tabwick::FindQuery query { m_find->text(), {} };
    query.options.wholeCell = m_wholeCell->isChecked();
    query.options.matchCase = m_matchCase->isChecked();
    query.options.regularExpression = m_regularExpression->isChecked();
    query.options.thisColumnOnly = m_thisColumnOnly->isChecked();
    query.options.shownRowsOnly = m_shownRowsOnly->isChecked();
    return query;
}

QString FindReplaceDialog::replacement() const
{
    return m_replace->text();
}

void FindReplaceDialog::showFor(const QString &searchBoxText)
{
    if (!m_shownBefore)
        m_find->setText(searchBoxText);
    m_shownBefore = true;
    tabwick::showInFront(*this);
    m_find->setFocus(Qt::ShortcutFocusReason);
    m_find->selectAll();
}

void FindReplaceDialog::showStatus(const QString &text)
{
    m_status->setText(text);
}

void FindReplaceDialog::setShownRowsOnly(bool filtered)
{
    m_shownRowsOnly->setChecked(filtered);
    m_shownRowsOnly->setEnabled(filtered);
}
