#!/usr/bin/env bash
# Unsaved work is never dropped without a question: each command that drops
# the table (Exit, Ctrl+Q, the window manager's close, New, Open, Revert)
# asks first when the table has changed, and Save, Discard and Cancel each do
# what they say; without a change nothing asks.
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

write_reference_files "$E2E_DIR"
printf 'name,cost\ntype,price\nalpha,10\nbeta,20\n' >"$E2E_DIR/units.csv"
cp "$E2E_DIR/units.csv" "$E2E_DIR/units.orig"
printf 'other,file\nx,y\n' >"$E2E_DIR/other.csv"
# After Ctrl+D on the row that is current after a read, the one below the header.
printf 'name,cost\ntype,price\nalpha,10\nbeta,20\ntype,price\n' >"$E2E_DIR/edited.csv"
# New with the column-count dialog's own value, two.
printf ',\n' >"$E2E_DIR/blank.csv"

# start_with_units: the program on units.csv, the main window active (the
# file is read before the window takes input).
start_with_units() {
    start_tabwick "$E2E_DIR" units.csv
    wait_main_window
}

# run_command <command>: the keys or clicks of one command that drops the table.
run_command() {
    case $1 in
    exit) click_control EXIT_BUTTON ;;
    ctrl+q) keys ctrl+q ;;
    close) keys alt+F4 ;; # the window manager's close, as the close box sends it
    new) keys ctrl+n ;;
    open) keys ctrl+o ;;
    revert) keys F5 ;;
    esac
}

# answer_question <save|discard|cancel>: answers the unsaved-changes box.
# Save is its default button and the first; Discard comes next.
answer_question() {
    local question
    wait_for_window tabwick
    question=$WINDOW_ID
    wait_active "$question"
    case $1 in
    save)
        keys Return
        answer_file_dialog "Save file as" "$E2E_DIR/saved.csv"
        ;;
    discard) keys Tab space ;;
    cancel) keys Escape ;;
    esac
    # Gone, though New's own box, titled alike, may follow at once.
    local deadline=$((SECONDS + E2E_WAIT))
    while xwininfo -id "$question" 2>/dev/null | grep -q IsViewable; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the question is still open after ${E2E_WAIT}s"
        sleep 0.1
    done
}

# finish_command <command>: what the command does once it goes on; then the
# table is saved as check.csv while the program runs, and must hold what the
# command gives.
finish_command() {
    case $1 in
    exit | ctrl+q | close)
        wait_for_exit
        [ "$TABWICK_STATUS" -eq 0 ] || fail "$1 ended the program with code $TABWICK_STATUS, not 0"
        return
        ;;
    new)
        confirm_new
        expected=blank.csv
        ;;
    open)
        choose_in_file_dialog "Open existing file" "$E2E_DIR/other.csv"
        expected=other.csv
        ;;
    revert)
        wait_active "$TABWICK_WINDOW"
        expected=units.orig
        ;;
    esac
    rm -f "$E2E_DIR/check.csv"
    save_as "$E2E_DIR/check.csv"
    wait_for_file "$E2E_DIR/check.csv"
    expect_file "$E2E_DIR/check.csv" "$E2E_DIR/$expected"
}

# Each command with each answer. Cancel first: the program runs on, and the
# edit it kept is what Save then writes. Discard last: nothing is written.
for command in exit ctrl+q close new open revert; do
    echo "-- $command"
    rm -f "$E2E_DIR/saved.csv"
    start_with_units
    keys ctrl+d

    run_command "$command"
    answer_question cancel
    tabwick_running || fail "$command, Cancel: the program ended"
    wait_active "$TABWICK_WINDOW"

    run_command "$command"
    answer_question save
    wait_for_file "$E2E_DIR/saved.csv"
    expect_file "$E2E_DIR/saved.csv" "$E2E_DIR/edited.csv"
    finish_command "$command"

    rm -f "$E2E_DIR/saved.csv"
    if tabwick_running; then
        keys ctrl+d
    else
        start_with_units
        keys ctrl+d
    fi
    run_command "$command"
    answer_question discard
    finish_command "$command"
    [ ! -e "$E2E_DIR/saved.csv" ] || fail "$command, Discard: a file was saved"
    # Saved or read since: Exit asks nothing.
    if tabwick_running; then exit_tabwick; fi
    expect_file "$E2E_DIR/units.csv" "$E2E_DIR/units.orig"
done

# Nothing unsaved: no command asks. The first window each one shows is its
# own (a question would come first and keep it away).
for command in exit ctrl+q close new open revert; do
    echo "-- $command, nothing unsaved"
    rm -f "$E2E_DIR/check.csv"
    start_with_units
    keys ctrl+d ctrl+z
    run_command "$command"
    case $command in
    new)
        # Return in a question would have saved: no save dialog may come.
        confirm_new
        [ -z "$(program_windows "Save file as")" ] || fail "New asked about unsaved changes"
        ;;
    open)
        wait_for_window "Open existing file"
        [ -z "$(program_windows tabwick)" ] || fail "Open asked about unsaved changes"
        wait_active "$WINDOW_ID"
        keys Escape
        wait_window_gone "Open existing file"
        ;;
    revert)
        # A question would hold the keys: the save dialog could not come.
        keys ctrl+s
        wait_for_window "Save file as"
        [ -z "$(program_windows tabwick)" ] || fail "Revert asked about unsaved changes"
        wait_active "$WINDOW_ID"
        keys Escape
        wait_window_gone "Save file as"
        ;;
    *)
        wait_for_exit
        [ "$TABWICK_STATUS" -eq 0 ] || fail "$command ended the program with code $TABWICK_STATUS, not 0"
        ;;
    esac
    if tabwick_running; then exit_tabwick; fi
done

# Another program changes units.csv after it was read: Save over it asks.
# Cancel leaves the other program's bytes; Replace writes the table.
start_with_units
keys ctrl+d
printf 'changed,by\nanother,program\n' >"$E2E_DIR/units.csv"
cp "$E2E_DIR/units.csv" "$E2E_DIR/changed.csv"
save_as_asked() {
    click_control SAVE_BUTTON
    answer_file_dialog "Save file as" "$E2E_DIR/units.csv"
    wait_for_window tabwick
    wait_active "$WINDOW_ID"
}
save_as_asked
keys Escape # Cancel is the default and the Escape button
wait_window_gone tabwick
wait_active "$TABWICK_WINDOW"
expect_file "$E2E_DIR/units.csv" "$E2E_DIR/changed.csv"
save_as_asked
keys shift+Tab space # Replace stands before Cancel
wait_window_gone tabwick
wait_for_file "$E2E_DIR/units.csv" "$E2E_DIR/changed.csv"
expect_file "$E2E_DIR/units.csv" "$E2E_DIR/edited.csv"
exit_tabwick
