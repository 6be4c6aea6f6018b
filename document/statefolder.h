#pragma once

#include <QString>

namespace tabwick {

// The program's folder for what it keeps for the user between runs:
// tabwick in $XDG_STATE_HOME (~/.local/state without it).
QString stateFolder();

} // namespace tabwick
