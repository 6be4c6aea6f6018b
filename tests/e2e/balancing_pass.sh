#!/usr/bin/env bash
# A balancing pass in the real window: Filter Rows shows the Pirates, Set
# Column doubles their costs (`cost * 2`), Show All brings every row back, and
# the saved bytes hold every row with only the Pirates' costs doubled. One
# Ctrl+Z takes the whole column back: saved again, the bytes are the file's.
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

write_reference_files "$E2E_DIR"
# Rows: 0 field names, 1 descriptions, 2 Wasp, 3 Hornet, 4 Mule, 5 Ox, 6 Gull.
printf 'name,faction,cost\ntype,side,credits\nWasp,Pirates,100\nHornet,Navy,250\nMule,Pirates,80\nOx,Navy,7\nGull,Pirates,2.5\n' \
    >"$E2E_DIR/units.csv"

start_tabwick "$E2E_DIR"
wait_main_window
open_file "$E2E_DIR/units.csv"
# Hornet's faction: the filter's column is the current one.
click_cell 1 3

open_filter_rows
# The Value line has the focus; "contains" is the first condition.
type_text "Pirates"
keys Return
close_filter_rows

# Hornet is hidden, so Wasp, the first shown unit, is current; Right takes
# the cost column, whose shown units Set Column writes.
keys Right ctrl+e
wait_for_window "Set Column"
wait_active "$WINDOW_ID"
type_text "cost * 2"
keys Return
wait_window_gone "Set Column"
wait_active "$TABWICK_WINDOW"

# Show All, three Tabs down from the Value line; then Close, one further.
open_filter_rows
tabs 3
keys space
tabs 1
keys space
wait_window_gone "Filter Rows"
wait_active "$TABWICK_WINDOW"
save_as "$E2E_DIR/balanced.csv"
wait_for_file "$E2E_DIR/balanced.csv"

# Ox is shown again, on the fifth line: clicking it proves the rows are back.
click_cell 2 5
keys ctrl+z
save_as "$E2E_DIR/undone.csv"
wait_for_file "$E2E_DIR/undone.csv"
exit_tabwick

printf 'name,faction,cost\ntype,side,credits\nWasp,Pirates,200\nHornet,Navy,250\nMule,Pirates,160\nOx,Navy,7\nGull,Pirates,5\n' \
    >"$E2E_DIR/expected-balanced.csv"
expect_file "$E2E_DIR/balanced.csv" "$E2E_DIR/expected-balanced.csv"
expect_file "$E2E_DIR/undone.csv" "$E2E_DIR/units.csv"
