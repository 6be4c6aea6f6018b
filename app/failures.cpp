#include "failures.h"

#include "fileerror.h"
#include "prompter.h"

#include <cstdlib>
#include <new>

namespace tabwick {

QString failureBoxText(QString failure)
{
    if (!failure.endsWith(u'.'))
        failure += u'.';
    return failure
        + QStringLiteral("\r\rPress Ok to ignore and risk data corruption.\r"
                         "Press Cancel to kill the program.");
}

void reportFailure(const QString &failure)
{
    if (!Prompter::current().acceptFailure(failureBoxText(failure)))
        std::_Exit(EXIT_SUCCESS);
}

void runHandler(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const Refusal &refusal) {
        Prompter::current().showMessage(refusal.message());
    } catch (const FileError &error) {
        reportFailure(error.message());
    } catch (const std::bad_alloc &) {
        reportFailure(QStringLiteral("Not enough memory"));
    } catch (const std::exception &error) {
        reportFailure(QString::fromLocal8Bit(error.what()));
    }
}

} // namespace tabwick
