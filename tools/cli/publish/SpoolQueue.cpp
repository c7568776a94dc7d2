/*
 * Stores each payload as a file and mirrors the files' numbers in a sorted set, which decides
 * order, size and what is dropped. The constructor takes the folder's lock before it lists the
 * files, so the set starts from a folder no other holder is changing. append() and remove() then
 * change file and set together under the mutex.
 */
#include "SpoolQueue.h"

#include "ExitCode.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace publish {
namespace {
// The largest quint64, 18446744073709551615, has 20 digits, so every number fits and all names
// have one length.
constexpr int kSequenceDigits = 20;
const QString kSuffix = QStringLiteral(".json");

[[noreturn]] void fileError(const QString &text)
{
    throw CliError(ExitCode::FileError, text);
}
} // namespace

SpoolQueue::SpoolQueue(const QString &folder, int limit)
    : m_folder(folder)
    , m_limit(limit)
{
    if (!QDir().mkpath(folder))
        fileError(QStringLiteral("the queue folder %1 cannot be made").arg(folder));
    // The lock belongs to this descriptor, so it stays open until the destructor; O_CLOEXEC keeps
    // a started program from inheriting it and holding the lock on.
    m_lock = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_lock < 0)
        fileError(QStringLiteral("the queue folder %1 cannot be opened: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    // LOCK_NB fails at once instead of waiting. The descriptor is closed by hand, since a
    // constructor that throws runs no destructor.
    if (::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_lock);
        fileError(QStringLiteral("another publisher uses the queue %1").arg(folder));
    }
    // Saving leaves only whole files under these names: a file cut short
    // by a crash still has QSaveFile's temporary name and is not taken.
    const QRegularExpression name(QStringLiteral("^\\d{%1}\\%2$").arg(kSequenceDigits).arg(kSuffix));
    for (const QString &entry : QDir(folder).entryList(QDir::Files)) {
        if (name.match(entry).hasMatch())
            m_sequences.insert(entry.left(kSequenceDigits).toULongLong());
    }
    // Numbering goes on after the highest file left: with 7 and 9 there, the next is 10.
    if (!m_sequences.empty())
        m_next = *m_sequences.rbegin() + 1;
}

SpoolQueue::~SpoolQueue()
{
    ::close(m_lock);
}

QString SpoolQueue::fileOf(quint64 sequence) const
{
    return m_folder + QLatin1Char('/') + QStringLiteral("%1").arg(sequence, kSequenceDigits, 10, QLatin1Char('0')) + kSuffix;
}

bool SpoolQueue::append(const QByteArray &payload)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const quint64 sequence = m_next;
    QSaveFile file(fileOf(sequence));
    if (!file.open(QIODevice::WriteOnly) || file.write(payload) != payload.size() || !file.commit())
        fileError(QStringLiteral("the queue %1 cannot keep a reading: %2").arg(m_folder, file.errorString()));
    // Reached only after a successful commit; a throw above leaves counter and set as they were,
    // and the next record takes the same number.
    ++m_next;
    m_sequences.insert(sequence);
    if (int(m_sequences.size()) <= m_limit)
        return false;
    QFile::remove(fileOf(*m_sequences.begin()));
    m_sequences.erase(m_sequences.begin());
    ++m_dropped;
    return true;
}

std::vector<SpoolQueue::Entry> SpoolQueue::after(quint64 after, int count) const
{
    // The files are read outside the lock, so that a reading appended
    // meanwhile does not wait for them.
    std::vector<quint64> sequences;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // upper_bound leaves out `after` itself: from {3, 5, 8}, after 3 with count 2 gives 5 and
        // 8.
        for (auto it = m_sequences.upper_bound(after); it != m_sequences.end() && int(sequences.size()) < count; ++it)
            sequences.push_back(*it);
    }
    std::vector<Entry> entries;
    for (const quint64 sequence : sequences) {
        QFile file(fileOf(sequence));
        // A file that went since (dropped as the oldest) is skipped.
        if (file.open(QIODevice::ReadOnly))
            entries.push_back({sequence, file.readAll()});
    }
    return entries;
}

void SpoolQueue::remove(quint64 sequence)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A record dropped as the oldest while its acknowledgement was on the way is no longer in the
    // set, and nothing happens.
    if (m_sequences.erase(sequence) > 0)
        QFile::remove(fileOf(sequence));
}

int SpoolQueue::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_sequences.size());
}

quint64 SpoolQueue::dropped() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dropped;
}
} // namespace publish
