#!/usr/bin/env bash
# The edit line always holds the current cell as it now is, and what is typed
# there goes into its own cell: Enter after a paste or a Delete writes back
# no stale value, a click on another cell writes the typed text first, and
# typing in the grid starts the cell's new text. The saved bytes tell.
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

write_reference_files "$E2E_DIR"
# Rows: 0 field names, 1 descriptions, 2 alpha, 3 beta, 4 gamma.
printf 'name,cost,mounts\ntype,price,list\nalpha,10,m1\nbeta,20,m2\ngamma,30,m3\n' \
    >"$E2E_DIR/units.csv"

start_tabwick "$E2E_DIR"
wait_main_window
open_file "$E2E_DIR/units.csv"

# Copy beta's cost, paste it over alpha's mounts, then Enter in the edit
# line: it holds the pasted text, not m1.
click_cell 1 3
keys ctrl+c
click_cell 2 2
keys ctrl+v
click_control EDIT_LINE
keys Return

# Delete beta, then Enter in the edit line: gamma, now current, keeps 30.
click_cell 1 3
click_control DELETE_BUTTON
click_control EDIT_LINE
keys Return

# Typed into the edit line for alpha's cost, written by a click elsewhere.
click_cell 1 2
click_control EDIT_LINE
keys ctrl+a
type_text "15"
click_cell 2 3

# Typing in the grid starts gamma's mounts anew; Return writes it.
type_text "x9"
keys Return

save_as "$E2E_DIR/saved.csv"
wait_for_file "$E2E_DIR/saved.csv"
exit_tabwick

printf 'name,cost,mounts\ntype,price,list\nalpha,15,20\ngamma,30,x9\n' >"$E2E_DIR/expected.csv"
expect_file "$E2E_DIR/saved.csv" "$E2E_DIR/expected.csv"
