#pragma once

#include <QByteArray>
#include <QString>

#include <mutex>
#include <set>
#include <vector>

namespace publish {
// The records of one target on their way to the broker, kept on disk from
// the moment they are read until the broker has acknowledged them: one
// file a record, named by its sequence number, in a folder of the target's
// own that one publisher at a time holds (flock on the folder, let go by
// the system when a publisher dies). What an earlier
// run left there is sent first. When the queue holds `limit` records the
// oldest is dropped for the new one. Used from the reading threads and the
// sending thread at once.
class SpoolQueue {
public:
    struct Entry {
        quint64 sequence;
        QByteArray payload;
    };

    // A folder that cannot be made, read or locked is a file error.
    SpoolQueue(const QString &folder, int limit);
    ~SpoolQueue();
    SpoolQueue(const SpoolQueue &) = delete;
    SpoolQueue &operator=(const SpoolQueue &) = delete;

    // Keeps the record on disk (a file error when it cannot); returns
    // whether the oldest was dropped for it.
    bool append(const QByteArray &payload);
    // Up to `count` records after the sequence number `after`, oldest first.
    std::vector<Entry> after(quint64 after, int count) const;
    // The broker has it: forgotten, its file removed.
    void remove(quint64 sequence);

    int size() const;
    quint64 dropped() const;

private:
    QString fileOf(quint64 sequence) const;

    const QString m_folder;
    const int m_limit;
    int m_lock = -1;    // the folder, open and locked
    mutable std::mutex m_mutex;
    std::set<quint64> m_sequences;
    quint64 m_next = 1;
    quint64 m_dropped = 0;
};
} // namespace publish
