#pragma once

#include "referencelist.h"

#include <QDir>
#include <QString>

#include <array>

namespace tabwick {

inline constexpr int ReferenceFileCount = 6;

// In loading order: mounts.txt, subunits.txt, lights.txt, upgrades.txt, cargoimport.txt,
// cargo.txt.
extern const std::array<const char *, ReferenceFileCount> ReferenceFileNames;

// Indexed like ReferenceFileNames.
using ReferenceLists = std::array<ReferenceList, ReferenceFileCount>;

// Loads the six files from `directory` in order. Returns the message for the first file that
// is missing or cannot be read (empty QString when all six loaded); files after it are not
// looked at and their lists are left as they were. A file counts as present only when it is a
// regular file or a symlink to one.
QString loadReferenceLists(const QDir &directory, ReferenceLists &lists);

// Where to read the reference files from: `preferred` unless it lacks one of them and
// `fallback` holds all six. The files never come from two folders.
QDir referenceFolder(const QDir &preferred, const QDir &fallback);

} // namespace tabwick
