#pragma once

#include "filedialog.h"
#include "filestamp.h"

#include <QObject>

#include <functional>
#include <optional>

namespace tabwick {

class JournalWriter;
struct LeftJournal;
class SessionQuestions;
class TableEditor;
class TableHistory;

// The document's life: the file it was read from, New, Open, Revert, Save,
// the question before unsaved work is dropped, and recovering the work a
// crash left. It owns the table's history and its journal, asks the user
// through SessionQuestions, and keeps the document status the window shows.
// A failed read or write throws (FileError, Refusal) and stops the command.
class DocumentSession : public QObject
{
    Q_OBJECT

public:
    DocumentSession(TableEditor &editor, SessionQuestions &questions, const QString &journalFolder,
        QObject *parent = nullptr);
    ~DocumentSession() override;

    TableHistory &history() { return *m_history; }
    JournalWriter &journal() { return *m_journal; }
    // The open dialog's FileName is the file Revert reads: the one last
    // opened, none after a cancelled Open.
    FileDialog &openDialog() { return m_openDialog; }
    FileDialog &saveDialog() { return m_saveDialog; }

    // Work held outside the table, such as text typed for a cell, goes into
    // it before any command here; false stops the command.
    void setPendingWork(std::function<bool()> writePendingWork);

    // Journals the table as the blank one the program starts with.
    void startBlank();
    // New: false when the unsaved work stopped it before anything was asked.
    bool newTable();
    // Open: asks for a file and reads it.
    void open();
    // Reads `path` as Open reads a chosen file, so that Revert reads it again.
    void openFile(const QString &path);
    // Revert: reads the open dialog's file again.
    void revert();
    // Save: asks for a file and writes the table to it; false when nothing was saved.
    bool save();
    // The question before the window closes or the desktop session ends:
    // true when it may, and then nothing is left to recover.
    bool closeQuery();
    // Offers the work a crash left in a table that no file holds.
    void recoverBlankTable();

    // The file the table was last read from or saved to; empty for a blank
    // table. The window's title names it.
    QString documentPath() const { return m_documentPath; }

    // The document status panel's text.
    QString status() const { return m_status; }
    // A message in the status panel until the history tells its status again.
    void showTransientStatus(QStringView message);

Q_SIGNALS:
    void statusChanged(const QString &status);
    // A read has begun: the status says so, to be seen during a long read.
    void readingStarted();
    // A file's table has replaced the document's.
    void documentRead();
    // The table was read from or saved to another file, or became a blank one.
    void documentPathChanged(const QString &path);

private:
    void setStatus(const QString &status);
    bool settleUnsavedWork();
    bool saveDocument();
    bool chooseFile(FileDialog &dialog);
    void readChosenFile(const QString &previousName);
    void readDocument(const QString &path);
    FileVersion readTable(const QString &path);
    std::optional<LeftJournal> journalToRecover(const QString &path);
    void recover(LeftJournal left, const QString &path, const FileVersion &read);
    void offerLeftBlankTable();
    void setDocumentPath(const QString &path);

    TableEditor &m_editor;
    SessionQuestions &m_questions;
    TableHistory *m_history;
    JournalWriter *m_journal;
    std::function<bool()> m_writePendingWork;
    FileDialog m_openDialog { FileDialog::Open, QStringLiteral("Open existing file") };
    FileDialog m_saveDialog { FileDialog::Save, QStringLiteral("Save file as") };
    // The file last read or saved, to notice another program's change to it.
    KnownFile m_knownFile;
    QString m_status;
    QString m_documentPath;
};

} // namespace tabwick
