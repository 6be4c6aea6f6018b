#include "journal.h"

#include "checksum.h"
#include "statefolder.h"
#include "stepreplay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabwick {

JournalWriter::JournalWriter(TableHistory &history, QString folder, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
    , m_syncer([this] { syncLoop(); })
{
    connect(&history, &TableHistory::moved, this, &JournalWriter::record);
    // A new history drops the old one's work; a save puts it on disk.
    connect(&history, &TableHistory::started, this, &JournalWriter::discard);
    connect(&history, &TableHistory::saved, this, &JournalWriter::discard);
}

JournalWriter::~JournalWriter()
{
    // Closed, not deleted: a program that ends without a word from the user
    // (a session that ends) leaves its work to be recovered.
    if (m_file >= 0)
        ::close(m_file);
    {
        std::lock_guard lock(m_syncLock);
        m_stopping = true;
    }
    m_syncWake.notify_one();
    m_syncer.join();
}

QString JournalWriter::defaultFolder()
{
    return stateFolder() + QStringLiteral("/recovery");
}

QString JournalWriter::journalPath(const QString &folder, const QString &path)
{
    if (path.isEmpty())
        return folder + QStringLiteral("/unnamed.journal");
    const quint64 name = Hash64::of(QFileInfo(path).absoluteFilePath().toUtf8());
    return folder + QStringLiteral("/%1.journal").arg(name, 16, 16, QLatin1Char('0'));
}

void JournalWriter::setDocument(const JournalDocument &document)
{
    discard();
    m_document = document;
    m_path = journalPath(m_folder, document.path);
    m_broken = false;
}

void JournalWriter::closeFile()
{
    if (m_file < 0)
        return;
    ::close(m_file);
    m_file = -1;
    {
        std::lock_guard lock(m_syncLock);
        if (m_syncFile >= 0)
            m_retired.push_back(std::exchange(m_syncFile, -1));
    }
    m_syncWake.notify_one();
}

void JournalWriter::discard()
{
    closeFile();
    if (m_created)
        QFile::remove(m_path);
    m_created = false;
}

void JournalWriter::record(TableHistory::Move move, const TableStep &change)
{
    // The move is made: a journal that cannot keep it stops, and never lets
    // the failure undo the history's step half way.
    try {
        recordMove(move, change);
    } catch (const std::bad_alloc &) {
        fail(ENOMEM);
    }
}

void JournalWriter::recordMove(TableHistory::Move move, const TableStep &change)
{
    if (m_broken || (m_file < 0 && !start()))
        return;
    JournalRecord record { JournalRecord::Move::Step, change };
    // An undo or redo the journal's replay can make too is a mark; any
    // other is the change it made.
    const auto mark = [&](JournalRecord::Move marked, int &from, int &to) {
        m_mirrored = m_mirrored && from > 0;
        if (m_mirrored) {
            record = { marked, {} };
            --from;
            ++to;
        }
    };
    switch (move) {
    case TableHistory::Move::Push:
        ++m_undoable;
        m_redoable = 0;
        break;
    case TableHistory::Move::Undo:
        mark(JournalRecord::Move::Undo, m_undoable, m_redoable);
        break;
    case TableHistory::Move::Redo:
        mark(JournalRecord::Move::Redo, m_redoable, m_undoable);
        break;
    }
    append(encodeJournalRecord(record));
}

bool JournalWriter::start()
{
    // The user's data: readable by the user alone, as is the folder.
    const QByteArray folder = QFile::encodeName(m_folder);
    if (!QDir().mkpath(m_folder) || ::chmod(folder.constData(), 0700) != 0) {
        fail(errno ? errno : EACCES);
        return false;
    }
    m_file = ::open(QFile::encodeName(m_path).constData(),
        O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_file < 0) {
        fail(errno);
        return false;
    }
    m_created = true;
    m_undoable = 0;
    m_redoable = 0;
    m_mirrored = true;
    {
        std::lock_guard lock(m_syncLock);
        m_syncFile = ::dup(m_file);
    }
    append(encodeJournalDocument(m_document));
    return !m_broken;
}

void JournalWriter::append(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(m_file, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            fail(written < 0 ? errno : ENOSPC);
            return;
        }
        data += written;
        left -= written;
    }
    {
        std::lock_guard lock(m_syncLock);
        m_dirty = true;
    }
    m_syncWake.notify_one();
}

void JournalWriter::fail(int error)
{
    m_broken = true;
    // What was written stays: its records up to the failure still count.
    closeFile();
    Q_EMIT failed(QString::fromLocal8Bit(std::strerror(error)));
}

void LeftJournal::discard() const
{
    QFile::remove(file);
}

QString LeftJournal::keepAside() const
{
    const QString kept
        = file + QDateTime::currentDateTime().toString(QStringLiteral("'.kept-'yyyyMMdd-HHmmss"));
    QFile::rename(file, kept);
    return kept;
}

std::optional<LeftJournal> findLeftJournal(const JournalWriter &writer, const QString &path)
{
    LeftJournal left;
    left.file = JournalWriter::journalPath(writer.folder(), path);
    QFile file(left.file);
    if (writer.writes(left.file) || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    left.ended = QFileInfo(file).lastModified();
    left.journal = readJournal(file.readAll());
    file.close();
    const QString absolutePath = path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
    // Another document's journal under the same name is not this one's to touch.
    if (!left.journal.document || left.journal.document->path != absolutePath)
        return std::nullopt;
    if (left.journal.records.empty()) {
        left.discard();
        return std::nullopt;
    }
    return left;
}

qsizetype replayJournal(TableHistory &history, const std::vector<JournalRecord> &records)
{
    QUndoStack &stack = history.stack();
    qsizetype made = 0;
    for (const JournalRecord &record : records) {
        switch (record.move) {
        case JournalRecord::Move::Step:
            if (!replayStep(history, record.step))
                return made;
            break;
        case JournalRecord::Move::Undo:
            if (!stack.canUndo())
                return made;
            stack.undo();
            break;
        case JournalRecord::Move::Redo:
            if (!stack.canRedo())
                return made;
            stack.redo();
            break;
        }
        ++made;
    }
    return made;
}

void JournalWriter::syncLoop()
{
    using namespace std::chrono_literals;
    std::unique_lock lock(m_syncLock);
    for (;;) {
        m_syncWake.wait(lock, [this] { return m_stopping || m_dirty || !m_retired.empty(); });
        if (m_stopping)
            break;
        const int file = m_syncFile;
        const bool dirty = std::exchange(m_dirty, false);
        std::vector<int> retired = std::exchange(m_retired, {});
        lock.unlock();
        if (dirty && file >= 0)
            ::fdatasync(file);
        for (const int done : retired)
            ::close(done);
        lock.lock();
        // At most once a second; records written meanwhile wait for the next.
        m_syncWake.wait_for(lock, 1s, [this] { return m_stopping; });
    }
    if (m_syncFile >= 0)
        ::close(m_syncFile);
    for (const int done : m_retired)
        ::close(done);
}

} // namespace tabwick
