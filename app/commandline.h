#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tabwick {

// What the program's arguments ask for.
struct CommandLine
{
    enum Request { Run, Help, Version, Mistake };

    Request request = Run;
    // The units file to open once the window is up.
    std::optional<QString> file;
    // What to print for Help and Version; for Mistake what is wrong, then the usage.
    QString text;
};

// Reads the program's arguments, its own name first: `[FILE]`, `--help`, `--version`.
CommandLine readCommandLine(const QStringList &arguments);

} // namespace tabwick
