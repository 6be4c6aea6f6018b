#pragma once

class QSettings;
class QWidget;

namespace tabwick {

// The main window's size, position and maximised state between runs, kept
// in `settings`. With nothing kept yet, as on the first run, the window
// stays as it was made; so does it when what was kept cannot be read.
void restoreWindowPlacement(QWidget &window, const QSettings &settings);
void rememberWindowPlacement(const QWidget &window, QSettings &settings);

} // namespace tabwick
