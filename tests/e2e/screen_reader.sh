#!/usr/bin/env bash
# What a screen reader reads: the window and, while it is open, the grid's
# context menu with every entry, found over the AT-SPI bus by walking down from
# the application object. Qt's own application object lists no popup windows;
# the program's lists the open ones.
source "$(dirname "$0")/lib.sh"

# A session bus of the test's own: it ends with the test, and the accessibility
# registry the bus started ends with it.
if [ -z "${E2E_OWN_SESSION_BUS:-}" ]; then
    command -v dbus-run-session >/dev/null 2>&1 || skip "dbus-run-session is not installed"
    E2E_OWN_SESSION_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
e2e_begin "${1:-}"

bus_launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$bus_launcher" ] || skip "at-spi2-core is not installed"
# python3-gi is built for Debian's own interpreter, which another python3
# earlier in PATH may not be.
python=/usr/bin/python3
"$python" -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null \
    || skip "python3-gi or gir1.2-atspi-2.0 is not installed"
atspi_tree() {
    "$python" "$(dirname "$0")/atspi_tree.py" "$TABWICK_PID" "$@" || fail "AT-SPI: $*"
}

"$bus_launcher" --launch-immediately >"$E2E_DIR/bus.log" 2>&1 &
E2E_HELPER_PIDS+=($!)

write_reference_files "$E2E_DIR"
printf 'name,speed\ntype,int\nalpha,1\nbeta,2\n' >"$E2E_DIR/units.csv"

# As when a screen reader runs: the program then joins the bus.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_tabwick "$E2E_DIR" units.csv
wait_main_window
atspi_tree window Tabwick

# A right click on alpha's speed.
click_cell 1 2
click_cell 1 2 3
wait_for_popup
atspi_tree menu Undo Redo Copy "Copy Row" Paste "Sort by speed, Ascending" "Sort by speed, Descending" \
    "Find and Replace..." "Check Entries..."

keys Escape
atspi_tree closed
exit_tabwick
