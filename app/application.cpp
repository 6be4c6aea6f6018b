#include "application.h"

#include "accessibleapplication.h"
#include "commandline.h"
#include "referencefiles.h"
#include "tform1.h"
#include "tform2.h"
#include "unit1.h"
#include "unit2.h"
#include "windowplacement.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>

using namespace tabwick;

namespace {

// A display from the environment, or a window-system plugin named on the command line
// (`-platform offscreen`), which the application object then takes out of the arguments.
bool hasDisplay(int argc, char **argv)
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    const auto isPlatform = [](std::string_view argument) {
        return argument == "-platform" || argument == "--platform";
    };
    return std::any_of(argv + 1, argv + argc, isPlatform);
}

void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// Help and the version go to standard output; a mistake goes with the usage to standard error.
int answer(const CommandLine &commandLine)
{
    const bool mistake = commandLine.request == CommandLine::Mistake;
    print(mistake ? stderr : stdout, commandLine.text);
    return mistake ? 2 : 0;
}

int runMainWindow(const std::optional<QString> &file)
{
    QGuiApplication::setDesktopFileName(QStringLiteral(TABWICK_APP_ID));

    // A file opened from a file manager comes with the reference files beside it, while the
    // current folder is anywhere.
    const QDir referenceDir
        = file ? referenceFolder(QDir::current(), QFileInfo(*file).absoluteDir()) : QDir::current();

    // FormCreate runs inside the main window's construction; when it asks
    // the program to end, the window is never put into use.
    auto mainWindow = std::make_unique<TForm1>(referenceDir);
    Unit2::Form2 = new TForm2(mainWindow.get());
    // ~/.config/tabwick/tabwick.conf, or under $XDG_CONFIG_HOME.
    QSettings settings(QSettings::UserScope, QStringLiteral("tabwick"), QStringLiteral("tabwick"));
    if (!Unit1::terminationRequested()) {
        restoreWindowPlacement(*mainWindow, settings);
        // However the program ends in the event loop: Exit, the close box, the desktop session.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, mainWindow.get(),
            [&] { rememberWindowPlacement(*mainWindow, settings); });
        mainWindow->show();
        // From the event loop, like any command: the window is up first, and a failure box
        // shows over it.
        if (file) {
            QMetaObject::invokeMethod(
                mainWindow.get(), [&window = *mainWindow, path = *file] { window.openFile(path); },
                Qt::QueuedConnection);
        } else {
            QMetaObject::invokeMethod(
                mainWindow.get(), [&window = *mainWindow] { window.recoverBlankTable(); },
                Qt::QueuedConnection);
        }
    }
    return QCoreApplication::exec();
}

} // namespace

int runApplication(int &argc, char **argv)
{
    // Open menus reach screen readers; installed before the application object can be asked for.
    installAccessibleApplication();
    // Help, the version and a mistaken argument need no display, so they also work in a
    // terminal without one; only the window needs it.
    const std::unique_ptr<QCoreApplication> app = hasDisplay(argc, argv)
        ? std::make_unique<QApplication>(argc, argv)
        : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tabwick"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TABWICK_VERSION));

    const CommandLine commandLine = readCommandLine(QCoreApplication::arguments());
    if (commandLine.request != CommandLine::Run)
        return answer(commandLine);
    if (!qobject_cast<QApplication *>(app.get())) {
        std::fprintf(stderr,
            "tabwick needs a graphical display, and none was found.\n"
            "Start it from a desktop session, or run it in a virtual one:\n"
            "    xvfb-run -a %s\n",
            argv[0]);
        return 1;
    }
    return runMainWindow(commandLine.file);
}
