#include "SerialLine.h"

#include "CustomBaud.h"
#include "StandardSpeed.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString busyText()
{
    return QStringLiteral("the line is busy: another program (a comm server or the tool) is using it");
}

} // namespace

SerialLine::SerialLine(const QString &path, QObject *parent) : QObject(parent), m_path(path)
{
}

SerialLine::~SerialLine()
{
    close();
}

bool SerialLine::open(QString &error)
{
    close();
    const int fd = ::open(m_path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno == EBUSY ? busyText() : systemError();
        return false;
    }
    // The line is ours alone while open, as the tool takes it: an advisory
    // lock (which the tool and a second server respect) and exclusive mode.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK ? busyText() : systemError();
        ::close(fd);
        return false;
    }
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        error = QStringLiteral("not a serial line (%1)").arg(systemError());
        ::close(fd);
        return false;
    }
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CRTSCTS | HUPCL);
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    // VMIN 1: a read with nothing waiting says EAGAIN, and 0 only means hang-up.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        error = QStringLiteral("cannot set up the line (%1)").arg(systemError());
        ::close(fd);
        return false;
    }
    ::ioctl(fd, TIOCEXCL);
    m_fd = fd;
    m_notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SerialLine::onReadable);
    return true;
}

void SerialLine::close()
{
    if (m_notifier) {
        // May run inside the notifier's own signal.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_fd >= 0) {
        ::ioctl(m_fd, TIOCNXCL);
        ::close(m_fd);    // also ends the advisory lock
    }
    m_fd = -1;
}

bool SerialLine::apply(const LineSettings &s, QString &error, QString &warning)
{
    termios tio{};
    if (tcgetattr(m_fd, &tio) != 0) {
        error = systemError();
        return false;
    }
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    tio.c_cflag |= sizes[s.dataBits - 5];
    if (s.stopBits == 2)
        tio.c_cflag |= CSTOPB;
    const speed_t speed = standardSpeed(s.baud);
    if (speed != B0)
        cfsetspeed(&tio, speed);
    termios withParity = tio;
    switch (s.parity) {
    case 'E': withParity.c_cflag |= PARENB; break;
    case 'O': withParity.c_cflag |= PARENB | PARODD; break;
    case 'M': withParity.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 'S': withParity.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    if (tcsetattr(m_fd, TCSANOW, &withParity) != 0) {
        // Some pseudo-terminals refuse any parity; they carry bytes without it anyway.
        if (s.parity == 'N' || tcsetattr(m_fd, TCSANOW, &tio) != 0) {
            error = systemError();
            return false;
        }
        warning = QStringLiteral("the line takes no parity setting; served without");
    }
    if (speed == B0 && !setCustomBaud(m_fd, s.baud)) {
        error = QStringLiteral("the line does not take %1 baud (%2)").arg(s.baud).arg(systemError());
        return false;
    }
    return true;
}

void SerialLine::discardInput()
{
    if (m_fd >= 0)
        tcflush(m_fd, TCIFLUSH);
}

bool SerialLine::write(const QByteArray &bytes, int timeoutMs, QString &error)
{
    const QDeadlineTimer deadline(timeoutMs);
    int done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += int(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            error = systemError();
            return false;
        }
        if (deadline.hasExpired()) {
            error = QStringLiteral("the line takes no more data");
            return false;
        }
        pollfd pfd{m_fd, POLLOUT, 0};
        ::poll(&pfd, 1, int(qMin<qint64>(deadline.remainingTime(), 100)));
    }
    return true;
}

void SerialLine::onReadable()
{
    char buf[4096];
    QByteArray got;
    for (;;) {
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n > 0) {
            got.append(buf, int(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            break;
        // End of file or an error such as EIO: the other side is gone.
        const QString reason = n == 0 ? QStringLiteral("end of file") : systemError();
        close();
        if (!got.isEmpty())
            Q_EMIT received(got);
        Q_EMIT lost(reason);
        return;
    }
    if (!got.isEmpty())
        Q_EMIT received(got);
}
