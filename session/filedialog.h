#pragma once

#include <QString>

namespace tabwick {

// A file-open or file-save dialog's title and the last path chosen in it,
// which the next showing starts from.
class FileDialog
{
public:
    enum Kind { Open, Save };

    FileDialog(Kind kind, QString title)
        : Title(std::move(title))
        , m_kind(kind)
    {
    }

    Kind kind() const { return m_kind; }

    QString Title;
    QString FileName;

private:
    Kind m_kind;
};

} // namespace tabwick
