#pragma once

#include <QStringView>

// The texts of the document status panel. No command reads the panel back:
// it is the only record of unsaved changes there is.
namespace tabwick::DocumentStatus {
inline constexpr QStringView UnsavedChanges = u" File has unsaved changes";
inline constexpr QStringView Reading = u" Reading File";
inline constexpr QStringView NoChanges = u" File has no changes";
inline constexpr QStringView Saved = u" File has been saved";
inline constexpr QStringView NoMatches = u" No matches found";
} // namespace tabwick::DocumentStatus
