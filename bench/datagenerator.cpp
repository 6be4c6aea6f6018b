/*
 * Builds comma-separated test files in memory, one row per line, each line closed by a line feed.
 * Functions that take a seed run a private QRandomGenerator from it, so the order of draws is part
 * of the result: a draw added, dropped or moved changes what follows it. Rows 0 and 1 are headers
 * in the units files and units start at row 2, which generateChangedUnitsFile relies on when it
 * splits such a file and edits it.
 */
#include "datagenerator.h"

#include <QRandomGenerator>
#include <QSet>

QByteArray generateUnitsFile(int rows, int columns, quint32 seed, int numberColumn)
{
    QRandomGenerator random(seed);
    QByteArray out;
    out.reserve(qsizetype(rows) * 124);
    // The order of the tests matters: header rows and the name column win over numberColumn, and
    // its default of -1 matches no column.
    const auto field = [&](int row, int column) {
        if (row == 0)
            return column == 1 ? QByteArray("mounts") : "field" + QByteArray::number(column);
        if (row == 1)
            return "description of field " + QByteArray::number(column);
        if (column == 0)
            return "unit" + QByteArray::number(row);
        // Ranges from -1000000.5 to 999999.5; a draw of 998766 gives -1234.5.
        if (column == numberColumn)
            return QByteArray::number(int(random.bounded(2000000)) - 1000000) + ".5";
        QByteArray text;
        const int length = 2 + int(random.bounded(4));
        for (int i = 0; i < length; ++i)
            text.append(char('a' + random.bounded(26)));
        // Seven cells in ten stay plain letters; each special form gets one in ten.
        switch (random.bounded(10)) {
        case 0:
            return '"' + text + ", " + text + '"'; // a quoted comma
        case 1:
            return text + "\xe9\xff"; // not UTF-8
        case 2:
            return text + "\xc3\xa9"; // UTF-8
        default:
            return text;
        }
    };
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (column > 0)
                out.append(',');
            const bool last = row == rows - 1 && column == columns - 1;
            // The last cell takes no draw, as field is not called for it.
            out.append(last ? QByteArray(LastCellText) : field(row, column));
        }
        out.append('\n');
    }
    return out;
}

QByteArray generateReferenceFile(int entries)
{
    QByteArray out;
    for (int i = 0; i < entries; ++i)
        out += "\"mount " + QByteArray::number(i) + "\",\"{m" + QByteArray::number(i) + ";1}\",\n";
    return out;
}

QByteArray generateEntryReferenceFile(int entries, quint32 seed)
{
    QRandomGenerator random(seed);
    QSet<QByteArray> made;
    QByteArray out;
    while (made.size() < entries) {
        QByteArray name;
        const int length = 6 + int(random.bounded(7));
        for (int i = 0; i < length; ++i)
            name.append(char('a' + random.bounded(26)));
        // A repeated name is drawn again, so the set's size equals the number of lines written.
        if (made.contains(name))
            continue;
        made.insert(name);
        out += "\"" + name + "\",\"{" + name + ";1;1}\",\n";
    }
    return out;
}

QByteArray generateEntriesFile(
    int rows, const std::array<QList<QByteArray>, 6> &names, int typos, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray out = "name,mounts,speed,sub_units,light,upgrades,cost,cargo_import,cargo\n"
                     "Unit name,Weapon mounts,m/s,Turrets,Lights,Upgrades,Price,Bought,Carried\n";
    out.reserve(qsizetype(rows) * 220);
    // Every so many entries one is a typo.
    qint64 entries = 0;
    // Six lists of 0 to 6 entries, 3 on average, make about 18 entries a row: 1000 rows and 10
    // typos put one at every 1800th entry.
    const qint64 typoEvery = qint64(rows) * 6 * 3 / std::max(typos, 1);
    int typosMade = 0;
    const auto entriesFrom = [&](const QList<QByteArray> &list) {
        const int count = int(random.bounded(7));
        for (int i = 0; i < count; ++i) {
            QByteArray name = list[qsizetype(random.bounded(int(list.size())))];
            if (++entries % typoEvery == 0 && typosMade < typos) {
                const qsizetype at = qsizetype(random.bounded(int(name.size())));
                // The shift is 1 to 25 places round the alphabet, never 0 or 26, so the letter
                // always differs: y with a draw of 3 gives (24 + 1 + 3) % 26 = 2, c. This needs
                // lower-case names.
                name[at] = char('a' + (name[at] - 'a' + 1 + int(random.bounded(25))) % 26);
                ++typosMade;
            }
            out += '{' + name + ";1;1}";
        }
    };
    // The two header lines above count towards rows.
    for (int row = 2; row < rows; ++row) {
        out += "unit" + QByteArray::number(row) + ',';
        entriesFrom(names[0]);
        out += "," + QByteArray::number(random.bounded(500)) + ',';
        for (int list = 1; list <= 3; ++list) {
            entriesFrom(names[size_t(list)]);
            out += ',';
        }
        out += QByteArray::number(random.bounded(100000)) + ',';
        entriesFrom(names[4]);
        out += ',';
        entriesFrom(names[5]);
        out += '\n';
    }
    return out;
}

QByteArray generateChangedUnitsFile(const QByteArray &units, int changedCells, int removedUnits,
    int addedUnits, quint32 seed, int addedFields)
{
    QRandomGenerator random(seed);
    const QList<QByteArray> lines = units.split('\n');
    // The generated lines hold no line feed inside quotes; the last split is empty.
    const qsizetype rows = lines.size() - 1;
    const qsizetype columns = lines.front().count(',') + 1;
    // Names are left out of the count: 500 changes over 1000 units of 11 columns give 500 / 10000
    // = 0.05 per cell.
    const double changeChance = double(changedCells) / double((rows - 2) * (columns - 1));
    // The set ignores repeated draws, so removedUnits must not exceed the number of units or the
    // loop cannot end.
    QSet<qsizetype> removed;
    while (removed.size() < removedUnits)
        removed.insert(2 + qsizetype(random.bounded(quint32(rows - 2))));
    // The new fields go in after evenly spaced columns, never after the last.
    const auto addedAfter = [&](int column) {
        // With 12 columns and 2 new fields, they follow columns 3 and 7.
        for (int field = 0; field < addedFields; ++field) {
            if (column == (field + 1) * columns / (addedFields + 1) - 1)
                return field;
        }
        return -1;
    };
    const auto addedCell = [](int field, qsizetype row) {
        if (row == 0)
            return "newfield" + QByteArray::number(field);
        return row == 1 ? QByteArray("added") : "n" + QByteArray::number(row);
    };
    const auto changedLine = [&](const QByteArray &line, qsizetype row, bool change) {
        QByteArray changed;
        bool quoted = false;
        int column = 0;
        for (qsizetype at = 0; at < line.size(); ++at) {
            const char c = line[at];
            const bool cellEnds = !quoted && c == ',';
            // Each quote flips the state, so a comma inside quotes does not end a cell.
            quoted = quoted != (c == '"');
            // Runs before the comma is copied, so an added byte joins the cell it follows. The
            // last cell has no comma after it and is never changed.
            if (cellEnds) {
                // A byte added at the end of a cell that is not a name.
                if (change && column > 0 && row >= 2 && random.generateDouble() < changeChance)
                    changed.append('9');
                // Only the leading comma is written here; the one that ended the cell follows the
                // new field.
                if (const int field = addedAfter(column); field >= 0)
                    changed += ',' + addedCell(field, row);
                ++column;
            }
            changed.append(c);
        }
        return changed;
    };
    QByteArray out;
    out.reserve(units.size() + units.size() / 50);
    for (qsizetype row = 0; row < rows; ++row) {
        if (!removed.contains(row))
            out += changedLine(lines[row], row, true) + '\n';
    }
    // New units copy the first unit, even if it was removed, with new fields but no changed bytes;
    // only the name differs.
    const QByteArray model = changedLine(lines[2], 2, false);
    const QByteArray rest = model.mid(model.indexOf(','));
    for (int unit = 0; unit < addedUnits; ++unit)
        out += "newunit" + QByteArray::number(unit) + rest + '\n';
    return out;
}
