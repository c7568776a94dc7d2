#include "link/ReplyWait.h"
#include "link/SerialTexts.h"
#include "link/QtSerialLink.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSerialPort>

#include <algorithm>

namespace {
// The serial port through Qt's serial port class: the transport where the
// system's terminal interface is not at hand, and on Linux one to compare
// with it (ZUDURED_SERIAL=qt). Raw bytes, 8 data bits, even parity, 1 stop
// bit, no flow control; Qt takes the port for this program alone (a lock
// file and, on Unix, exclusive mode).
class QtSerialTransport : public Transport {
public:
    explicit QtSerialTransport(const TCommSetup &setup) : m_setup(setup) {}
    ~QtSerialTransport() override { close(); }

    void open() override
    {
        close();
        m_location = serialtext::portLocation(m_setup);
        m_baud = serialtext::bitRate(m_setup);

        m_port.setPortName(m_location);
        if (!m_port.open(QIODevice::ReadWrite))
            throw openFailure();
        // Each setting is tried, the first refusal kept.
        QString refusal;
        const auto keepRefusal = [&](bool taken) {
            if (!taken && refusal.isEmpty())
                refusal = m_port.errorString();
        };
        keepRefusal(m_port.setBaudRate(m_baud));
        keepRefusal(m_port.setDataBits(QSerialPort::Data8));
        keepRefusal(m_port.setParity(QSerialPort::EvenParity));
        keepRefusal(m_port.setStopBits(QSerialPort::OneStop));
        keepRefusal(m_port.setFlowControl(QSerialPort::NoFlowControl));
        // A pseudo-terminal has no line (it keeps no parity, and Qt then
        // says the parity was refused): what it refuses does not matter there.
        if (!refusal.isEmpty() && !isPseudoTerminal()) {
            close();
            throw LinkFailure(LinkErrorKind::Refused, serialtext::lineRefused(m_location, m_baud, refusal));
        }
        // Not every adapter (nor a pseudo-terminal) has modem lines; holding
        // them off is best effort.
        m_port.setDataTerminalReady(false);
        m_port.setRequestToSend(false);
        m_port.clearError();
        m_port.clear();
    }

    void close() override
    {
        if (m_port.isOpen())
            m_port.close();
        m_port.clearError();
    }

    bool isOpen() const override { return m_port.isOpen(); }
    void setHost(LinkHost &host) override { m_host = &host; }

    void send(const FrameBuffer &frame, int length, const QByteArray *) override
    {
        // Whatever waits unread is a reply to an earlier request.
        dropInput();
        m_port.clear(QSerialPort::Output);
        m_sentCount = length;
        const QDeadlineTimer deadline(100 * length + 1000);
        if (m_port.write(reinterpret_cast<const char *>(frame.data()), length) != length)
            throw LinkFailure(LinkErrorKind::Lost, serialtext::lost(m_location));
        while (m_port.bytesToWrite() > 0) {
            if (deadline.hasExpired())
                throw LinkFailure(LinkErrorKind::TimedOut, serialtext::writeTimedOut(m_location));
            if (!m_port.waitForBytesWritten(int(deadline.remainingTime())))
                throwIfLost();
        }
    }

    // As the terminal interface's transport: back as soon as the expected
    // count is in, or when the time-out for that count has passed.
    int receive(FrameBuffer &frame, int expectedCount, QByteArray *line) override
    {
        if (line)
            line->clear();
        const QDeadlineTimer deadline(SerialReadTimeoutMs(m_sentCount, expectedCount, m_baud, m_setup.TimeOut));
        m_sentCount = 0;
        int count = 0;
        char chunk[kFrameBufSize];
        while (count < expectedCount) {
            const qint64 n = m_port.read(chunk, expectedCount - count);
            if (n < 0)
                throw LinkFailure(LinkErrorKind::Lost, serialtext::lost(m_location));
            // The line never delivers NUL bytes.
            for (qint64 i = 0; i < n; ++i)
                if (chunk[i] != 0)
                    frame[size_t(count++)] = uint8_t(chunk[i]);
            if (n > 0)
                continue;
            if (deadline.hasExpired())
                break;
            waitForInput(deadline);
        }
        return count;
    }

    int settle(int firstQuietMs, int quietMs, int boundMs) override
    {
        const QDeadlineTimer bound(boundMs);
        QDeadlineTimer quiet(firstQuietMs);
        int dropped = 0;
        for (;;) {
            const int n = dropInput();
            if (n > 0) {
                dropped += n;
                quiet.setRemainingTime(quietMs);
                continue;
            }
            if (quiet.hasExpired() || bound.hasExpired())
                return dropped;
            waitForInput(std::min(quiet, bound));
        }
    }

private:
    bool isPseudoTerminal() const
    {
        return QFileInfo(m_location).canonicalFilePath().startsWith(QLatin1String("/dev/pts/"));
    }

    // Waits for bytes up to one slice, and never past the deadline; the
    // caller reads and looks at the deadline again.
    void waitForInput(const QDeadlineTimer &deadline)
    {
        if (m_port.waitForReadyRead(replywait::slice(deadline)))
            return;
        throwIfLost();
        replywait::checkAbandoned(m_host);
    }

    // Reads and drops what waits; returns how many bytes.
    int dropInput()
    {
        const int n = int(m_port.readAll().size());
        throwIfLost();
        return n;
    }

    void throwIfLost()
    {
        const QSerialPort::SerialPortError error = m_port.error();
        if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError)
            throw LinkFailure(LinkErrorKind::Lost, serialtext::lost(m_location));
    }

    // Qt tells no system error number.
    LinkFailure openFailure() const
    {
        switch (m_port.error()) {
        case QSerialPort::DeviceNotFoundError:
            return LinkFailure(LinkErrorKind::Missing, serialtext::missing(m_location));
        case QSerialPort::PermissionError: {
            // Qt says so both when the port is taken and when the user may
            // not open it: a port the user may read and write is taken.
            const QFileInfo port(m_location);
            if (port.isReadable() && port.isWritable())
                return LinkFailure(LinkErrorKind::Busy, serialtext::busy(m_location));
            return LinkFailure(LinkErrorKind::NoPermission,
                               SerialPermissionText(m_location, FileGroupName(m_location)));
        }
        default:
            return LinkFailure(LinkErrorKind::Refused, serialtext::cannotOpen(m_location, m_port.errorString()));
        }
    }

    const TCommSetup &m_setup;
    QString m_location;
    int m_baud = 9600;
    int m_sentCount = 0;    // the last request, until its reply is read
    LinkHost *m_host = nullptr;
    QSerialPort m_port;
};
} // namespace

std::unique_ptr<Transport> makeQSerialPortTransport(const TCommSetup &setup)
{
    return std::make_unique<QtSerialTransport>(setup);
}
