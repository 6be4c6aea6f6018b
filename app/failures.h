#pragma once

#include <QString>

#include <functional>

namespace tabwick {

// The general error handler: tells the user what failed and lets them carry
// on (OK) or end the program at once (Cancel).
void reportFailure(const QString &failure);

// The text of the failure box for a failure's own text.
QString failureBoxText(QString failure);

// Runs an event handler so that no exception reaches Qt's event loop: a
// failed file operation ends the handler and goes to reportFailure(); a
// refused command ends it with its message in a plain box.
void runHandler(const std::function<void()> &handler);

} // namespace tabwick
