#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>

// Keeps a log readable when the same event repeats many times a second: a
// kind of message passes once, then at most once per interval; the next line
// that passes says how many of its kind were held back.
class LogLimiter {
public:
    explicit LogLimiter(qint64 intervalMs = 10000) : m_intervalMs(intervalMs) { m_clock.start(); }

    // The text to log for this kind now, or an empty string to hold it back.
    QString pass(const QString &kind, const QString &text);
    // Lines held back and not yet reported, over all kinds.
    int heldBack() const;

private:
    struct Kind {
        qint64 lastMs = 0;
        int suppressed = 0;
    };
    qint64 m_intervalMs;
    QElapsedTimer m_clock;
    QHash<QString, Kind> m_kinds;
};
