// The serial device set-up the tool, the comm server and the simulator
// share. A pseudo-terminal carries no parity, so no test can show a byte
// with a bad parity bit being dropped; the line flags are checked instead,
// as computed and as a pseudo-terminal stores them.

#include "LineFlags.h"
#include "SerialDevice.h"

#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {
// A pseudo-terminal held open for the test; its slave stands for the port.
struct Pty {
    Pty()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            path = QByteArray(::ptsname(master));
    }
    ~Pty()
    {
        if (master >= 0)
            ::close(master);
    }
    int master = -1;
    QByteArray path;
};

LineFraming framing(int dataBits, char parity, int stopBits)
{
    LineFraming f;
    f.dataBits = dataBits;
    f.parity = parity;
    f.stopBits = stopBits;
    return f;
}

constexpr tcflag_t kFramingBits = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
constexpr tcflag_t kParityInput = INPCK | IGNPAR | PARMRK;
} // namespace

Q_DECLARE_METATYPE(LineFraming)

class TestSerialSetup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lineFlags_data()
    {
        QTest::addColumn<LineFraming>("framing");
        QTest::addColumn<uint>("cflag");    // the framing bits
        QTest::addColumn<uint>("iflag");    // the parity input bits
        // A byte with a bad parity bit is checked for and dropped.
        QTest::newRow("8E1, the display's line") << framing(8, 'E', 1) << uint(CS8 | PARENB) << uint(INPCK | IGNPAR);
        QTest::newRow("8O1") << framing(8, 'O', 1) << uint(CS8 | PARENB | PARODD) << uint(INPCK | IGNPAR);
        QTest::newRow("8M1") << framing(8, 'M', 1) << uint(CS8 | PARENB | PARODD | CMSPAR) << uint(INPCK | IGNPAR);
        QTest::newRow("8S1") << framing(8, 'S', 1) << uint(CS8 | PARENB | CMSPAR) << uint(INPCK | IGNPAR);
        QTest::newRow("7E2") << framing(7, 'E', 2) << uint(CS7 | PARENB | CSTOPB) << uint(INPCK | IGNPAR);
        // Without parity there is nothing to check.
        QTest::newRow("8N1") << framing(8, 'N', 1) << uint(CS8) << 0u;
        QTest::newRow("5N2") << framing(5, 'N', 2) << uint(CS5 | CSTOPB) << 0u;
        QTest::newRow("data bits out of range taken as 8") << framing(9, 'N', 1) << uint(CS8) << 0u;
    }
    void lineFlags()
    {
        QFETCH(LineFraming, framing);
        QFETCH(uint, cflag);
        QFETCH(uint, iflag);
        // Start from a cooked line with everything the raw line must clear.
        termios tio {};
        tio.c_iflag = ICRNL | IXON | IXOFF | IXANY | ISTRIP | PARMRK | INPCK;
        tio.c_oflag = OPOST;
        tio.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
        tio.c_cflag = CS7 | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL;
        setLineFlags(tio, framing);
        QCOMPARE(uint(tio.c_cflag & kFramingBits), cflag);
        QCOMPARE(uint(tio.c_iflag & kParityInput), iflag);
        QCOMPARE(uint(tio.c_iflag & (ICRNL | IXON | IXOFF | IXANY | ISTRIP)), 0u);
        QCOMPARE(uint(tio.c_oflag & OPOST), 0u);
        QCOMPARE(uint(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)), 0u);
        QCOMPARE(uint(tio.c_cflag & (CLOCAL | CREAD | CRTSCTS | HUPCL)), uint(CLOCAL | CREAD));
        QCOMPARE(int(tio.c_cc[VMIN]), 1);
        QCOMPARE(int(tio.c_cc[VTIME]), 0);
    }

    // The flags reach the device, and closing gives back what it had.
    void configureAndClose()
    {
        Pty pty;
        QVERIFY(!pty.path.isEmpty());
        const int probe = ::open(pty.path.constData(), O_RDWR | O_NOCTTY);
        QVERIFY(probe >= 0);
        termios before {};
        QVERIFY(::tcgetattr(probe, &before) == 0);
        {
            SerialDevice device;
            QVERIFY(device.open(pty.path.constData()));
            QVERIFY(device.isPseudoTerminal());
            // The pseudo-terminal takes the parity check but drops the
            // parity bit itself: the framing was not taken whole.
            QVERIFY(!device.configure(framing(8, 'E', 1)));
            QCOMPARE(device.failedStep(), SerialDevice::Step::Framing);
            termios now {};
            QVERIFY(::tcgetattr(probe, &now) == 0);
            QCOMPARE(uint(now.c_iflag & kParityInput), uint(INPCK | IGNPAR));
            QCOMPARE(uint(now.c_cflag & kFramingBits), uint(CS8));

            QVERIFY(device.configure(framing(8, 'N', 2)));
            QVERIFY(device.setRate(19200));
            QVERIFY(::tcgetattr(probe, &now) == 0);
            QCOMPARE(uint(now.c_iflag & kParityInput), 0u);
            QCOMPARE(uint(now.c_cflag & kFramingBits), uint(CS8 | CSTOPB));
            QCOMPARE(uint(now.c_lflag & ICANON), 0u);
            QCOMPARE(::cfgetospeed(&now), speed_t(B19200));
        }
        termios after {};
        QVERIFY(::tcgetattr(probe, &after) == 0);
        QCOMPARE(after.c_iflag, before.c_iflag);
        QCOMPARE(after.c_cflag, before.c_cflag);
        QCOMPARE(after.c_lflag, before.c_lflag);
        ::close(probe);
    }

    void openThatFails_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("error");
        QTest::newRow("no such device") << QByteArray("/dev/zudured-no-such-port") << int(SerialDevice::Step::Open)
                                        << ENOENT;
        QTest::newRow("not a terminal") << QByteArray("/dev/null") << int(SerialDevice::Step::Attributes) << ENOTTY;
    }
    void openThatFails()
    {
        QFETCH(QByteArray, path);
        QFETCH(int, step);
        QFETCH(int, error);
        SerialDevice device;
        QVERIFY(!device.open(path.constData()));
        QCOMPARE(int(device.failedStep()), step);
        QCOMPARE(device.error(), error);
        QVERIFY(!device.isOpen());
    }

    // One device for one holder: a second one finds it locked until the
    // first one closes it.
    void secondHolderIsRefused()
    {
        Pty pty;
        QVERIFY(!pty.path.isEmpty());
        SerialDevice first;
        SerialDevice second;
        QVERIFY(first.open(pty.path.constData()));
        QVERIFY(!second.open(pty.path.constData()));
        QVERIFY(second.failedStep() == SerialDevice::Step::Open || second.failedStep() == SerialDevice::Step::Lock);
        first.close();
        QVERIFY(second.open(pty.path.constData()));
    }
};

QTEST_GUILESS_MAIN(TestSerialSetup)
#include "tst_serialsetup.moc"
