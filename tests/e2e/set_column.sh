#!/usr/bin/env bash
# Set Column in the real window: Ctrl+E on the cost column, `cost * 2`, Apply
# with Return; the saved bytes hold the doubled costs, and one Ctrl+Z takes
# the whole column back. Then "Set cost..." from the grid's context menu.
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

write_reference_files "$E2E_DIR"
# Rows: 0 field names, 1 descriptions, 2 to 4 units.
printf 'name,cost\ntype,price\nalpha,10\nbeta,2.5\ngamma,-7\n' >"$E2E_DIR/units.csv"

start_tabwick "$E2E_DIR"
wait_main_window
open_file "$E2E_DIR/units.csv"

click_cell 1 3
keys ctrl+e
wait_for_window "Set Column"
DIALOG=$WINDOW_ID
wait_active "$DIALOG"
type_text "cost * 2"
keys Return
wait_window_gone "Set Column"
wait_active "$TABWICK_WINDOW"
save_as "$E2E_DIR/doubled.csv"
wait_for_file "$E2E_DIR/doubled.csv"

# The whole column is one step.
click_cell 1 2
keys ctrl+z
save_as "$E2E_DIR/undone.csv"
wait_for_file "$E2E_DIR/undone.csv"

# From the context menu: Undo, Copy, Copy Row, Paste, the two sorts, then
# "Set cost..." (Redo is disabled and passed by).
click_cell 1 2 3
wait_for_popup
keys Down Down Down Down Down Down Down Return
wait_for_window "Set Column"
wait_active "$WINDOW_ID"
type_text "round(cost / 3, 1)"
keys Return
wait_window_gone "Set Column"
wait_active "$TABWICK_WINDOW"
save_as "$E2E_DIR/rounded.csv"
wait_for_file "$E2E_DIR/rounded.csv"
exit_tabwick

printf 'name,cost\ntype,price\nalpha,20\nbeta,5\ngamma,-14\n' >"$E2E_DIR/expected-doubled.csv"
expect_file "$E2E_DIR/doubled.csv" "$E2E_DIR/expected-doubled.csv"
expect_file "$E2E_DIR/undone.csv" "$E2E_DIR/units.csv"
printf 'name,cost\ntype,price\nalpha,3.3\nbeta,0.8\ngamma,-2.3\n' >"$E2E_DIR/expected-rounded.csv"
expect_file "$E2E_DIR/rounded.csv" "$E2E_DIR/expected-rounded.csv"
