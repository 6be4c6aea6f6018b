#!/usr/bin/env bash
# The Find and Replace window driven by keys alone: Ctrl+H opens it, Find All
# lists the matches and a line of the list makes its cell current, Replace All
# renames an entry across the file as one step, and Ctrl+Z in the main window
# takes it back; the saved bytes show each state.
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

write_reference_files "$E2E_DIR"
# Rows: 0 field names, 1 descriptions, 2 Wasp, 3 Hornet, 4 Mule.
printf 'name,mounts,cargo\ntype,weapons,goods\nWasp,{laser;1;1}{laser;1;1},ore\nHornet,{missile;6;6},LASER\nMule,{flak;1;1},none\n' \
    >"$E2E_DIR/units.csv"

start_tabwick "$E2E_DIR"
wait_main_window
open_file "$E2E_DIR/units.csv"
click_cell 0 1

keys ctrl+h
wait_for_window "Find and Replace"
DIALOG=$WINDOW_ID
wait_active "$DIALOG"
# The Find box has the focus; then the replacement, and seven Tabs down the
# options and buttons to Find All.
type_text "laser"
keys Tab
type_text "beam"
tabs 7
keys space
# Replace All, two buttons down.
tabs 2
keys space
# The list, two more down: its last line is Hornet's cargo.
tabs 2
keys ctrl+End Return
keys Escape
wait_window_gone "Find and Replace"
wait_active "$TABWICK_WINDOW"

# The current cell is the one the list named: Return takes it to the edit line.
keys Return ctrl+a
type_text "last"
keys Return
save_as "$E2E_DIR/replaced.csv"
wait_for_file "$E2E_DIR/replaced.csv"

# Two steps back: the edit, then all of Replace All at once.
click_cell 0 1
keys ctrl+z ctrl+z
save_as "$E2E_DIR/undone.csv"
wait_for_file "$E2E_DIR/undone.csv"
exit_tabwick

printf 'name,mounts,cargo\ntype,weapons,goods\nWasp,{beam;1;1}{beam;1;1},ore\nHornet,{missile;6;6},last\nMule,{flak;1;1},none\n' \
    >"$E2E_DIR/expected-replaced.csv"
expect_file "$E2E_DIR/replaced.csv" "$E2E_DIR/expected-replaced.csv"
expect_file "$E2E_DIR/undone.csv" "$E2E_DIR/units.csv"
