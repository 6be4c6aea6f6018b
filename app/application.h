#pragma once

// Starts the program: reads the command line; unless it only asks for help or the version,
// creates the application, the main window (which loads the reference lists) and the
// column-count dialog, opens the file named on the command line once the window is up and
// runs the event loop. Returns the exit code.
int runApplication(int &argc, char **argv);
