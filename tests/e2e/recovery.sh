#!/usr/bin/env bash
# Work survives the program being killed: edits of each kind, some undone,
# then kill -9; the next start with the file offers the work, Recover makes
# it again and Save writes what the table held. A journal whose last record
# was torn recovers the moves before it; Discard leaves the file as it was
# and no journal behind.
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

write_reference_files "$E2E_DIR"
printf 'name,cost\ntype,price\nalpha,10\nbeta,20\n' >"$E2E_DIR/units.csv"
cp "$E2E_DIR/units.csv" "$E2E_DIR/units.orig"
journals="$E2E_DIR/state/tabwick/recovery"

# start_with_units: the program on units.csv, the main window active.
start_with_units() {
    start_tabwick "$E2E_DIR" units.csv
    wait_main_window
}

# start_offered: the program on units.csv, which offers the work left
# behind over its main window.
start_offered() {
    start_tabwick "$E2E_DIR" units.csv
    find_main_window
}

# edit_then_kill: Duplicate, Insert and its undo, Delete, and a cell written
# through the edit line; then the program is killed without a word.
edit_then_kill() {
    start_with_units
    keys ctrl+d ctrl+i ctrl+z Up ctrl+Delete Return
    keys ctrl+a
    type_text gamma
    keys Return
    # Wait for the last record: the journal ends in the cell's text.
    local deadline=$((SECONDS + E2E_WAIT))
    until cat "$journals"/*.journal 2>/dev/null | grep -qa gamma; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the edit never reached the journal"
        sleep 0.1
    done
    kill -KILL "$TABWICK_PID"
    wait_for_exit
}

# answer_offer <recover|discard>: answers the offer of the work left behind.
answer_offer() {
    wait_for_window tabwick
    local offer=$WINDOW_ID
    wait_active "$offer"
    case $1 in
    recover) keys Return ;; # the default
    discard) keys Tab space ;; # Discard stands after Recover
    esac
    while xwininfo -id "$offer" 2>/dev/null | grep -q IsViewable; do sleep 0.1; done
    wait_active "$TABWICK_WINDOW"
}

expect_no_journal() {
    [ -z "$(ls -A "$journals" 2>/dev/null)" ] || fail "journals left behind: $(ls -A "$journals")"
}

# The whole journal: every step comes back.
edit_then_kill
start_offered
answer_offer recover
save_as "$E2E_DIR/recovered.csv"
wait_for_file "$E2E_DIR/recovered.csv"
printf 'name,cost\ntype,price\nalpha,10\ngamma,price\n' >"$E2E_DIR/expected.csv"
expect_file "$E2E_DIR/recovered.csv" "$E2E_DIR/expected.csv"
# Saved: nothing to recover, so Exit asks nothing and no journal stays.
exit_tabwick
expect_no_journal

# The journal's last record torn, as by a crash in the middle of writing it:
# the moves before it come back, the cell's edit does not.
edit_then_kill
truncate -s -3 "$journals"/*.journal
start_offered
answer_offer recover
save_as "$E2E_DIR/recovered-cut.csv"
wait_for_file "$E2E_DIR/recovered-cut.csv"
printf 'name,cost\ntype,price\nalpha,10\ntype,price\n' >"$E2E_DIR/expected-cut.csv"
expect_file "$E2E_DIR/recovered-cut.csv" "$E2E_DIR/expected-cut.csv"
exit_tabwick

# Discard: the file as it was, and no journal behind.
edit_then_kill
start_offered
answer_offer discard
expect_no_journal
exit_tabwick
expect_file "$E2E_DIR/units.csv" "$E2E_DIR/units.orig"
expect_no_journal
