#!/usr/bin/env bash
# Working like a spreadsheet in the real window: Ctrl+G to a column far to
# the right, where the unit names stand at the grid's left edge and a click
# on them selects nothing; Ctrl+C and Ctrl+V through the X clipboard, which
# the program itself owns; then the saved bytes.
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

write_reference_files "$E2E_DIR"
# Twelve columns: "speed", the last, lies far beyond the seven in sight.
header='name,c1,c2,c3,c4,c5,c6,c7,c8,c9,c10,speed'
printf '%s\ntype,,,,,,,,,,,int\nalpha,,,,,,,,,,,1\nbeta,,,,,,,,,,,2\ngamma,,,,,,,,,,,3\n' \
    "$header" >"$E2E_DIR/units.csv"

start_tabwick "$E2E_DIR"
wait_main_window
open_file "$E2E_DIR/units.csv"

# alpha, then to the column whose name contains "PEE": speed, in alpha's row.
click_cell 0 2
keys ctrl+g
wait_for_window "Go to Column"
type_text "PEE"
keys Return
wait_window_gone "Go to Column"
wait_active "$TABWICK_WINDOW"

# Return in the grid puts alpha's speed into the edit line, written back.
keys Return
keys ctrl+a
type_text "fast"
keys Return

# A click on the unit names over the grid's left edge, at gamma's row,
# selects nothing: the next write goes to alpha's speed again.
click $((GRID_X + GRID_FRAME + 40)) $((GRID_Y + GRID_FRAME + ROW_HEIGHT * 4 + ROW_HEIGHT / 2))
keys Return
keys ctrl+a
type_text "faster"
keys Return

# Copied, then pasted one row down into beta's speed.
keys ctrl+c
keys Down
keys ctrl+v

save_as "$E2E_DIR/saved.csv"
wait_for_file "$E2E_DIR/saved.csv"
exit_tabwick

printf '%s\ntype,,,,,,,,,,,int\nalpha,,,,,,,,,,,faster\nbeta,,,,,,,,,,,faster\ngamma,,,,,,,,,,,3\n' \
    "$header" >"$E2E_DIR/expected.csv"
expect_file "$E2E_DIR/saved.csv" "$E2E_DIR/expected.csv"
