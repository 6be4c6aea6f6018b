#!/usr/bin/env bash
# Takes the screenshot for the README: the example units file open, a cell of
# the mounts column selected, which shows "Mounts:" over the drop-down.
# Usage: tests/e2e/screenshot.sh <tabwick program> <output.png>
# (needs an X server with a window manager, and ImageMagick's import).
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"
output=$(realpath -m "${2:?usage: screenshot.sh <program> <output.png>}")
examples=$(realpath "$(dirname "$0")/../../examples")
command -v import >/dev/null 2>&1 || fail "ImageMagick's import is needed"

start_tabwick "$examples"
wait_main_window
open_file "$examples/units.csv"

# Hornet's cost (row 3, column 6), then Right: the grid scrolls the mounts
# column into view, selects its cell and fills the drop-down. A click on the
# selected cell, now at the right edge of the grid, selects it again with the
# mouse.
click_cell 6 3
keys Right
click $((GRID_X + 904 - 40 - COLUMN_WIDTH / 2)) $((GRID_Y + GRID_FRAME + ROW_HEIGHT * 3 + ROW_HEIGHT / 2))
sleep 1 # let the window finish painting before the picture is taken

read -r x y < <(xwininfo -id "$TABWICK_WINDOW" |
    sed -n 's/^ *Absolute upper-left X: *//p;s/^ *Absolute upper-left Y: *//p' | paste -sd ' ')
mkdir -p "$(dirname "$output")"
import -window root -crop "920x600+$x+$y" +repage "$output"
exit_tabwick
echo "wrote $output"
