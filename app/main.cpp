/*
 * Starts the application, or prints a hint and returns 1 when no display is configured.
 */
#include "application.h"

#include <QtGlobal>

#include <cstdio>

int main(int argc, char *argv[])
{
    // A platform named explicitly, such as offscreen, may need no display, so it skips the check.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr,
                     "tabwick needs a graphical display, and none was found.\n"
                     "Start it from a desktop session, or run it in a virtual one:\n"
                     "    xvfb-run -a %s\n",
                     argv[0]);
        return 1;
    }
    return runApplication(argc, argv);
}
