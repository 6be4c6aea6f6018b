#pragma once

#include <QString>

namespace tabwick {

// A file-open or file-save dialog that remembers the last path chosen in it
// and forgets it when cancelled.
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

    // Shows the dialog; true when the user chose a file, named by FileName.
    bool Execute();

    QString Title;
    QString FileName;

private:
    Kind m_kind;
};

} // namespace tabwick
