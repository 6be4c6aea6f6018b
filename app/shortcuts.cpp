#include "shortcuts.h"

#include "handled.h"
#include "tform1.h"
#include "ui_tform1.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QTextDocument>

namespace tabwick {

namespace {

QList<QKeySequence> standard(QKeySequence::StandardKey key)
{
    return QKeySequence::keyBindings(key);
}

template <typename... Combinations> QList<QKeySequence> named(Combinations... combinations)
{
    return { QKeySequence(QKeyCombination(combinations))... };
}

QList<QKeySequence> undoKeys()
{
    return standard(QKeySequence::Undo);
}

QList<QKeySequence> redoKeys()
{
    return named(Qt::CTRL | Qt::SHIFT | Qt::Key_Z, Qt::CTRL | Qt::Key_Y);
}

// Claims the editing keys for the line editor it watches.
class EditingKeys : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        const auto &key = static_cast<const QKeyEvent &>(*event);
        bool editing = false;
        for (const QKeySequence::StandardKey standardKey :
            { QKeySequence::Delete, QKeySequence::DeleteEndOfWord, QKeySequence::DeleteStartOfWord,
                QKeySequence::DeleteEndOfLine })
            editing = editing || key.matches(standardKey);
        // Undo and redo keys undo and redo the typing here, never the table.
        const QKeySequence pressed(key.keyCombination());
        editing = editing || undoKeys().contains(pressed) || redoKeys().contains(pressed);
        if (editing)
            event->accept();
        return editing;
    }
};

} // namespace

QList<Shortcut> mainWindowShortcuts()
{
    using Window = ::TForm1;
    using Controls = Ui::TForm1;
    // Standard keys where every desktop binds them to the same key. Some desktops add Ctrl+R
    // to Refresh and Ctrl+G to FindNext, and others give Quit no key, so those are named.
    return {
        { &Controls::Button_N, standard(QKeySequence::New) },
        { &Controls::Button_O, standard(QKeySequence::Open) },
        { &Controls::Button_S, standard(QKeySequence::Save) },
        { &Controls::Button_R, named(Qt::Key_F5) },
        { &Controls::Button_D, named(Qt::CTRL | Qt::Key_D) },
        { &Controls::Button_I, named(Qt::CTRL | Qt::Key_I) },
        { &Controls::Button_C, named(Qt::CTRL | Qt::Key_Delete) },
        { &Window::focusSearch, standard(QKeySequence::Find) },
        { &Window::findNext, named(Qt::Key_F3) },
        { &Window::findPrevious, named(Qt::SHIFT | Qt::Key_F3) },
        { &Window::FindReplaceAction, named(Qt::CTRL | Qt::Key_H) },
        { &Window::CheckEntriesAction, named(Qt::CTRL | Qt::SHIFT | Qt::Key_K) },
        { &Window::FilterRowsAction, named(Qt::CTRL | Qt::SHIFT | Qt::Key_L) },
        { &Window::CompareWithAction, named(Qt::CTRL | Qt::SHIFT | Qt::Key_D) },
        { &Window::goToColumn, named(Qt::CTRL | Qt::Key_G) },
        { &Window::SetColumnAction, named(Qt::CTRL | Qt::Key_E) },
        { &Window::ColumnsAction, named(Qt::CTRL | Qt::SHIFT | Qt::Key_O) },
        { &Controls::Button_Q, named(Qt::CTRL | Qt::Key_Q) },
        { &Window::UndoAction, undoKeys() },
        { &Window::RedoAction, redoKeys() },
        { &Window::CopyAction, standard(QKeySequence::Copy) },
        { &Window::CopyRowAction, named(Qt::CTRL | Qt::SHIFT | Qt::Key_C) },
        { &Window::PasteAction, standard(QKeySequence::Paste) },
    };
}

QString shortcutToolTip(const QString &name, const QList<QKeySequence> &keys)
{
    QStringList keyTexts;
    for (const QKeySequence &sequence : keys)
        keyTexts.append(sequence.toString(QKeySequence::NativeText));
    const QString text
        = name + QStringLiteral(" (") + keyTexts.join(QStringLiteral(", ")) + QStringLiteral(")");
    // A tooltip that looks like markup is shown as markup; this one must not be.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap) : text;
}

void keepEditingKeys(QLineEdit &line)
{
    line.installEventFilter(new EditingKeys(&line));
}

void installShortcuts(TForm1 &window)
{
    for (const Shortcut &shortcut : mainWindowShortcuts()) {
        if (const auto *action = std::get_if<Shortcut::Action>(&shortcut.action)) {
            // The action holds its keys itself, so its menu shows them. Its
            // context is the window, as for the shortcuts below.
            QAction &target = *(window.*(*action));
            target.setShortcuts(shortcut.keys);
            target.setShortcutVisibleInContextMenu(true);
            continue;
        }
        auto *keys = new QShortcut(&window);
        keys->setKeys(shortcut.keys);
        // Only while this window is the active one: never under a dialog or message box.
        keys->setContext(Qt::WindowShortcut);
        if (const auto *button = std::get_if<Shortcut::Button>(&shortcut.action)) {
            // The click runs the button's handler through its own connection.
            QPushButton *target = window.ui().*(*button);
            target->setToolTip(shortcutToolTip(target->text(), shortcut.keys));
            QObject::connect(keys, &QShortcut::activated, target, &QPushButton::click);
        } else {
            const Shortcut::Command command = std::get<Shortcut::Command>(shortcut.action);
            QObject::connect(keys, &QShortcut::activated, &window,
                handled([&window, command](auto &&...) { (window.*command)(); }));
        }
    }
    keepEditingKeys(*window.ui().Edit);
    keepEditingKeys(*window.ui().search);
}

} // namespace tabwick
