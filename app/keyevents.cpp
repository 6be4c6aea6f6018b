#include "keyevents.h"

#include <QKeyEvent>

namespace tabwick {

quint16 keyCode(const QKeyEvent &event)
{
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter)
        return 13;
    if (event.text() == u"\n")
        return 10;
    return quint16(event.key());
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
