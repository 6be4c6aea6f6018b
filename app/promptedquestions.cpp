/*
 * Passes the session's questions to whichever Prompter is current at the time of each call, so one
 * installed later takes effect at once.
 */
#include "promptedquestions.h"

#include "prompter.h"
#include "tform2.h"
#include "unit2.h"

namespace tabwick {

void PromptedQuestions::showMessage(const QString &text)
{
    Prompter::current().showMessage(text);
}

SessionQuestions::UnsavedChangesAnswer PromptedQuestions::askAboutUnsavedChanges(
    const QString &text)
{
    return Prompter::current().askAboutUnsavedChanges(text);
}

bool PromptedQuestions::confirmReplace(const QString &text)
{
    return Prompter::current().confirmReplace(text);
}

bool PromptedQuestions::offerRecovery(const QString &text)
{
    return Prompter::current().offerRecovery(text);
}

bool PromptedQuestions::chooseFile(FileDialog &dialog)
{
    return Prompter::current().runFileDialog(dialog);
}

std::optional<int> PromptedQuestions::askColumnCount()
{
    // The form is a shared one reached through Unit2, not made here. Its Confirmed flag decides
    // the answer, and nullopt means no count was confirmed.
    TForm2 &dialog = *Unit2::Form2;
    Prompter::current().runModal(dialog);
    if (!dialog.Confirmed)
        return std::nullopt;
    return dialog.columnCount();
}

} // namespace tabwick
