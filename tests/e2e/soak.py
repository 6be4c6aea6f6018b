#!/usr/bin/env python3
"""Soak test: a long random session with the real program, checked byte by byte.

Starts the built program on the X display named by DISPLAY, in a fresh
temporary folder with the six reference files and a few generated units
files, and drives it with real input events from xdotool: opens through the
open dialog, moves of the current cell with the keyboard and the mouse, cell
edits through the edit line, Duplicate / Insert / Delete, undo and redo of
them by the keyboard and from the grid's context menu (and Ctrl+Z in the edit
line and the search box, which undoes only their typing), searches, reverts
and saves through the save dialog, each save to a new file name, Set Column
(Ctrl+E) with a few kinds of expression, Filter Rows (Ctrl+Shift+L) on the
current column by "contains" or "is" and a value from a shown cell, Show All
or Escape there, and the question before unsaved changes are dropped,
answered at random; whole rows selected with
Shift+Down, deleted with Ctrl+Delete or duplicated with Ctrl+D, and fields
inserted (through the field box) and deleted from the context menu. Beside the
program runs a small model of the table, its header row, the undo history
with the state last read or saved, the current cell, the rows a filter shows
and the keyboard focus; under a filter the keys and clicks move over the
shown rows only, and Set Column writes the shown units only;
every saved file must hold exactly the bytes that the model says, a CR LF
file's line ends included. Typed text the reader would split is written in
double quotes; text no quoting keeps whole is refused with a box, and then
mended. Text is also left typed in the edit line without Enter (or typed into
the grid, which starts it there, or given up with Escape); the program writes
it into its cell as a step of its own before the current cell moves or a
command reads or changes the table, and so does the model. The command
sequence depends only on --seed,
so a failure is reproduced by running the same seed again.

The short run is registered with CTest (e2e_soak_short). A long run:

    python3 tests/e2e/soak.py --program build/app/tabwick --commands 3000 --seed 7

Exit codes: 0 passed, 1 failed, 77 skipped (no X server or no xdotool).
On a failure it prints the seed, the index of the failing command, the tail
of the command history and the expected and written bytes, and saves a
screenshot of the screen as soak-failure.png in the current folder.

Python 3 standard library only.
"""

import argparse
import decimal
import math
import os
import re
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77

# Seconds the program's main thread may stay out of its event loop's wait
# (poll and its relatives: these system call numbers on x86-64) before the run
# fails as a hang.
HANG_LIMIT = 10
WAITING_CALLS = {"7", "23", "232", "270", "271", "281"}

# Client coordinates of the main window's controls (920x600 design size).
GRID_X, GRID_Y, GRID_FRAME = 8, 8, 1
ROW_HEIGHT, COLUMN_WIDTH = 24, 128
OPEN_BUTTON = (88, 486)
SAVE_BUTTON = (144, 486)
REVERT_BUTTON = (200, 486)
DUPLICATE_BUTTON = (300, 486)
INSERT_BUTTON = (364, 486)
DELETE_BUTTON = (428, 486)
FIND_BUTTON = (696, 486)
SEARCH_BOX = (792, 487)
EXIT_BUTTON = (892, 486)
EDIT_LINE = (476, 515)

# Longer than Qt's double-click time (400 ms unless the desktop says otherwise).
DOUBLE_CLICK_SECONDS = 0.6

MAIN_TITLE = "Tabwick"
QUESTION_TITLE = "tabwick"
OPEN_TITLE = "Open existing file"
SAVE_TITLE = "Save file as"

# The table stays small enough to be seen whole: no scrolling, so a click at
# a cell's place always hits that cell.
MAX_ROWS = 12
MAX_COLUMNS = 7

# The six reference files, as the program needs them at start-up.
REFERENCE_FILES = {
    "mounts.txt": b'"Laser","+LSR",\r\n"Twin Gun","+GUN2",\r\n"Rack","+RCK3",\r\n',
    "subunits.txt": b'"Scout","sub:scout",\r\n"Tender","sub:tender",\r\n',
    "lights.txt": b'"Lamp","light:lamp",\r\n"Beacon","light:beacon",\r\n',
    "upgrades.txt": b'"Armour","upg:armour",\r\n"Engine","upg:engine",\r\n',
    "cargoimport.txt": b'"Ore in","imp:ore",\r\n"Fuel in","imp:fuel",\r\n',
    "cargo.txt": b'"Ore","cargo:ore",\r\n"Fuel","cargo:fuel",\r\n',
}

# A small vocabulary, so that equal texts (in other letter cases) turn up in
# several cells and searches have more than one candidate.
WORDS = [b"alpha", b"Beta", b"GAMMA", b"tank", b"Scout", b"mounts", b"cargo",
         b"light", b"x", b"Laser", b"10", b"2.5", b"name", b"type", b"Crew Mk2",
         b"ore", b"ORE", b"fuel in", b"a b", b"zeta"]
# Bytes above 127 as they come from files in other encodings: a few valid
# UTF-8 letters and, on their own, any single byte (shown by the program as a
# stand-in character). These are never typed: only kept, moved and saved.
UTF8_LETTERS = [b"\xc3\xa9", b"\xc3\xb1", b"\xc3\x9f", b"\xe2\x82\xac", b"\xc2\xb0"]
# What the edit line and the search box get typed: ASCII that every keymap has.
TYPED_CHARS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -_.:+/()#!"


class Failure(Exception):
    """The program did something the model says it must not."""


class Skip(Exception):
    pass


# --------------------------------------------------------------------------
# The file format, as the program reads and writes it.

def read_table(data):
    """Rows of cells (bytes) that reading the file gives, all of one width, or
    None for the files this test does not use (empty, or ending in a carriage
    return without a line feed)."""
    end = data.find(b"\x1a")
    if end >= 0:
        data = data[:end]
    if not data or data[-1] == 13:
        return None
    rows = [[]]
    field = bytearray()
    quoted = False
    for byte in data:
        if byte == 34:
            quoted = not quoted
            field.append(byte)
        elif byte == 44 and not quoted:
            rows[-1].append(bytes(field))
            field.clear()
        elif byte == 10:
            rows[-1].append(bytes(field))
            field.clear()
            rows.append([])
        elif byte != 13:
            field.append(byte)
    if data[-1] == 10:
        rows.pop()
    else:
        rows[-1].append(bytes(field))
    width = max(len(row) for row in rows)
    return [row + [b""] * (width - len(row)) for row in rows]


def write_table(rows, line_end=b"\n"):
    """The bytes that saving the table writes: every row but the last, and the
    last only when one of its cells holds text; cells joined by commas, the
    file's line end after each line."""
    if not rows:
        return b""
    count = len(rows) if any(rows[-1]) else len(rows) - 1
    return b"".join(b",".join(row) + line_end for row in rows[:count])


def file_line_end(data):
    """CR LF when the file (up to a byte 26) has line feeds and a carriage
    return before each; else a line feed alone."""
    end = data.find(b"\x1a")
    if end >= 0:
        data = data[:end]
    feeds = [index for index, byte in enumerate(data) if byte == 10]
    if feeds and all(index > 0 and data[index - 1] == 13 for index in feeds):
        return b"\r\n"
    return b"\n"


def reads_back(text):
    """A row holding the text twice reads back as those two cells."""
    return read_table(text + b"," + text + b"\n") == [[text, text]]


def written_cell(text):
    """The bytes a cell gets for typed text: the text, or the text in double
    quotes when only they make it read back as itself; None when neither
    does and the program refuses it."""
    if reads_back(text):
        return text
    if reads_back(b'"' + text + b'"'):
        return b'"' + text + b'"'
    return None


# What reads as a number in a cell: all of its text, a finite value.
NUMBER = re.compile(rb"-?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?")


def cell_number(cell):
    """The cell's value when all of its text reads as a finite number, else
    None (a value too small for a double is no number either)."""
    if not NUMBER.fullmatch(cell):
        return None
    value = float(cell)
    if not math.isfinite(value) or (value == 0 and re.search(rb"[1-9]", cell.split(b"e")[0].split(b"E")[0])):
        return None
    return value


def number_text(value):
    """A number as Set Column and JavaScript write it: the fewest digits that
    read back the same, plain from 1e-6 up to below 1e21, else with an
    exponent that has no '+'; -0 as 0."""
    if value == 0:
        return b"0"
    digits_tuple, exponent = decimal.Decimal(repr(abs(value))).normalize().as_tuple()[1:]
    digits = "".join(map(str, digits_tuple))
    count, point = len(digits), exponent + len(digits)
    if count <= point <= 21:
        text = digits + "0" * (point - count)
    elif 0 < point <= 21:
        text = digits[:point] + "." + digits[point:]
    elif -6 < point <= 0:
        text = "0." + "0" * -point + digits
    else:
        text = digits[0] + ("." + digits[1:] if count > 1 else "") + "e%d" % (point - 1)
    return (b"-" if value < 0 else b"") + text.encode()


def javascript_text(text):
    """A JavaScript string literal of printable ASCII."""
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def ascii_lower(data):
    return data.lower()  # bytes.lower() changes only A-Z


def printable_ascii(data):
    return all(32 <= byte < 127 for byte in data)


# --------------------------------------------------------------------------
# The model of what the program holds.

class Model:
    def __init__(self):
        self.rows = []          # list of rows, each a list of bytes
        self.fixed = False      # row 0 is the fixed header row
        self.column = 0
        self.row = 0
        self.focus = "other"    # "grid", "edit" or "other"
        self.open_path = None   # what Revert reads
        self.line_end = b"\n"   # the open file's, kept for saving
        self.loaded = False
        # The undo history: each step keeps the state (table, header row,
        # current cell) from before and after it ran; undo goes back to the
        # first, redo to the second. The program selects the cell the step
        # touched, clamped into the table, which is the same cell. The first
        # `done` steps are done.
        self.steps = []
        self.done = 0
        # The value of `done` at the state last read or saved; None once a
        # new step has dropped that state from the history.
        self.clean = 0
        # Text typed into the edit line for the current cell and not yet
        # written, or None.
        self.pending = None
        # Under a filter: a flag a row, True where the grid shows the row (the
        # rows above the first unit always are); None while no filter is on.
        # A filter is a view: no step keeps it.
        self.shown = None
        # How the last change moved rows: ("insert" or "remove", at, count).
        self.reshaped = None

    @property
    def unsaved(self):
        """The table differs from what was last read or saved: dropping it
        asks first."""
        return self.clean != self.done

    @property
    def row_count(self):
        return len(self.rows)

    @property
    def column_count(self):
        return len(self.rows[0]) if self.rows else 0

    @property
    def first_row(self):
        return 1 if self.fixed else 0

    @property
    def first_unit(self):
        """The first row below the header row and the description row."""
        return min(2, self.row_count) if self.fixed else 0

    def is_shown(self, row):
        return (self.first_row <= row < self.row_count
                and (self.shown is None or self.shown[row]))

    def shown_rows(self):
        """The grid's lines below the header, as table rows in table order."""
        return [row for row in range(self.first_row, self.row_count) if self.is_shown(row)]

    def line(self, row):
        """The grid's line that shows the row; a fixed header row is line 0."""
        return self.first_row + self.shown_rows().index(row)

    def nearest_shown(self, row):
        """The shown row at or below the row, else the last shown row."""
        shown = self.shown_rows()
        if not shown:
            return row
        row = max(self.first_row, min(row, self.row_count - 1))
        return next((r for r in shown if r >= row), shown[-1])

    def reshape(self, kind, at, count):
        """Rows put in at `at` (each shown) or taken out there."""
        self.reshaped = (kind, at, count)
        if self.shown is None:
            return
        if kind == "insert":
            self.shown[at:at] = [True] * count
        else:
            del self.shown[at:at + count]
        self.keep_descriptions()

    def keep_descriptions(self):
        """The rows in the descriptions' place are shown, and a row that
        comes there from below stays shown when it moves on."""
        if self.shown is not None:
            for row in range(self.first_unit):
                self.shown[row] = True

    def show(self, row):
        """A row a step or a search makes current is shown among the others."""
        self.keep_descriptions()
        if self.shown is not None:
            self.shown[row] = True

    def filter(self, column, condition, value):
        """Filter Rows on the column: every unit is looked at, its cell
        matched as the search box matches; the current row stays when it is
        shown, else the first shown unit (or the last shown row) is current."""
        self.write_pending()
        wanted = ascii_lower(value)
        if condition == "contains":
            meets = lambda cell: wanted in ascii_lower(cell)
        else:
            meets = lambda cell: ascii_lower(cell) == wanted
        self.shown = [row < self.first_unit or meets(self.rows[row][column])
                      for row in range(self.row_count)]
        if not self.is_shown(self.row):
            shown = self.shown_rows()
            units = [row for row in shown if row >= self.first_unit]
            self.row = units[0] if units else shown[-1]

    def show_all(self):
        self.write_pending()
        self.shown = None

    def load(self, rows, path, line_end):
        self.rows = [list(row) for row in rows]
        self.line_end = line_end
        self.fixed = len(rows) > 1
        self.column = 0
        self.row = 1 if len(rows) > 1 else 0
        self.focus = "grid"
        self.open_path = path
        self.loaded = True
        self.steps = []
        self.done = 0
        self.clean = 0
        self.pending = None
        self.shown = None

    def cell(self):
        return self.rows[self.row][self.column]

    def state(self):
        return ([list(row) for row in self.rows], self.fixed, self.column, self.row)

    def set_state(self, state):
        rows, self.fixed, self.column, self.row = state
        self.rows = [list(row) for row in rows]

    def step(self, change):
        """Runs change (a function of the model) as a new step of the history,
        which drops the steps undone before it."""
        before = self.state()
        self.reshaped = None
        change()
        if self.clean is not None and self.clean > self.done:
            self.clean = None
        del self.steps[self.done:]
        self.steps.append((before, self.state(), self.reshaped))
        self.done += 1

    def write_cell(self, text):
        """A write through the edit line: a step only when the bytes differ."""
        if text == self.cell():
            return

        def write():
            self.rows[self.row][self.column] = text
        self.step(write)

    @property
    def can_undo(self):
        return self.done > 0

    @property
    def can_redo(self):
        return self.done < len(self.steps)

    def undo(self):
        """Goes one step back, the focus staying where it is; False when there
        is no step to undo."""
        if not self.can_undo:
            return False
        self.done -= 1
        before, _, reshaped = self.steps[self.done]
        self.set_state(before)
        if reshaped:
            kind, at, count = reshaped
            self.reshape("remove" if kind == "insert" else "insert", at, count)
        self.show(self.row)
        return True

    def redo(self):
        """Goes one step forward; a removal makes the shown row at its place
        (or the next shown one) current, as it did the first time."""
        if not self.can_redo:
            return False
        _, after, reshaped = self.steps[self.done]
        self.set_state(after)
        if reshaped:
            self.reshape(*reshaped)
            if reshaped[0] == "remove":
                self.row = self.nearest_shown(reshaped[1])
        self.show(self.row)
        self.done += 1
        return True

    def move(self, key):
        """A key's move over the shown rows."""
        last_column = self.column_count - 1
        column, row = self.column, self.row
        shown = self.shown_rows()
        at = shown.index(row)
        if key == "Up":
            row = shown[max(0, at - 1)]
        elif key == "Down":
            row = shown[min(len(shown) - 1, at + 1)]
        elif key == "Left":
            column = max(0, column - 1)
        elif key == "Right":
            column = min(last_column, column + 1)
        elif key == "Home":
            column = 0
        elif key == "End":
            column = last_column
        elif key == "ctrl+Home":
            column, row = 0, shown[0]
        elif key == "ctrl+End":
            column, row = last_column, shown[-1]
        else:
            raise ValueError(key)
        self.go_to(column, row)

    # -- text typed into the edit line and not yet written

    def go_to(self, column, row):
        """A move of the current cell by the user: leaving the cell writes
        the text typed for it first; selecting the same cell keeps it."""
        if (column, row) != (self.column, self.row):
            self.write_pending()
        self.column, self.row = column, row

    def write_pending(self):
        """What the program does before the current cell moves or a command
        reads or changes the table: the typed text goes into the current cell,
        as a step of its own when the bytes differ."""
        if self.pending is not None:
            text, self.pending = self.pending, None
            self.write_cell(written_cell(text))

    def shown_in_edit_line(self):
        """What Enter in the grid leaves in the edit line: the typed text
        while there is one, else the cell's text."""
        return self.pending if self.pending is not None else self.cell()

    def duplicate(self):
        self.write_pending()
        self.step(self._duplicate)

    def insert(self):
        self.write_pending()
        self.step(self._insert)

    def delete(self):
        self.write_pending()
        self.step(self._delete)

    def _duplicate(self):
        self.rows.append(list(self.rows[self.row]))
        self.reshape("insert", self.row_count - 1, 1)
        self.column, self.row = 0, self.row_count - 1

    def _insert(self):
        self.rows.insert(self.row, [b""] * self.column_count)
        self.reshape("insert", self.row, 1)

    def _delete(self):
        del self.rows[self.row]
        self.reshape("remove", self.row, 1)
        if self.fixed and self.row_count == 1:
            # Only the header row is left: it stops being the header.
            self.fixed = False
        self.row = self.nearest_shown(self.row)

    def unit_rows(self):
        """The rows Set Column writes: the shown rows below the description
        row when the header row is fixed, every shown row otherwise."""
        return [row for row in range(self.first_unit, self.row_count) if self.is_shown(row)]

    def set_column(self, column, values):
        """Set Column's one step: each (row, bytes) of values into the
        column; cells that keep their bytes are no change, and no change at
        all is no step. The current cell stays; undo and redo select the
        first cell that changed."""
        changed = [row for row, text in values if self.rows[row][column] != text]
        if not changed:
            return
        rows, fixed = self.state()[:2]
        before = (rows, fixed, column, changed[0])
        for row, text in values:
            self.rows[row][column] = text
        after = (self.state()[0], self.fixed, column, changed[0])
        if self.clean is not None and self.clean > self.done:
            self.clean = None
        del self.steps[self.done:]
        self.steps.append((before, after, None))
        self.done += 1

    def delete_rows(self, first):
        """Ctrl+Delete on the rows selected from `first` to the current row:
        one step, after which the shown row at `first` (or the next shown
        one, or the last) is current; its undo makes the first row put back
        current."""
        self.write_pending()
        last = self.row
        self.row = first

        def delete():
            del self.rows[first:last + 1]
            self.reshape("remove", first, last + 1 - first)
            if self.fixed and self.row_count == 1:
                self.fixed = False
            self.row = self.nearest_shown(first)
        self.step(delete)

    def duplicate_rows(self, first):
        """Ctrl+D on the selected rows: copies at the end, the first copy
        current at column 0; its undo makes column 0 of the first row current."""
        self.write_pending()
        last = self.row
        self.column, self.row = 0, first

        def duplicate():
            copies = [list(row) for row in self.rows[first:last + 1]]
            self.rows.extend(copies)
            self.row = self.row_count - len(copies)
            self.reshape("insert", self.row, len(copies))
        self.step(duplicate)

    def insert_field(self, name, description):
        """Insert Field: a column right of the current one, its name in row 0
        and description in row 1, which becomes current."""
        self.write_pending()
        at = self.column + 1

        def insert():
            for index, row in enumerate(self.rows):
                row.insert(at, name if index == 0 else description if index == 1 else b"")
            self.column = at
        self.step(insert)

    def delete_field(self):
        """Delete Field of the current column (never column 0): the field
        now at its place, or the one before, becomes current."""
        self.write_pending()
        at = self.column

        def delete():
            for row in self.rows:
                del row[at]
            self.column = min(at, self.column_count - 1)
        self.step(delete)

    def search(self, text):
        """Moves the current cell as a search for text does, over every row
        (a hidden row found is shown); True if found."""
        self.write_pending()
        wanted = ascii_lower(text)
        start = (self.column, self.row)
        column, row = start
        wrapped = False
        while True:
            if wrapped and (column, row) == start:
                return False
            cell = self.rows[row][column]
            if len(cell) == len(wanted) and ascii_lower(cell) == wanted:
                self.column = column
                self.row = max(row, self.first_row)
                self.show(self.row)
                return True
            if column < self.column_count - 1:
                column += 1
            elif row < self.row_count - 1:
                column, row = 0, row + 1
            else:
                column, row = 0, 0
                wrapped = True

    def saved_bytes(self):
        return write_table(self.rows, self.line_end)


# --------------------------------------------------------------------------
# Generated units files.

def random_cell(rng):
    kind = rng.random()
    if kind < 0.18:
        return b""
    if kind < 0.52:
        return rng.choice(WORDS)
    if kind < 0.62:
        return b"%d" % rng.randrange(0, 1000)
    if kind < 0.72:
        # A quoted comma: one cell, quotes included.
        return b'"' + rng.choice(WORDS) + b", " + rng.choice(WORDS) + b'"'
    if kind < 0.76:
        # A doubled quote inside quotes.
        return b'"' + rng.choice(WORDS) + b'""' + rng.choice(WORDS) + b'"'
    if kind < 0.79:
        # A carriage return inside a cell is dropped on reading.
        word = rng.choice(WORDS)
        cut = rng.randrange(0, len(word) + 1)
        return word[:cut] + b"\r" + word[cut:]
    # Bytes above 127: valid UTF-8 letters and lone bytes, with ASCII between.
    parts = []
    for _ in range(rng.randrange(1, 4)):
        if rng.random() < 0.4:
            parts.append(rng.choice(UTF8_LETTERS))
        else:
            parts.append(bytes([rng.randrange(0x80, 0x100)]))
        if rng.random() < 0.7:
            parts.append(rng.choice(WORDS)[:3])
    return b"".join(parts)


def random_units_file(rng):
    """Bytes of a units file: a few rows and columns, LF or CR LF line ends,
    lines of fewer fields than the widest, quoted commas, bytes above 127,
    sometimes no line feed after the last line, sometimes a byte 26 with
    text after it."""
    rows = 1 if rng.random() < 0.06 else rng.randrange(2, 10)
    columns = rng.randrange(1, 6)
    line_end = rng.choice([b"\n", b"\r\n", None])
    lines = []
    for index in range(rows):
        fields = columns if index == 0 or rng.random() < 0.75 else rng.randrange(1, columns + 1)
        if rng.random() < 0.05:
            lines.append(b"")                       # an empty line
            continue
        if index == 0:
            cells = [rng.choice(WORDS) for _ in range(fields)]
        else:
            cells = [random_cell(rng) for _ in range(fields)]
        lines.append(b",".join(cells))
    data = bytearray()
    for index, line in enumerate(lines):
        data += line
        if index < len(lines) - 1 or rng.random() < 0.75:
            data += line_end if line_end else rng.choice([b"\n", b"\r\n"])
    if data.endswith(b"\r"):
        data += b"\n"
    if rng.random() < 0.1:
        data += b"\x1aafter,the\nend,"
    if read_table(bytes(data)) is None:
        data = bytearray(b"name,value\n") + data
    return bytes(data)


def random_typed_text(rng):
    """ASCII for the edit line: words of the vocabulary, or random characters,
    now and then with a comma or a double quote."""
    if rng.random() < 0.5:
        text = rng.choice(WORDS).decode()
        if rng.random() < 0.3:
            text = swap_case(rng, text)
    else:
        text = "".join(rng.choice(TYPED_CHARS) for _ in range(rng.randrange(1, 10)))
    if rng.random() < 0.2:
        cut = rng.randrange(0, len(text) + 1)
        text = text[:cut] + rng.choice([",", '"', ", ", '"a,b"']) + text[cut:]
    return text


def swap_case(rng, text):
    return "".join(c.swapcase() if rng.random() < 0.5 else c for c in text)


# --------------------------------------------------------------------------
# The program under X, driven by xdotool.

def cell_place(column, row):
    """The middle of a cell in the main window. The header row, when fixed,
    takes the place of row 0 at the top."""
    return (GRID_X + GRID_FRAME + COLUMN_WIDTH * column + COLUMN_WIDTH // 2,
            GRID_Y + GRID_FRAME + ROW_HEIGHT * row + ROW_HEIGHT // 2)


class Program:
    def __init__(self, path, folder, wait, type_delay):
        self.path = path
        self.folder = folder
        self.wait = wait
        self.type_delay = type_delay
        self.process = None
        self.window = None
        self.hang = None
        self.log_path = os.path.join(folder, "tabwick.log")
        self.last_cell_click = None

    def start(self):
        # Recovery journals and the window's kept placement stay in the soak's folder.
        env = dict(os.environ, QT_QPA_PLATFORM="xcb",
                   XDG_STATE_HOME=os.path.join(self.folder, "state"),
                   XDG_CONFIG_HOME=os.path.join(self.folder, "config"))
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen([self.path], cwd=self.folder, env=env,
                                            stdout=log, stderr=subprocess.STDOUT)
        threading.Thread(target=self.watch_for_hang, args=(self.process,), daemon=True).start()
        self.window = self.wait_for_window(MAIN_TITLE)
        self.wait_active(self.window)

    def watch_for_hang(self, process):
        """A program that answers goes back to waiting for its next event
        again and again; one whose main thread stays anywhere else, running or
        blocked, for HANG_LIMIT seconds has stopped answering. It is killed,
        so the run fails at its next step, with this message."""
        since = time.monotonic()
        while process.poll() is None:
            try:
                with open("/proc/%d/syscall" % process.pid) as syscall:
                    call = syscall.read().split(" ")[0].strip()
            except OSError:
                return
            if call in WAITING_CALLS:
                since = time.monotonic()
            elif time.monotonic() - since >= HANG_LIMIT:
                self.hang = ("the program stopped answering: its main thread has been out of "
                             "its event loop for %ds (system call: %s)" % (HANG_LIMIT, call))
                process.kill()
                return
            time.sleep(0.2)

    def running(self):
        return self.process is not None and self.process.poll() is None

    def check_running(self, what):
        if self.hang:
            raise Failure(self.hang)
        if not self.running():
            raise Failure("the program ended (exit code %s) %s"
                          % (self.process.returncode, what))

    def kill(self):
        if self.running():
            self.process.kill()
            self.process.wait()

    def log(self):
        try:
            with open(self.log_path, "rb") as log:
                return log.read().decode("utf-8", "replace")
        except OSError:
            return ""

    @staticmethod
    def xdotool(*args, check=True):
        result = subprocess.run(["xdotool", *map(str, args)], stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, check=False)
        if check and result.returncode != 0:
            raise Failure("xdotool %s failed" % " ".join(map(str, args)))
        return result.stdout.decode("utf-8", "replace")

    def windows(self, title):
        """The program's visible windows with exactly that title (xdotool
        matches names ignoring case, so they are compared again)."""
        found = self.xdotool("search", "--all", "--onlyvisible", "--pid", self.process.pid,
                             "--name", "^%s$" % title, check=False).split()
        return [w for w in found
                if self.xdotool("getwindowname", w, check=False).rstrip("\n") == title]

    def wait_until(self, condition, what):
        deadline = time.monotonic() + self.wait
        while True:
            self.check_running("while waiting for " + what)
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise Failure("%s: not within %ss" % (what, self.wait))
            time.sleep(0.03)

    def wait_for_window(self, title):
        return self.wait_until(lambda: (self.windows(title) or [None])[0],
                               "a window titled '%s'" % title)

    def wait_window_gone(self, title):
        self.wait_until(lambda: not self.windows(title),
                        "the window '%s' to close" % title)

    def wait_active(self, window):
        def active():
            if self.xdotool("getactivewindow", check=False).strip() == str(window):
                return True
            self.xdotool("windowactivate", window, check=False)
            return False
        self.wait_until(active, "window %s to become active" % window)

    def click(self, at):
        self.xdotool("mousemove", "--window", self.window, at[0], at[1], "click", 1)

    def click_cell(self, column, row):
        """A single click: a second one on the same cell waits out the
        double-click time, as a double click goes on to the edit line."""
        place = cell_place(column, row)
        if self.last_cell_click and self.last_cell_click[0] == place:
            time.sleep(max(0.0, self.last_cell_click[1] + DOUBLE_CLICK_SECONDS - time.monotonic()))
        self.click(place)
        self.last_cell_click = (place, time.monotonic())

    def popups(self):
        """The program's visible windows other than the main window: an open
        menu (the program shows no tooltips)."""
        found = self.xdotool("search", "--onlyvisible", "--pid", self.process.pid,
                             check=False).split()
        return [w for w in found if w != str(self.window)]

    def context_menu(self, at, downs, opens=None):
        """A right click at a place of the main window, then the menu's
        item that `downs` presses of Down reach (each goes to the next
        enabled item), chosen with Return; it may open the window titled
        `opens`, which stays."""
        self.xdotool("mousemove", "--window", self.window, at[0], at[1], "click", 3)
        self.wait_until(lambda: (self.popups() or [None])[0], "the context menu")
        self.keys(*(["Down"] * downs), "Return")
        if opens:
            window = self.wait_for_window(opens)
            self.wait_until(lambda: self.popups() == [str(window)], "the context menu to close")
            self.wait_active(window)
        else:
            self.wait_until(lambda: not self.popups(), "the context menu to close")

    def keys(self, *names):
        self.xdotool("key", "--clearmodifiers", *names)
        time.sleep(0.01)

    def type_text(self, text):
        self.xdotool("type", "--clearmodifiers", "--delay", self.type_delay, "--", text)
        time.sleep(0.01)

    def file_dialog(self, title, path, back_to_main=True):
        """In the file dialog that the last click opened: the full path in
        place of the file name, then Return; or Escape when path is None.
        Then the main window is active again, unless another window follows."""
        dialog = self.wait_for_window(title)
        self.wait_active(dialog)
        if path is None:
            self.keys("Escape")
        else:
            self.keys("ctrl+a")
            self.type_text(path)
            self.keys("Return")
        self.wait_window_gone(title)
        if back_to_main:
            self.wait_active(self.window)

    def wait_for_file(self, path):
        self.wait_until(lambda: os.path.exists(path), "the file %s to be written" % path)

    def exit(self):
        self.click(EXIT_BUTTON)
        deadline = time.monotonic() + self.wait
        while self.running() and time.monotonic() < deadline:
            time.sleep(0.05)
        if self.running():
            raise Failure("the program did not end within %ss after Exit" % self.wait)
        if self.process.returncode != 0:
            raise Failure("the program ended with exit code %d after Exit, not 0"
                          % self.process.returncode)


# --------------------------------------------------------------------------
# The session.

def show_bytes(data, other):
    """data line by line; lines that differ from those of other are marked."""
    lines, others = data.split(b"\n"), other.split(b"\n")
    return "\n".join("%s %3d: %r" % ("*" if i >= len(others) or line != others[i] else " ",
                                     i, line)
                     for i, line in enumerate(lines))


class Soak:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.model = Model()
        self.history = []
        self.index = 0
        self.saves = 0
        self.since_save = 0
        self.folder = tempfile.mkdtemp(prefix="tabwick-soak.")
        self.program = Program(os.path.realpath(args.program), self.folder,
                               args.wait, args.type_delay)
        self.files = []          # paths that may be opened, with their tables
        self.tables = {}
        self.line_ends = {}

    # -- bookkeeping

    def note(self, text):
        entry = "#%d %s" % (self.index, text)
        self.history.append(entry)
        if self.args.verbose:
            print(entry, flush=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def add_file(self, path, data):
        table = read_table(data)
        if table and len(table) <= MAX_ROWS and len(table[0]) <= MAX_COLUMNS:
            self.files.append(path)
            self.tables[path] = table
            self.line_ends[path] = file_line_end(data)

    # -- commands

    def settle_unsaved(self):
        """The question that comes before unsaved work is dropped, answered at
        random: Save (through the save dialog), Discard or Cancel. True when
        the command goes on."""
        if not self.model.unsaved:
            return True
        answer = self.rng.choice(["save", "discard", "cancel"])
        self.note("  unsaved changes: %s" % answer)
        box = self.program.wait_for_window(QUESTION_TITLE)
        self.program.wait_active(box)
        if answer == "save":
            self.program.keys("Return")
            self.save_in_dialog(back_to_main=False)
        elif answer == "discard":
            self.program.keys("Tab", "space")
        else:
            self.program.keys("Escape")
        self.program.wait_until(lambda: box not in self.program.windows(QUESTION_TITLE),
                                "the question to close")
        if answer == "cancel":
            # Nothing changed; the clicked button keeps the focus.
            self.program.wait_active(self.program.window)
            self.model.focus = "other"
            return False
        return True

    def cmd_open(self):
        path = self.rng.choice(self.files)
        self.note("open %s" % os.path.basename(path))
        self.program.click(OPEN_BUTTON)
        self.model.write_pending()
        if not self.settle_unsaved():
            return
        self.program.file_dialog(OPEN_TITLE, path)
        self.model.load(self.tables[path], path, self.line_ends[path])

    def cmd_open_cancel(self):
        self.note("open, cancelled")
        self.program.click(OPEN_BUTTON)
        self.model.write_pending()
        if not self.settle_unsaved():
            return
        self.program.file_dialog(OPEN_TITLE, None)
        self.model.open_path = None
        self.model.focus = "other"

    def cmd_revert(self):
        path = self.model.open_path
        self.note("revert (%s)" % (os.path.basename(path) if path else "no file"))
        self.program.click(REVERT_BUTTON)
        if path:
            self.model.write_pending()
            if self.settle_unsaved():
                self.model.load(self.tables[path], path, self.line_ends[path])
        else:
            self.model.focus = "other"

    def cmd_save(self):
        self.program.click(SAVE_BUTTON)
        self.model.write_pending()
        self.save_in_dialog(back_to_main=True)

    def save_in_dialog(self, back_to_main):
        """Saves under a new name through the save dialog, which has just
        been opened, and checks the bytes written."""
        self.saves += 1
        self.since_save = 0
        name = "save-%05d.csv" % self.saves
        path = self.path(name)
        self.note("save as %s" % name)
        self.program.file_dialog(SAVE_TITLE, path, back_to_main)
        self.program.wait_for_file(path)
        self.model.focus = "other"
        self.model.clean = self.model.done
        expected = self.model.saved_bytes()
        actual = self.read_settled(path, expected)
        if actual != expected:
            self.fail_bytes(path, expected, actual)
        self.add_file(path, actual)

    def read_settled(self, path, expected):
        """The file's bytes, read again for a while if they differ, in case
        the writing is not finished yet."""
        deadline = time.monotonic() + 3
        while True:
            with open(path, "rb") as f:
                actual = f.read()
            if actual == expected or time.monotonic() > deadline:
                return actual
            time.sleep(0.1)

    def cmd_save_cancel(self):
        self.note("save, cancelled")
        self.program.click(SAVE_BUTTON)
        self.model.write_pending()
        self.program.file_dialog(SAVE_TITLE, None)
        self.model.focus = "other"

    def cmd_move(self):
        count = self.rng.choice([1, 1, 1, 2, 3])
        keys = [self.rng.choice(["Up", "Down", "Left", "Right"] * 4
                                + ["Home", "End", "ctrl+Home", "ctrl+End"])
                for _ in range(count)]
        for key in keys:
            self.model.move(key)
        self.note("keys %s -> cell (%d,%d)" % (" ".join(keys), self.model.column, self.model.row))
        self.program.keys(*keys)

    def cmd_click_cell(self):
        column = self.rng.randrange(self.model.column_count)
        row = self.rng.choice(self.model.shown_rows())
        self.note("click cell (%d,%d)" % (column, row))
        self.program.click_cell(column, self.model.line(row))
        self.model.go_to(column, row)
        self.model.focus = "grid"

    def cmd_edit(self):
        """Enter in the grid, then a change in the edit line, then Enter."""
        how = self.rng.choice(["replace"] * 5 + ["append"] * 2 + ["keep", "clear"])
        old = self.model.shown_in_edit_line()
        self.program.keys("Return")
        if how == "replace":
            text = random_typed_text(self.rng)
            self.program.keys("ctrl+a")
            self.program.type_text(text)
            new = text.encode()
        elif how == "append":
            text = random_typed_text(self.rng)
            self.program.keys("End")
            self.program.type_text(text)
            new = old + text.encode()
        elif how == "clear":
            self.program.keys("ctrl+a", "BackSpace")
            new = b""
        else:
            new = old
        self.program.keys("Return")
        self.note("edit cell (%d,%d), %s: %r -> %r"
                  % (self.model.column, self.model.row, how, old, new))
        self.entered_in_edit_line(new)

    def cmd_edit_line(self):
        """A click into the edit line, new text, Enter: written into the
        current cell, whatever the edit line showed before."""
        text = random_typed_text(self.rng)
        self.note("edit line %r into cell (%d,%d)" % (text, self.model.column, self.model.row))
        self.program.click(EDIT_LINE)
        self.program.keys("ctrl+a")
        self.program.type_text(text)
        self.program.keys("Return")
        self.entered_in_edit_line(text.encode())

    def cmd_edit_line_undo(self):
        """Enter in the grid, typing in the edit line, then Ctrl+Z there and
        now and then a redo key: the line's own undo of the typing, which must
        leave the table alone. Then new text, written with Enter."""
        typed = random_typed_text(self.rng)
        keys = ["ctrl+z"]
        if self.rng.random() < 0.3:
            keys.append(self.rng.choice(["ctrl+y", "ctrl+shift+z"]))
        text = random_typed_text(self.rng)
        self.note("edit line %r, %s there, then %r into cell (%d,%d)"
                  % (typed, " ".join(keys), text, self.model.column, self.model.row))
        self.program.keys("Return", "ctrl+a")
        self.program.type_text(typed)
        self.program.keys(*keys)
        self.program.keys("ctrl+a")
        self.program.type_text(text)
        self.program.keys("Return")
        self.entered_in_edit_line(text.encode())

    def entered_in_edit_line(self, text):
        """Return has been pressed in the edit line holding `text`: the cell
        gets it as it is or in double quotes, and the grid the focus. Text no
        quoting makes read back is refused with a box, after which the user
        types a plain word over it, and that is written. Text typed before
        and left there was what the line held: it is written now or given up."""
        self.model.pending = None
        if text == self.model.cell():
            self.model.focus = "grid"
            return
        written = written_cell(text)
        if written is None:
            word = self.rng.choice(WORDS)
            self.note("  refused, then %r typed over it" % word)
            box = self.program.wait_for_window(QUESTION_TITLE)
            self.program.wait_active(box)
            self.program.keys("Return")
            self.program.wait_until(lambda: box not in self.program.windows(QUESTION_TITLE),
                                    "the refusal to close")
            self.program.wait_active(self.program.window)
            self.program.keys("ctrl+a")
            self.program.type_text(word.decode())
            self.program.keys("Return")
            written = word
        elif written != text:
            self.note("  written in quotes: %r" % written)
        self.model.write_cell(written)
        self.model.focus = "grid"

    def history_note(self, what, moved):
        m = self.model
        self.note("%s: %d %s, %d of %d steps done, cell (%d,%d)"
                  % (what, moved, "step" if moved == 1 else "steps", m.done, len(m.steps),
                     m.column, m.row))

    def cmd_history_keys(self, direction):
        """Ctrl+Z, or Ctrl+Y or Ctrl+Shift+Z for redo, a few times, with the
        focus on the grid or on a button, where they act on the table; with
        no step left they do nothing."""
        count = self.rng.choice([1, 1, 1, 2, 3])
        if direction == "undo":
            keys = ["ctrl+z"] * count
        else:
            keys = [self.rng.choice(["ctrl+y", "ctrl+shift+z"]) for _ in range(count)]
        moved = sum(self.history_move(direction) for _ in keys)
        self.history_note("keys %s (focus on %s)" % (" ".join(keys), self.model.focus), moved)
        self.program.keys(*keys)

    def cmd_history_keys_undo(self):
        self.cmd_history_keys("undo")

    def cmd_history_keys_redo(self):
        self.cmd_history_keys("redo")

    def cmd_history_menu(self, direction):
        """Undo or Redo from the grid's context menu. The right click gives
        the grid the focus and leaves the current cell where it is. Chosen
        only while the item is enabled: a click on a disabled item keeps the
        menu open."""
        column = self.rng.randrange(self.model.column_count)
        row = self.rng.choice(self.model.shown_rows())
        place = cell_place(column, self.model.line(row))
        # Undo and Redo are the menu's first items; a disabled Undo is passed by.
        downs = 1 if direction == "undo" or not self.model.can_undo else 2
        moved = int(self.history_move(direction))
        self.model.focus = "grid"
        self.history_note("%s from the context menu at cell (%d,%d)" % (direction, column, row),
                          moved)
        self.program.context_menu(place, downs)

    def cmd_row(self, what):
        before = (self.model.column, self.model.row)
        getattr(self.model, what)()
        self.note("%s at row %d -> %d rows, cell (%d,%d)"
                  % (what, before[1], self.model.row_count, self.model.column, self.model.row))
        self.program.click({"duplicate": DUPLICATE_BUTTON, "insert": INSERT_BUTTON,
                            "delete": DELETE_BUTTON}[what])
        self.model.focus = "other"

    def cmd_several_rows(self, what):
        """Whole rows selected with Shift+Down from the current row, then
        Ctrl+Delete or Ctrl+D on them; each Shift+Down moves the current cell
        as Down does. A selection never spans rows a filter hides: a move
        past them selects the row reached alone. One row selected is the
        single-row command. A table without a header row keeps one row: the
        model has no columns without rows."""
        m = self.model
        downs = self.rng.randint(1, 3)
        every_row = (0, m.row_count - 1)
        while downs and what == "delete" and not m.fixed and self.selected_rows(downs) == every_row:
            downs -= 1
        first, _ = self.selected_rows(downs)
        for _ in range(downs):
            m.go_to(m.column, self.shown_below(m.row))
        if downs:
            self.program.keys(*(["shift+Down"] * downs))
        last = m.row
        if m.row == first:
            getattr(m, what)()
        elif what == "delete":
            m.delete_rows(first)
        else:
            m.duplicate_rows(first)
        self.note("%s of rows %d to %d by %d keys -> %d rows, cell (%d,%d)"
                  % (what, first, last, downs, m.row_count, m.column, m.row))
        self.program.keys({"delete": "ctrl+Delete", "duplicate": "ctrl+d"}[what])

    def shown_below(self, row):
        """Where Down goes from the row: the next shown row, or the row itself."""
        shown = self.model.shown_rows()
        return shown[min(len(shown) - 1, shown.index(row) + 1)]

    def selected_rows(self, downs):
        """The first and last row that `downs` presses of Shift+Down select
        from the current row. A selection never spans a hidden row: a move
        past one selects the row reached alone."""
        first = last = self.model.row
        for _ in range(downs):
            below = self.shown_below(last)
            if below > last + 1:
                first = below
            last = below
        return first, last

    def menu_downs_to_fields(self):
        """Presses of Down that reach Insert Field... in the grid's context
        menu: past Undo and Redo while enabled, Copy, Copy Row, Paste, the
        two sort entries and Set FIELD..."""
        return 7 + int(self.model.can_undo) + int(self.model.can_redo)

    def cmd_insert_field(self):
        """Insert Field... from the context menu at the current cell, a new
        name and a description typed into the field box, OK by Return."""
        m = self.model
        # The menu's Undo follows the typed text that is written first.
        m.write_pending()
        taken = {ascii_lower(cell) for cell in m.rows[0]}
        name = b"f" + str(self.index).encode()
        while ascii_lower(name) in taken:
            name += b"x"
        description = self.rng.choice(WORDS)
        downs = self.menu_downs_to_fields()
        m.insert_field(name, description)
        self.note("insert field %r after column %d" % (name, m.column - 1))
        self.program.context_menu(cell_place(m.column - 1, m.line(m.row)), downs,
                                  opens="Insert Field")
        self.program.type_text(name.decode())
        self.program.keys("Tab")
        self.program.type_text(description.decode())
        self.program.keys("Return")
        self.program.wait_window_gone("Insert Field")
        self.program.wait_active(self.program.window)
        m.focus = "grid"

    def cmd_delete_field(self):
        m = self.model
        m.write_pending()
        downs = self.menu_downs_to_fields() + 2
        at = (m.column, m.row)
        place = cell_place(m.column, m.line(m.row))
        m.delete_field()
        self.note("delete field of column %d -> cell (%d,%d)" % (at[0], m.column, m.row))
        self.program.context_menu(place, downs)
        m.focus = "grid"

    def search_text(self, findable):
        if findable:
            cells = [cell for row in self.model.rows for cell in row
                     if cell and printable_ascii(cell)]
            if cells:
                return swap_case(self.rng, self.rng.choice(cells).decode())
        if self.rng.random() < 0.5:
            return swap_case(self.rng, self.rng.choice(WORDS).decode())
        return "nothing-" + "".join(self.rng.choice("qxz") for _ in range(4))

    def cmd_search(self, findable=None):
        if findable is None:
            findable = self.rng.random() < 0.6
        text = self.search_text(findable)
        by_button = self.rng.random() < 0.4
        # Now and then the search box's own undo of some typing first, which
        # leaves the table alone.
        undo_typing = self.rng.random() < 0.1
        before = (self.model.column, self.model.row)
        found = self.model.search(text.encode())
        self.note("search %r (%s%s) from (%d,%d): %s"
                  % (text, "Find" if by_button else "Return",
                     ", after typing 'x' and ctrl+z" if undo_typing else "", before[0], before[1],
                     "cell (%d,%d)" % (self.model.column, self.model.row) if found
                     else "no match"))
        self.program.click(SEARCH_BOX)
        self.program.keys("ctrl+a")
        if undo_typing:
            self.program.type_text("x")
            self.program.keys("ctrl+z", "ctrl+a")
        self.program.type_text(text)
        if by_button:
            self.program.click(FIND_BUTTON)
        else:
            self.program.keys("Return")
        self.model.focus = "grid"

    def set_column_values(self, kind, field, text):
        """What Set Column gives for each unit row: (row, bytes) pairs, or
        None when the expression fails or a value cannot be written so that
        it reads back as its cell."""
        m = self.model
        if kind == "text":
            values = [(row, text) for row in m.unit_rows()]
        else:
            # field("NAME") reads the first column of that name.
            source = m.rows[0].index(field)
            values = []
            for row in m.unit_rows():
                cell = m.rows[row][source]
                number = cell_number(cell)
                if kind == "joined":
                    values.append((row, (cell if number is None else number_text(number)) + b"-x"))
                elif number is None or not math.isfinite(number * 2):
                    return None
                else:
                    values.append((row, number_text(number * 2)))
        written = [(row, written_cell(value)) for row, value in values]
        if any(value is None for _, value in written):
            return None
        return written

    def cmd_set_column(self):
        """Ctrl+E on the current column, an expression, Return: a text for
        every unit, the column's own field joined to a text, or doubled. An
        expression that fails, or a value no quoting keeps in its cell,
        brings a box and writes nothing; the window is then cancelled."""
        m = self.model
        column = m.column
        field = m.rows[0][column]
        kind = self.rng.choice(["text", "joined", "doubled"])
        text = self.rng.choice([word for word in WORDS if b'"' not in word and b"," not in word])
        if kind != "text" and not (printable_ascii(field) and field):
            kind = "text"
        if kind == "text":
            expression = javascript_text(text.decode())
        else:
            expression = "field(%s)%s" % (javascript_text(field.decode()),
                                         ' + "-x"' if kind == "joined" else " * 2")
        values = self.set_column_values(kind, field, text)
        self.note("set column %d to %s in rows %s: %s"
                  % (column, expression, list(m.unit_rows()),
                     "refused" if values is None else values))
        self.program.keys("ctrl+e")
        dialog = self.program.wait_for_window("Set Column")
        self.program.wait_active(dialog)
        self.program.type_text(expression)
        self.program.keys("Return")
        if values is None:
            box = self.program.wait_for_window(QUESTION_TITLE)
            self.program.wait_active(box)
            self.program.keys("Return")
            self.program.wait_until(lambda: box not in self.program.windows(QUESTION_TITLE),
                                    "the box to close")
            self.program.wait_active(dialog)
            self.program.keys("Escape")
        else:
            m.set_column(column, values)
        self.program.wait_window_gone("Set Column")
        self.program.wait_active(self.program.window)
        m.focus = "grid"

    def open_filter_rows(self):
        """Ctrl+Shift+L: Filter Rows opens on the current column, its Value
        line focused."""
        self.program.keys("ctrl+shift+l")
        dialog = self.program.wait_for_window("Filter Rows")
        self.program.wait_active(dialog)

    def close_filter_rows(self, tabs):
        """Close, `tabs` presses of Tab away: the window goes, the filter stays."""
        self.program.keys(*(["Tab"] * tabs), "space")
        self.program.wait_window_gone("Filter Rows")
        self.program.wait_active(self.program.window)
        self.model.focus = "grid"

    def filter_value(self, condition, column):
        """A value that a shown unit's cell of the column meets (any unit's
        while none is shown): the cell, or a piece of it for "contains", in
        other letter cases; now and then empty."""
        m = self.model
        units = range(m.first_unit, m.row_count)
        rows = [row for row in units if m.is_shown(row)] or list(units)
        cells = [m.rows[row][column] for row in rows
                 if printable_ascii(m.rows[row][column])]
        if not cells or self.rng.random() < 0.08:
            return b""
        cell = self.rng.choice(cells)
        if condition == "contains" and cell:
            start = self.rng.randrange(len(cell))
            cell = cell[start:self.rng.randrange(start + 1, len(cell) + 1)]
        return swap_case(self.rng, cell.decode()).encode()

    def cmd_filter(self):
        """Filter Rows on the current column: Shift+Tab to the condition,
        Home for "contains" and Down for "is", Tab back to the value, Return."""
        m = self.model
        condition = self.rng.choice(["contains", "is"])
        self.open_filter_rows()
        self.program.keys("shift+Tab", "Home", *(["Down"] if condition == "is" else []), "Tab")
        # The typed text is written before the filter looks at the cells.
        m.write_pending()
        value = self.filter_value(condition, m.column)
        if value:
            self.program.type_text(value.decode())
        else:
            self.program.keys("BackSpace")
        self.program.keys("Return")
        m.filter(m.column, condition, value)
        self.note("filter column %d %s %r -> rows %s, cell (%d,%d)"
                  % (m.column, condition, value, m.shown_rows(), m.column, m.row))
        # Four Tabs down from the Value line: the check box, Filter, Show All, Close.
        self.close_filter_rows(4)

    def cmd_show_all(self):
        """Show All in Filter Rows, or Escape there."""
        by_escape = self.rng.random() < 0.5
        self.open_filter_rows()
        self.model.show_all()
        self.note("show all rows (%s), cell (%d,%d)"
                  % ("Escape" if by_escape else "Show All", self.model.column, self.model.row))
        if by_escape:
            self.program.keys("Escape")
            self.close_filter_rows(4)
        else:
            self.program.keys("Tab", "Tab", "Tab", "space")
            self.close_filter_rows(1)

    # -- text left typed in the edit line

    def history_move(self, direction):
        """An undo or redo as the window's action makes it: only while the
        action is enabled, and then after the typed text is written."""
        if not getattr(self.model, "can_" + direction):
            return False
        self.model.write_pending()
        return getattr(self.model, direction)()

    def cmd_type_pending(self):
        """Text typed for the current cell and left there without Enter:
        into the edit line after a click there, or typed with the grid focused,
        which starts the cell's new text in the edit line (a blank does not
        start it, so the text begins with a letter). Text the program would
        refuse is not left: a refusal stops the move that writes it, which
        entered_in_edit_line covers for Enter."""
        text = random_typed_text(self.rng)
        while written_cell(text.encode()) is None:
            text = random_typed_text(self.rng)
        in_grid = self.model.focus == "grid" and self.rng.random() < 0.5
        if in_grid:
            text = self.rng.choice("abcxyzQ") + text
            # Starting anew writes what was typed before.
            self.model.write_pending()
            self.program.type_text(text)
        else:
            self.program.click(EDIT_LINE)
            self.program.keys("ctrl+a")
            self.program.type_text(text)
        self.note("typed %r for cell (%d,%d)%s, not written"
                  % (text, self.model.column, self.model.row, " in the grid" if in_grid else ""))
        self.model.pending = text.encode()
        self.model.focus = "edit"

    def cmd_escape_pending(self):
        """Escape in the edit line gives the typed text up; the focus goes
        back to the grid."""
        self.note("escape in the edit line at cell (%d,%d)" % (self.model.column, self.model.row))
        self.program.keys("Escape")
        self.model.pending = None
        self.model.focus = "grid"

    def give_grid_focus(self):
        """Brings the keyboard focus back to the grid in a way the user would:
        a click on a cell, or a search that finds nothing (which leaves the
        current cell where it is)."""
        if self.rng.random() < 0.25:
            self.cmd_click_cell()
        else:
            self.cmd_search(findable=False)

    # -- the run

    def choose(self):
        m = self.model
        if not m.loaded:
            return self.cmd_open, False
        room = m.row_count < MAX_ROWS
        can_delete = m.row_count > 1
        choices = [
            (26, self.cmd_move, True),
            (5, self.cmd_click_cell, False),
            (13, self.cmd_edit, True),
            (5, self.cmd_edit_line, False),
            (5 if room else 0, lambda: self.cmd_row("duplicate"), False),
            (5 if room else 0, lambda: self.cmd_row("insert"), False),
            (6 if can_delete else 0, lambda: self.cmd_row("delete"), False),
            (3 if m.row_count + 4 <= MAX_ROWS else 0, lambda: self.cmd_several_rows("duplicate"),
             True),
            (3 if can_delete else 0, lambda: self.cmd_several_rows("delete"), True),
            (2 if m.column_count < MAX_COLUMNS else 0, self.cmd_insert_field, False),
            (2 if m.column > 0 else 0, self.cmd_delete_field, False),
            (9, self.cmd_search, False),
            (6, self.cmd_save, False),
            (3, self.cmd_open, False),
            (3, self.cmd_revert, False),
            (0.5, self.cmd_open_cancel, False),
            (0.5, self.cmd_save_cancel, False),
            (7 if m.can_undo else 1, self.cmd_history_keys_undo, False),
            (5 if m.can_redo else 1, self.cmd_history_keys_redo, False),
            (2 if m.can_undo else 0, lambda: self.cmd_history_menu("undo"), False),
            (2 if m.can_redo else 0, lambda: self.cmd_history_menu("redo"), False),
            (2, self.cmd_edit_line_undo, True),
            (6, self.cmd_type_pending, False),
            (15 if m.focus == "edit" else 0, self.cmd_escape_pending, False),
            (3, self.cmd_set_column, True),
            (6, self.cmd_filter, True),
            (2 if m.shown is not None else 0.3, self.cmd_show_all, True),
        ]
        # Undo and redo keys in the edit line are its own.
        choices = [(weight, command, needs_grid or (m.focus == "edit" and command in
                                                     (self.cmd_history_keys_undo,
                                                      self.cmd_history_keys_redo)))
                   for weight, command, needs_grid in choices]
        pick = self.rng.uniform(0, sum(weight for weight, _, _ in choices))
        for weight, command, needs_grid in choices:
            if pick < weight:
                return command, needs_grid
            pick -= weight
        return choices[0][1], choices[0][2]

    def run(self):
        for name, data in REFERENCE_FILES.items():
            with open(self.path(name), "wb") as f:
                f.write(data)
        for number in range(1, 5):
            path = self.path("units-%d.csv" % number)
            data = random_units_file(self.rng)
            with open(path, "wb") as f:
                f.write(data)
            self.add_file(path, data)
        self.program.start()
        while self.index < self.args.commands:
            if self.since_save >= 20 and self.model.loaded:
                command, needs_grid = self.cmd_save, False
            else:
                command, needs_grid = self.choose()
            if needs_grid and self.model.focus != "grid":
                command = self.give_grid_focus
            command()
            self.index += 1
            self.since_save += 1
            self.program.check_running("after command #%d" % (self.index - 1))
        self.cmd_save()
        self.program.exit()

    def fail_bytes(self, path, expected, actual):
        raise Failure("%s does not hold what the table holds (lines split after each "
                      "line feed, differing lines marked *)\n"
                      "--- expected bytes ---\n%s\n--- bytes written ---\n%s"
                      % (os.path.basename(path), show_bytes(expected, actual),
                         show_bytes(actual, expected)))

    def report(self, failure):
        print("FAIL at command #%d of %d, seed %d: %s"
              % (self.index, self.args.commands, self.args.seed, failure), file=sys.stderr)
        print("--- last commands ---", file=sys.stderr)
        for entry in self.history[-25:]:
            print("  " + entry, file=sys.stderr)
        m = self.model
        if m.loaded:
            print("--- the table as it should be (current cell (%d,%d), header row %s, "
                  "%d of %d steps of the history done, %s) ---"
                  % (m.column, m.row, "fixed" if m.fixed else "not fixed", m.done,
                     len(m.steps), "no filter" if m.shown is None else "* hidden by the filter"),
                  file=sys.stderr)
            for index, row in enumerate(m.rows):
                print("%s %3d: %r" % (" " if m.shown is None or m.shown[index] else "*", index, row),
                      file=sys.stderr)
        if shutil.which("import"):
            shot = os.path.join(os.getcwd(), "soak-failure.png")
            if subprocess.run(["import", "-window", "root", shot], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0:
                print("screen at the failure: %s" % shot, file=sys.stderr)
        log = self.program.log()
        if log:
            print("--- program output ---\n" + log, file=sys.stderr)
        print("files kept in %s" % self.folder, file=sys.stderr)
        print("to run it again: %s --program %s --seed %d --commands %d"
              % (sys.argv[0], self.args.program, self.args.seed, self.args.commands),
              file=sys.stderr)

    def cleanup(self, keep):
        self.program.kill()
        if not keep:
            shutil.rmtree(self.folder, ignore_errors=True)


def check_environment(program):
    if not os.environ.get("DISPLAY"):
        raise Skip("DISPLAY is not set: this test needs an X server")
    if not shutil.which("xdotool"):
        raise Skip("xdotool is not installed")
    if subprocess.run(["xdotool", "getmouselocation"], stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL).returncode != 0:
        raise Skip("no X server answers on %s" % os.environ["DISPLAY"])
    if not (os.path.isfile(program) and os.access(program, os.X_OK)):
        raise Failure("program not found: %r" % program)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", required=True, help="the built tabwick")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--commands", type=int, default=150)
    parser.add_argument("--wait", type=float, default=30,
                        help="seconds to wait for a window or a file before failing")
    parser.add_argument("--type-delay", type=int, default=8,
                        help="milliseconds between typed characters")
    parser.add_argument("--verbose", action="store_true", help="print every command")
    args = parser.parse_args()

    try:
        check_environment(args.program)
    except Skip as skip:
        print("SKIP: %s" % skip)
        return SKIP
    except Failure as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        return 1

    soak = Soak(args)
    started = time.monotonic()
    try:
        soak.run()
    except Failure as failure:
        # A hang shows first as whatever the next step could not do.
        soak.report(Failure(soak.program.hang) if soak.program.hang else failure)
        soak.cleanup(keep=True)
        return 1
    except BaseException:
        soak.cleanup(keep=False)
        raise
    soak.cleanup(keep=False)
    print("passed: seed %d, %d commands, %d saves compared, %.0fs"
          % (args.seed, soak.index, soak.saves, time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
