/*
 * Turns the events of device operations into one link state, and records for each reading when it
 * was last good and whether a failure has since made it stale. Events are expected nested: a
 * command encloses operations, an operation encloses waits. The text methods format what these
 * events left behind and change nothing.
 */
#include "device/LinkStatus.h"

#include "link/Transport.h"

namespace {
QString timeText(const QDateTime &at)
{
    return at.toString(QStringLiteral("HH:mm:ss"));
}
} // namespace

void LinkStatus::startCommand()
{
    m_readInCommand.fill(false);
}

void LinkStatus::commandBegun()
{
    // Only the outermost begin clears the marks; a nested one keeps the readings already taken in
    // the command.
    if (m_commandDepth++ == 0)
        startCommand();
}

void LinkStatus::commandEnded()
{
    // An end without a begin must not take the depth below zero, or the next begin would not count
    // as outermost.
    if (m_commandDepth > 0)
        --m_commandDepth;
}

void LinkStatus::operationBegun()
{
    if (m_commandDepth == 0)
        startCommand();
    m_state = State::Busy;
}

void LinkStatus::waitBegun()
{
    m_state = State::Waiting;
    m_silentMs = 0;
}

void LinkStatus::serverWaitBegun()
{
    m_state = State::ServerWaiting;
    m_silentMs = 0;
}

void LinkStatus::waitGoesOn(qint64 silentMs)
{
    m_silentMs = silentMs;
}

void LinkStatus::waitEnded()
{
    if (m_state == State::Waiting || m_state == State::ServerWaiting)
        m_state = State::Busy;
}

void LinkStatus::operationEnded(bool failed, const QDateTime &now)
{
    // Success leaves the stale flags alone: a clock read that went well says nothing of an old
    // temperature. Only readingGood() clears a flag.
    if (!failed) {
        m_state = State::Idle;
        m_lastGood = now;
        return;
    }
    m_state = State::Failed;
    // If Temp was read good in this command and Clock then fails, Temp stays current while RH, EMC
    // and Clock are marked stale.
    for (int i = 0; i < ReadingCount; ++i)
        if (!m_readInCommand[size_t(i)])
            m_stale[size_t(i)] = true;
}

void LinkStatus::readingGood(Reading reading, const QDateTime &at)
{
    m_readAt[reading] = at;
    m_stale[reading] = false;
    m_readInCommand[reading] = true;
}

bool LinkStatus::isStale(Reading reading) const
{
    // A failure also marks readings that were never taken; without a valid time these have nothing
    // on record to be out of date.
    return m_stale[reading] && m_readAt[reading].isValid();
}

QString LinkStatus::locationText(const TCommSetup &setup)
{
    return setup.isCommServer() ? setup.TCPHost + QLatin1Char(':') + setup.TCPPort : setup.COMPort;
}

QString LinkStatus::linkText(const TCommSetup &setup)
{
    return QStringLiteral("%1, %2 baud, address %3")
        .arg(locationText(setup))
        .arg(BaudFromName(setup.Baud, setup.CustomBaud))
        .arg(setup.Address);
}

QString LinkStatus::stateText(const TCommSetup &setup) const
{
    switch (m_state) {
    case State::Busy:
        return QStringLiteral("Busy");
    case State::Waiting:
        return QStringLiteral("Waiting for the display on %1\u2026 (Esc to stop)").arg(locationText(setup));
    case State::ServerWaiting:
        return QStringLiteral("Waiting for the comm server at %1\u2026 (Esc to stop)").arg(locationText(setup));
    case State::Failed:
        return QStringLiteral("Last operation failed");
    case State::Idle:
        break;
    }
    return QStringLiteral("Idle");
}

QString LinkStatus::waitText(const TCommSetup &setup) const
{
    switch (m_state) {
    case State::Waiting:
        // Whole seconds, rounded down: 23999 ms shows as 23 s.
        return QStringLiteral("waiting for the display on %1 (no answer for %2 s)\u2026")
            .arg(locationText(setup))
            .arg(m_silentMs / 1000);
    case State::ServerWaiting:
        return QStringLiteral("waiting for the comm server at %1, which serves another client\u2026")
            .arg(locationText(setup));
    default:
        return QString();
    }
}

QString LinkStatus::lastReadText() const
{
    return m_lastGood.isValid() ? QStringLiteral("Last good read %1").arg(timeText(m_lastGood))
                                : QStringLiteral("No good read yet");
}

QString LinkStatus::staleText(Reading reading) const
{
    return QStringLiteral("Read at %1; a later operation failed, so it may be out of date.")
        .arg(timeText(m_readAt[reading]));
}
