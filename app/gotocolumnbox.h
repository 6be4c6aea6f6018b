#pragma once

#include <QDialog>

class QCompleter;
class QLineEdit;

// The small box Ctrl+G opens: a field name typed with completion over the
// table's field names. Enter accepts it, Escape closes the box.
class GoToColumnBox : public QDialog
{
    Q_OBJECT

public:
    GoToColumnBox(const QStringList &fieldNames, QWidget *parent = nullptr);

    QString typedName() const;
    QLineEdit &nameLine() const { return *m_name; }
    QCompleter &completer() const { return *m_completer; }

private:
    QLineEdit *m_name;
    QCompleter *m_completer;
};
