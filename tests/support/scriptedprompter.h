#pragma once

#include "filedialog.h"
#include "prompter.h"

#include <QDialog>
#include <QQueue>
#include <QStringList>

#include <functional>

// Answers the program's questions from a script and records what was asked.
// Installed for its lifetime.
class ScriptedPrompter final : public tabwick::Prompter
{
public:
    ScriptedPrompter() { install(this); }
    ~ScriptedPrompter() override { install(nullptr); }

    // Paths the next file dialogs choose; an empty string cancels one.
    QQueue<QString> fileAnswers;
    // What the next failure boxes answer: true is OK.
    QQueue<bool> failureAnswers;
    // What the next questions about unsaved changes answer; when none is
    // left, Discard, so that a command goes on as it would without a question.
    QQueue<UnsavedChangesAnswer> unsavedChangesAnswers;
    // What the next questions before replacing a file answer: true is Replace.
    QQueue<bool> replaceAnswers;
    // What the next offers of recovery answer: true is Recover, also when none is left.
    QQueue<bool> recoveryAnswers;
    // Runs in place of each modal dialog (the column-count dialog).
    std::function<void(QDialog &)> modalAnswer = [](QDialog &dialog) { dialog.reject(); };

    QStringList messages;
    QStringList failures;
    QStringList unsavedChangesQuestions;
    QStringList replaceQuestions;
    QStringList recoveryOffers;
    QStringList dialogTitles;
    QStringList dialogStartNames; // the FileName each dialog started with

    void showMessage(const QString &text) override { messages.append(text); }

    UnsavedChangesAnswer askAboutUnsavedChanges(const QString &text) override
    {
        unsavedChangesQuestions.append(text);
        return unsavedChangesAnswers.isEmpty() ? UnsavedChangesAnswer::Discard
                                               : unsavedChangesAnswers.dequeue();
    }

    bool confirmReplace(const QString &text) override
    {
        replaceQuestions.append(text);
        return replaceAnswers.isEmpty() ? false : replaceAnswers.dequeue();
    }

    bool offerRecovery(const QString &text) override
    {
        recoveryOffers.append(text);
        return recoveryAnswers.isEmpty() ? true : recoveryAnswers.dequeue();
    }

    bool acceptFailure(const QString &text) override
    {
        failures.append(text);
        return failureAnswers.isEmpty() ? true : failureAnswers.dequeue();
    }

    bool runFileDialog(tabwick::FileDialog &dialog) override
    {
        dialogTitles.append(dialog.Title);
        dialogStartNames.append(dialog.FileName);
        const QString answer = fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
        if (answer.isEmpty())
            return false;
        dialog.FileName = answer;
        return true;
    }

    void runModal(QDialog &dialog) override
    {
        // The dialog's show handler runs as it would for a real showing.
        dialog.setAttribute(Qt::WA_DontShowOnScreen);
        dialog.show();
        modalAnswer(dialog);
        dialog.hide();
    }
};
