#pragma once

#include <QObject>

#include <functional>

class FindReplaceDialog;
class QAction;
class QLineEdit;
class QWidget;

namespace tabwick {

class DocumentSession;
class FindSession;
class StringGrid;
enum class FindDirection;

// Finding from the window: the search box, F3 and Shift+F3, and the Find
// and Replace window. It chooses which search runs and shows its outcome,
// in the session's status or the Find and Replace window's. Each search
// first has the edit line's text written.
class FindCommands : public QObject
{
    Q_OBJECT

public:
    // `writePendingEdit` writes the text typed for the current cell; false
    // stops the search. The Find and Replace window belongs to `window`.
    FindCommands(StringGrid &grid, QLineEdit &searchBox, DocumentSession &session,
        std::function<bool()> writePendingEdit, QWidget &window);

    // Opens the Find and Replace window, also from the grid's context menu.
    QAction *const showAction;
    FindReplaceDialog &dialog() { return *m_dialog; }

    // The search box's search: the first cell from the current cell on
    // that holds its text whole.
    void search();
    void showFindReplace();
    // Repeats the last search, or the search box's when typed there.
    void findAgain(FindDirection direction);

private:
    void wireDialog();

    StringGrid &m_grid;
    QLineEdit &m_searchBox;
    DocumentSession &m_session;
    std::function<bool()> m_writePendingEdit;
    FindSession *m_find;
    FindReplaceDialog *m_dialog;
};

} // namespace tabwick
