#!/usr/bin/env bash
# A units file opened through the open dialog and saved under another name
# through the save dialog: the bytes written follow the file format.
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

write_reference_files "$E2E_DIR"

# Every byte from 128 to 255, kept as they are.
high_bytes() {
    local i
    for i in $(seq 128 255); do
        printf "\\$(printf '%03o' "$i")"
    done
}

# CR LF line ends, lines shorter than the widest one, a quoted comma, the
# bytes 128-255 and a byte 26 with text after it.
{
    printf 'name,cost,notes\r\n'
    printf 'text,number\r\n'
    printf '"Crew, Mk2",12,'; high_bytes; printf '\r\n'
    printf 'solo\r\n'
    printf '\032after,the,end\r\n'
} >"$E2E_DIR/units.csv"
cp "$E2E_DIR/units.csv" "$E2E_DIR/units.orig"

# What must come back: the CR LF line ends, every line as wide as the widest,
# the quoted field and the high bytes unchanged, nothing from the byte 26 on.
{
    printf 'name,cost,notes\r\n'
    printf 'text,number,\r\n'
    printf '"Crew, Mk2",12,'; high_bytes; printf '\r\n'
    printf 'solo,,\r\n'
} >"$E2E_DIR/expected.csv"

# The save goes over an existing file, which is replaced without a question.
printf 'old contents\n' >"$E2E_DIR/saved.csv"
cp "$E2E_DIR/saved.csv" "$E2E_DIR/saved.old"

start_tabwick "$E2E_DIR"
wait_main_window
open_file "$E2E_DIR/units.csv"
save_as "$E2E_DIR/saved.csv"
wait_for_file "$E2E_DIR/saved.csv" "$E2E_DIR/saved.old"
exit_tabwick

expect_file "$E2E_DIR/saved.csv" "$E2E_DIR/expected.csv"
expect_file "$E2E_DIR/units.csv" "$E2E_DIR/units.orig"
