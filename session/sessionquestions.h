#pragma once

#include <QString>

#include <optional>

namespace tabwick {

class FileDialog;

// What the user is asked about the document's life: New, Open, Revert, Save,
// closing and recovery. The window answers with its message boxes and
// dialogs, a test with a script. Carriage returns in a text start new lines.
class SessionQuestions
{
public:
    virtual ~SessionQuestions() = default;

    enum class UnsavedChangesAnswer { Save, Discard, Cancel };

    // A message with an OK button.
    virtual void showMessage(const QString &text) = 0;
    // The question before unsaved changes would be dropped.
    virtual UnsavedChangesAnswer askAboutUnsavedChanges(const QString &text) = 0;
    // The question before a file is replaced: true for Replace, false for Cancel.
    virtual bool confirmReplace(const QString &text) = 0;
    // The offer of work a crash left behind: true for Recover, false for Discard.
    virtual bool offerRecovery(const QString &text) = 0;
    // Shows the dialog, starting from its FileName; true when the user chose
    // a file, which FileName then names.
    virtual bool chooseFile(FileDialog &dialog) = 0;
    // New's column count; nullopt when the user did not confirm it.
    virtual std::optional<int> askColumnCount() = 0;
};

} // namespace tabwick
