#!/usr/bin/env bash
# Undo and redo by keyboard and through the grid's context menu: a Delete
# taken back saves the file as it was opened; an edit undone and redone is
# saved with the edit; Ctrl+Z in the edit line undoes only the typing there.
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

write_reference_files "$E2E_DIR"
# Rows: 0 field names, 1 descriptions, 2 alpha, 3 beta.
printf 'name,cost\ntype,price\nalpha,10\nbeta,20\n' >"$E2E_DIR/units.csv"

start_tabwick "$E2E_DIR"
wait_main_window
open_file "$E2E_DIR/units.csv"

# Delete alpha, take it back with Ctrl+Z from the grid.
click_cell 1 2
click_control DELETE_BUTTON
click_cell 0 1
keys ctrl+z
save_as "$E2E_DIR/undone.csv"
wait_for_file "$E2E_DIR/undone.csv"

# Write beta's cost, undo it from the context menu, redo it with Ctrl+Y.
click_cell 1 3
click_control EDIT_LINE
keys ctrl+a
type_text "99"
keys Return
click_cell 1 3
xdotool mousemove --window "$TABWICK_WINDOW" 200 100 click 3
keys Down Return
save_as "$E2E_DIR/edit-undone.csv"
wait_for_file "$E2E_DIR/edit-undone.csv"
click_cell 0 2
keys ctrl+y

# Typing in the edit line is undone there, without touching the table.
click_control EDIT_LINE
type_text "x"
keys ctrl+z Return
save_as "$E2E_DIR/redone.csv"
wait_for_file "$E2E_DIR/redone.csv"
exit_tabwick

expect_file "$E2E_DIR/undone.csv" "$E2E_DIR/units.csv"
expect_file "$E2E_DIR/edit-undone.csv" "$E2E_DIR/units.csv"
printf 'name,cost\ntype,price\nalpha,10\nbeta,99\n' >"$E2E_DIR/expected-redone.csv"
expect_file "$E2E_DIR/redone.csv" "$E2E_DIR/expected-redone.csv"
