/*
 * Estimates what reading a file will take, looks up what the system can give, and words the
 * refusal. The two figures are not compared here; that is left to the caller.
 */
#include "memorycheck.h"

#include "celltable.h"

#include <QFile>

#include <cmath>
#include <limits>

namespace tabwick {

namespace {

QString memoryInfoFile = QStringLiteral("/proc/meminfo");

constexpr qint64 Megabyte = qint64(1) << 20;

} // namespace

qint64 memoryToRead(qint64 fileSize, QByteArrayView start)
{
    // A last line without a line feed is a row too.
    qint64 lines = start.count('\n') + 1;
    // Scales the sample's count to the whole file, rounding up: 11 lines in the first 1000 of 5000
    // bytes become 55. A sample that is empty or covers the file keeps its count.
    if (!start.isEmpty() && start.size() < fileSize)
        lines = qint64(std::ceil(double(lines) * double(fileSize) / double(start.size())));
    return fileSize + lines * qint64(sizeof(CellTable::RowSlice));
}

std::optional<qint64> availableMemory()
{
    QFile file(memoryInfoFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // "MemAvailable:   123456 kB"
    static constexpr QByteArrayView Key = "MemAvailable:";
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.startsWith(Key))
            continue;
        const QList<QByteArray> words = line.sliced(Key.size()).simplified().split(' ');
        bool isNumber = false;
        const qint64 kilobytes = words.constFirst().toLongLong(&isNumber);
        // The upper bound keeps the multiplication by 1024 from overflowing, and value(1) gives an
        // empty array when the unit is absent.
        if (!isNumber || kilobytes < 0 || kilobytes > std::numeric_limits<qint64>::max() / 1024
            || words.value(1) != "kB")
            return std::nullopt;
        return kilobytes * 1024;
    }
    return std::nullopt;
}

void setMemoryInfoFile(const QString &path)
{
    memoryInfoFile = path;
}

// The need is rounded up and the available memory down: 1.5 MB reads as 2 when needed and as 1
// when available.
QString notEnoughMemoryText(const QString &fileName, qint64 needed, qint64 available)
{
    // One pass over the pattern: a name holding "%2" stays as it is.
    return QStringLiteral("%1 needs about %2 MB of memory to open, but only %3 MB are "
                          "available.\r\rThe table has not been changed.")
        .arg(fileName, QString::number((needed + Megabyte - 1) / Megabyte),
            QString::number(available / Megabyte));
}

} // namespace tabwick
