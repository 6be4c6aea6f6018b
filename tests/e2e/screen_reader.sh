#!/usr/bin/env bash
# What a screen reader reads: the window and, while it is open, the grid's
# context menu with every entry, found over the AT-SPI bus by walking down from
# the application object. Qt's own application object lists no popup windows;
# the program's lists the open ones. Each opening of the menu reads whole.
source "$(dirname "$0")/lib.sh"

in_own_session_bus "$@"
e2e_begin "${1:-}"
start_accessibility_bus

write_reference_files "$E2E_DIR"
printf 'name,speed\ntype,int\nalpha,1\nbeta,2\n' >"$E2E_DIR/units.csv"

start_tabwick "$E2E_DIR" units.csv
wait_main_window
atspi_tree window "units.csv - Tabwick"

# A right click on alpha's speed, twice: each opening is a new menu, and a
# reader that has read one reads the next whole too.
click_cell 1 2
for opening in 1 2; do
    click_cell 1 2 3
    wait_for_popup
    atspi_tree menu Undo Redo Copy "Copy Row" Paste "Sort by speed, Ascending" \
        "Sort by speed, Descending" "Set speed..." "Insert Field..." "Rename Field..." \
        "Delete Field speed" "Hide speed" "Columns..." "Find and Replace..." \
        "Check Entries..." "Filter Rows..." "Compare With..."
    keys Escape
    atspi_tree closed
done
exit_tabwick
