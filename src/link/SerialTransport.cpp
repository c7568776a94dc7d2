/*
 * Carries frames to and from the device over a serial port, using blocking calls with deadlines.
 * open resolves the name and baud rate and sets up the line; after that send empties the port and
 * writes a frame, and receive collects the answer. Failures are thrown as ZavError with a text for
 * the operator, while a silent device merely gives a short count from receive.
 */
#include "app/ZavError.h"
#include "link/Transport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSerialPort>

#include <cerrno>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
// Linux numbers the pseudo-terminal slaves under these major numbers.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;

// Tells by the device's major number, not its path, and stat follows symbolic links, so a link to
// /dev/pts/3 (major 136) counts too. If stat fails the answer is false and the strict line check
// in open applies.
bool isPseudoTerminal(const QString &location)
{
    struct stat info {};
    if (::stat(QFile::encodeName(location).constData(), &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    const unsigned major = ::major(info.st_rdev);
    return major >= kPtySlaveMajorFirst && major <= kPtySlaveMajorLast;
}

class SerialTransport : public Transport {
public:
    explicit SerialTransport(const TCommSetup &setup) : m_setup(setup) {}

    void open() override
    {
        const QString name = m_setup.COMPort.trimmed();
        if (name.isEmpty())
            throw ZavError(QStringLiteral("No serial port is selected."));
        // "ttyUSB0" becomes "/dev/ttyUSB0", while a name that starts with a slash is used
        // unchanged.
        m_location = name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
        m_baud = BaudFromName(m_setup.Baud, m_setup.CustomBaud);
        if (m_baud <= 0)
            throw ZavError(QStringLiteral("The baud rate %1 is not valid.").arg(m_baud));

        m_port.setPortName(m_location);
        if (!m_port.open(QIODevice::ReadWrite))
            throw ZavError(openFailureText());

        // A pseudo-terminal has no line: it refuses parity and modem lines,
        // which does not matter there.
        const bool pty = isPseudoTerminal(m_location);
        // The settings come after opening because only then does the device itself accept or
        // refuse them. The chain stops at the first refusal, so errorString describes that one.
        const bool lineSet = m_port.setBaudRate(m_baud) && m_port.setDataBits(QSerialPort::Data8)
                             && m_port.setParity(QSerialPort::EvenParity) && m_port.setStopBits(QSerialPort::OneStop)
                             && m_port.setFlowControl(QSerialPort::NoFlowControl);
        if (!lineSet && !pty) {
            // The reason is fetched before close, which resets the error string.
            const QString reason = m_port.errorString();
            m_port.close();
            throw ZavError(QStringLiteral("The serial port %1 does not accept %2 baud, 8 data bits, even parity, "
                                          "1 stop bit: %3")
                               .arg(m_location)
                               .arg(m_baud)
                               .arg(reason));
        }
        // Not every adapter has modem lines; holding them off is best effort.
        m_port.setDataTerminalReady(false);
        m_port.setRequestToSend(false);
        // A refused setting or modem line that was tolerated above must not linger as the port's
        // error.
        m_port.clearError();
    }

    void close() override { m_port.close(); }
    bool isOpen() const override { return m_port.isOpen(); }

    void send(const FrameBuffer &frame, int length, const QByteArray *) override
    {
        // Leftover input from an earlier exchange is dropped, so the next receive does not take it
        // for the answer to this frame.
        m_port.clear(QSerialPort::AllDirections);
        m_port.clearError();
        if (m_port.write(reinterpret_cast<const char *>(frame.data()), length) != length)
            throw ZavError(lostText());
        // 100 ms per byte plus one second for the whole frame: 10 bytes get 2000 ms. write only
        // queues the bytes; the loop below waits until they have left the queue.
        QDeadlineTimer deadline(100 * length + 1000);
        while (m_port.bytesToWrite() > 0) {
            if (!m_port.waitForBytesWritten(int(deadline.remainingTime()))) {
                if (m_port.error() == QSerialPort::TimeoutError || deadline.hasExpired())
                    throw ZavError(QStringLiteral("Writing to the serial port %1 timed out.").arg(m_location));
                throw ZavError(lostText());
            }
        }
    }

    // Returns fewer than expectedCount bytes on a timeout and throws when the connection is lost,
    // so callers must check the count. expectedCount must not exceed the size of frame.
    int receive(FrameBuffer &frame, int expectedCount, QByteArray *line) override
    {
        if (line)
            line->clear();
        // One deadline covers the whole answer and is not renewed by arriving bytes. Input already
        // buffered is still read after it expires, since bytesAvailable is tested first.
        QDeadlineTimer deadline(SerialReadTimeoutMs(expectedCount, m_baud, m_setup.TimeOut));
        int count = 0;
        while (count < expectedCount) {
            if (m_port.bytesAvailable() == 0) {
                if (deadline.hasExpired())
                    break;
                if (!m_port.waitForReadyRead(int(deadline.remainingTime()))) {
                    if (m_port.error() != QSerialPort::TimeoutError)
                        throw ZavError(lostText());
                    m_port.clearError();
                    break;
                }
                // A vanished device also shows as data ready with nothing to read.
                if (m_port.bytesAvailable() == 0)
                    throw ZavError(lostText());
            }
            // Asking for the missing bytes only keeps frame from overrunning. Dropped NULs are not
            // counted: 5 bytes with one NUL give 4, and the loop goes on for another.
            const QByteArray chunk = m_port.read(expectedCount - count);
            for (char byte : chunk) {
                // The line never delivers NUL bytes.
                if (byte != '\0')
                    frame[size_t(count++)] = uint8_t(byte);
            }
        }
        return count;
    }

private:
    QString openFailureText() const
    {
        switch (m_port.error()) {
        case QSerialPort::DeviceNotFoundError:
            return QStringLiteral("The serial port %1 does not exist. Check the port name in the link setup and "
                                  "that the adapter is plugged in.")
                .arg(m_location);
        case QSerialPort::PermissionError:
            // Qt reports PermissionError both for missing rights and for a port in use. access
            // tells them apart: EACCES means missing rights, anything else is reported as busy.
            if (::access(QFile::encodeName(m_location).constData(), R_OK | W_OK) != 0 && errno == EACCES)
                return SerialPermissionText(m_location, FileGroupName(m_location));
            return QStringLiteral("The serial port %1 is busy: another program is using it. Close that program "
                                  "and try again.")
                .arg(m_location);
        default:
            return QStringLiteral("The serial port %1 cannot be opened: %2").arg(m_location, m_port.errorString());
        }
    }

    // The port reports a vanished device with a misleading text of its own.
    QString lostText() const
    {
        return QStringLiteral("The connection to the device was lost: the serial port %1 went away (adapter "
                              "unplugged or device switched off?). Check the connection and try again.")
            .arg(m_location);
    }

    // A reference, so the setup must outlive the transport. A changed TimeOut counts from the next
    // receive, a changed port or baud rate from the next open.
    const TCommSetup &m_setup;
    QSerialPort m_port;
    QString m_location;
    int m_baud = 9600;
};
} // namespace

std::unique_ptr<Transport> makeSerialTransport(const TCommSetup &setup)
{
    // No device is touched here; that waits for open.
    return std::make_unique<SerialTransport>(setup);
}
