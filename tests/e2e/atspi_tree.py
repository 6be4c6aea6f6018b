"""Reads the program's accessible tree over the AT-SPI bus, as a screen reader does, walking
down from the application object. Used by screen_reader.sh and check_entries.sh; waits up to
E2E_WAIT seconds for the tree to show what is asked, then fails naming what it found.

    atspi_tree.py PID window TITLE        a top-level window with that name
    atspi_tree.py PID menu ENTRY...       an open popup menu holding exactly these entries, in
                                          order (separators aside), each a menu item
    atspi_tree.py PID closed              no popup menu any more
    atspi_tree.py PID label WINDOW TEXT   a label reading TEXT in the window titled WINDOW
"""

import os
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

WAIT = float(os.environ.get("E2E_WAIT", "30"))


def children(accessible):
    return [accessible.get_child_at_index(i) for i in range(accessible.get_child_count())]


def application(pid):
    for app in children(Atspi.get_desktop(0)):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def describe(accessible):
    return f"{accessible.get_role_name()} {accessible.get_name()!r}"


def popup_menus(app):
    return [c for c in children(app) if c.get_role() == Atspi.Role.POPUP_MENU]


def entries(menu):
    return [c for c in children(menu) if c.get_role() != Atspi.Role.SEPARATOR]


def check_window(app, title):
    found = [describe(c) for c in children(app)]
    if any(c.get_name() == title for c in children(app)):
        return None
    return f"no window named {title!r} among the application's children: {found}"


def check_menu(app, expected):
    menus = popup_menus(app)
    if len(menus) != 1:
        return (f"{len(menus)} popup menus among the application's children, not 1: "
                f"{[describe(c) for c in children(app)]}")
    menu = menus[0]
    if not menu.get_state_set().contains(Atspi.StateType.SHOWING):
        return "the popup menu is not showing"
    nulls = [i for i, child in enumerate(children(menu)) if child is None]
    if nulls:
        return f"the menu's children {nulls} are null"
    found = entries(menu)
    names = [entry.get_name() for entry in found]
    if names != expected:
        return f"the menu's entries are {names}, not {expected}"
    for entry in found:
        if entry.get_role() != Atspi.Role.MENU_ITEM:
            return f"the entry {entry.get_name()!r} is a {entry.get_role_name()}, not a menu item"
    return None


def labels(accessible, depth=0):
    found = []
    for child in children(accessible):
        if child is None:
            continue
        if child.get_role() == Atspi.Role.LABEL:
            found.append(child.get_name())
        if depth < 8:
            found += labels(child, depth + 1)
    return found


def check_label(app, title, text):
    windows = [c for c in children(app) if c.get_name() == title]
    if not windows:
        return check_window(app, title)
    found = labels(windows[0])
    return None if text in found else f"no label {text!r} in {title!r}; its labels: {found}"


def check_closed(app):
    menus = popup_menus(app)
    return f"a popup menu is still listed: {[describe(m) for m in menus]}" if menus else None


def main():
    pid, what, arguments = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
    checks = {
        "window": lambda app: check_window(app, arguments[0]),
        "menu": lambda app: check_menu(app, arguments),
        "closed": check_closed,
        "label": lambda app: check_label(app, arguments[0], arguments[1]),
    }
    check = checks[what]
    deadline = time.monotonic() + WAIT
    while True:
        try:
            app = application(pid)
            problem = check(app) if app is not None else "the program is not on the AT-SPI bus"
        except GLib.Error as error:  # an object that went away while it was read
            problem = f"AT-SPI: {error.message}"
        if problem is None:
            return 0
        if time.monotonic() > deadline:
            print(f"FAIL: {problem} (after {WAIT:.0f}s)", file=sys.stderr)
            return 1
        time.sleep(0.1)


if __name__ == "__main__":
    sys.exit(main())
