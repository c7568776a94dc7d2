/*
 * Sends queued bytes through a duplicated socket descriptor without blocking. write() and the
 * notifier both lead to writePending(), which sends until the queue is empty or the connection is
 * full, and leaves the notifier on only while bytes wait. finish() is the last call: the
 * connection is ended once the queue is empty, a write has failed or the time is up, and the
 * object then deletes itself.
 */
#include "OwedAnswers.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// A client that does not take its last answers is closed after this long.
constexpr int kFinishMs = 2000;
} // namespace

OwedAnswers::OwedAnswers(qintptr descriptor, QObject *parent)
    : QObject(parent), m_fd(::fcntl(int(descriptor), F_DUPFD_CLOEXEC, 0))
{
    // Without a descriptor there is no notifier either, so code that touches m_notifier must first
    // know that m_fd is valid.
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Write, this);
    m_notifier->setEnabled(false);
    connect(m_notifier, &QSocketNotifier::activated, this, &OwedAnswers::onWritable);
}

OwedAnswers::~OwedAnswers()
{
    // Only the duplicate goes: the connection itself stays with Qt's socket
    // unless finish() ended it.
    if (m_fd >= 0)
        ::close(m_fd);
}

// In TCP_CLOSE_WAIT the client's end of input has arrived while our side is still open; a reset
// connection is not in that state.
bool OwedAnswers::clientHalfClosed() const
{
    tcp_info info{};
    socklen_t size = sizeof info;
    return m_fd >= 0 && ::getsockopt(m_fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0
           && info.tcpi_state == TCP_CLOSE_WAIT;
}

void OwedAnswers::write(const QByteArray &bytes)
{
    if (m_fd < 0 || m_failed)
        return;
    m_pending += bytes;
    writePending();
}

void OwedAnswers::writePending()
{
    while (!m_pending.isEmpty() && !m_failed) {
        const ssize_t n = ::send(m_fd, m_pending.constData(), size_t(m_pending.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            m_pending.remove(0, qsizetype(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        else
            m_failed = true;
    }
    if (m_failed)
        m_pending.clear();
    m_notifier->setEnabled(!m_pending.isEmpty());
    if (m_finishing && m_pending.isEmpty())
        endConnection();
}

void OwedAnswers::onWritable()
{
    // A failed write also empties the queue and is followed by the signal, so failed() tells the
    // two cases apart.
    writePending();
    if (!m_finishing)
        Q_EMIT bytesWritten();
}

void OwedAnswers::finish()
{
    if (m_finishing)
        return;
    m_finishing = true;
    if (m_fd < 0) {
        deleteLater();
        return;
    }
    QTimer::singleShot(kFinishMs, this, &OwedAnswers::endConnection);
    writePending();
}

void OwedAnswers::endConnection()
{
    if (m_fd >= 0) {
        m_notifier->setEnabled(false);
        ::shutdown(m_fd, SHUT_WR);
        ::close(m_fd);
        m_fd = -1;
    }
    deleteLater();
}
