#pragma once

#include <QByteArray>
#include <QStringView>

namespace tabwick {

// The bytes a cell receives from the edit line. Line breaks are dropped: a
// line feed in a cell would split its row when the file is read again.
QByteArray cellTextFromEditLine(QStringView editText);

} // namespace tabwick
