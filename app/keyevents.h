#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;

namespace tabwick {

// The key code of a key-down event: 13 for Return and keypad Enter, Qt's key
// code for a key that types a character, 0 for any other key. No other key
// arrives as 13 or 10.
quint16 keyCode(const QKeyEvent &event);
// The character of a key-press event, or 0 when it types no single 8-bit character.
char keyChar(const QKeyEvent &event);
inline bool isEnter(int codeOrChar)
{
    return codeOrChar == 13 || codeOrChar == 10;
}

// Calls a handler for every key press a widget receives, before the widget
// handles the key itself; the key is never consumed.
class KeyPressHook : public QObject
{
public:
    KeyPressHook(QObject *watched, std::function<void(QKeyEvent &)> handler);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(QKeyEvent &)> m_handler;
};

} // namespace tabwick
