/*
 * Builds the path anew on each call, without creating the folder; an unset or relative
 * XDG_STATE_HOME selects the fallback under the home folder.
 */
#include "statefolder.h"

#include <QDir>

namespace tabwick {

QString stateFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/tabwick");
}

} // namespace tabwick
