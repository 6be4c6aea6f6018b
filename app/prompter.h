#pragma once

#include "sessionquestions.h"

#include <QString>

class QDialog;

namespace tabwick {

class FileDialog;

// Every question the program puts to the user goes through the current
// Prompter: real dialogs in normal use, scripted answers in tests.
class Prompter
{
public:
    virtual ~Prompter() = default;

    using UnsavedChangesAnswer = SessionQuestions::UnsavedChangesAnswer;

    // A modal message with an OK button. Carriage returns in `text` start new lines.
    virtual void showMessage(const QString &text) = 0;
    // The question before unsaved changes would be dropped.
    virtual UnsavedChangesAnswer askAboutUnsavedChanges(const QString &text) = 0;
    // The question before a file is replaced: true for Replace, false for Cancel.
    virtual bool confirmReplace(const QString &text) = 0;
    // The offer of work a crash left behind: true for Recover, false for Discard.
    virtual bool offerRecovery(const QString &text) = 0;
    // The failure box: true for OK (carry on), false for Cancel.
    virtual bool acceptFailure(const QString &text) = 0;
    // True when the user chose a file; the dialog's FileName then names it.
    virtual bool runFileDialog(FileDialog &dialog) = 0;
    virtual void runModal(QDialog &dialog) = 0;

    static Prompter &current();
    // Replaces the current prompter (nullptr restores the real dialogs).
    static void install(Prompter *prompter);
};

} // namespace tabwick
