#!/usr/bin/env bash
# Picking reference entries for a cell with real clicks and keys: the entry's
# value goes after the cell's text in the edit line, Enter there writes it
# into the cell, and the saved file holds it.
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

write_reference_files "$E2E_DIR"
printf 'name,mounts,cost,cargo_import\ntext,mount list,number,imports\nalpha,m1,10,c1\nbeta,,20,\n' \
    >"$E2E_DIR/units.csv"

start_tabwick "$E2E_DIR"
wait_main_window
open_file "$E2E_DIR/units.csv"

# alpha's mounts: the second entry, "Twin Gun" (value "+GUN2"). A click on
# the drop-down opens its list, Escape closes it again with the drop-down
# focused and nothing picked (which entry lies under the pointer in the open
# list is up to the style); Down, Down picks the second entry and Return in
# the drop-down appends its value. Return in the edit line writes the cell.
click_cell 1 2
click_control ELEMENTS_BOX
keys Escape
keys Down Down Return
keys Return

# beta's cargo_import, an empty cell: the first entry of cargoimport.txt
# ("Ore in", value "imp:ore"), appended with the Ins button.
click_cell 3 3
click_control ELEMENTS_BOX
keys Escape
keys Down
click_control INS_BUTTON
keys Return

# beta's mounts, an empty cell, with the keyboard alone: Tab leads from the
# grid to the drop-down, typing "ra" picks "Rack" and opens the list, and one
# Return, which goes to the open list, inserts Rack's value ("+RCK3"). The
# next Return, in the edit line, writes the cell.
click_cell 1 3
keys Tab
type_text ra
wait_for_popup
keys Return
keys Return

save_as "$E2E_DIR/saved.csv"
wait_for_file "$E2E_DIR/saved.csv"
exit_tabwick

printf 'name,mounts,cost,cargo_import\ntext,mount list,number,imports\nalpha,m1+GUN2,10,c1\nbeta,+RCK3,20,imp:ore\n' \
    >"$E2E_DIR/expected.csv"
expect_file "$E2E_DIR/saved.csv" "$E2E_DIR/expected.csv"
