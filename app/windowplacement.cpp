/*
 * Keeps a window's geometry between runs as one byte array under a single key; an absent key reads
 * back empty and leaves the window alone.
 */
#include "windowplacement.h"

#include <QSettings>
#include <QWidget>

namespace tabwick {

namespace {
const QString GeometryKey = QStringLiteral("MainWindow/geometry");
}

void restoreWindowPlacement(QWidget &window, const QSettings &settings)
{
    const QByteArray geometry = settings.value(GeometryKey).toByteArray();
    if (!geometry.isEmpty())
        window.restoreGeometry(geometry);
}

void rememberWindowPlacement(const QWidget &window, QSettings &settings)
{
    settings.setValue(GeometryKey, window.saveGeometry());
}

} // namespace tabwick
