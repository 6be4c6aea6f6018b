#pragma once

#include "cellposition.h"

#include <QDialog>

class QTableView;

namespace tabwick {
class EntryCheckSession;
}

// The Check Entries window: the problems of the keyword cells, a status
// line and the buttons that check and fix them. It stays open beside the
// main window; an activated line asks for its cell by a signal.
class CheckEntriesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CheckEntriesDialog(tabwick::EntryCheckSession &session, QWidget *parent = nullptr);

    // Shows the window and checks the table as it is now.
    void showAndCheck();

Q_SIGNALS:
    void cellActivated(tabwick::CellPosition cell);

private:
    tabwick::EntryCheckSession &m_session;
    QTableView *m_problemList;
};
