#!/usr/bin/env bash
# Check Entries on a file with typos: Ctrl+Shift+K opens the window, whose
# status line (read over AT-SPI, as a screen reader does) counts the problems;
# Fix All mends those with a suggestion as one step, and one Ctrl+Z in the
# main window takes it back; the saved bytes show each state.
source "$(dirname "$0")/lib.sh"

in_own_session_bus "$@"
e2e_begin "${1:-}"
start_accessibility_bus

write_reference_files "$E2E_DIR"
printf '"Light laser","{laser;1;1}",\r\n"Flak","{flak;1;1}",\r\n' >"$E2E_DIR/mounts.txt"
printf '"Food","{Food;Consumer;25}",\r\n"Ore","{Ore;Raw;12}",\r\n' >"$E2E_DIR/cargo.txt"
# Typos: lazer, flac, ore; zzz is too far from every name for a suggestion.
printf 'name,mounts,cargo\ntype,weapons,goods\nWasp,{lazer;1;1}{laser;1;1},{ore;Raw;3}\nHornet,{flak;1;1},{Food;Consumer;1}\nMule,{flac;2;2}{zzz;1},\n' \
    >"$E2E_DIR/units.csv"

start_tabwick "$E2E_DIR"
wait_main_window
open_file "$E2E_DIR/units.csv"
click_cell 0 1

keys ctrl+shift+k
wait_for_window "Check Entries"
DIALOG=$WINDOW_ID
wait_active "$DIALOG"
atspi_tree label "Check Entries" "4 problems in 2 units"
# The list has the focus; Fix All is three Tabs down, past Check Again and Fix.
keys Tab Tab Tab space
atspi_tree label "Check Entries" "Fixed 3 entries; 1 problem in 1 unit"
keys Escape
wait_window_gone "Check Entries"
wait_active "$TABWICK_WINDOW"
save_as "$E2E_DIR/fixed.csv"
wait_for_file "$E2E_DIR/fixed.csv"

click_cell 0 1
keys ctrl+z
save_as "$E2E_DIR/undone.csv"
wait_for_file "$E2E_DIR/undone.csv"
exit_tabwick

printf 'name,mounts,cargo\ntype,weapons,goods\nWasp,{laser;1;1}{laser;1;1},{Ore;Raw;3}\nHornet,{flak;1;1},{Food;Consumer;1}\nMule,{flak;2;2}{zzz;1},\n' \
    >"$E2E_DIR/expected-fixed.csv"
expect_file "$E2E_DIR/fixed.csv" "$E2E_DIR/expected-fixed.csv"
expect_file "$E2E_DIR/undone.csv" "$E2E_DIR/units.csv"
