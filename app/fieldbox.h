#pragma once

#include <QDialog>

class QLineEdit;

// The small window Insert Field and Rename Field open: a field's name and
// its description, OK and Cancel.
class FieldBox : public QDialog
{
    Q_OBJECT

public:
    FieldBox(const QString &title, const QString &name, const QString &description,
        QWidget *parent = nullptr);

    QLineEdit &nameLine() const { return *m_name; }
    QLineEdit &descriptionLine() const { return *m_description; }

private:
    QLineEdit *m_name;
    QLineEdit *m_description;
};
