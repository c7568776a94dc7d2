#pragma once

#include "settings/Settings.h"

#include <QDateTime>
#include <QString>

#include <array>

// What the main window's status bar says about the link, and which
// readings on screen are out of date.
//
// A reading (a probe value, the clock) read good stays current until an
// operation fails; from then on it is stale until it is read good again.
// The operations of one command (Read All) count as one: a reading read
// good earlier in the same command stays current when a later step fails.
class LinkStatus {
public:
    enum class State { Idle, Busy, Waiting, ServerWaiting, Failed };
    enum Reading { Temp, RH, EMC, Clock };
    static constexpr int ReadingCount = 4;

    State state() const { return m_state; }

    // A command of several operations begins or ends; they nest.
    void commandBegun();
    void commandEnded();
    // The bracket of one device operation opened; outside a command the
    // operation is a command of its own.
    void operationBegun();
    void waitBegun();
    // The link waits for its turn at the comm server.
    void serverWaitBegun();
    // The display has not answered for `silentMs` in the wait under way.
    void waitGoesOn(qint64 silentMs);
    // Either wait is over.
    void waitEnded();
    // The bracket closed, or the link could not be opened (failed).
    void operationEnded(bool failed, const QDateTime &now);

    void readingGood(Reading reading, const QDateTime &at);
    // Read good once, and an operation failed since.
    bool isStale(Reading reading) const;
    // When it was last read good; invalid until then.
    QDateTime readAt(Reading reading) const { return m_readAt[reading]; }
    // The end of the last operation that did not fail; invalid until then.
    QDateTime lastGoodRead() const { return m_lastGood; }

    // "/dev/ttyUSB0" or "host:9099".
    static QString locationText(const TCommSetup &setup);
    // "/dev/ttyUSB0, 57600 baud, address 1".
    static QString linkText(const TCommSetup &setup);
    QString stateText(const TCommSetup &setup) const;
    QString lastReadText() const;
    // What a wait under way waits for, for a progress label: "waiting for
    // the display on /dev/ttyUSB0 (no answer for 23 s)…"; empty outside
    // a wait.
    QString waitText(const TCommSetup &setup) const;
    // For a stale reading's tooltip: when it was read and why it is grey.
    QString staleText(Reading reading) const;

private:
    void startCommand();

    State m_state = State::Idle;
    int m_commandDepth = 0;
    qint64 m_silentMs = 0;
    std::array<QDateTime, ReadingCount> m_readAt{};
    std::array<bool, ReadingCount> m_stale{};
    std::array<bool, ReadingCount> m_readInCommand{};
    QDateTime m_lastGood;
};
