#!/usr/bin/env bash
# The main window as a user first meets it, the Exit button, and the start in a
# folder without the reference files.
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

app_dir="$E2E_DIR/app"
mkdir "$app_dir"
write_reference_files "$app_dir"

# The window: caption "Tabwick", a client area of 920 by 600.
start_tabwick "$app_dir"
wait_main_window
[ "$(xdotool getwindowname "$TABWICK_WINDOW")" = "Tabwick" ] \
    || fail "window caption is '$(xdotool getwindowname "$TABWICK_WINDOW")', not 'Tabwick'"
eval "$(xdotool getwindowgeometry --shell "$TABWICK_WINDOW")"
[ "$WIDTH" -eq 920 ] && [ "$HEIGHT" -eq 600 ] \
    || fail "client area is ${WIDTH}x${HEIGHT}, not 920x600"
size=$(xwininfo -id "$TABWICK_WINDOW" | sed -n 's/^ *Width: *//p;s/^ *Height: *//p' | paste -sd x)
[ "$size" = "920x600" ] || fail "xwininfo reports a client area of $size, not 920x600"

# Exit ends the program with code 0.
exit_tabwick

# Started in a folder without mounts.txt, the program says so and ends with
# code 0 once the message is closed with Return.
empty_dir="$E2E_DIR/empty"
mkdir "$empty_dir"
start_tabwick "$empty_dir"
wait_for_window tabwick
wait_active "$WINDOW_ID"
[ -z "$(program_windows Tabwick)" ] || fail "the main window is shown while the missing-file message is open"
keys Return
wait_for_exit
[ "$TABWICK_STATUS" -eq 0 ] \
    || fail "after the missing-file message the program ended with code $TABWICK_STATUS, not 0"
[ -z "$(ls -A "$empty_dir")" ] || fail "the program wrote into its folder: $(ls -A "$empty_dir")"
