#pragma once

#include <QDialog>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace tabwick {
class TableHistory;
}

// The "Set Column" window: an expression for one column, the first rows
// with their old and new values as it is typed, Apply and Cancel. Apply
// writes the column of the rows given as one step of the history.
class SetColumnDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int PreviewRows = 5;

    SetColumnDialog(
        tabwick::TableHistory &history, int column, std::vector<int> rows, QWidget *parent = nullptr);

    QLineEdit &expressionLine() { return *m_expression; }
    QTableWidget &preview() { return *m_preview; }
    QLabel &status() { return *m_status; }
    QPushButton &applyButton() { return *m_apply; }

    // Shows the preview of the expression as it stands now.
    void updatePreview();

private:
    void apply();

    tabwick::TableHistory &m_history;
    const int m_column;
    const std::vector<int> m_rows;
    QLineEdit *m_expression;
    QTableWidget *m_preview;
    QLabel *m_status;
    QPushButton *m_apply;
    QTimer *m_typing;
    // The preview found an expression that may never end.
    bool m_endless = false;
};
