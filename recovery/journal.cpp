#include "journal.h"

#include "checksum.h"
#include "fileerror.h"
#include "journalsyncer.h"
#include "memorycheck.h"
#include "regularfile.h"
#include "statefolder.h"
#include "stepreplay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <map>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabwick {

namespace {

const QString JournalSuffix = QStringLiteral(".journal");
const QString RecoveringSuffix = QStringLiteral(".recovering");
const QString LockSuffix = QStringLiteral(".lock");

// A document's journal names without their place: a hash of its path, or
// "unnamed" for a blank table.
QString journalBase(const QString &folder, const QString &path)
{
    if (path.isEmpty())
        return folder + QStringLiteral("/unnamed");
    const quint64 name = Hash64::of(QFileInfo(path).absoluteFilePath().toUtf8());
    return folder + QStringLiteral("/%1").arg(name, 16, 16, QLatin1Char('0'));
}

// The first place takes the plain name, later ones a number.
QString placeName(const QString &base, int number)
{
    return number == 1 ? base : base + QLatin1Char('-') + QString::number(number);
}

QString journalFile(const QString &base, int number)
{
    return placeName(base, number) + JournalSuffix;
}

// Locks live in a folder beside the journals', so that the journals' folder
// holds nothing but work left to recover.
QString lockFolder(const QString &folder)
{
    return QFileInfo(folder).path() + QStringLiteral("/locks");
}

QString lockFile(const QString &base, int number)
{
    const QFileInfo baseInfo(base);
    return lockFolder(baseInfo.path()) + QLatin1Char('/') + placeName(baseInfo.fileName(), number)
        + LockSuffix;
}

bool exists(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// The place a file in the folders belongs to (0: none of `baseName`'s),
// and whether it is a journal rather than a lock.
int placeOfFile(QStringView file, QStringView baseName, bool &journal)
{
    if (!file.startsWith(baseName))
        return 0;
    QStringView rest = file.sliced(baseName.size());
    int number = 1;
    if (rest.startsWith(u'-')) {
        qsizetype digits = 1;
        while (digits < rest.size() && digits <= 9 && rest[digits].isDigit())
            ++digits;
        bool ok = false;
        number = rest.sliced(1, digits - 1).toInt(&ok);
        if (!ok || number < 2 || rest[1] == u'0')
            return 0;
        rest = rest.sliced(digits);
    }
    journal = rest == JournalSuffix || rest == JournalSuffix + RecoveringSuffix;
    return journal || rest == LockSuffix ? number : 0;
}

// The places of a document's journals that have a file, each with whether
// a journal is there (not only a lock).
std::map<int, bool> placesOf(const QString &base)
{
    const QFileInfo baseInfo(base);
    const QString baseName = baseInfo.fileName();
    std::map<int, bool> places;
    for (const QString &folder : { baseInfo.path(), lockFolder(baseInfo.path()) }) {
        const QStringList files
            = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden);
        for (const QString &file : files) {
            bool journal = false;
            if (const int number = placeOfFile(file, baseName, journal))
                places[number] = places[number] || journal;
        }
    }
    return places;
}

// The folder for the user alone: made 0700, and never a link to elsewhere,
// whose target would then be changed or written. Empty when it is fit.
QString prepareFolder(const QString &folder)
{
    const QByteArray name = QFile::encodeName(folder);
    QDir().mkpath(QFileInfo(folder).path());
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return QString::fromLocal8Bit(std::strerror(errno));
    const int handle = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0) {
        return errno == ELOOP || errno == ENOTDIR ? QStringLiteral("%1 is not a folder").arg(folder)
                                                  : QString::fromLocal8Bit(std::strerror(errno));
    }
    struct stat info;
    QString failure;
    if (::fstat(handle, &info) != 0)
        failure = QString::fromLocal8Bit(std::strerror(errno));
    else if (info.st_uid != ::geteuid())
        failure = QStringLiteral("%1 belongs to another user").arg(folder);
    // The folder itself, opened without following a link.
    else if ((info.st_mode & 077) != 0 && ::fchmod(handle, 0700) != 0)
        failure = QString::fromLocal8Bit(std::strerror(errno));
    ::close(handle);
    return failure;
}

// A journal's bytes, when it is a file of ours that fits in memory.
std::optional<QByteArray> readJournalFile(const QString &path, QStringList &leftAlone)
{
    const QString name = QFileInfo(path).fileName();
    try {
        // No pipe, device or link: one could block the start, lead out of
        // the folder or never end.
        const std::unique_ptr<QFile> file = openRegularFile(path, Links::Refuse);
        // Read whole, then its records copied out: twice its size. One that
        // does not fit in what the system can give would meet the
        // out-of-memory killer, and the program with it.
        const qint64 needed = 2 * file->size();
        const std::optional<qint64> available = availableMemory();
        if (available && needed > *available) {
            leftAlone.append(notEnoughMemoryText(name, needed, *available));
            return std::nullopt;
        }
        QByteArray bytes = file->readAll();
        if (file->error() != QFileDevice::NoError)
            throw FileError(file->errorString());
        return bytes;
    } catch (const FileError &error) {
        leftAlone.append(QStringLiteral("The recovery journal %1 was left alone: %2")
                             .arg(name, error.message()));
        return std::nullopt;
    }
}

} // namespace

JournalWriter::JournalWriter(TableHistory &history, QString folder, QObject *parent)
    : JournalWriter(history, std::move(folder), std::make_unique<JournalSyncer>())
{
    setParent(parent);
}

JournalWriter::JournalWriter(
    TableHistory &history, QString folder, std::unique_ptr<JournalSyncer> syncer)
    : m_folder(std::move(folder))
    , m_syncer(std::move(syncer))
{
    connect(&history, &TableHistory::moved, this, &JournalWriter::record);
    // A new history drops the old one's work; a save puts it on disk.
    connect(&history, &TableHistory::started, this, &JournalWriter::discard);
    connect(&history, &TableHistory::saved, this, &JournalWriter::discard);
}

JournalWriter::~JournalWriter()
{
    // Closed, not deleted: a program that ends without a word from the user
    // (a session that ends) leaves its work to be recovered. The syncer
    // flushes it to the disk through its own descriptor.
    if (m_file >= 0)
        ::close(m_file);
}

QString JournalWriter::defaultFolder()
{
    return stateFolder() + QStringLiteral("/recovery");
}

QString JournalWriter::journalPath(const QString &folder, const QString &path)
{
    return journalFile(journalBase(folder, path), 1);
}

void JournalWriter::setDocument(const JournalDocument &document)
{
    discard();
    m_document = document;
    m_broken = false;
    const QString base = journalBase(m_folder, document.path);
    if (base != m_base || !m_place.held())
        takePlace(base);
}

void JournalWriter::takePlace(const QString &base)
{
    m_place = JournalLock();
    m_placeNumber = 0;
    m_base = base;
    for (const QString &folder : { m_folder, lockFolder(m_folder) }) {
        m_placeFailure = prepareFolder(folder);
        if (!m_placeFailure.isEmpty())
            return;
    }
    // The first place that no one holds and no left journal is in: a left
    // one waits to be offered, and is never written over.
    const std::map<int, bool> places = placesOf(base);
    for (int number = 1;; ++number) {
        const auto place = places.find(number);
        if (place != places.end() && place->second)
            continue;
        JournalLock lock = JournalLock::take(lockFile(base, number));
        if (lock.held()) {
            m_place = std::move(lock);
            m_placeNumber = number;
            m_path = journalFile(base, number);
            return;
        }
        // A place with something else in it is skipped; one that cannot be
        // made at all says why no journal can be written.
        if (lock.heldElsewhere() || place != places.end())
            continue;
        m_placeFailure = QString::fromLocal8Bit(std::strerror(lock.error()));
        return;
    }
}

bool JournalWriter::sharesDocument() const
{
    for (const auto &[number, hasJournal] : placesOf(m_base)) {
        if (number != m_placeNumber && JournalLock::take(lockFile(m_base, number)).heldElsewhere())
            return true;
    }
    return false;
}

void JournalWriter::closeFile(bool flush)
{
    if (m_file < 0)
        return;
    ::close(std::exchange(m_file, -1));
    m_syncer->retire(flush);
}

void JournalWriter::discard()
{
    // A deleted journal need not reach the disk.
    closeFile(false);
    if (m_created)
        QFile::remove(m_path);
    m_created = false;
    if (!m_recovering.isEmpty())
        QFile::remove(std::exchange(m_recovering, QString()));
}

void JournalWriter::beginRecovery(LeftJournal &left)
{
    const QString aside = journalFile(m_base, left.placeNumber) + RecoveringSuffix;
    if (left.file != aside
        && ::rename(QFile::encodeName(left.file).constData(), QFile::encodeName(aside).constData())
            != 0) {
        throw FileError(QString::fromLocal8Bit(std::strerror(errno)));
    }
    left.file = aside;
    // Its place becomes this writer's: no one else offers it meanwhile.
    discard();
    m_place = std::move(left.place);
    m_placeNumber = left.placeNumber;
    m_path = journalFile(m_base, m_placeNumber);
    m_recovering = aside;
}

QString JournalWriter::endRecovery(bool whole)
{
    if (m_recovering.isEmpty())
        return {};
    if (!whole) {
        LeftJournal kept;
        kept.file = std::exchange(m_recovering, QString());
        return kept.keepAside();
    }
    // Until then it is what a crash leaves to recover.
    if (!m_broken && m_syncer->flushNow())
        QFile::remove(std::exchange(m_recovering, QString()));
    return {};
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
    // Cut to fit, it would replay as another change.
    if (!journalRecordFits(record)) {
        fail(QStringLiteral("a change of %1 bytes is larger than a journal record can hold")
                 .arg(journalPayloadSize(record)));
        return;
    }
    append(encodeJournalRecord(record));
}

bool JournalWriter::start()
{
    if (!m_place.held()) {
        fail(m_placeFailure);
        return false;
    }
    // The user's data: readable by the user alone, as is the folder. The
    // place is this writer's, so nothing left there is cut.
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
    m_syncer->follow(::dup(m_file));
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
    m_syncer->markDirty();
}

void JournalWriter::fail(int error)
{
    fail(QString::fromLocal8Bit(std::strerror(error)));
}

void JournalWriter::fail(const QString &reason)
{
    m_broken = true;
    // What was written stays, and reaches the disk: its records up to the
    // failure still count.
    closeFile(true);
    Q_EMIT failed(reason);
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

JournalSearch findLeftJournal(const JournalWriter &writer, const QString &path)
{
    JournalSearch search;
    const QString base = journalBase(writer.folder(), path);
    const QString absolutePath = path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
    for (const auto &[number, hasJournal] : placesOf(base)) {
        if (!hasJournal)
            continue;
        // A live session's journal is never touched.
        JournalLock place = JournalLock::take(lockFile(base, number));
        if (!place.held())
            continue;
        const QString usual = journalFile(base, number);
        const QString aside = usual + RecoveringSuffix;
        // A journal moved aside for a recovery holds all its work until the
        // new one holds it too, and then it is deleted.
        const bool recovering = exists(aside);
        const std::optional<QByteArray> bytes
            = readJournalFile(recovering ? aside : usual, search.leftAlone);
        if (!bytes)
            continue;
        LeftJournal left;
        left.file = recovering ? aside : usual;
        left.ended = QFileInfo(left.file).lastModified();
        left.journal = readJournal(*bytes);
        // Another document's journal under the same name is not this one's to touch.
        if (!left.journal.document || left.journal.document->path != absolutePath)
            continue;
        // The recovery that crashed had copied part of it at most.
        if (recovering && exists(usual))
            LeftJournal { usual, {}, {}, {}, 0 }.keepAside();
        if (left.journal.records.empty()) {
            left.discard();
            continue;
        }
        left.place = std::move(place);
        left.placeNumber = number;
        search.left = std::move(left);
        break;
    }
    return search;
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

} // namespace tabwick
