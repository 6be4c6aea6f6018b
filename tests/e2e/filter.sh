#!/usr/bin/env bash
# Filter Rows in the real window: Ctrl+Shift+L opens it on the current
# column, Return in the Value line filters the Pirates, a shown cell is
# edited, Escape in the window shows every row again; the saved bytes hold
# every row with the edit, and one Ctrl+Z in the main window takes it back.
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

write_reference_files "$E2E_DIR"
# Rows: 0 field names, 1 descriptions, 2 Wasp, 3 Hornet, 4 Mule, 5 Ox.
printf 'name,faction,cost\ntype,side,credits\nWasp,Pirates,100\nHornet,Navy,250\nMule,Pirates,80\nOx,Navy,7\n' \
    >"$E2E_DIR/units.csv"

start_tabwick "$E2E_DIR"
wait_main_window
open_file "$E2E_DIR/units.csv"
# The faction of Hornet: the filter's column is the current one.
click_cell 1 3

open_filter_rows
# The Value line has the focus; "contains" is the first condition.
type_text "pirates"
keys Return
close_filter_rows

# Shown now: the descriptions, Wasp and Mule. Mule's cost, on the third line.
click_cell 2 3
type_text "90"
keys Return

# Escape in the window shows every row again.
open_filter_rows
keys Escape
close_filter_rows
save_as "$E2E_DIR/edited.csv"
wait_for_file "$E2E_DIR/edited.csv"

# Ox is shown again, on the fifth line: clicking it proves the rows are back.
click_cell 0 5
keys ctrl+z
save_as "$E2E_DIR/undone.csv"
wait_for_file "$E2E_DIR/undone.csv"
exit_tabwick

printf 'name,faction,cost\ntype,side,credits\nWasp,Pirates,100\nHornet,Navy,250\nMule,Pirates,90\nOx,Navy,7\n' \
    >"$E2E_DIR/expected-edited.csv"
expect_file "$E2E_DIR/edited.csv" "$E2E_DIR/expected-edited.csv"
expect_file "$E2E_DIR/undone.csv" "$E2E_DIR/units.csv"
