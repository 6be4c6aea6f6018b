#!/usr/bin/env bash
# Every command reached by its keys alone: Ctrl+O opens, Ctrl+F and F3 search,
# Ctrl+D, Ctrl+I and Ctrl+Delete change rows, Ctrl+S saves, F5 reverts, Ctrl+N
# starts a blank table and Ctrl+Q ends the program. Keys pressed while the save
# dialog is open change nothing, and in the edit line Ctrl+Delete deletes a word.
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

write_reference_files "$E2E_DIR"
# Rows: 0 field names, 1 descriptions, 2 alpha, 3 beta, 4 gamma ray.
printf 'name,cost,note\ntype,price,text\nalpha,10,first\nbeta,20,second\ngamma ray,30,third\n' \
    >"$E2E_DIR/units.csv"

# find <text>: Ctrl+F, the text typed over what the search box held, then F3.
find() {
    keys ctrl+f
    type_text "$1"
    keys F3
}

# save_by_keys <path>: Ctrl+S, then the path in the save dialog.
save_by_keys() {
    keys ctrl+s
    choose_in_file_dialog "Save file as" "$1"
    wait_for_file "$1"
}

start_tabwick "$E2E_DIR"
wait_main_window
keys ctrl+o
choose_in_file_dialog "Open existing file" "$E2E_DIR/units.csv"

# beta's copy goes to the end (row 5); an empty row goes in at gamma ray's place
# (4), and alpha (2) is deleted: beta, empty, gamma ray, beta.
find beta
keys ctrl+d
find "gamma ray"
keys ctrl+i
find alpha
keys ctrl+Delete

# gamma ray into the edit line with Return; Ctrl+Delete at its start deletes the
# word "gamma", and Return writes "ray" back.
find "gamma ray"
keys Return Home ctrl+Delete Return

# Under the save dialog the main window's keys do nothing: no row is duplicated
# and the program does not end.
keys ctrl+s
wait_for_window "Save file as"
wait_active "$WINDOW_ID"
keys ctrl+d ctrl+q
tabwick_running || fail "Ctrl+Q ended the program under the save dialog"
keys ctrl+a
type_text "$E2E_DIR/saved.csv"
keys Return
wait_window_gone "Save file as"
wait_active "$TABWICK_WINDOW"
wait_for_file "$E2E_DIR/saved.csv"

# F5 reads units.csv again.
keys F5
save_by_keys "$E2E_DIR/reverted.csv"

# Ctrl+N: the warning, then the column-count dialog, both closed with Return,
# give a blank table of two rows and two columns; its empty last row is not written.
keys ctrl+n
confirm_new
save_by_keys "$E2E_DIR/blank.csv"

keys ctrl+q
wait_for_exit
[ "$TABWICK_STATUS" -eq 0 ] || fail "the program ended with exit code $TABWICK_STATUS after Ctrl+Q, not 0"

printf 'name,cost,note\ntype,price,text\nbeta,20,second\n,,\nray,30,third\nbeta,20,second\n' \
    >"$E2E_DIR/expected.csv"
expect_file "$E2E_DIR/saved.csv" "$E2E_DIR/expected.csv"
expect_file "$E2E_DIR/reverted.csv" "$E2E_DIR/units.csv"
printf ',\n' >"$E2E_DIR/expected-blank.csv"
expect_file "$E2E_DIR/blank.csv" "$E2E_DIR/expected-blank.csv"
