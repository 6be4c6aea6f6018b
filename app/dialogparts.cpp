/*
 * Shared building blocks for the secondary windows: buttons, status lines, layouts and the way a
 * window comes to the front. The layout functions install their layout on the window they are
 * given, so each is called once for a window that has none yet.
 */
#include "dialogparts.h"

#include "failures.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace tabwick {

QPushButton *addWindowButton(QWidget &window, QBoxLayout &buttons, const QString &caption)
{
    auto *button = new QPushButton(caption, &window);
    button->setAccessibleName(caption);
    // In a QDialog a push button is auto-default unless told otherwise, so Return in a filter line
    // could press one.
    button->setAutoDefault(false);
    buttons.addWidget(button);
    return button;
}

void setUpStatusLine(QLabel &status, const QString &description)
{
    status.setTextFormat(Qt::PlainText);
    status.setAccessibleDescription(description);
}

void showInFront(QWidget &window)
{
    // For a window already open but covered, show() changes nothing; raise() and activateWindow()
    // bring it forward.
    window.show();
    window.raise();
    window.activateWindow();
}

QVBoxLayout *layOutFieldsWindow(QWidget &window, QLayout *fields, QLayout *buttons, QLabel &status)
{
    auto *top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addLayout(buttons);
    auto *layout = new QVBoxLayout(&window);
    layout->addLayout(top);
    layout->addWidget(&status);
    return layout;
}

void layOutListWindow(QDialog &window, QTableView &list, QLabel &status,
    std::initializer_list<ListWindowAction> actions)
{
    auto *buttons = new QHBoxLayout;
    for (const ListWindowAction &action : actions) {
        // The work is copied into the connection, because the initializer list's elements are gone
        // once the call that built them ends.
        QObject::connect(addWindowButton(window, *buttons, action.caption), &QPushButton::clicked,
            &window, [work = action.work] { runHandler(work); });
    }
    buttons->addStretch();
    QObject::connect(addWindowButton(window, *buttons, QStringLiteral("Close")),
        &QPushButton::clicked, &window, &QDialog::reject);

    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(&list, 1);
    layout->addWidget(&status);
    layout->addLayout(buttons);
}

} // namespace tabwick
