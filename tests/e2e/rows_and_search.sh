#!/usr/bin/env bash
# Duplicate, Insert and Delete on rows picked with real clicks, a search typed
# into the search box, and a change of the found cell through the edit line;
# then Revert, which reads the opened file again.
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

write_reference_files "$E2E_DIR"
# Rows: 0 field names, 1 descriptions, 2 alpha, 3 beta, 4 gamma.
printf 'name,cost,note\ntype,price,text\nalpha,10,first\nbeta,20,second\ngamma,30,third\n' \
    >"$E2E_DIR/units.csv"

start_tabwick "$E2E_DIR"
wait_main_window
open_file "$E2E_DIR/units.csv"

# beta duplicated: the copy goes to the end, as row 5.
click_cell 1 3
click_control DUPLICATE_BUTTON
# An empty row inserted at alpha's place pushes alpha and the rows below down:
# 2 empty, 3 alpha, 4 beta, 5 gamma, 6 beta.
click_cell 2 2
click_control INSERT_BUTTON
# gamma, now row 5, deleted: 5 beta, the last row, which stays current.
click_cell 0 5
click_control DELETE_BUTTON

# The search starts at the current cell (column 0 of the last row), goes on
# from the top of the table and ignores the case of letters: it stops at
# alpha's "first". The edit line then shows that cell; its text is replaced
# and written back with Return.
click_control SEARCH_BOX
type_text "FIRST"
keys Return
click_control EDIT_LINE
keys ctrl+a
type_text "changed"
keys Return

save_as "$E2E_DIR/saved.csv"
wait_for_file "$E2E_DIR/saved.csv"

# Revert drops every change and reads units.csv, not the file saved since;
# the save dialog offers the last name, which is replaced.
click_control REVERT_BUTTON
save_as "$E2E_DIR/reverted.csv"
wait_for_file "$E2E_DIR/reverted.csv"
exit_tabwick

printf 'name,cost,note\ntype,price,text\n,,\nalpha,10,changed\nbeta,20,second\nbeta,20,second\n' \
    >"$E2E_DIR/expected.csv"
expect_file "$E2E_DIR/saved.csv" "$E2E_DIR/expected.csv"
expect_file "$E2E_DIR/reverted.csv" "$E2E_DIR/units.csv"
