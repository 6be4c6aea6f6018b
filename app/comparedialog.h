#pragma once

#include "cellposition.h"

#include <QDialog>

class QLabel;
class QTableView;

namespace tabwick {
class CompareSession;
}

// The Compare window: the differences between the table and another units
// file, a status line and the buttons that take them across. It stays open
// beside the main window; an activated line asks for its cell by a signal.
class CompareDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CompareDialog(tabwick::CompareSession &session, QWidget *parent = nullptr);

    // Shows the window, its list focused.
    void showList();

Q_SIGNALS:
    void cellActivated(tabwick::CellPosition cell);

private:
    void showStatus(const QString &status);
    void take(const QString &refusal);

    tabwick::CompareSession &m_session;
    QTableView *m_differenceList;
    QLabel *m_status;
};
