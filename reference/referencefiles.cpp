#include "referencefiles.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace tabwick {

using namespace Qt::StringLiterals;

const std::array<const char *, ReferenceFileCount> ReferenceFileNames = {
    "mounts.txt",
    "subunits.txt",
    "lights.txt",
    "upgrades.txt",
    "cargoimport.txt",
    "cargo.txt",
};

namespace {

// Message boxes break lines on a lone carriage return.
QString notPresentMessage(const QString &name)
{
    return u"OOPS!\r\r"_s + name + u" not present\rin current directory\r\rExiting"_s;
}

QString cannotReadMessage(const QString &name, const QString &reason)
{
    return u"OOPS!\r\r"_s + name + u" cannot be read\r"_s + reason + u"\r\rExiting"_s;
}

// isFile() follows symlinks and is false for directories, pipes and devices, so a FIFO never
// gets opened and blocks start-up.
bool isPresent(const QString &path)
{
    return QFileInfo(path).isFile();
}

bool holdsAll(const QDir &folder)
{
    return std::all_of(ReferenceFileNames.begin(), ReferenceFileNames.end(),
        [&](const char *name) { return isPresent(folder.filePath(QString::fromLatin1(name))); });
}

} // namespace

QString loadReferenceLists(const QDir &directory, ReferenceLists &lists)
{
    for (int i = 0; i < ReferenceFileCount; ++i) {
        const QString name = QString::fromLatin1(ReferenceFileNames[i]);
        const QString path = directory.filePath(name);
        if (!isPresent(path))
            return notPresentMessage(name);

        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return cannotReadMessage(name, file.errorString());
        const QByteArray bytes = file.readAll();
        // readAll() hands back whatever it got before a failure; only error() tells.
        if (file.error() != QFileDevice::NoError)
            return cannotReadMessage(name, file.errorString());

        lists[size_t(i)] = parseReferenceList(bytes);
    }
    return {};
}

QDir referenceFolder(const QDir &preferred, const QDir &fallback)
{
    return !holdsAll(preferred) && holdsAll(fallback) ? fallback : preferred;
}

} // namespace tabwick
