#include "gotocolumnbox.h"

#include <QCompleter>
#include <QFormLayout>
#include <QLineEdit>
#include <QStringListModel>

GoToColumnBox::GoToColumnBox(const QStringList &fieldNames, QWidget *parent)
    : QDialog(parent)
    , m_name(new QLineEdit(this))
    , m_completer(new QCompleter(this))
{
    setWindowTitle(QStringLiteral("Go to Column"));
    m_name->setAccessibleName(QStringLiteral("Column"));
    m_name->setMinimumWidth(240);
    // The names are the file's data: the list shows them as plain text.
    m_completer->setModel(new QStringListModel(fieldNames, m_completer));
    m_completer->setFilterMode(Qt::MatchContains);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_name->setCompleter(m_completer);
    // Enter on an entry of the list takes that name at once.
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this,
        [this](const QString &name) {
            m_name->setText(name);
            accept();
        });
    connect(m_name, &QLineEdit::returnPressed, this, &QDialog::accept);
    auto *layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Column:"), m_name);
}

QString GoToColumnBox::typedName() const
{
    return m_name->text();
}
