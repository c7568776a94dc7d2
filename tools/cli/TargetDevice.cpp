#include "TargetDevice.h"

#include "ExitCode.h"
#include "Output.h"
#include "StopSignal.h"
#include "link/LinkError.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace {
[[noreturn]] void noAnswer(const QString &what)
{
    throw CliError(ExitCode::NoAnswer, QStringLiteral("the display did not answer %1").arg(what));
}

// Transport errors inside an exchange (the port vanished, the comm server
// dropped the connection) are link errors.
template <typename F>
auto linkGuard(F &&f) -> decltype(f())
{
    try {
        return f();
    } catch (const LinkAbandoned &error) {
        // A reply given up for SIGINT or SIGTERM ends the run as interrupted.
        stopsignal::checkpoint();
        throw CliError(ExitCode::LinkError, error.text());
    }
}
} // namespace

TargetDevice::TargetDevice(const TCommSetup &setup, Output &out)
    : m_bench(*this)
    , m_out(out)
{
    m_setup = setup;
}

TargetDevice::~TargetDevice() = default;

// The wait for the comm server's turn has its own bound (ServerWait), not
// the display's.
bool TargetDevice::stopRequested()
{
    return stopsignal::requested() || (!m_waitingForServer && m_waitDeadline.hasExpired());
}

// SIGINT or SIGTERM gives up a reply under way at once, except a block
// being written: the display finishes taking it, and the write stops after.
bool TargetDevice::abandonRequested()
{
    return stopsignal::requested() && !m_writingBlocks;
}

void TargetDevice::serverWaitStarting()
{
    m_waitingForServer = true;
    // Said once, though an open tried again within the wait waits again.
    if (std::exchange(m_serverWaited, true))
        return;
    m_out.note(QStringLiteral("waiting for the comm server at %1:%2 (at most %3 s)\u2026")
                   .arg(m_setup.TCPHost, m_setup.TCPPort)
                   .arg(m_setup.ServerWait));
}

void TargetDevice::serverWaitEnded()
{
    m_waitingForServer = false;
}

template <typename T>
T TargetDevice::take(const DeviceResult<T> &result, const QString &what) const
{
    if (result)
        return *result;
    lineLostGuard();
    switch (result.error().kind) {
    case DeviceFailure::NoReply:
        // The display answered, but nothing it sent could be taken.
        if (!result.error().fault.isEmpty())
            throw CliError(ExitCode::NoAnswer, QStringLiteral("no valid reply from the display to %1: %2")
                                                   .arg(what, result.error().fault));
        noAnswer(what);
    case DeviceFailure::LinkFailed:
    case DeviceFailure::Busy:
        throw CliError(ExitCode::LinkError, result.error().text);
    case DeviceFailure::OutOfRange:
        throw CliError(ExitCode::Usage, result.error().text);
    case DeviceFailure::Absent:
    case DeviceFailure::InvalidReply:
        break;
    }
    throw CliError(ExitCode::NoAnswer, result.error().text);
}

void TargetDevice::begin(int waitMs)
{
    m_waitDeadline.setRemainingTime(waitMs);
    open(waitMs > 0);
    // The time spent waiting for the comm server's turn is not the display's.
    if (m_serverWaited)
        m_waitDeadline.setRemainingTime(waitMs);
    linkGuard([&] {
        if (waitMs <= 0) {
            if (!m_session.isPresent()) {
                lineLostGuard();
                noAnswer(QStringLiteral("the presence check"));
            }
            return;
        }
        if (!m_session.waitForDevice()) {
            stopsignal::checkpoint();
            lineLostGuard();
            noAnswer(QStringLiteral("within %1 s").arg(waitMs / 1000.0));
        }
    });
}

// With a wait, a port that is not there yet or a comm server that is not
// up yet is tried again until the wait is over. A comm server whose queue
// is full ("busy") is tried again in any case, for as long as the wait for
// its turn may last (ServerWait).
void TargetDevice::open(bool untilDeadline)
{
    constexpr int kRetryMs = 200;
    const QDeadlineTimer turnDeadline(std::chrono::seconds(m_setup.ServerWait));
    for (;;) {
        m_operation.emplace(m_link);
        if (*m_operation)
            return;
        m_operation.reset();
        const bool busy = m_link.openRefusedBusy();
        const QDeadlineTimer &deadline = busy ? turnDeadline : m_waitDeadline;
        if ((!untilDeadline && !busy) || deadline.hasExpired()
            || !stopsignal::sleepFor(int(std::min<qint64>(kRetryMs, deadline.remainingTime())))) {
            stopsignal::checkpoint();
            throw CliError(ExitCode::LinkError, m_connectError.isEmpty() ? QStringLiteral("the link cannot be opened")
                                                                         : m_connectError);
        }
    }
}

void TargetDevice::lineLostGuard() const
{
    if (m_link.serverLineLost())
        throw CliError(ExitCode::LinkError, QStringLiteral("the comm server %1:%2 has lost its serial line (adapter "
                                                           "unplugged or display cable pulled?)")
                                                .arg(m_setup.TCPHost, m_setup.TCPPort));
}

ParamValues TargetDevice::readParams()
{
    return linkGuard([&] { return take(m_session.readParams(), QStringLiteral("the read of the parameters")); });
}

uint8_t TargetDevice::writeParam(uint8_t index, uint8_t value)
{
    return linkGuard([&] {
        return take(m_session.writeParam(index, value), QStringLiteral("the write of %1").arg(ParamFileKey(index)));
    });
}

QDateTime TargetDevice::readClock()
{
    return linkGuard([&] { return take(m_session.readClock(), QStringLiteral("the clock read")); });
}

void TargetDevice::writeClock(const QDateTime &now)
{
    linkGuard([&] { take(m_session.setClock(now), QStringLiteral("the clock write")); });
}

int16_t TargetDevice::readMeasurement(uint8_t index)
{
    return linkGuard([&] { return take(m_session.readMeasurement(index), QStringLiteral("the measurement read")); });
}

uint8_t TargetDevice::readProbeState()
{
    return linkGuard([&] { return take(m_session.readProbeState(), QStringLiteral("the probe state read")); });
}

PageBuffer TargetDevice::readPage(uint8_t page)
{
    stopsignal::checkpoint();
    return linkGuard([&] {
        // A stop is taken between the two blocks too: at a slow baud a
        // page is many seconds.
        take(m_session.readPage(page, m_image, [](int, int) { stopsignal::checkpoint(); }),
             QStringLiteral("the read of page %1").arg(page));
        PageBuffer bytes{};
        m_image.ReadImagePage(page, bytes);
        return bytes;
    });
}

void TargetDevice::writePage(uint8_t page, const PageBuffer &bytes, const DeviceSession::Progress &progress)
{
    stopsignal::checkpoint();
    linkGuard([&] {
        m_image.WriteImagePage(page, bytes);
        const QScopedValueRollback<bool> writing(m_writingBlocks, true);
        const auto afterBlock = [&progress](int done, int total) {
            if (progress)
                progress(done, total);
            if (done < total)
                stopsignal::checkpoint();
        };
        take(m_session.writePage(page, m_image, afterBlock), QStringLiteral("the write of page %1").arg(page));
    });
}
