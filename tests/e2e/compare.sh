#!/usr/bin/env bash
# Compare With on a units file and a newer version of it (Windows-1252 here,
# UTF-8 there, the fields in another order): Ctrl+Shift+D asks for the file
# and opens the Compare window, whose status line (read over AT-SPI) counts
# the differences; Take Theirs for All takes them as one step (a field only
# there among them), and one Ctrl+Z in the main window takes it back; the
# saved bytes show each state.
source "$(dirname "$0")/lib.sh"

in_own_session_bus "$@"
e2e_begin "${1:-}"
start_accessibility_bus

write_reference_files "$E2E_DIR"
printf 'name,speed,cargo,mine\ntype,m/s,goods,\nWasp,5,Caf\xe9,x\nMoth,7,,y\nGnat,1,Ore,z\n' \
    >"$E2E_DIR/units.csv"
printf 'name,cargo,speed,light\ntype,goods,m/s,lamp\nMoth,Ore,7,\nBee,\xc3\xa9t\xc3\xa9,2,on\nWasp,Caf\xc3\xa9,6,\n' \
    >"$E2E_DIR/theirs.csv"

start_tabwick "$E2E_DIR"
wait_main_window
open_file "$E2E_DIR/units.csv"
click_cell 0 1

keys ctrl+shift+d
answer_file_dialog "Compare with file" "$E2E_DIR/theirs.csv"
wait_for_window "Compare"
DIALOG=$WINDOW_ID
wait_active "$DIALOG"
atspi_tree label "Compare" \
    "theirs.csv: 2 units changed, 1 only here, 1 only there, 1 field only here, 1 only there"
# The list has the focus; Take Theirs for All is two Tabs down, past Take Theirs.
keys Tab Tab space
atspi_tree label "Compare" \
    "theirs.csv: Took 4 changes; 1 unit only here, 1 field only here"
keys Escape
wait_window_gone "Compare"
wait_active "$TABWICK_WINDOW"
save_as "$E2E_DIR/taken.csv"
wait_for_file "$E2E_DIR/taken.csv"

click_cell 0 1
keys ctrl+z
save_as "$E2E_DIR/undone.csv"
wait_for_file "$E2E_DIR/undone.csv"
exit_tabwick

# The field only there, light, goes in right after speed, the field before it there.
printf 'name,speed,light,cargo,mine\ntype,m/s,lamp,goods,\nWasp,6,,Caf\xe9,x\nMoth,7,,Ore,y\nGnat,1,,Ore,z\nBee,2,on,\xe9t\xe9,\n' \
    >"$E2E_DIR/expected-taken.csv"
expect_file "$E2E_DIR/taken.csv" "$E2E_DIR/expected-taken.csv"
expect_file "$E2E_DIR/undone.csv" "$E2E_DIR/units.csv"
