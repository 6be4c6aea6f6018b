#!/usr/bin/env bash
# Names that lead to anything but a regular file (a named pipe, a socket,
# /dev/null, /dev/zero, a directory, a symbolic link to a pipe), given to
# Open, to Revert and on the command line: each is refused with the error
# box, which OK closes, and the table stays as it was. A symbolic link to a
# regular file is read as that file. After each, a save shows that the
# program still answers and what its table holds; the watchdog of lib.sh
# fails the test should the program ever stop answering.
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

kinds=(pipe socket null zero directory link-to-pipe link-to-file)

write_reference_files "$E2E_DIR"
printf 'name,cost\ntype,price\nWasp,10\nHornet,20\n' >"$E2E_DIR/units.csv"
printf 'name,speed\ntype,kmh\nMule,30\n' >"$E2E_DIR/linked.csv"

# make_at <kind> <path>: a file of that kind at path; /dev/null and /dev/zero
# by a symbolic link. A link points to a target beside it.
make_at() {
    local kind=$1 path=$2
    case $kind in
    pipe) mkfifo "$path" ;;
    socket)
        # Left behind by a socket that is closed at once: nobody listens.
        perl -MIO::Socket::UNIX -e \
            'IO::Socket::UNIX->new(Type => SOCK_STREAM(), Local => $ARGV[0], Listen => 1) or die "$!\n"' \
            "$path"
        ;;
    null) ln -s /dev/null "$path" ;;
    zero) ln -s /dev/zero "$path" ;;
    directory) mkdir "$path" ;;
    link-to-pipe)
        mkfifo "$path.target"
        ln -s "$(basename "$path").target" "$path"
        ;;
    link-to-file)
        cp "$E2E_DIR/linked.csv" "$path.target"
        ln -s "$(basename "$path").target" "$path"
        ;;
    *) fail "no such kind: $kind" ;;
    esac
}

# given <kind>: the name that Open and the command line give for the kind.
given() {
    case $1 in
    null | zero) echo "/dev/$1" ;;
    *) echo "$E2E_DIR/given-$1.csv" ;;
    esac
}

for kind in "${kinds[@]}"; do
    case $kind in
    null | zero) ;;
    *) make_at "$kind" "$(given "$kind")" ;;
    esac
done

# expect_read <kind>: a refused kind brings up the error box, closed with
# OK; a link to a regular file brings up nothing. The main window is active
# again after it.
expect_read() {
    if [ "$1" != link-to-file ]; then
        wait_for_window tabwick
        wait_active "$WINDOW_ID"
        keys Return
        wait_window_gone tabwick
    fi
    wait_active "$TABWICK_WINDOW"
}

# expect_table <name> <kind> <table before>: the table, saved as name, holds
# the linked file after a link to a regular file, else the table it had before.
expect_table() {
    local name=$1 kind=$2 expected=$3
    [ "$kind" = link-to-file ] && expected=$E2E_DIR/linked.csv
    save_as "$E2E_DIR/$name"
    wait_for_file "$E2E_DIR/$name"
    expect_file "$E2E_DIR/$name" "$expected"
}

start_tabwick "$E2E_DIR"
wait_main_window

# Open, then Revert of the same name. A directory named in the open dialog
# is entered, not chosen, so the dialog cannot give one. The link to a
# regular file comes last, as it replaces the table.
open_file "$E2E_DIR/units.csv"
for kind in "${kinds[@]}"; do
    [ "$kind" = directory ] && continue
    click_control OPEN_BUTTON
    answer_file_dialog "Open existing file" "$(given "$kind")"
    expect_read "$kind"
    click_control REVERT_BUTTON
    expect_read "$kind"
    expect_table "open-$kind.csv" "$kind" "$E2E_DIR/units.csv"
done

# Revert of a file that was read and has since been replaced by each kind.
cp "$E2E_DIR/units.csv" "$E2E_DIR/document.csv"
open_file "$E2E_DIR/document.csv"
for kind in "${kinds[@]}"; do
    rm -rf "$E2E_DIR/document.csv" "$E2E_DIR/document.csv.target"
    make_at "$kind" "$E2E_DIR/document.csv"
    click_control REVERT_BUTTON
    expect_read "$kind"
    expect_table "revert-$kind.csv" "$kind" "$E2E_DIR/units.csv"
done
exit_tabwick

# The command line, then Revert of the same name. A refused file leaves the
# table the program starts with, two empty rows of one column, which saves
# as one empty line (the empty last row is not written).
printf '\n' >"$E2E_DIR/start-up.csv"
for kind in "${kinds[@]}"; do
    start_tabwick "$E2E_DIR" "$(given "$kind")"
    find_main_window
    expect_read "$kind"
    click_control REVERT_BUTTON
    expect_read "$kind"
    expect_table "command-line-$kind.csv" "$kind" "$E2E_DIR/start-up.csv"
    exit_tabwick
done
