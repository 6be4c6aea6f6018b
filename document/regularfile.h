#pragma once

#include <QFile>
#include <QString>

#include <memory>

namespace tabwick {

// Opens `path` for reading, unbuffered, when it names a regular file (a
// symbolic link to one counts). Anything else (a named pipe, a socket, a
// device, a directory) throws FileError "NAME is not a regular file.", NAME
// being the last part of the path; a file that cannot be opened throws the
// system's text. Only a regular file is ever opened, so no pipe or device
// can keep the caller waiting, and the opened file is checked again in case
// the name changed meanwhile. A file that reports size 0 (/proc) is regular.
// With Links::Refuse a symbolic link counts as not a regular file either, so
// that a file of the program's own cannot lead anywhere else.
enum class Links { Follow, Refuse };
std::unique_ptr<QFile> openRegularFile(const QString &path, Links links = Links::Follow);

} // namespace tabwick
