#!/usr/bin/env bash
# Crashes where recovery used to lose work. The program killed in the middle
# of recovering a 1,000,000-row file's steps: the next start offers them all
# again, and Save writes every one. Two programs on one file: the first one's
# Discard leaves the second one's journal, whose work is offered after the
# second is killed.
# Replaying two Replace Alls of 1,000,000 cells is one long handler.
E2E_HANG_LIMIT=${E2E_HANG_LIMIT:-30}
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

write_reference_files "$E2E_DIR"
journals="$E2E_DIR/state/tabwick/recovery"

# start_offered <file>: the program on the file, which offers the work left
# behind over its main window.
start_offered() {
    start_tabwick "$E2E_DIR" "$1"
    find_main_window
}

# answer_box <keys...>: the program's box over its main window, answered.
answer_box() {
    wait_for_window tabwick
    local box=$WINDOW_ID
    wait_active "$box"
    keys "$@"
    while xwininfo -id "$box" 2>/dev/null | grep -q IsViewable; do sleep 0.1; done
}

# replace_all <find> <replacement>: Replace All from the Find and Replace window.
replace_all() {
    keys ctrl+h
    wait_for_window "Find and Replace"
    wait_active "$WINDOW_ID"
    keys ctrl+a
    type_text "$1"
    keys Tab ctrl+a
    type_text "$2"
    local i
    for ((i = 0; i < 9; i++)); do keys Tab; done
    local find_window=$WINDOW_ID
    keys space
    # A run past half a second shows its progress window until it is done:
    # Escape is meant for Find and Replace, once that window has the keys.
    sleep 1
    wait_window_gone "Replacing..."
    wait_active "$find_window"
    keys Escape
    wait_window_gone "Find and Replace"
    wait_active "$TABWICK_WINDOW"
}

# wait_for_journal_text <text>: a journal ends in the text of the last step.
wait_for_journal_text() {
    local deadline=$((SECONDS + E2E_WAIT))
    until for j in "$journals"/*.journal; do tail -c 4096 "$j" 2>/dev/null; done | grep -qa "$1"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "'$1' never reached a journal"
        sleep 0.1
    done
}

# --- Killed while recovering -------------------------------------------------
awk 'BEGIN { print "name,cost,mounts"; print "type,price,list";
             for (i = 1; i <= 1000000; i++) printf "unit%d,%d,gun\n", i, i % 1000 }' \
    >"$E2E_DIR/big.csv"
start_tabwick "$E2E_DIR" big.csv
wait_main_window
replace_all gun laser
replace_all laser ray
# Many small steps after: each Duplicate copies the current row to the end
# and goes there, where the last edit is made.
for ((i = 0; i < 20; i++)); do keys ctrl+d; done
keys ctrl+z ctrl+z Return ctrl+a
type_text lastedit
keys Return
wait_for_journal_text lastedit
kill -KILL "$TABWICK_PID"
wait_for_exit
{
    printf 'name,cost,mounts\ntype,price,list\n'
    awk 'BEGIN { for (i = 1; i <= 1000000; i++) printf "unit%d,%d,ray\n", i, i % 1000 }'
    for ((i = 0; i < 17; i++)); do printf 'type,price,list\n'; done
    printf 'lastedit,price,list\n'
} >"$E2E_DIR/expected-big.csv"

# Recover, and killed once the steps are being made again.
start_offered big.csv
answer_box Return
deadline=$((SECONDS + E2E_WAIT))
until [ -n "$(find "$journals" -name '*.recovering' 2>/dev/null)" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the recovery did not start within ${E2E_WAIT}s"
    sleep 0.05
done
# The journal moved aside; the new one under the usual name holds a step.
until [ -n "$(find "$journals" -name '*.journal' -size +1M 2>/dev/null)" ]; do
    [ -n "$(find "$journals" -name '*.recovering' 2>/dev/null)" ] ||
        fail "the recovery ended before it could be killed"
    [ "$SECONDS" -lt "$deadline" ] || fail "the recovery made no step within ${E2E_WAIT}s"
    sleep 0.05
done
kill -KILL "$TABWICK_PID"
wait_for_exit
[ -n "$(find "$journals" -name '*.recovering')" ] || fail "the recovery had ended when it was killed"

# Started again: every step is offered, and recovered.
start_offered big.csv
answer_box Return
wait_active "$TABWICK_WINDOW"
save_as "$E2E_DIR/recovered-big.csv"
wait_for_file "$E2E_DIR/recovered-big.csv"
exit_tabwick
expect_file "$E2E_DIR/recovered-big.csv" "$E2E_DIR/expected-big.csv"
[ -n "$(find "$journals" -name '*.kept-*')" ] || fail "the part copied before the crash was not kept aside"
rm -f "$journals"/*

# --- Two programs on one file ------------------------------------------------
printf 'name,cost\ntype,price\nalpha,10\nbeta,20\n' >"$E2E_DIR/units.csv"
start_tabwick "$E2E_DIR" units.csv
wait_main_window
first_pid=$TABWICK_PID first_window=$TABWICK_WINDOW
keys Down Return ctrl+a
type_text first
keys Return
wait_for_journal_text first

# The second is told once that the file is open in the first.
start_offered units.csv
answer_box Return
wait_active "$TABWICK_WINDOW"
second_pid=$TABWICK_PID second_window=$TABWICK_WINDOW
keys Down Down Return ctrl+a
type_text second
keys Return
wait_for_journal_text second

# The first ends with Discard; then the second is killed.
TABWICK_PID=$first_pid TABWICK_WINDOW=$first_window
wait_active "$TABWICK_WINDOW"
click_control EXIT_BUTTON
answer_box Tab space
wait_for_exit
TABWICK_PID=$second_pid TABWICK_WINDOW=$second_window
kill -KILL "$TABWICK_PID"
wait_for_exit

start_offered units.csv
answer_box Return
wait_active "$TABWICK_WINDOW"
save_as "$E2E_DIR/recovered.csv"
wait_for_file "$E2E_DIR/recovered.csv"
exit_tabwick
printf 'name,cost\ntype,price\nalpha,10\nsecond,20\n' >"$E2E_DIR/expected.csv"
expect_file "$E2E_DIR/recovered.csv" "$E2E_DIR/expected.csv"
