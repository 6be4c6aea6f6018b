#include "accessibleapplication.h"

#include <QAccessibleObject>
#include <QAction>
#include <QGuiApplication>
#include <QWindow>

namespace {

class AccessibleApplication : public QAccessibleApplication
{
public:
    int childCount() const override
    {
        return QAccessibleApplication::childCount() + int(openPopups().size());
    }

    QAccessibleInterface *child(int index) const override
    {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows)
            return QAccessibleApplication::child(index);
        const QObjectList popups = openPopups();
        return index - windows < popups.size()
            ? QAccessible::queryAccessibleInterface(popups.at(index - windows))
            : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const int window = QAccessibleApplication::indexOfChild(child);
        if (window >= 0 || !child)
            return window;
        const int popup = int(openPopups().indexOf(child->object()));
        return popup < 0 ? -1 : QAccessibleApplication::childCount() + popup;
    }

private:
    // The objects whose interfaces are the roots of the visible popup windows, found as Qt's
    // own interface finds the other windows.
    static QObjectList openPopups()
    {
        QObjectList popups;
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            if (window->type() != Qt::Popup || !window->isVisible())
                continue;
            if (QAccessibleInterface *root = window->accessibleRoot(); root && root->object())
                popups.append(root->object());
        }
        return popups;
    }
};

QAccessibleInterface *applicationInterface(const QString &, QObject *object)
{
    if (object && object == QCoreApplication::instance())
        return new AccessibleApplication;
    return nullptr;
}

} // namespace

void installAccessibleApplication()
{
    QAccessible::installFactory(applicationInterface);
}

void forgetEntriesOfClosedMenus(const QList<QAction *> &actions)
{
    for (QAction *action : actions) {
        // An entry's interface is valid while its action and its menu live.
        QAccessibleInterface *entry = QAccessible::queryAccessibleInterface(action);
        if (entry && !entry->isValid())
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(entry));
    }
}
