#pragma once

// Starts the program: creates the application, the main window (which loads
// the reference lists from the current directory) and the column-count
// dialog, and runs the event loop. Returns the exit code.
int runApplication(int &argc, char **argv);
