#pragma once

#include <QString>

#include <functional>
#include <initializer_list>

class QBoxLayout;
class QDialog;
class QLabel;
class QLayout;
class QPushButton;
class QTableView;
class QVBoxLayout;
class QWidget;

namespace tabwick {

// The pieces every window beside the main window is built from, so that each
// one reads to a screen reader and answers the keys as the others do.

// A button named for a screen reader by its caption, put at the end of
// `buttons`. It is no default button: Return in a line or a list presses
// only what the window connects to it.
QPushButton *addWindowButton(QWidget &window, QBoxLayout &buttons, const QString &caption);

// A window's status line: it shows cell texts, field and file names, so it is
// plain text, never markup, and described to a screen reader.
void setUpStatusLine(QLabel &status, const QString &description);

// Shows a window beside the main window, in front and active.
void showInFront(QWidget &window);

// Lays a window out as its fields with their column of buttons to the
// right, above its status line; returns the window's layout, to which more
// can be added below.
QVBoxLayout *layOutFieldsWindow(QWidget &window, QLayout *fields, QLayout *buttons, QLabel &status);

// A button of a list window and what it does; the work runs as every handler
// runs, so no exception reaches the event loop.
struct ListWindowAction
{
    QString caption;
    std::function<void()> work;
};

// Lays a window out as a list of lines above its status line and a row of
// buttons: one for each action, then Close at the far end.
void layOutListWindow(QDialog &window, QTableView &list, QLabel &status,
    std::initializer_list<ListWindowAction> actions);

} // namespace tabwick
