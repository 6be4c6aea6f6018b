#!/usr/bin/env bash
# A field inserted through the grid's context menu and the field box, three
# rows selected with a Shift+click on a unit name and deleted with
# Ctrl+Delete as one step, the file saved and checked byte for byte; then the
# delete undone with Ctrl+Z and saved again.
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

write_reference_files "$E2E_DIR"
# Rows: 0 field names, 1 descriptions, 2 alpha, 3 beta, 4 gamma, 5 delta.
printf 'name,cost,note\ntype,price,text\nalpha,10,first\nbeta,20,second\ngamma,30,third\ndelta,40,fourth\n' \
    >"$E2E_DIR/units.csv"

start_tabwick "$E2E_DIR"
wait_main_window
open_file "$E2E_DIR/units.csv"

# Insert Field right of "cost": Up from the menu's start goes to its last
# entry, and the last entries are Insert Field..., Rename Field..., Delete
# Field cost, Hide cost, Columns..., Find and Replace..., Check Entries...,
# Filter Rows... and Compare With...
click_cell 1 2
click_cell 1 2 3
wait_for_popup
keys Up Up Up Up Up Up Up Up Up Return
wait_for_window "Insert Field"
type_text "armor"
keys Tab
type_text "int, plated"
keys Return
wait_window_gone "Insert Field"
wait_active "$TABWICK_WINDOW"

# beta, gamma and delta: a click on beta's name, a Shift+click on delta's.
click_cell 0 3
xdotool keydown shift
click_cell 0 5
xdotool keyup shift
keys ctrl+Delete
save_as "$E2E_DIR/deleted.csv"
wait_for_file "$E2E_DIR/deleted.csv"

keys ctrl+z
save_as "$E2E_DIR/undone.csv"
wait_for_file "$E2E_DIR/undone.csv"
exit_tabwick

printf 'name,cost,armor,note\ntype,price,"int, plated",text\nalpha,10,,first\n' \
    >"$E2E_DIR/expected-deleted.csv"
expect_file "$E2E_DIR/deleted.csv" "$E2E_DIR/expected-deleted.csv"
printf 'name,cost,armor,note\ntype,price,"int, plated",text\nalpha,10,,first\nbeta,20,,second\ngamma,30,,third\ndelta,40,,fourth\n' \
    >"$E2E_DIR/expected-undone.csv"
expect_file "$E2E_DIR/undone.csv" "$E2E_DIR/expected-undone.csv"
