#!/usr/bin/env bash
# A file in the Windows code page, typed into with a Czech keyboard: "é" is
# stored as the code page's one byte, "ř", which the code page lacks, is
# refused with a message and the cell keeps its bytes, a search typed with an
# accent finds its cell, and the rest of the file is saved as it was read.
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"
keyboard_layout cz

write_reference_files "$E2E_DIR"
printf 'name,note\ntext,\xc6ther \x81 \x9d\ncaf\xe9,plain\nbeta,\xe9t\xe9\n' >"$E2E_DIR/legacy.csv"

start_tabwick "$E2E_DIR"
wait_main_window
open_file "$E2E_DIR/legacy.csv"

# "plain" becomes "plainé".
click_cell 1 2
click_control EDIT_LINE
keys End
type_text "é"
keys Return

# "été" cannot take an "ř": the message box comes up and Return closes it.
click_cell 1 3
click_control EDIT_LINE
keys End
type_text "ř"
keys Return
wait_for_window tabwick
wait_active "$WINDOW_ID"
keys Return
wait_window_gone tabwick
wait_active "$TABWICK_WINDOW"
# The edit line kept "étéř" for correcting; Escape gives it up.
keys Escape

# "CAFé" finds "café" in the first column, which then gets a "!".
click_control SEARCH_BOX
type_text "CAFé"
keys Return
click_control EDIT_LINE
keys End
type_text "!"
keys Return

save_as "$E2E_DIR/saved.csv"
wait_for_file "$E2E_DIR/saved.csv"
exit_tabwick

printf 'name,note\ntext,\xc6ther \x81 \x9d\ncaf\xe9!,plain\xe9\nbeta,\xe9t\xe9\n' >"$E2E_DIR/expected.csv"
expect_file "$E2E_DIR/saved.csv" "$E2E_DIR/expected.csv"
