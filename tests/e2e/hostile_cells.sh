#!/usr/bin/env bash
# Cells whose text a widget could take for something else: markup (one image
# pointing at a named pipe, which blocks whoever opens it), control
# characters, very long names and names that look like paths. Every cell is
# selected with the arrow keys, so each one passes through the panels, the
# memo, the edit line and the grid; the program must go on answering (the
# watchdog of lib.sh fails the test otherwise) and save the bytes unchanged.
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

write_reference_files "$E2E_DIR"
mkfifo "$E2E_DIR/pipe"
long=$(head -c 20000 /dev/zero | tr '\0' 'W')
{
    printf '<b>name</b>,<img src="%s">,mounts,<a href="file:///dev/zero">x</a>\n' "$E2E_DIR/pipe"
    printf '<img src="/dev/zero">,<i>desc</i>,<table><tr><td>t</td></tr></table>,&lt;&amp;\n'
    printf '<i>tank</i>,\001\002\033[31m\177,/etc/passwd,../../../root/.ssh/id_rsa\n'
    printf '%s,C:\\Windows\\System32,file:///dev/zero,\t<u>tab</u>\n' "$long"
    printf '%%s%%n%%x,<script>alert(1)</script>,~/.bashrc,%s\n' "$long"
} >"$E2E_DIR/hostile.csv"

start_tabwick "$E2E_DIR"
wait_main_window
open_file "$E2E_DIR/hostile.csv"

# The first unit cell is current after the open; walk every row and column.
click_cell 0 1
for _ in 1 2 3 4; do
    keys Right Right Right
    keys Down Left Left Left
done
keys ctrl+End Home
save_as "$E2E_DIR/saved.csv"
wait_for_file "$E2E_DIR/saved.csv"
exit_tabwick

expect_file "$E2E_DIR/saved.csv" "$E2E_DIR/hostile.csv"
