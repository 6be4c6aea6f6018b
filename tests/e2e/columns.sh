#!/usr/bin/env bash
# Columns in the real window: the title names the file, the Columns window
# hides columns with real keys, a cell typed into lands in a shown column,
# and Save writes every column, the hidden ones included.
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

write_reference_files "$E2E_DIR"
printf 'name,cost,speed,armor\ntype,int,int,int\ntank,10,5,7\njeep,3,9,2\n' >"$E2E_DIR/units.csv"

start_tabwick "$E2E_DIR" units.csv
wait_main_window
expect_title "units.csv - Tabwick"

# Ctrl+Shift+O, then "sp" in the filter leaves speed alone; Tab to the
# list, Down to its line and Space to uncheck it.
click_cell 1 1
keys ctrl+shift+o
wait_for_window Columns
wait_active "$WINDOW_ID"
type_text sp
keys Tab Down space
# cost, too, found by its name in other letters' case.
keys shift+Tab ctrl+a
type_text COS
keys Tab Down space Escape
wait_window_gone Columns
wait_active "$TABWICK_WINDOW"

# The second column on screen is now armor: a value typed there goes to it.
click_cell 1 2
type_text 99
keys Return
expect_title "units.csv* - Tabwick"

save_as "$E2E_DIR/saved.csv"
expect_title "saved.csv - Tabwick"
printf 'name,cost,speed,armor\ntype,int,int,int\ntank,10,5,99\njeep,3,9,2\n' >"$E2E_DIR/expected.csv"
wait_for_file "$E2E_DIR/saved.csv"
expect_file "$E2E_DIR/saved.csv" "$E2E_DIR/expected.csv"
exit_tabwick
