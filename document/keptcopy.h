#pragma once

#include <QString>

namespace tabwick {

// Where a save that must write a file in place keeps the old file first.
QString keptCopiesFolder();

// Keeps a copy of the file at `canonicalPath` in keptCopiesFolder(), on disk
// and readable by the user alone, before a save writes that file in place,
// and returns the copy's path. Throws FileError, with no copy left, when it
// cannot be made whole.
QString keepCopyBeforeSaving(const QString &canonicalPath);

// Removes every copy kept of the file at `canonicalPath`: a save of it has
// succeeded, so the file is whole.
void removeKeptCopies(const QString &canonicalPath);

} // namespace tabwick
