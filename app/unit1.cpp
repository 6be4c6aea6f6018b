#include "unit1.h"

#include <QCoreApplication>

namespace Unit1 {

TForm1 *Form1 = nullptr;
std::unique_ptr<LoadedReferences> References;

namespace {
bool quitRequested = false;
}

void QuitApplication()
{
    References.reset();
    quitRequested = true;
    // Queued, so that it also ends a loop that has not started yet.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

bool terminationRequested()
{
    return quitRequested;
}

} // namespace Unit1
