#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <variant>

class QAction;
class QLineEdit;
class QPushButton;
class TForm1;

namespace Ui {
class TForm1;
}

namespace tabwick {

// One keyboard shortcut of the main window: its keys, and what they do. Either they press
// one of the window's buttons, and so run exactly what a click runs, or they run a command
// of the window that has no button, or they trigger one of the window's actions, which then
// shows them in its menu.
struct Shortcut
{
    using Button = QPushButton *Ui::TForm1::*;
    using Command = void (TForm1::*)();
    using Action = QAction *TForm1::*;

    std::variant<Button, Command, Action> action;
    QList<QKeySequence> keys;
};

// Every keyboard shortcut of the main window, in one table. Standard keys come from the
// desktop, so this needs the application object.
QList<Shortcut> mainWindowShortcuts();

// Gives the main window every shortcut of the table: actions hold their keys, buttons are
// clicked, commands run through the handler wrapper, all only while the window is active.
void installShortcuts(TForm1 &window);

// A control's tooltip naming its keys, "Open (Ctrl+O)", always shown as plain text.
QString shortcutToolTip(const QString &name, const QList<QKeySequence> &keys);

// Qt leaves a few of a line editor's own editing keys (Ctrl+Delete deletes a word) to any
// window shortcut on the same keys; this gives them back to `line` while it has the focus.
void keepEditingKeys(QLineEdit &line);

} // namespace tabwick
