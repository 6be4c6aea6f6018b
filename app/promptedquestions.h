#pragma once

#include "sessionquestions.h"

namespace tabwick {

// The document session's questions, put by the current Prompter; New's
// column count comes from the column-count dialog.
class PromptedQuestions final : public SessionQuestions
{
public:
    void showMessage(const QString &text) override;
    UnsavedChangesAnswer askAboutUnsavedChanges(const QString &text) override;
    bool confirmReplace(const QString &text) override;
    bool offerRecovery(const QString &text) override;
    bool chooseFile(FileDialog &dialog) override;
    std::optional<int> askColumnCount() override;
};

} // namespace tabwick
