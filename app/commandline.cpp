#include "commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace tabwick {

using namespace Qt::StringLiterals;

CommandLine readCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"A table editor for comma-separated unit-data files.\n\n"
        "The six reference files (mounts.txt, subunits.txt, lights.txt, upgrades.txt,\n"
        "cargoimport.txt, cargo.txt) are read from the current folder; when it lacks\n"
        "one of them and FILE's folder holds all six, from FILE's folder."_s);
    const QCommandLineOption help({ u"h"_s, u"help"_s }, u"Show this help and exit."_s);
    const QCommandLineOption version({ u"v"_s, u"version"_s }, u"Show the version and exit."_s);
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(u"FILE"_s, u"The units file to open."_s, u"[FILE]"_s);

    const auto mistake = [&](const QString &what) {
        return CommandLine { CommandLine::Mistake, std::nullopt,
            QCoreApplication::applicationName() + u": "_s + what + u"\n\n"_s + parser.helpText() };
    };
    if (!parser.parse(arguments))
        return mistake(parser.errorText());
    if (parser.isSet(help))
        return { CommandLine::Help, std::nullopt, parser.helpText() };
    if (parser.isSet(version)) {
        return { CommandLine::Version, std::nullopt,
            QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion()
                + u'\n' };
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return mistake(u"Only one FILE can be opened."_s);
    if (files.isEmpty())
        return {};
    return { CommandLine::Run, files.constFirst(), {} };
}

} // namespace tabwick
