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
    // Runs in place of each modal dialog (the column-count dialog).
    std::function<void(QDialog &)> modalAnswer = [](QDialog &dialog) { dialog.reject(); };

    QStringList messages;
    QStringList failures;
    QStringList dialogTitles;
    QStringList dialogStartNames; // the FileName each dialog started with

    void showMessage(const QString &text) override { messages.append(text); }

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
