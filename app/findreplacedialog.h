#pragma once

#include "cellmatcher.h"
#include "tablefind.h"

#include <QDialog>

class QAbstractItemModel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTableView;

// The Find and Replace window: it reads its controls into a query and asks
// for each command by a signal; the main window does the work and hands the
// outcome back to its status line. It stays open beside the main window.
class FindReplaceDialog : public QDialog
{
    Q_OBJECT

public:
    // `matches` is the list that Find All fills.
    explicit FindReplaceDialog(QAbstractItemModel &matches, QWidget *parent = nullptr);

    tabwick::FindQuery query() const;
    QString replacement() const;

    // Shows the window with the Find box focused, its text selected; the
    // first time the box takes `searchBoxText`.
    void showFor(const QString &searchBoxText);
    void showStatus(const QString &text);
    // While a filter is on, the searches may keep to the shown rows; they do
    // at first.
    void setShownRowsOnly(bool filtered);

Q_SIGNALS:
    void findRequested(tabwick::FindDirection direction);
    void findAllRequested();
    void replaceRequested();
    void replaceAllRequested();
    // A line of the match list was activated.
    void matchActivated(int line);

private:
    QLineEdit *m_find;
    QLineEdit *m_replace;
    QCheckBox *m_wholeCell;
    QCheckBox *m_matchCase;
    QCheckBox *m_regularExpression;
    QCheckBox *m_thisColumnOnly;
    QCheckBox *m_shownRowsOnly;
    QLabel *m_status;
    QTableView *m_matchList;
    bool m_shownBefore = false;
};
