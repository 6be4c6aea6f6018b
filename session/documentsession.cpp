/*
 * Carries out the commands that replace, save or recover the table and keeps history, journal,
 * remembered file and status in step with it. New, Open, Revert and closing first pass through
 * settleUnsavedWork(), which writes pending text, asks, and may stop them. A file then goes
 * through readDocument(): look for a left journal, read, restart the history, remember the stamp,
 * point the journal at the file, replay the left steps. The order matters, because the journal's
 * steps fit only the exact document named to it with setDocument(). A read that throws leaves
 * before the history, remembered file and journal are touched.
 */
#include "documentsession.h"

#include "documentfile.h"
#include "documentstatus.h"
#include "fileerror.h"
#include "journal.h"
#include "sessionquestions.h"
#include "tableeditor.h"
#include "tablehistory.h"

#include <QFileInfo>
#include <QScopeGuard>

namespace tabwick {

namespace {

// With no path, the column count is what describes a blank table; offerLeftBlankTable() reads it
// back to rebuild the table before replaying steps.
JournalDocument blankDocument(int columns)
{
    return { QString(), 0, 0, 0, columns };
}

// The path is made absolute so that the record does not depend on the current folder. The column
// count stays 0, as it matters only for blank tables.
JournalDocument fileDocument(const QString &path, const FileVersion &version)
{
    // Without a stamp the record holds a default one, and the checksum is left to tell two
    // versions of the file apart.
    const FileStamp stamp = version.stamp.value_or(FileStamp {});
    return { QFileInfo(path).absoluteFilePath(), stamp.size, stamp.modifiedNanoseconds,
        version.checksum, 0 };
}

} // namespace

// The history is built before the journal writer, which takes a reference to it; the member
// declarations must keep that order. Until setPendingWork() is called, the pending work counts as
// written, so commands go on.
DocumentSession::DocumentSession(
    TableEditor &editor, SessionQuestions &questions, const QString &journalFolder, QObject *parent)
    : QObject(parent)
    , m_editor(editor)
    , m_questions(questions)
    , m_history(new TableHistory(editor, TableHistory::DefaultByteBudget, this))
    , m_journal(new JournalWriter(*m_history, journalFolder, this))
    , m_writePendingWork([] { return true; })
    , m_status(DocumentStatus::UnsavedChanges.toString())
{
    connect(m_history, &TableHistory::statusChanged, this, &DocumentSession::setStatus);
}

DocumentSession::~DocumentSession() = default;

void DocumentSession::setPendingWork(std::function<bool()> writePendingWork)
{
    // The function must not be empty: settleUnsavedWork() and save() call it unchecked, and an
    // empty std::function throws when called.
    m_writePendingWork = std::move(writePendingWork);
}

void DocumentSession::setStatus(const QString &status)
{
    m_status = status;
    // Emitted even when the text is the same as before, unlike documentPathChanged.
    Q_EMIT statusChanged(m_status);
}

void DocumentSession::setDocumentPath(const QString &path)
{
    if (path == m_documentPath)
        return;
    // Stored before the signal, so a slot that asks documentPath() gets the new path.
    m_documentPath = path;
    Q_EMIT documentPathChanged(path);
}

void DocumentSession::showTransientStatus(QStringView message)
{
    // This replaces m_status itself, so a read that fails afterwards puts this message back, not
    // the status before it.
    setStatus(message.toString());
}

void DocumentSession::startBlank()
{
    // The column count is taken now, so the table must already have its final shape.
    m_journal->setDocument(blankDocument(m_editor.table().columnCount()));
}

bool DocumentSession::closeQuery()
{
    // A cancelled question, a cancelled save or an exception from the save leaves the journal in
    // place, since the session goes on.
    const bool canClose = settleUnsavedWork();
    // Saved, discarded or never made: nothing is left to recover.
    if (canClose)
        m_journal->discard();
    return canClose;
}

// True means the caller may drop the table. Discard changes nothing here: the history still holds
// the work until the caller replaces the table or discards the journal.
bool DocumentSession::settleUnsavedWork()
{
    // Typed text not yet written is work too.
    if (!m_writePendingWork())
        return false;
    // Checked after the pending text went in, because that write may be the only unsaved work
    // there is.
    if (!m_history->holdsUnsavedWork())
        return true;
    using Answer = SessionQuestions::UnsavedChangesAnswer;
    switch (m_questions.askAboutUnsavedChanges(
        QStringLiteral("The table has unsaved changes.\r\rSave them first?"))) {
    case Answer::Save:
        // A cancelled dialog or a refused replacement returns false here and so stops the command
        // that asked.
        return saveDocument();
    case Answer::Discard:
        return true;
    case Answer::Cancel:
        break;
    }
    return false;
}

// Also returns true when the user gives no column count; the table then stays as it was.
bool DocumentSession::newTable()
{
    if (!settleUnsavedWork())
        return false;
    m_questions.showMessage(
        QStringLiteral("Warning!\rIf you continue with this action\rand click <OK> in the "
                       "next dialog\rit will permanently delete all Your work!"));
    if (const std::optional<int> columns = m_questions.askColumnCount()) {
        newBlankTable(m_editor, *columns);
        m_history->startAfterNew();
        setDocumentPath(QString());
        startBlank();
        // Recovering here can override the count just chosen: with 5 columns asked for and a left
        // journal of 8, the table ends with 8.
        offerLeftBlankTable();
    }
    return true;
}

bool DocumentSession::save()
{
    return m_writePendingWork() && saveDocument();
}

// Expects pending text to be in the table already. The open dialog's FileName is not touched, so
// Revert still reads the file last opened, not the one saved here.
bool DocumentSession::saveDocument()
{
    if (!chooseFile(m_saveDialog))
        return false;
    const QString &path = m_saveDialog.FileName;
    if (m_knownFile.changedOnDisk(path)
        && !m_questions.confirmReplace(
            QStringLiteral("%1 was changed by another program after it was read.\r\r"
                           "Replace it with this table?")
                .arg(QFileInfo(path).fileName()))) {
        return false;
    }
    // A write that throws skips all the steps below, so status, history and journal go on
    // describing an unsaved table.
    const FileVersion written = writeCsvFile(m_editor.table(), path);
    setStatus(DocumentStatus::Saved.toString());
    // Remembering the stamp of this very write keeps the next save from taking it for another
    // program's change.
    m_knownFile.remember(path, written.stamp);
    m_history->markSaved();
    setDocumentPath(path);
    m_journal->setDocument(fileDocument(path, written));
    return true;
}

bool DocumentSession::chooseFile(FileDialog &dialog)
{
    if (m_questions.chooseFile(dialog))
        return true;
    // A cancelled dialog forgets its file: a cancelled Open leaves nothing to revert to.
    dialog.FileName.clear();
    return false;
}

void DocumentSession::open()
{
    if (!settleUnsavedWork())
        return;
    // Copied before the dialog can overwrite FileName, so that a refused file can be undone.
    const QString previousName = m_openDialog.FileName;
    if (chooseFile(m_openDialog))
        readChosenFile(previousName);
}

// Does not ask about unsaved work, unlike open().
void DocumentSession::openFile(const QString &path)
{
    const QString previousName = m_openDialog.FileName;
    m_openDialog.FileName = path;
    readChosenFile(previousName);
}

void DocumentSession::readChosenFile(const QString &previousName)
{
    try {
        // The argument is the dialog's own FileName by reference, so the name is put back only
        // after readDocument() has ended.
        readDocument(m_openDialog.FileName);
    } catch (const Refusal &) {
        // A file that was never opened: Revert keeps reading the one that was.
        m_openDialog.FileName = previousName;
        throw;
    }
}

void DocumentSession::revert()
{
    // With no file to read again, nothing is asked and nothing happens.
    if (!m_openDialog.FileName.isEmpty() && settleUnsavedWork())
        readDocument(m_openDialog.FileName);
}

void DocumentSession::readDocument(const QString &path)
{
    // Searched for and offered before the read, while the journal writer still has its earlier
    // document.
    std::optional<LeftJournal> journal = journalToRecover(path);
    const FileVersion read = readTable(path);
    // Restarted only once the read has succeeded; after a failed one the old table is still there
    // and needs its old history.
    m_history->startAfterRead();
    m_knownFile.remember(path, read.stamp);
    m_journal->setDocument(fileDocument(path, read));
    if (journal)
        recover(std::move(*journal), path, read);
    if (m_journal->sharesDocument()) {
        m_questions.showMessage(
            QStringLiteral("%1 is also open in another window of tabwick.\r\rEach window keeps "
                           "its own unsaved changes.")
                .arg(QFileInfo(path).fileName()));
    }
}

FileVersion DocumentSession::readTable(const QString &path)
{
    // A read that fails or is refused leaves the table as it was, so the
    // status goes back to what it said.
    const QString before = m_status;
    setStatus(DocumentStatus::Reading.toString());
    Q_EMIT readingStarted();
    FileVersion read;
    try {
        read = readCsvFile(m_editor, path);
    } catch (...) {
        setStatus(before);
        throw;
    }
    setStatus(DocumentStatus::NoChanges.toString());
    // The path is set before documentRead goes out, but readDocument() restarts the history only
    // after this method returns.
    setDocumentPath(path);
    Q_EMIT documentRead();
    return read;
}

// An empty path asks for the journal of a blank table. Declining the offer discards the journal,
// so it is not kept for a later one.
std::optional<LeftJournal> DocumentSession::journalToRecover(const QString &path)
{
    JournalSearch search = findLeftJournal(*m_journal, path);
    for (const QString &leftAlone : search.leftAlone)
        m_questions.showMessage(leftAlone);
    std::optional<LeftJournal> &left = search.left;
    if (!left)
        return std::nullopt;
    const QString name
        = path.isEmpty() ? QStringLiteral("The new table") : QFileInfo(path).fileName();
    if (m_questions.offerRecovery(
            QStringLiteral("%1 has unsaved changes from a session that ended on %2 at %3.\r\r"
                           "Recover them?")
                .arg(name, left->ended.toString(QStringLiteral("yyyy-MM-dd")),
                    left->ended.toString(QStringLiteral("HH:mm:ss")))))
        return std::move(left);
    left->discard();
    return std::nullopt;
}

void DocumentSession::recover(LeftJournal left, const QString &path, const FileVersion &read)
{
    // The steps fit only the bytes they were made on.
    if (!path.isEmpty() && fileDocument(path, read) != *left.journal.document) {
        // The call to keepAside() inside the message's arguments is what keeps the journal, so the
        // message cannot be dropped without it.
        m_questions.showMessage(
            QStringLiteral("%1 has changed since that session, so its unsaved changes were not "
                           "applied to it.\r\rThey are kept in %2.")
                .arg(QFileInfo(path).fileName(), left.keepAside()));
        return;
    }
    m_journal->beginRecovery(left);
    // However the replay ends, the journal moved aside stays until every
    // move is made again and journalled anew.
    auto keepAside = qScopeGuard([this] { m_journal->endRecovery(false); });
    // The inner block ends before the recovery is closed, so the current cell is shown before a
    // message box can open.
    qsizetype made = 0;
    {
        // Shown again however the replay ends, a failed step included, and
        // the controls around the table then describe where it ends.
        const auto showCurrentCell = qScopeGuard([this] {
            if (const std::optional<CellPosition> cell = m_editor.currentCell())
                m_editor.showCell(*cell);
        });
        // Quietly, as while a file is read: the views follow no step on its own.
        m_editor.runQuietly([&] { made = replayJournal(*m_history, left.journal.records); });
    }
    // From here the count decides instead of the guard: 7 of 10 records made ends the recovery
    // with false and names the kept journal.
    keepAside.dismiss();
    const auto total = qsizetype(left.journal.records.size());
    const QString kept = m_journal->endRecovery(made == total);
    if (made < total) {
        m_questions.showMessage(
            QStringLiteral("Recovered %1 of %2 changes; the rest could not be applied. The "
                           "journal was kept as %3.")
                .arg(QString::number(made), QString::number(total), kept));
    }
}

void DocumentSession::recoverBlankTable()
{
    offerLeftBlankTable();
}

void DocumentSession::offerLeftBlankTable()
{
    std::optional<LeftJournal> journal = journalToRecover(QString());
    if (!journal)
        return;
    const int columns = journal->journal.document->columns;
    if (columns != m_editor.table().columnCount()) {
        // The one at start-up has a single column, fewer than New makes.
        m_editor.makeBlank(columns);
        m_history->startAfterNew();
    }
    // Called after any change of columns, so the new journal records the shape the steps are
    // replayed on.
    startBlank();
    // The empty path makes recover() skip the comparison with file bytes, so the default
    // FileVersion is not looked at.
    recover(std::move(*journal), QString(), {});
}

} // namespace tabwick
