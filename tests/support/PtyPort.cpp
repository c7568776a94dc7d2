/*
 * Talks to a terminal device through a non-blocking descriptor, with poll() doing the waiting.
 * exchange() is one request and its reply: it flushes old input, writes, then collects bytes. m_fd
 * is -1 while closed, and open() closes an earlier descriptor first.
 */
#include "PtyPort.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

PtyPort::~PtyPort()
{
    close();
}

bool PtyPort::open(const QString &path)
{
    close();
    m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0)
        return false;
    termios tio{};
    tcgetattr(m_fd, &tio);
    // Raw mode keeps the terminal from echoing bytes or translating carriage returns, which would
    // alter the data.
    cfmakeraw(&tio);
    tcsetattr(m_fd, TCSANOW, &tio);
    return true;
}

void PtyPort::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool PtyPort::write(const QByteArray &bytes)
{
    int done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (n > 0)
            done += int(n);
        else {
            // Nothing was taken: wait up to 100 ms for room, then try the same bytes again.
            pollfd pfd{m_fd, POLLOUT, 0};
            ::poll(&pfd, 1, 100);
        }
    }
    return true;
}

QByteArray PtyPort::read(int expectedLength, int timeoutMs)
{
    QByteArray out;
    const QDeadlineTimer deadline(timeoutMs);
    char buf[2048];
    // The result can be shorter than expected when time runs out, or longer, since one read takes
    // what is waiting, up to 2048 bytes.
    while (out.size() < expectedLength && !deadline.hasExpired()) {
        pollfd pfd{m_fd, POLLIN, 0};
        if (::poll(&pfd, 1, int(deadline.remainingTime())) <= 0)
            continue;
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n > 0)
            out.append(buf, int(n));
    }
    return out;
}

QByteArray PtyPort::exchange(const QByteArray &request, int expectedLength, int timeoutMs)
{
    tcflush(m_fd, TCIFLUSH);
    if (!write(request))
        return {};
    return read(expectedLength, timeoutMs);
}
