#pragma once

#include "rowfilter.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The Filter Rows window: it reads its controls into a rule and asks for the
// filter by a signal; the main window applies it and hands the outcome back
// to its status line. It stays open beside the main window.
class FilterRowsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FilterRowsDialog(QWidget *parent = nullptr);

    tabwick::FilterRule rule() const;
    bool addsToFilter() const;

    // Shows the window with the field names of the table, `currentColumn`
    // chosen, and the Value line focused.
    void showFor(const QStringList &fieldNames, int currentColumn);
    // The table's columns changed: the list is the table's again, the
    // chosen place kept while the table still has it.
    void setFieldNames(const QStringList &fieldNames);
    void showStatus(const QString &text);

Q_SIGNALS:
    void filterRequested();
    void showAllRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QComboBox *m_column;
    QComboBox *m_condition;
    QLineEdit *m_value;
    QCheckBox *m_addToFilter;
    QLabel *m_status;
};
