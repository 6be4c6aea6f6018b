#pragma once

#include <QString>

#include <stdexcept>

namespace tabwick {

// A command that would not start, with the message that tells the user why.
// Nothing has changed when it is thrown; the application shows the message
// in a plain box, not the failure box.
class Refusal : public std::runtime_error
{
public:
    explicit Refusal(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }

    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace tabwick
