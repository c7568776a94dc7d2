/*
 * Runs one serial line from the event loop. open() claims the device and sets up a notifier,
 * apply() then gives it a client's framing and rate, and write() sends while blocking for a
 * limited time. Arriving bytes are handed on through received(). When reading finds the other side
 * gone, the line closes itself and reports lost(), and needs another open() before further use.
 */
#include "SerialLine.h"

#include "SerialDevice.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

QString systemError(int error = errno)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString busyText()
{
    return QStringLiteral("the line is busy: another program (a comm server or the tool) is using it");
}

// The baud rate is not part of the framing; apply() sets it in a separate step.
LineFraming framingOf(const LineSettings &s)
{
    LineFraming framing;
    framing.dataBits = s.dataBits;
    framing.parity = s.parity;
    framing.stopBits = s.stopBits;
    return framing;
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
    // Makes open() usable again on an open line, without leaving a second notifier behind.
    close();
    // The line is ours alone while open, as the tool takes it.
    if (!m_device.open(m_path.toLocal8Bit().constData())) {
        const int code = m_device.error();
        // Another user of the line can show up at either step: as EBUSY when opening or as
        // EWOULDBLOCK when locking.
        switch (m_device.failedStep()) {
        case SerialDevice::Step::Open: error = code == EBUSY ? busyText() : systemError(code); break;
        case SerialDevice::Step::Lock: error = code == EWOULDBLOCK ? busyText() : systemError(code); break;
        default: error = QStringLiteral("not a serial line (%1)").arg(systemError(code)); break;
        }
        return false;
    }
    // Raw, 8 bits without parity, until a client's login says how the line runs.
    LineFraming untilLogin;
    untilLogin.parity = 'N';
    if (!m_device.configure(untilLogin)) {
        error = QStringLiteral("cannot set up the line (%1)").arg(systemError(m_device.error()));
        m_device.close();
        return false;
    }
    m_notifier = new QSocketNotifier(qintptr(m_device.fd()), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SerialLine::onReadable);
    return true;
}

void SerialLine::close()
{
    // The notifier is switched off before the device closes, so it does not go on watching a
    // closed descriptor.
    if (m_notifier) {
        // May run inside the notifier's own signal.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    m_device.close();
}

// `warning` is written only when parity had to be given up, so the caller passes it in empty. Data
// and stop bits stay as asked in that second try.
bool SerialLine::apply(const LineSettings &s, QString &error, QString &warning)
{
    LineFraming framing = framingOf(s);
    if (!m_device.configure(framing)) {
        // Some pseudo-terminals refuse any parity; they carry bytes without it anyway.
        framing.parity = 'N';
        if (s.parity == 'N' || !m_device.configure(framing)) {
            error = systemError(m_device.error());
            return false;
        }
        warning = QStringLiteral("the line takes no parity setting; served without");
    }
    // A failure here comes after the new framing has already been set.
    if (!m_device.setRate(s.baud)) {
        error = QStringLiteral("the line does not take %1 baud (%2)").arg(s.baud).arg(systemError(m_device.error()));
        return false;
    }
    return true;
}

void SerialLine::discardInput()
{
    if (m_device.fd() >= 0)
        tcflush(m_device.fd(), TCIFLUSH);
}

// Holds up the event loop while it waits. On false, part of the bytes may already have gone out.
bool SerialLine::write(const QByteArray &bytes, int timeoutMs, QString &error)
{
    const QDeadlineTimer deadline(timeoutMs);
    int done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_device.fd(), bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += int(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            error = systemError();
            return false;
        }
        // Checked only after a write attempt, so even a timeout of 0 gets one try.
        if (deadline.hasExpired()) {
            error = QStringLiteral("the line takes no more data");
            return false;
        }
        pollfd pfd{m_device.fd(), POLLOUT, 0};
        ::poll(&pfd, 1, int(qMin<qint64>(deadline.remainingTime(), 100)));
    }
    return true;
}

void SerialLine::onReadable()
{
    char buf[4096];
    QByteArray got;
    for (;;) {
        const ssize_t n = ::read(m_device.fd(), buf, sizeof buf);
        if (n > 0) {
            got.append(buf, int(n));
            continue;
        }
        // Nothing more to read for now. After EINTR the waiting bytes make the notifier fire
        // again.
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            break;
        // End of file or an error such as EIO: the other side is gone.
        const QString reason = n == 0 ? QStringLiteral("end of file") : systemError();
        // The reason is taken first because closing may change errno. Closing before the signals
        // lets a receiver open the line again from its handler, and the last bytes are still
        // delivered ahead of lost().
        close();
        if (!got.isEmpty())
            Q_EMIT received(got);
        Q_EMIT lost(reason);
        return;
    }
    if (!got.isEmpty())
        Q_EMIT received(got);
}
