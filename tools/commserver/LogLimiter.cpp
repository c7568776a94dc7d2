/*
 * Decides for each kind of message whether its text is logged now, and counts what it holds back.
 */
#include "LogLimiter.h"

QString LogLimiter::pass(const QString &kind, const QString &text)
{
    const qint64 now = m_clock.elapsed();
    const auto found = m_kinds.find(kind);
    if (found == m_kinds.end()) {
        m_kinds.insert(kind, Kind{now, 0});
        return text;
    }
    Kind &k = found.value();
    // Counted from the last line that passed: with 10000 ms, of lines at 0, 3000 and 10000 ms only
    // the middle one is held back.
    if (now - k.lastMs < m_intervalMs) {
        ++k.suppressed;
        return QString();
    }
    const int suppressed = k.suppressed;
    k = Kind{now, 0};
    return suppressed == 0 ? text : QStringLiteral("%1 (%2 more like it held back)").arg(text).arg(suppressed);
}

int LogLimiter::heldBack() const
{
    int total = 0;
    for (const Kind &k : m_kinds)
        total += k.suppressed;
    return total;
}
