#pragma once

#include <QDialog>

class QLineEdit;
class QTreeView;

namespace tabwick {
class ColumnListModel;
class StringGrid;
}

// The Columns window: every field of the grid with a check box that shows
// or hides its column at once, a filter on the field names, Show All and
// Close. It stays open beside the main window.
class ColumnsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ColumnsDialog(tabwick::StringGrid &grid, QWidget *parent = nullptr);

    // Shows the window with the filter focused, its text selected.
    void showFilter();

    QLineEdit &filter() { return *m_filter; }
    QTreeView &fieldList() { return *m_fieldList; }
    tabwick::ColumnListModel &fields() { return *m_fields; }

private:
    tabwick::ColumnListModel *m_fields;
    QLineEdit *m_filter;
    QTreeView *m_fieldList;
};
