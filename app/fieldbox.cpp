#include "fieldbox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

FieldBox::FieldBox(
    const QString &title, const QString &name, const QString &description, QWidget *parent)
    : QDialog(parent)
    , m_name(new QLineEdit(name, this))
    , m_description(new QLineEdit(description, this))
{
    setWindowTitle(title);
    m_name->setAccessibleName(QStringLiteral("Field name"));
    m_description->setAccessibleName(QStringLiteral("Description"));
    m_name->setMinimumWidth(280);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Field name:"), m_name);
    layout->addRow(QStringLiteral("Description:"), m_description);
    layout->addRow(buttons);
    m_name->selectAll();
    m_name->setFocus();
}
