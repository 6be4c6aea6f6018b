# Shared by the end-to-end tests. Each test script is run by CTest with the
# path of the built program as its only argument, sources this file and calls
# e2e_begin "$1". The program then runs in a fresh temporary folder on the X
# display named by DISPLAY and is driven with real input events from xdotool.
#
# Everything waits with a generous limit (E2E_WAIT seconds) and fails with a
# message when the limit is reached; nothing relies on fixed pauses.

set -euo pipefail

E2E_WAIT=${E2E_WAIT:-30}
E2E_SKIP=77
# Seconds the program's main thread may stay out of its event loop before the
# test fails as a hang.
E2E_HANG_LIMIT=${E2E_HANG_LIMIT:-10}

# Client-area coordinates of the controls, at the window's design size.
GRID_X=8 GRID_Y=8 GRID_FRAME=1 ROW_HEIGHT=24 COLUMN_WIDTH=128
OPEN_BUTTON=(88 486)
SAVE_BUTTON=(144 486)
REVERT_BUTTON=(200 486)
DUPLICATE_BUTTON=(300 486)
INSERT_BUTTON=(364 486)
DELETE_BUTTON=(428 486)
ELEMENTS_BOX=(578 486)
INS_BUTTON=(648 486)
SEARCH_BOX=(792 487)
EXIT_BUTTON=(892 486)
EDIT_LINE=(476 515)

TABWICK=
TABWICK_PID=
WATCHDOG_PID=
TABWICK_WINDOW=
E2E_DIR=
E2E_OLD_LAYOUT=
# Processes a test starts beside the program, such as a bus; stopped when it ends.
E2E_HELPER_PIDS=()

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

skip() {
    echo "SKIP: $*"
    exit "$E2E_SKIP"
}

# own_display: a private X server with its window manager for this test, so
# that tests can run side by side; both end with the test.
own_display() {
    command -v Xvfb >/dev/null 2>&1 || skip "Xvfb is not installed"
    command -v openbox >/dev/null 2>&1 || skip "openbox is not installed"
    local numbers
    numbers=$(mktemp "${TMPDIR:-/tmp}/tabwick-display.XXXXXX")
    # Xvfb picks a free display number and writes it once it accepts clients.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numbers" >/dev/null 2>&1 &
    E2E_HELPER_PIDS+=($!)
    local waited=0
    until [ -s "$numbers" ]; do
        [ "$waited" -lt $((E2E_WAIT * 10)) ] || fail "the private X server did not start"
        sleep 0.1
        waited=$((waited + 1))
    done
    export DISPLAY=":$(head -n 1 "$numbers")"
    rm -f "$numbers"
    openbox >/dev/null 2>&1 &
    E2E_HELPER_PIDS+=($!)
    # A window mapped while the window manager starts may stay unmanaged.
    waited=0
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        [ "$waited" -lt $((E2E_WAIT * 10)) ] || fail "the window manager did not start"
        sleep 0.1
        waited=$((waited + 1))
    done
}

# e2e_begin <program>: checks the tools, makes the test folder and arranges
# that the program is killed and the folder removed however the test ends.
# With E2E_OWN_DISPLAY=1 the test runs on an X server of its own.
e2e_begin() {
    trap e2e_end EXIT
    [ "${E2E_OWN_DISPLAY:-0}" = 1 ] && own_display
    [ -n "${DISPLAY:-}" ] || skip "DISPLAY is not set: these tests need an X server"
    command -v xdotool >/dev/null 2>&1 || skip "xdotool is not installed"
    xdotool getmouselocation >/dev/null 2>&1 || skip "no X server answers on $DISPLAY"
    [ -x "${1:-}" ] || fail "program not found: '${1:-}'"
    TABWICK=$(realpath "$1")
    E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tabwick-e2e.XXXXXX")
    trap 'fail "$(cat "$E2E_DIR/hang")"' USR1
}

e2e_end() {
    local status=$?
    trap - EXIT
    if [ "$status" -ne 0 ] && [ "$status" -ne "$E2E_SKIP" ]; then
        if command -v import >/dev/null 2>&1; then
            local shot="$PWD/$(basename "$0" .sh)-failure.png"
            import -window root "$shot" 2>/dev/null && echo "screen at the failure: $shot" >&2
        fi
        if [ -s "$E2E_DIR/tabwick.log" ]; then
            echo "--- program output ---" >&2
            cat "$E2E_DIR/tabwick.log" >&2
        fi
    fi
    stop_watchdog
    if [ -n "$TABWICK_PID" ] && kill -0 "$TABWICK_PID" 2>/dev/null; then
        kill -KILL "$TABWICK_PID" 2>/dev/null || true
        wait "$TABWICK_PID" 2>/dev/null || true
    fi
    [ -n "$E2E_DIR" ] && rm -rf "$E2E_DIR"
    if [ -n "$E2E_OLD_LAYOUT" ]; then
        setxkbmap -layout "$E2E_OLD_LAYOUT" || true
    fi
    # Last started, first stopped: a private X server goes after its clients.
    local index
    for ((index = ${#E2E_HELPER_PIDS[@]} - 1; index >= 0; index--)); do
        kill "${E2E_HELPER_PIDS[index]}" 2>/dev/null || true
        wait "${E2E_HELPER_PIDS[index]}" 2>/dev/null || true
    done
    exit "$status"
}

# in_own_session_bus "$@": runs the calling script again inside a session bus
# of its own, first thing: the bus, and the accessibility registry it starts,
# end with the test.
in_own_session_bus() {
    if [ -z "${E2E_OWN_SESSION_BUS:-}" ]; then
        command -v dbus-run-session >/dev/null 2>&1 || skip "dbus-run-session is not installed"
        E2E_OWN_SESSION_BUS=1 exec dbus-run-session -- bash "$0" "$@"
    fi
}

# start_accessibility_bus: the AT-SPI bus on that session bus, and the program
# joining it from then on, as when a screen reader runs. atspi_tree then reads
# the program's windows (atspi_tree.py says how).
E2E_PYTHON=/usr/bin/python3
start_accessibility_bus() {
    local bus_launcher=/usr/libexec/at-spi-bus-launcher
    [ -x "$bus_launcher" ] || skip "at-spi2-core is not installed"
    # python3-gi is built for Debian's own interpreter, which another python3
    # earlier in PATH may not be.
    "$E2E_PYTHON" -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null \
        || skip "python3-gi or gir1.2-atspi-2.0 is not installed"
    "$bus_launcher" --launch-immediately >"$E2E_DIR/bus.log" 2>&1 &
    E2E_HELPER_PIDS+=($!)
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

atspi_tree() {
    "$E2E_PYTHON" "$(dirname "$0")/atspi_tree.py" "$TABWICK_PID" "$@" || fail "AT-SPI: $*"
}

# write_reference_files <folder>: the six reference files, a few entries each,
# with CR LF line ends. Each value is unique to its file.
write_reference_files() {
    local dir=$1
    printf '"Laser","+LSR",\r\n"Twin Gun","+GUN2",\r\n"Rack","+RCK3",\r\n' >"$dir/mounts.txt"
    printf '"Scout","sub:scout",\r\n"Tender","sub:tender",\r\n' >"$dir/subunits.txt"
    printf '"Lamp","light:lamp",\r\n"Beacon","light:beacon",\r\n' >"$dir/lights.txt"
    printf '"Armour","upg:armour",\r\n"Engine","upg:engine",\r\n' >"$dir/upgrades.txt"
    printf '"Ore in","imp:ore",\r\n"Fuel in","imp:fuel",\r\n' >"$dir/cargoimport.txt"
    printf '"Ore","cargo:ore",\r\n"Fuel","cargo:fuel",\r\n' >"$dir/cargo.txt"
}

# keyboard_layout <layout>: the X keyboard layout until the test ends, for
# letters the US layout lacks. (xdotool types such a letter by lending it a
# spare key for a moment, which Qt does not always see in time.)
keyboard_layout() {
    command -v setxkbmap >/dev/null 2>&1 || skip "setxkbmap is not installed"
    E2E_OLD_LAYOUT=$(setxkbmap -query | sed -n 's/^layout: *//p')
    setxkbmap -layout "$1"
}

# start_tabwick <folder> [arguments...]: starts the program with that folder as
# its current directory; its output goes to the test folder's tabwick.log.
start_tabwick() {
    local dir=$1
    shift
    # Recovery journals and the window's kept placement stay in the test folder.
    (cd "$dir" && exec env QT_QPA_PLATFORM=xcb XDG_STATE_HOME="$E2E_DIR/state" \
        XDG_CONFIG_HOME="$E2E_DIR/config" "$TABWICK" "$@") \
        >"$E2E_DIR/tabwick.log" 2>&1 &
    TABWICK_PID=$!
    stop_watchdog
    watch_for_hang "$TABWICK_PID" $$ &
    WATCHDOG_PID=$!
}

stop_watchdog() {
    if [ -n "$WATCHDOG_PID" ]; then
        kill "$WATCHDOG_PID" 2>/dev/null || true
        WATCHDOG_PID=
    fi
}

# watch_for_hang <pid> <test shell>: a program that answers waits for its
# next event in poll (or a relative of it) again and again; one whose main
# thread stays anywhere else, running or blocked, for E2E_HANG_LIMIT seconds
# has stopped answering. The test then fails at once, saying where it hangs.
watch_for_hang() {
    local pid=$1 test_shell=$2 call since=$SECONDS
    while call=$(cut -d' ' -f1 "/proc/$pid/syscall" 2>/dev/null); do
        case $call in
        7 | 23 | 232 | 270 | 271 | 281) since=$SECONDS ;; # poll, select, epoll_wait and kin
        esac
        if [ $((SECONDS - since)) -ge "$E2E_HANG_LIMIT" ]; then
            echo "the program stopped answering: its main thread has been out of its event loop" \
                "for ${E2E_HANG_LIMIT}s (system call: $call, in $(cat "/proc/$pid/wchan" 2>/dev/null))" \
                >"$E2E_DIR/hang"
            # The test fails as soon as its current command returns, which
            # the program's end hastens.
            kill -USR1 "$test_shell"
            kill -KILL "$pid"
            return
        fi
        sleep 0.2
    done
}

tabwick_running() {
    local state
    # Without a pid, /proc//stat would be the system's own /proc/stat.
    [ -n "$TABWICK_PID" ] && [ -r "/proc/$TABWICK_PID/stat" ] || return 1
    state=$(sed 's/^.*) //' "/proc/$TABWICK_PID/stat" 2>/dev/null | cut -d' ' -f1) || return 1
    [ -n "$state" ] && [ "$state" != Z ]
}

# program_windows <title>: the ids of the program's visible windows with
# exactly that title. (xdotool matches names ignoring case, so "tabwick" would
# also find "Tabwick"; the names are compared again here.)
program_windows() {
    local title=$1 id
    for id in $(xdotool search --all --onlyvisible --pid "$TABWICK_PID" --name "^$title\$" 2>/dev/null); do
        [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$title" ] && echo "$id"
    done
    return 0
}

# wait_for_window <title>: waits until the program shows a window with that
# title and puts its id in WINDOW_ID.
WINDOW_ID=
wait_for_window() {
    local title=$1 deadline=$((SECONDS + E2E_WAIT))
    WINDOW_ID=
    while :; do
        tabwick_running || fail "the program ended before a window titled '$title' appeared"
        timeout 1 xdotool search --sync --all --onlyvisible --pid "$TABWICK_PID" \
            --name "^$title\$" >/dev/null 2>&1 || true
        WINDOW_ID=$(program_windows "$title" | head -n 1)
        [ -z "$WINDOW_ID" ] || return 0
        [ "$SECONDS" -lt "$deadline" ] || fail "no window titled '$title' within ${E2E_WAIT}s"
        sleep 0.1
    done
}

# wait_window_gone <title>
wait_window_gone() {
    local title=$1 deadline=$((SECONDS + E2E_WAIT))
    while [ -n "$(program_windows "$title")" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "window '$title' still open after ${E2E_WAIT}s"
        sleep 0.1
    done
}

# wait_for_popup: waits until the program shows a popup, such as the open
# list of a drop-down: a window that the window manager leaves alone.
wait_for_popup() {
    local deadline=$((SECONDS + E2E_WAIT)) id
    while :; do
        tabwick_running || fail "the program ended before a popup appeared"
        for id in $(xdotool search --all --onlyvisible --pid "$TABWICK_PID" 2>/dev/null); do
            xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' && return 0
        done
        [ "$SECONDS" -lt "$deadline" ] || fail "no popup within ${E2E_WAIT}s"
        sleep 0.1
    done
}

# wait_active <window id>: keys typed from now on go to that window.
wait_active() {
    local id=$1 deadline=$((SECONDS + E2E_WAIT))
    until [ "$(xdotool getactivewindow 2>/dev/null)" = "$id" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "window $id did not become active"
        xdotool windowactivate "$id" >/dev/null 2>&1 || true
        sleep 0.1
    done
}

# main_windows: the ids of the program's visible main windows, titled
# "Tabwick", or "NAME - Tabwick" once a file is read or saved, each with a "*"
# before the dash while the table holds unsaved work.
main_windows() {
    local id
    for id in $(xdotool search --all --onlyvisible --pid "$TABWICK_PID" --name 'Tabwick$' 2>/dev/null); do
        case $(xdotool getwindowname "$id" 2>/dev/null) in
        Tabwick | 'Tabwick*' | *' - Tabwick') echo "$id" ;;
        esac
    done
    return 0
}

# find_main_window: waits for the main window and remembers it in
# TABWICK_WINDOW (and WINDOW_ID), whatever file its title names.
find_main_window() {
    local deadline=$((SECONDS + E2E_WAIT))
    while :; do
        tabwick_running || fail "the program ended before its main window appeared"
        TABWICK_WINDOW=$(main_windows | head -n 1)
        [ -z "$TABWICK_WINDOW" ] || break
        [ "$SECONDS" -lt "$deadline" ] || fail "no main window within ${E2E_WAIT}s"
        sleep 0.1
    done
    WINDOW_ID=$TABWICK_WINDOW
}

# wait_main_window: find_main_window, then makes it the active one.
wait_main_window() {
    find_main_window
    wait_active "$TABWICK_WINDOW"
}

# expect_title <title>: waits until the main window's title reads so.
expect_title() {
    local deadline=$((SECONDS + E2E_WAIT))
    until [ "$(xdotool getwindowname "$TABWICK_WINDOW" 2>/dev/null)" = "$1" ]; do
        [ "$SECONDS" -lt "$deadline" ] \
            || fail "the title is '$(xdotool getwindowname "$TABWICK_WINDOW")', not '$1'"
        sleep 0.1
    done
}

# click <x> <y> [button]: a real click at client coordinates of the main window,
# with the left button unless another is named (3 is the right one).
click() {
    xdotool mousemove --window "$TABWICK_WINDOW" "$1" "$2" click "${3:-1}"
}

# click_control <name of one of the arrays above>
click_control() {
    local -n at=$1
    click "${at[0]}" "${at[1]}"
}

# click_cell <column> <row> [button]: clicks the middle of a grid cell. Row 0 is
# the header row, shown above row 1; the table must be scrolled to its start.
click_cell() {
    click $((GRID_X + GRID_FRAME + COLUMN_WIDTH * $1 + COLUMN_WIDTH / 2)) \
        $((GRID_Y + GRID_FRAME + ROW_HEIGHT * $2 + ROW_HEIGHT / 2)) "${3:-1}"
}

keys() {
    xdotool key --clearmodifiers "$@"
}

# tabs <n>: Tab pressed n times.
tabs() {
    local i
    for ((i = 0; i < $1; i++)); do keys Tab; done
}

# open_filter_rows: Ctrl+Shift+L, then waits until the Filter Rows window
# is active, its Value line focused.
open_filter_rows() {
    keys ctrl+shift+l
    wait_for_window "Filter Rows"
    wait_active "$WINDOW_ID"
}

# close_filter_rows: from the Value line, Close four Tabs down (the check
# box, Filter, Show All, Close), then the main window is active again.
close_filter_rows() {
    tabs 4
    keys space
    wait_window_gone "Filter Rows"
    wait_active "$TABWICK_WINDOW"
}

type_text() {
    xdotool type --clearmodifiers --delay 15 "$1"
}

# answer_file_dialog <title> <path>: in the file dialog that the last click
# opened, replaces what the file name box holds by the full path and presses
# Return; waits until the dialog has gone.
answer_file_dialog() {
    local title=$1 path=$2
    wait_for_window "$title"
    wait_active "$WINDOW_ID"
    keys ctrl+a
    type_text "$path"
    keys Return
    wait_window_gone "$title"
}

# choose_in_file_dialog <title> <path>: answer_file_dialog, then the main
# window is active again.
choose_in_file_dialog() {
    answer_file_dialog "$@"
    wait_active "$TABWICK_WINDOW"
}

# open_file <path>: Open, then the path in the open dialog.
open_file() {
    click_control OPEN_BUTTON
    choose_in_file_dialog "Open existing file" "$1"
}

# save_as <path>: Save, then the path in the save dialog.
save_as() {
    click_control SAVE_BUTTON
    choose_in_file_dialog "Save file as" "$1"
}

# confirm_new: after New, closes its warning and confirms the column-count
# dialog's own value (two columns), both with Return.
confirm_new() {
    wait_for_window tabwick
    wait_active "$WINDOW_ID"
    keys Return
    wait_for_window "Enter Value"
    wait_active "$WINDOW_ID"
    keys Return
    wait_window_gone "Enter Value"
    wait_active "$TABWICK_WINDOW"
}

# wait_for_file <path> [old contents]: waits until the file exists and, when
# given, holds something other than the old contents.
wait_for_file() {
    local path=$1 old=${2:-} deadline=$((SECONDS + E2E_WAIT))
    while :; do
        if [ -e "$path" ]; then
            [ -z "$old" ] && return 0
            cmp -s "$path" "$old" || return 0
        fi
        [ "$SECONDS" -lt "$deadline" ] || fail "$path was not written within ${E2E_WAIT}s"
        sleep 0.1
    done
}

# wait_for_exit: waits for the program to end and puts its exit code in
# TABWICK_STATUS.
TABWICK_STATUS=
wait_for_exit() {
    local deadline=$((SECONDS + E2E_WAIT))
    while tabwick_running; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the program did not end within ${E2E_WAIT}s"
        sleep 0.1
    done
    TABWICK_STATUS=0
    wait "$TABWICK_PID" || TABWICK_STATUS=$?
    TABWICK_PID=
}

# exit_tabwick: clicks Exit and checks that the program ends with code 0.
exit_tabwick() {
    click_control EXIT_BUTTON
    wait_for_exit
    [ "$TABWICK_STATUS" -eq 0 ] || fail "the program ended with exit code $TABWICK_STATUS after Exit, not 0"
}

# expect_file <actual> <expected>: the two files hold the same bytes.
expect_file() {
    local actual=$1 expected=$2
    [ -e "$actual" ] || fail "$actual does not exist"
    if ! cmp -s "$actual" "$expected"; then
        echo "--- expected bytes ($expected) ---" >&2
        od -A d -c "$expected" >&2
        echo "--- bytes written ($actual) ---" >&2
        od -A d -c "$actual" >&2
        fail "$actual does not hold the expected bytes"
    fi
}
