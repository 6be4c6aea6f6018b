#pragma once

// Gives the application object an accessible interface that, beside Qt's own children (the
// top-level windows), lists the popup windows that are open: the grid's context menu, the
// drop-down's list. Qt's interface leaves popups out, so a screen reader walking down from the
// application never reaches an open menu, although the menu's own events name it.
//
// Call before anything asks for the application's accessible interface, since Qt keeps the
// first one it hands out; before the application object exists is safest.
void installAccessibleApplication();
