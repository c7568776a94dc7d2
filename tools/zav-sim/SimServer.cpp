/*
 * Runs a poll loop that carries request frames from a terminal to the device and its replies back.
 * openPty() or openSerial() has to succeed before run(), since they set the descriptor the loop
 * works on. Bytes read pass through onBytes() to the framer, and onRequest() puts the reply for a
 * finished frame into m_out with the time its transmission starts. pumpOutput() sends from the
 * front of that queue as wire time passes and tells run() how long it may sleep.
 */
#include "SimServer.h"

#include "BitRate.h"
#include "ZavWire.h"

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace {

int64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

QString errnoText(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

void logHex(const char *dir, const QByteArray &bytes)
{
    std::fprintf(stderr, "zav-sim: %s %s\n", dir, bytes.toHex(' ').constData());
}

} // namespace

SimServer::SimServer(zavsim::ZavDevice &device, zavsim::FaultInjector &faults, Timing timing, bool verbose)
    : m_device(device), m_faults(faults), m_timing(timing), m_verbose(verbose)
{
}

SimServer::~SimServer()
{
    if (m_ownSlave >= 0)
        ::close(m_ownSlave);
    // A serial device is closed by its own object.
    if (m_fd >= 0 && !m_serial.isOpen())
        ::close(m_fd);
}

bool SimServer::openPty(QString &slavePath, QString &error)
{
    // On a failure below, the descriptors opened so far stay in the members and the destructor
    // closes them.
    m_fd = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_fd < 0 || grantpt(m_fd) != 0 || unlockpt(m_fd) != 0) {
        error = errnoText("cannot create a pseudo-terminal");
        return false;
    }
    char name[256];
    if (ptsname_r(m_fd, name, sizeof name) != 0) {
        error = errnoText("cannot name the pseudo-terminal");
        return false;
    }
    m_ownSlave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_ownSlave < 0) {
        error = errnoText("cannot open the pseudo-terminal's slave");
        return false;
    }
    termios tio{};
    tcgetattr(m_ownSlave, &tio);
    LineFraming framing;
    framing.parity = 'N';
    setLineFlags(tio, framing);
    tcsetattr(m_ownSlave, TCSANOW, &tio);
    // A pseudo-terminal has no real bit rate; this is the stored setting that onBytes() reads back
    // under strictBaud.
    setBitRate(m_ownSlave, 57600);
    // pumpOutput() relies on EAGAIN from a full terminal; a blocking write would stall the whole
    // loop.
    fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    slavePath = QString::fromLocal8Bit(name);
    return true;
}

bool SimServer::openSerial(const QString &path, int baud, QString &error)
{
    if (!m_serial.open(path.toLocal8Bit().constData())) {
        errno = m_serial.error();
        error = errnoText(m_serial.failedStep() == SerialDevice::Step::Attributes ? "not a serial device"
                                                                                   : "cannot open the serial device");
        return false;
    }
    LineFraming framing;    // 8E1
    if (!m_serial.configure(framing)) {
        // A pseudo-terminal standing in for the port may refuse parity; it has none anyway.
        framing.parity = 'N';
        if (!m_serial.configure(framing)) {
            errno = m_serial.error();
            error = errnoText("cannot set up the serial device");
            return false;
        }
    }
    if (!m_serial.setRate(baud)) {
        errno = m_serial.error();
        error = QStringLiteral("baud rate %1 is not available on this serial device").arg(baud);
        return false;
    }
    m_fd = m_serial.fd();
    tcflush(m_fd, TCIOFLUSH);
    return true;
}

// Time the bytes occupy the line, rounded down: a 9-byte request at 57600 baud takes 9 * 11 *
// 1000000000 / 57600 = 1718750 ns. Without a baud rate it is 0, which switches pacing off in the
// callers.
int64_t SimServer::wireNs(int bytes) const
{
    // 8E1: start bit, 8 data bits, parity, stop bit.
    return m_timing.baud > 0 ? int64_t(bytes) * 11 * 1000000000 / m_timing.baud : 0;
}

void SimServer::onBytes(const uint8_t *data, int n, int64_t nowNs)
{
    if (m_timing.strictBaud && m_ownSlave >= 0) {
        const int rate = bitRate(m_ownSlave);
        if (rate != (m_timing.baud > 0 ? m_timing.baud : 57600)) {
            if (m_verbose)
                std::fprintf(stderr, "zav-sim: %d bytes at %d baud dropped as line noise\n", n, rate);
            return;
        }
    }
    for (int i = 0; i < n; ++i) {
        // Bytes of one read share one time stamp. A SOH inside an unfinished frame restarts the
        // timing, so wire time counts from the latest SOH.
        if (!m_framer.inFrame() || data[i] == zavsim::SOH)
            m_frameStartNs = nowNs;
        if (m_framer.push(data[i]))
            onRequest(m_framer.take(), m_frameStartNs, nowNs);
    }
}

void SimServer::onRequest(const QByteArray &request, int64_t startNs, int64_t nowNs)
{
    if (m_verbose)
        logHex("<-", request);
    // The device handles the request before the injector sees the reply, so a write has taken
    // effect even if its reply is then dropped.
    const QByteArray reply = m_faults.apply(m_faults.echoIndex(request, m_device.handleRequest(request)));
    if (reply.isEmpty()) {
        if (m_verbose)
            std::fprintf(stderr, "zav-sim: (no reply)\n");
        return;
    }
    if (m_verbose)
        logHex("->", reply);
    // A request can arrive here faster than a wire would carry it, so the reply waits for the
    // later of now and the request's computed end: for 9 bytes at 57600 baud read at once, 1.72 ms
    // after the start, plus delayMs.
    const int64_t due = std::max(nowNs, startNs + wireNs(request.size())) + int64_t(m_timing.delayMs) * 1000000;
    m_out.push_back({reply, due});
    // The length test picks whole block replies; a short reply has 14 bytes. The copy's pause
    // counts from the end of the first transmission.
    if (m_timing.repeatBlockMs >= 0 && reply.size() == zavsim::BlockReplyLength)
        m_out.push_back({reply, due + wireNs(reply.size()) + int64_t(m_timing.repeatBlockMs) * 1000000});
}

int64_t SimServer::pumpOutput(int64_t nowNs)
{
    m_writeBlocked = false;
    while (!m_out.empty()) {
        Pending &p = m_out.front();
        if (p.dueNs > nowNs)
            return p.dueNs;
        // At 57600 baud a byte takes 190972 ns, so 1 ms after the due time 5 bytes may have gone
        // out.
        const int64_t byteNs = wireNs(1);
        int allowed = p.bytes.size();
        // Byte i is handed over when the wire would have carried it completely.
        if (byteNs > 0)
            allowed = int(std::min<int64_t>(allowed, (nowNs - p.dueNs) / byteNs));
        if (allowed > p.sent) {
            ssize_t n = ::write(m_fd, p.bytes.constData() + p.sent, size_t(allowed - p.sent));
            if (n < 0 && errno == EAGAIN && m_ownSlave >= 0) {
                // Nobody reads the slave: what piled up there is stale.
                tcflush(m_ownSlave, TCIFLUSH);
                n = ::write(m_fd, p.bytes.constData() + p.sent, size_t(allowed - p.sent));
            }
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR) {
                    m_writeBlocked = true;
                    // Retry in 10 ms; m_writeBlocked also makes run() poll for POLLOUT, which can
                    // end the wait sooner.
                    return nowNs + 10000000;
                }
                std::fprintf(stderr, "zav-sim: write failed: %s\n", std::strerror(errno));
                m_out.pop_front();
                continue;
            }
            p.sent += int(n);
        }
        if (p.sent < p.bytes.size()) {
            // While the reply flows, wake at most once a millisecond, but
            // exactly when its last byte is due: the reader waits for that one.
            const int64_t nextNs = std::max(p.dueNs + int64_t(p.sent + 1) * byteNs, nowNs + 1000000);
            return std::min(nextNs, p.dueNs + int64_t(p.bytes.size()) * byteNs);
        }
        m_out.pop_front();
        // The line was busy until now: the next reply cannot start earlier.
        if (!m_out.empty())
            m_out.front().dueNs = std::max(m_out.front().dueNs, nowNs);
    }
    return -1;
}

void SimServer::run(volatile int *stop)
{
    sigset_t waitMask;
    // The caller must have blocked the three signals already. ppoll() swaps the mask and sleeps in
    // one step, so a signal that comes after the test of *stop still ends the wait.
    sigprocmask(SIG_SETMASK, nullptr, &waitMask);
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
    sigdelset(&waitMask, SIGHUP);

    uint8_t buf[4096];
    while (!*stop) {
        const int64_t next = pumpOutput(monotonicNs());
        pollfd pfd{m_fd, short(POLLIN | (m_writeBlocked ? POLLOUT : 0)), 0};
        timespec timeout{};
        timespec *timeoutPtr = nullptr;
        if (next >= 0) {
            // The clock is read again because pumpOutput() took time; a due time already past
            // gives a wait of 0. With next at -1 the null pointer lets ppoll() sleep until input
            // or a signal.
            const int64_t wait = std::max<int64_t>(0, next - monotonicNs());
            timeout.tv_sec = time_t(wait / 1000000000);
            timeout.tv_nsec = long(wait % 1000000000);
            timeoutPtr = &timeout;
        }
        const int rc = ppoll(&pfd, 1, timeoutPtr, &waitMask);
        if (rc <= 0)
            continue;  // time-out, or a signal (then *stop is set)
        if (pfd.revents & POLLIN) {
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n > 0) {
                onBytes(buf, int(n), monotonicNs());
                continue;
            }
        }
        if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            // A serial adapter that went away: wait instead of spinning.
            const timespec pause{0, 50000000};
            nanosleep(&pause, nullptr);
        }
    }
}
