#pragma once

#include <QString>

#include <stdexcept>

namespace tabwick {

// An exception whose text is meant for the user.
class UserMessageError : public std::runtime_error
{
public:
    explicit UserMessageError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }

    QString message() const { return m_message; }

private:
    QString m_message;
};

// A failed file operation with the system's text for it; the application
// catches these in one place and shows the text to the user.
class FileError : public UserMessageError
{
public:
    using UserMessageError::UserMessageError;
};

// A command that would not start, with the message that tells the user why.
// Nothing has changed when it is thrown; the application shows the message
// in a plain box, not the failure box.
class Refusal : public UserMessageError
{
public:
    using UserMessageError::UserMessageError;
};

} // namespace tabwick
