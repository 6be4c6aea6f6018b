#pragma once

#include <QString>

#include <stdexcept>

namespace tabwick {

// A failed file operation with the system's text for it; the application
// catches these in one place and shows the text to the user.
class FileError : public std::runtime_error
{
public:
    explicit FileError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }

    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace tabwick
