#include "settings/ZavError.h"
#include "link/SerialBitRate.h"
#include "link/Transport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Linux numbers the pseudo-terminal slaves under these major numbers.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;

bool isPseudoTerminal(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    const unsigned major = ::major(info.st_rdev);
    return major >= kPtySlaveMajorFirst && major <= kPtySlaveMajorLast;
}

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
        const QString name = m_setup.COMPort.trimmed();
        if (name.isEmpty())
            throw ZavError(QStringLiteral("No serial port is selected."));
        m_location = name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
        m_baud = BaudFromName(m_setup.Baud, m_setup.CustomBaud);
        if (m_baud <= 0)
            throw ZavError(QStringLiteral("The baud rate %1 is not valid.").arg(m_baud));

        if (heldByLockFile(m_location))
            throw ZavError(busyText());
        const int fd = ::open(QFile::encodeName(m_location).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            throw ZavError(openFailureText(errno));
        m_fd = fd;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close();
            throw ZavError(busyText());
        }
        termios tio {};
        if (::tcgetattr(fd, &tio) != 0) {
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            close();
            throw ZavError(QStringLiteral("The serial port %1 cannot be opened: %2").arg(m_location, reason));
        }
        ::ioctl(fd, TIOCEXCL);
        m_original = tio;
        m_restore = true;

        ::cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD | PARENB;
        tio.c_cflag &= ~(PARODD | CSTOPB | CRTSCTS | HUPCL);
        tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
        tio.c_iflag |= IGNPAR;    // a byte with a parity error is dropped, not reported
        // VMIN 1: a read with nothing waiting says EAGAIN, and 0 only means hang-up.
        tio.c_cc[VMIN] = 1;
        tio.c_cc[VTIME] = 0;
        // A pseudo-terminal has no line: what it refuses does not matter there.
        const bool lineSet = ::tcsetattr(fd, TCSANOW, &tio) == 0 && SetSerialBitRate(fd, m_baud);
        if (!lineSet && !isPseudoTerminal(fd)) {
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            close();
            throw ZavError(QStringLiteral("The serial port %1 does not accept %2 baud, 8 data bits, even parity, "
                                          "1 stop bit: %3")
                               .arg(m_location)
                               .arg(m_baud)
                               .arg(reason));
        }
        // Not every adapter has modem lines; holding them off is best effort.
        int lines = TIOCM_DTR | TIOCM_RTS;
        ::ioctl(fd, TIOCMBIC, &lines);
        ::tcflush(fd, TCIOFLUSH);
    }

    void close() override
    {
        if (m_fd < 0)
            return;
        if (m_restore)
            ::tcsetattr(m_fd, TCSANOW, &m_original);
        ::ioctl(m_fd, TIOCNXCL);
        ::close(m_fd);    // also ends the advisory lock
        m_fd = -1;
        m_restore = false;
    }

    bool isOpen() const override { return m_fd >= 0; }

    void send(const FrameBuffer &frame, int length, const QByteArray *) override
    {
        // Whatever waits unread is a reply to an earlier request.
        ::tcflush(m_fd, TCIOFLUSH);
        m_sentCount = length;
        const QDeadlineTimer deadline(100 * length + 1000);
        int done = 0;
        while (done < length) {
            const ssize_t n = ::write(m_fd, frame.data() + done, size_t(length - done));
            if (n > 0) {
                done += int(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                throw ZavError(lostText());
            if (deadline.hasExpired())
                throw ZavError(QStringLiteral("Writing to the serial port %1 timed out.").arg(m_location));
            pollfd pfd{m_fd, POLLOUT, 0};
            if (::poll(&pfd, 1, int(deadline.remainingTime())) > 0 && (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)))
                throw ZavError(lostText());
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
            const ssize_t n = ::read(m_fd, chunk, size_t(expectedCount - count));
            if (n > 0) {
                // The line never delivers NUL bytes.
                for (ssize_t i = 0; i < n; ++i)
                    if (chunk[i] != 0)
                        frame[size_t(count++)] = chunk[i];
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR))
                throw ZavError(lostText());
            if (deadline.hasExpired())
                break;
            pollfd pfd{m_fd, POLLIN, 0};
            const int ready = ::poll(&pfd, 1, int(deadline.remainingTime()));
            if (ready < 0 && errno != EINTR)
                throw ZavError(lostText());
            if (ready > 0 && !(pfd.revents & POLLIN))
                throw ZavError(lostText());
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
            const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
            if (n > 0) {
                dropped += int(n);
                quiet.setRemainingTime(quietMs);
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR))
                throw ZavError(lostText());
            if (quiet.hasExpired() || bound.hasExpired())
                return dropped;
            pollfd pfd{m_fd, POLLIN, 0};
            const int ready = ::poll(&pfd, 1, int(std::min(quiet.remainingTime(), bound.remainingTime())));
            if (ready < 0 && errno != EINTR)
                throw ZavError(lostText());
            if (ready > 0 && !(pfd.revents & POLLIN))
                throw ZavError(lostText());
        }
    }

private:
    QString openFailureText(int error) const
    {
        switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return QStringLiteral("The serial port %1 does not exist. Check the port name in the link setup and "
                                  "that the adapter is plugged in.")
                .arg(m_location);
        case EACCES:
        case EPERM:
            return SerialPermissionText(m_location, FileGroupName(m_location));
        case EBUSY:
            return busyText();
        default:
            return QStringLiteral("The serial port %1 cannot be opened: %2")
                .arg(m_location, QString::fromLocal8Bit(std::strerror(error)));
        }
    }

    QString busyText() const
    {
        return QStringLiteral("The serial port %1 is busy: another program is using it. Close that program and try "
                              "again.")
            .arg(m_location);
    }

    QString lostText() const
    {
        return QStringLiteral("The connection to the device was lost: the serial port %1 went away (adapter "
                              "unplugged or device switched off?). Check the connection and try again.")
            .arg(m_location);
    }

    const TCommSetup &m_setup;
    QString m_location;
    int m_baud = 9600;
    int m_sentCount = 0;    // the last request, until its reply is read
    int m_fd = -1;
    termios m_original {};
    bool m_restore = false;
};
} // namespace

std::unique_ptr<Transport> makeSerialTransport(const TCommSetup &setup)
{
    return std::make_unique<SerialTransport>(setup);
}
