#include "datagenerator.h"

#include <QRandomGenerator>

QByteArray generateUnitsFile(int rows, int columns, quint32 seed, int numberColumn)
{
    QRandomGenerator random(seed);
    QByteArray out;
    out.reserve(qsizetype(rows) * 124);
    const auto field = [&](int row, int column) {
        if (row == 0)
            return column == 1 ? QByteArray("mounts") : "field" + QByteArray::number(column);
        if (row == 1)
            return "description of field " + QByteArray::number(column);
        if (column == 0)
            return "unit" + QByteArray::number(row);
        if (column == numberColumn)
            return QByteArray::number(int(random.bounded(2000000)) - 1000000) + ".5";
        QByteArray text;
        const int length = 2 + int(random.bounded(4));
        for (int i = 0; i < length; ++i)
            text.append(char('a' + random.bounded(26)));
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
