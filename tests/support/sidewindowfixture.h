#pragma once

#include "mainwindowfixture.h"
#include "scriptedprompter.h"

#include <QLabel>

// The main window, active, with a units file opened through its Open button:
// where the windows beside it (Find and Replace, Filter Rows, Check Entries,
// Compare) are tested. The prompter answers the window's questions.
class SideWindowFixture : public MainWindowFixture
{
public:
    SideWindowFixture(const QString &unitsName, const QByteArray &units,
        const QByteArray &referenceBytes = defaultReferenceBytes())
        : MainWindowFixture(referenceBytes)
    {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        writeFile(unitsName, units);
        prompter.fileAnswers.enqueue(path(unitsName));
        ui().Button_O->click();
        QCOMPARE(status(), QStringLiteral(" File has no changes"));
    }

    ScriptedPrompter prompter;
};

// A window's control as a screen reader finds it, by its accessible name;
// null where the window has none.
template <typename Control = QWidget>
Control *controlNamed(const QWidget &window, const QString &accessibleName)
{
    for (Control *child : window.findChildren<Control *>()) {
        if (child->accessibleName() == accessibleName)
            return child;
    }
    return nullptr;
}

// A window's status line, by its accessible description; null where the
// window has none.
inline QLabel *statusLineOf(const QWidget &window, const QString &description)
{
    for (QLabel *label : window.findChildren<QLabel *>()) {
        if (label->accessibleDescription() == description)
            return label;
    }
    return nullptr;
}
