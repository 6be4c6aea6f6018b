#pragma once

#include <QList>

class QAction;

// Gives the application object an accessible interface that, beside Qt's own children (the
// top-level windows), lists the popup windows that are open: the grid's context menu, the
// drop-down's list. Qt's interface leaves popups out, so a screen reader walking down from the
// application never reaches an open menu, although the menu's own events name it.
//
// Call before anything asks for the application's accessible interface, since Qt keeps the
// first one it hands out; before the application object exists is safest.
void installAccessibleApplication();

// Qt keeps a menu entry's accessible interface by its action, tied to the menu that first
// showed the action. A context menu made afresh at each opening, as Qt::ActionsContextMenu
// makes it, would reach its entries through the interfaces of a menu already gone, which a
// screen reader reads as null children. Call before such a menu opens: it forgets those
// interfaces, so the new menu makes its own.
void forgetEntriesOfClosedMenus(const QList<QAction *> &actions);
