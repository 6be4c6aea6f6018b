#include "keyevents.h"

#include <QKeyEvent>

namespace tabwick {

quint16 keyCode(const QKeyEvent &event)
{
    const int key = event.key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return 13;
    // Qt's codes for keys that type characters are their Unicode values from
    // the space up; the other keys' codes lie above 16 bits, and cut to 16
    // they would land on control characters (SysReq on 10).
    return key >= Qt::Key_Space && key <= 0xFFFF ? quint16(key) : 0;
}

char keyChar(const QKeyEvent &event)
{
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter)
        return '\r';
    const QString text = event.text();
    if (text.size() != 1 || text.front().unicode() > 0xFF)
        return 0;
    return char(text.front().unicode());
}

KeyPressHook::KeyPressHook(QObject *watched, std::function<void(QKeyEvent &)> handler)
    : QObject(watched)
    , m_handler(std::move(handler))
{
    watched->installEventFilter(this);
}

bool KeyPressHook::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::KeyPress)
        m_handler(static_cast<QKeyEvent &>(*event));
    return false;
}

} // namespace tabwick
