#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tabwick {

// How much of a file's start memoryToRead() is given to count lines in.
constexpr qsizetype MemorySampleBytes = qsizetype(1) << 20;

// Bytes that reading a file of `fileSize` bytes takes: the file itself and
// the row index, its lines counted in `start`, the file's first bytes, and
// taken to run on alike through the rest.
qint64 memoryToRead(qint64 fileSize, QByteArrayView start);

// The memory the system can give now (MemAvailable), or nullopt where it
// cannot tell.
std::optional<qint64> availableMemory();
// Where availableMemory() reads the system's figures; tests point it at a
// file of their own.
void setMemoryInfoFile(const QString &path);

// The refusal of a file whose read would need more memory than there is.
QString notEnoughMemoryText(const QString &fileName, qint64 needed, qint64 available);

} // namespace tabwick
