#!/usr/bin/env bash
# Every cell written reads back as itself, in a file whose lines end in CR LF:
# a typed comma is saved in quotes, a lone quote is refused with a box and
# then put right, Ctrl+V with nothing on the clipboard changes nothing, and
# the saved file keeps CR LF after every line.
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

write_reference_files "$E2E_DIR"
printf 'name,class,gun\r\ntext,what,weapon\r\nalpha,light,laser\r\nbeta,heavy,none\r\n' \
    >"$E2E_DIR/units.csv"

start_tabwick "$E2E_DIR"
wait_main_window
open_file "$E2E_DIR/units.csv"

# Return in the grid puts the cell into the edit line; Return there writes it.
click_cell 1 2
keys Return ctrl+a
type_text 'Fighter, light'
keys Return

# A lone quote: the box says why, the edit line keeps the text to be mended.
click_cell 2 2
keys Return ctrl+a
type_text '5" gun'
keys Return
wait_for_window tabwick
wait_active "$WINDOW_ID"
keys Return
wait_active "$TABWICK_WINDOW"
keys BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
type_text '5 inch gun'
keys Return

# Nothing was ever copied on this display: the clipboard is empty.
click_cell 1 3
keys ctrl+v

save_as "$E2E_DIR/saved.csv"
wait_for_file "$E2E_DIR/saved.csv"
exit_tabwick

printf 'name,class,gun\r\ntext,what,weapon\r\nalpha,"Fighter, light",5 inch gun\r\nbeta,heavy,none\r\n' \
    >"$E2E_DIR/expected.csv"
expect_file "$E2E_DIR/saved.csv" "$E2E_DIR/expected.csv"
