#!/usr/bin/env bash
# The command line. --help, --version and an unknown option answer with no
# display at all. A units file named on the command line, in a folder with the
# reference files, opens in a program started from another folder; Revert then
# reads that file again.
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

# run_without_display <arguments...>: runs the program where it cannot reach any
# window system; its output goes to out and err in the test folder, its exit
# code to RUN_STATUS.
RUN_STATUS=
run_without_display() {
    RUN_STATUS=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$TABWICK" "$@" \
        >"$E2E_DIR/out" 2>"$E2E_DIR/err" || RUN_STATUS=$?
}

run_without_display --help
[ "$RUN_STATUS" -eq 0 ] || fail "--help ended with $RUN_STATUS, not 0"
grep -q '^Usage: .*tabwick \[options\] \[FILE\]$' "$E2E_DIR/out" || fail "--help printed no usage"
[ ! -s "$E2E_DIR/err" ] || fail "--help wrote to standard error: $(cat "$E2E_DIR/err")"

run_without_display --version
[ "$RUN_STATUS" -eq 0 ] || fail "--version ended with $RUN_STATUS, not 0"
grep -qx 'tabwick [0-9][0-9.]*' "$E2E_DIR/out" || fail "--version printed '$(cat "$E2E_DIR/out")'"

run_without_display --no-such-option
[ "$RUN_STATUS" -eq 2 ] || fail "an unknown option ended with $RUN_STATUS, not 2"
[ ! -s "$E2E_DIR/out" ] || fail "an unknown option wrote to standard output"
grep -q "Unknown option 'no-such-option'" "$E2E_DIR/err" || fail "the unknown option is not named"
grep -q '^Usage: ' "$E2E_DIR/err" || fail "an unknown option printed no usage"

# A game's data folder with the reference files beside the units file; the
# program starts in an empty folder elsewhere, as from a file manager.
game="$E2E_DIR/game"
elsewhere="$E2E_DIR/elsewhere"
mkdir "$game" "$elsewhere"
write_reference_files "$game"
printf 'name,cost\ntype,price\nWasp,10\nHornet,20\n' >"$game/units.csv"
cp "$game/units.csv" "$E2E_DIR/first.csv"

start_tabwick "$elsewhere" "$game/units.csv"
wait_main_window
save_as "$E2E_DIR/opened.csv"
wait_for_file "$E2E_DIR/opened.csv"

# The file changes on disk; Revert reads it again.
printf 'name,cost\ntype,price\nMule,30\n' >"$game/units.csv"
click_control REVERT_BUTTON
save_as "$E2E_DIR/reverted.csv"
wait_for_file "$E2E_DIR/reverted.csv"
exit_tabwick

expect_file "$E2E_DIR/opened.csv" "$E2E_DIR/first.csv"
expect_file "$E2E_DIR/reverted.csv" "$game/units.csv"
[ -z "$(ls -A "$elsewhere")" ] || fail "the program wrote into its folder: $(ls -A "$elsewhere")"
