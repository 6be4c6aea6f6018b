#include "prompter.h"

#include "filedialog.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace tabwick {

namespace {

// Message texts carry file names and the system's texts: the box shows them
// as they stand, never as markup that would format them or load what an
// image tag names. Their lines are separated by carriage returns.
void setMessage(QMessageBox &box, const QString &text)
{
    QString shown = text;
    shown.replace(u'\r', u'\n');
    box.setTextFormat(Qt::PlainText);
    box.setText(shown);
}

// The file dialog's own message boxes (the question before it deletes a
// file, for one) name files too. Each is made plain as it is polished, before
// it is laid out or drawn.
class PlainTextMessages final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildPolished) {
            if (auto *box = qobject_cast<QMessageBox *>(static_cast<QChildEvent *>(event)->child()))
                box->setTextFormat(Qt::PlainText);
        }
        return false;
    }
};

QString applicationTitle()
{
    return QCoreApplication::applicationName();
}

class DialogPrompter final : public Prompter
{
public:
    void showMessage(const QString &text) override
    {
        QMessageBox box(QMessageBox::NoIcon, applicationTitle(), QString(), QMessageBox::Ok,
            QApplication::activeWindow());
        setMessage(box, text);
        box.exec();
    }

    UnsavedChangesAnswer askAboutUnsavedChanges(const QString &text) override
    {
        // With a Cancel button, Escape and the box's close box answer Cancel.
        QMessageBox box(QMessageBox::Warning, applicationTitle(), QString(),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
            QApplication::activeWindow());
        setMessage(box, text);
        box.setDefaultButton(QMessageBox::Save);
        switch (box.exec()) {
        case QMessageBox::Save:
            return UnsavedChangesAnswer::Save;
        case QMessageBox::Discard:
            return UnsavedChangesAnswer::Discard;
        default:
            return UnsavedChangesAnswer::Cancel;
        }
    }

    bool confirmReplace(const QString &text) override
    {
        QMessageBox box(QMessageBox::Warning, applicationTitle(), QString(), QMessageBox::Cancel,
            QApplication::activeWindow());
        setMessage(box, text);
        const QAbstractButton *replace
            = box.addButton(QStringLiteral("Replace"), QMessageBox::AcceptRole);
        box.setDefaultButton(QMessageBox::Cancel);
        box.exec();
        return box.clickedButton() == replace;
    }

    bool offerRecovery(const QString &text) override
    {
        QMessageBox box(QMessageBox::Question, applicationTitle(), QString(), QMessageBox::Discard,
            QApplication::activeWindow());
        setMessage(box, text);
        QPushButton *recover = box.addButton(QStringLiteral("Recover"), QMessageBox::AcceptRole);
        box.setDefaultButton(recover);
        // Escape keeps the work: only Discard itself lets it go.
        box.setEscapeButton(recover);
        box.exec();
        return box.clickedButton() != box.button(QMessageBox::Discard);
    }

    bool acceptFailure(const QString &text) override
    {
        QMessageBox box(QMessageBox::Critical, applicationTitle(), QString(),
            QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow());
        setMessage(box, text);
        box.setDefaultButton(QMessageBox::Ok);
        return box.exec() == QMessageBox::Ok;
    }

    bool runFileDialog(FileDialog &dialog) override
    {
        const bool opening = dialog.kind() == FileDialog::Open;
        // Qt's own dialog behaves the same on every desktop and never asks
        // before replacing a file; Save must not ask.
        QFileDialog box(QApplication::activeWindow(), dialog.Title);
        box.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
        box.setAcceptMode(opening ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        box.setFileMode(QFileDialog::AnyFile);
        box.installEventFilter(new PlainTextMessages(&box));
        if (!dialog.FileName.isEmpty())
            box.selectFile(dialog.FileName);
        // Return in the file name box picks the file but leaves the box's
        // completion list open, and the list holds the pointer until the
        // dialog is destroyed: a click on the main window in that time would
        // go to the list and be lost. It closes before the dialog does.
        QObject::connect(&box, &QFileDialog::filesSelected, &box, [] {
            while (QWidget *popup = QApplication::activePopupWidget())
                popup->hide();
        });
        if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
            return false;
        dialog.FileName = box.selectedFiles().constFirst();
        return true;
    }

    void runModal(QDialog &dialog) override { dialog.exec(); }
};

DialogPrompter dialogPrompter;
Prompter *currentPrompter = &dialogPrompter;

} // namespace

Prompter &Prompter::current()
{
    return *currentPrompter;
}

void Prompter::install(Prompter *prompter)
{
    currentPrompter = prompter ? prompter : &dialogPrompter;
}

} // namespace tabwick
