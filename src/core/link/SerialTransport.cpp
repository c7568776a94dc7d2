#include "link/ReplyWait.h"
#include "link/SerialTexts.h"
#include "link/Transport.h"

#include "SerialDevice.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Programs that keep to the old convention (and the Qt serial port) mark a
// port they use with a lock file LCK..<name> in the lock directory, <name>
// being the path below /dev with '/' turned into '_'. A file whose owner
// still runs means the port is taken.
bool heldByLockFile(const QString &location)
{
    QStringList names;
    for (const QString &path : {location, QFileInfo(location).canonicalFilePath()}) {
        QString name = path.startsWith(QLatin1String("/dev/")) ? path.mid(5) : path;
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    for (const char *dir : {"/run/lock", "/var/lock"}) {
        for (const QString &name : names) {
            QFile lock(QLatin1String(dir) + QStringLiteral("/LCK..") + name);
            if (!lock.open(QIODevice::ReadOnly))
                continue;
            bool numeric = false;
            const qint64 pid = lock.read(64).split('\n').value(0).trimmed().toLongLong(&numeric);
            if (numeric && pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM))
                return true;
        }
    }
    return false;
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The serial port, driven through the system's terminal interface: raw
// bytes, 8 data bits, even parity, 1 stop bit, no flow control. The port is
// taken for this program alone while open (exclusive mode and an advisory
// lock on the device); nothing is written to disk on open or close.
class SerialTransport : public Transport {
public:
    explicit SerialTransport(const TCommSetup &setup) : m_setup(setup) {}
    ~SerialTransport() override { close(); }

    void open() override
    {
        close();
        m_location = serialtext::portLocation(m_setup);
        m_baud = serialtext::bitRate(m_setup);

        if (heldByLockFile(m_location))
            throw LinkFailure(LinkErrorKind::Busy, serialtext::busy(m_location));
        if (!m_device.open(QFile::encodeName(m_location).constData())) {
            const int error = m_device.error();
            switch (m_device.failedStep()) {
            case SerialDevice::Step::Open:
                throw LinkFailure(serialtext::openFailureKind(error), serialtext::openFailure(m_location, error), error);
            case SerialDevice::Step::Lock:
                throw LinkFailure(LinkErrorKind::Busy, serialtext::busy(m_location), error);
            default:
                throw LinkFailure(LinkErrorKind::Refused, serialtext::cannotOpen(m_location, systemText(error)), error);
            }
        }
        const int fd = m_device.fd();
        // 8 data bits, even parity, 1 stop bit. A pseudo-terminal has no
        // line: what it refuses does not matter there, but it keeps the
        // rate, for the program on its other side to see.
        const bool framed = m_device.configure(LineFraming{});
        const bool rated = (framed || m_device.isPseudoTerminal()) && m_device.setRate(m_baud);
        if (!(framed && rated) && !m_device.isPseudoTerminal()) {
            const int error = m_device.error();
            close();
            throw LinkFailure(LinkErrorKind::Refused, serialtext::lineRefused(m_location, m_baud, systemText(error)),
                              error);
        }
        // Not every adapter has modem lines; holding them off is best effort.
        int lines = TIOCM_DTR | TIOCM_RTS;
        ::ioctl(fd, TIOCMBIC, &lines);
        ::tcflush(fd, TCIOFLUSH);
    }

    void close() override { m_device.close(); }
    void setHost(LinkHost &host) override { m_host = &host; }

    bool isOpen() const override { return m_device.isOpen(); }

    void send(const FrameBuffer &frame, int length, const QByteArray *) override
    {
        // Whatever waits unread is a reply to an earlier request.
        ::tcflush(m_device.fd(), TCIOFLUSH);
        m_sentCount = length;
        const QDeadlineTimer deadline(100 * length + 1000);
        int done = 0;
        while (done < length) {
            const ssize_t n = ::write(m_device.fd(), frame.data() + done, size_t(length - done));
            if (n > 0) {
                done += int(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                throw lost(errno);
            if (deadline.hasExpired())
                throw LinkFailure(LinkErrorKind::TimedOut, serialtext::writeTimedOut(m_location));
            pollfd pfd{m_device.fd(), POLLOUT, 0};
            if (::poll(&pfd, 1, int(deadline.remainingTime())) > 0 && (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)))
                throw lost(0);
        }
    }

    // Returns as soon as the expected count is in, or when the time-out for
    // that count has passed. write() returns once the port has taken the
    // request, not once it has left the wire: the request's own wire time is
    // part of the time-out.
    int receive(FrameBuffer &frame, int expectedCount, QByteArray *line) override
    {
        if (line)
            line->clear();
        const QDeadlineTimer deadline(SerialReadTimeoutMs(m_sentCount, expectedCount, m_baud, m_setup.TimeOut));
        m_sentCount = 0;
        int count = 0;
        uint8_t chunk[kFrameBufSize];
        while (count < expectedCount) {
            const ssize_t n = ::read(m_device.fd(), chunk, size_t(expectedCount - count));
            if (n > 0) {
                // The line never delivers NUL bytes.
                for (ssize_t i = 0; i < n; ++i)
                    if (chunk[i] != 0)
                        frame[size_t(count++)] = chunk[i];
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR))
                throw lost(n == 0 ? 0 : errno);
            if (deadline.hasExpired())
                break;
            pollfd pfd{m_device.fd(), POLLIN, 0};
            const int ready = ::poll(&pfd, 1, replywait::slice(deadline));
            if (ready < 0 && errno != EINTR)
                throw lost(errno);
            if (ready > 0 && !(pfd.revents & POLLIN))
                throw lost(0);
            if (ready <= 0)
                replywait::checkAbandoned(m_host);
        }
        return count;
    }

    int settle(int firstQuietMs, int quietMs, int boundMs) override
    {
        const QDeadlineTimer bound(boundMs);
        QDeadlineTimer quiet(firstQuietMs);
        int dropped = 0;
        uint8_t chunk[256];
        for (;;) {
            const ssize_t n = ::read(m_device.fd(), chunk, sizeof chunk);
            if (n > 0) {
                dropped += int(n);
                quiet.setRemainingTime(quietMs);
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR))
                throw lost(n == 0 ? 0 : errno);
            if (quiet.hasExpired() || bound.hasExpired())
                return dropped;
            pollfd pfd{m_device.fd(), POLLIN, 0};
            const int ready = ::poll(&pfd, 1, int(std::min(quiet.remainingTime(), bound.remainingTime())));
            if (ready < 0 && errno != EINTR)
                throw lost(errno);
            if (ready > 0 && !(pfd.revents & POLLIN))
                throw lost(0);
        }
    }

private:
    // The port went away; `error` is the system's word when it said one.
    LinkFailure lost(int error) const { return LinkFailure(LinkErrorKind::Lost, serialtext::lost(m_location), error); }

    const TCommSetup &m_setup;
    QString m_location;
    int m_baud = 9600;
    int m_sentCount = 0;    // the last request, until its reply is read
    SerialDevice m_device;
    LinkHost *m_host = nullptr;
};
} // namespace

std::unique_ptr<Transport> makeSerialTransport(const TCommSetup &setup)
{
    return std::make_unique<SerialTransport>(setup);
}
