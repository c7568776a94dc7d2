// The link setup's port list and its presence check, without widgets:
// pseudo-terminals stand in for serial adapters (the system's port list
// does not show them, so the by-id names are links made by the test).
#include "DevicePeer.h"
#include "UnusedPort.h"
#include "LoopbackDevice.h"

#include "device/LinkCheck.h"
#include "link/PortList.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {
// A pseudo-terminal held open for the test; its slave is the "device".
struct Pty {
    Pty()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            path = QString::fromLocal8Bit(ptsname(master));
    }
    ~Pty()
    {
        if (master >= 0)
            ::close(master);
    }
    int master = -1;
    QString path;
};

PortEntry entry(const QString &name, bool usb = false, const QString &byId = QString())
{
    PortEntry e;
    e.portName = name;
    e.systemLocation = QStringLiteral("/dev/") + name;
    e.usb = usb;
    e.byIdPath = byId;
    return e;
}

QStringList names(const QList<PortEntry> &entries)
{
    QStringList result;
    for (const PortEntry &e : entries)
        result << ports::entryName(e);
    return result;
}

TCommSetup loopbackSetup()
{
    TCommSetup setup;
    setup.COMPort = QStringLiteral("loopback");
    setup.TimeOut = 50;
    return setup;
}
} // namespace

Q_DECLARE_METATYPE(PortEntry)

class TestPortSetup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each link of the by-id folder names the device it leads to; the port
    // list gives its entries those names, and they are what is stored.
    void byIdNames()
    {
        Pty usb, other, unnamed;
        QVERIFY(!usb.path.isEmpty() && !other.path.isEmpty() && !unnamed.path.isEmpty());
        QTemporaryDir byId;
        const QString usbLink = byId.filePath(QStringLiteral("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));
        const QString otherLink = byId.filePath(QStringLiteral("usb-1a86_USB_Serial-if00-port0"));
        QVERIFY(QFile::link(usb.path, usbLink));
        QVERIFY(QFile::link(other.path, otherLink));
        // A second link to the same device and a plain file are left out.
        QVERIFY(QFile::link(usb.path, byId.filePath(QStringLiteral("usb-zz-second-if00-port0"))));
        QFile plain(byId.filePath(QStringLiteral("notes")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();

        const QHash<QString, QString> links = ports::byIdLinks(byId.path());
        QCOMPARE(links.size(), 2);
        QCOMPARE(links.value(usb.path), usbLink);

        QList<PortEntry> entries;
        for (const Pty *pty : {&usb, &other, &unnamed}) {
            PortEntry e;
            e.portName = QFileInfo(pty->path).fileName();
            e.systemLocation = pty->path;
            entries << e;
        }
        ports::attachByIdNames(entries, links);
        QCOMPARE(entries.at(0).byIdPath, usbLink);
        QCOMPARE(entries.at(1).byIdPath, otherLink);
        QVERIFY(entries.at(2).byIdPath.isEmpty());
        QCOMPARE(ports::entryName(entries.at(0)), usbLink);
        QCOMPARE(ports::entryName(entries.at(2)), entries.at(2).portName);
        // The device path and the port name find the entry of the by-id name.
        QCOMPARE(ports::findEntry(entries, usb.path), 0);
        QCOMPARE(ports::findEntry(entries, entries.at(1).portName), 1);
        QCOMPARE(ports::findEntry(entries, usbLink.toUpper()), 0);
        QCOMPARE(ports::findEntry(entries, QStringLiteral("/dev/ttyNOTHERE")), -1);
        QCOMPARE(ports::findEntry(entries, QString()), -1);

        QVERIFY(ports::byIdLinks(byId.filePath(QStringLiteral("missing"))).isEmpty());
    }

    void details_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("byId");
        QTest::addColumn<QString>("expected");
        QTest::newRow("adapter with by-id name")
            << "FT232R USB UART" << "FTDI" << "A50285BI" << "/dev/serial/by-id/usb-FTDI-if00-port0"
            << "ttyUSB0, FT232R USB UART, FTDI, serial A50285BI";
        QTest::newRow("no by-id name") << "FT232R USB UART" << "FTDI" << "" << ""
                                       << "FT232R USB UART, FTDI";
        QTest::newRow("maker as description") << "FTDI" << "FTDI" << "" << "" << "FTDI";
        QTest::newRow("nothing known") << "" << " " << "" << "" << "";
    }
    void details()
    {
        QFETCH(QString, description);
        QFETCH(QString, maker);
        QFETCH(QString, serial);
        QFETCH(QString, byId);
        QFETCH(QString, expected);
        PortEntry e = entry(QStringLiteral("ttyUSB0"), true, byId);
        e.description = description;
        e.manufacturer = maker;
        e.serialNumber = serial;
        QCOMPARE(ports::entryDetails(e), expected);
    }

    // A first start offers the first USB adapter, else the first port,
    // else nothing; never a port name of another system.
    void defaultPort_data()
    {
        QTest::addColumn<QList<PortEntry>>("listed");
        QTest::addColumn<QString>("expected");
        const QString byId = QStringLiteral("/dev/serial/by-id/usb-FTDI-if00-port0");
        QTest::newRow("USB adapter after built-in ports")
            << QList<PortEntry>{entry("ttyS1"), entry("ttyS0"), entry("ttyUSB0", true)} << "ttyUSB0";
        QTest::newRow("by-id name of the adapter")
            << QList<PortEntry>{entry("ttyS0"), entry("ttyUSB3", true, byId)} << byId;
        QTest::newRow("first of two adapters")
            << QList<PortEntry>{entry("ttyUSB1", true), entry("ttyACM0", true)} << "ttyACM0";
        QTest::newRow("built-in ports only") << QList<PortEntry>{entry("ttyS1"), entry("ttyS0")} << "ttyS0";
        QTest::newRow("no ports") << QList<PortEntry>{} << "";
    }
    void defaultPort()
    {
        QFETCH(QList<PortEntry>, listed);
        QFETCH(QString, expected);
        QCOMPARE(ports::defaultPortName(ports::sortedEntries(listed)), expected);
    }

    void sorting()
    {
        const QList<PortEntry> sorted =
            ports::sortedEntries({entry("COM2"), entry("COM10"), entry("com3"), entry("COM1")});
        QCOMPARE(names(sorted), (QStringList{"COM1", "COM10", "COM2", "com3"}));
    }

    // The presence check says what it found, on a link of its own.
    void checkFindsTheDisplay()
    {
        LoopbackDevice peer;
        TCommSetup setup = loopbackSetup();
        const LinkCheckResult result = checkLink(setup, peer.factory());
        QVERIFY2(result.found, qPrintable(result.text));
        QCOMPARE(result.text, QStringLiteral("ZAV display found at address 1 on loopback at 57600 baud."));
        QCOMPARE(peer.requests.size(), 1);
        QVERIFY(!peer.isOpen);
    }

    void checkReports_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cannot open") << 0 << "Cannot open loopback at 57600 baud: no such port";
        QTest::newRow("silent") << 1 << "No answer from address 1 on loopback at 57600 baud.";
        QTest::newRow("another device")
            << 2 << "A device at address 1 on loopback at 57600 baud answered, but not as a ZAV display "
                    "(signature 7, expected 33).";
    }
    void checkReports()
    {
        QFETCH(int, fault);
        QFETCH(QString, expected);
        LoopbackDevice peer;
        if (fault == 0)
            peer.openError = QStringLiteral("no such port");
        if (fault == 1)
            peer.replyFilter = [](const QByteArray &, const QByteArray &) { return QByteArray(); };
        if (fault == 2)
            peer.replyFilter = [](const QByteArray &, const QByteArray &) {
                return LoopbackDevice::shortReply(0xE1, 0, 0, 7);
            };
        TCommSetup setup = loopbackSetup();
        // However many attempts the settings allow, the check makes a few.
        setup.Retrying = 100;
        const LinkCheckResult result = checkLink(setup, peer.factory());
        QVERIFY(!result.found);
        QCOMPARE(result.text, expected);
        QVERIFY(peer.requests.size() <= kLinkCheckAttempts);
        QVERIFY(!peer.isOpen);
    }

    // Over a real pseudo-terminal with the serial transport; the settings
    // given are the ones tried, with custom baud and address as given.
    void checkOverPseudoTerminal()
    {
        DevicePeer peer;
        QVERIFY(peer.start());
        TCommSetup setup;
        setup.COMPort = peer.ptyPath();
        setup.Baud = QStringLiteral("Custom");
        setup.CustomBaud = 38400;
        const LinkCheckResult found = checkLink(setup);
        QVERIFY2(found.found, qPrintable(found.text));
        QCOMPARE(found.text, QStringLiteral("ZAV display found at address 1 on %1 at 38400 baud.").arg(peer.ptyPath()));

        setup.Address = 2;
        const LinkCheckResult other = checkLink(setup);
        QVERIFY(!other.found);
        QVERIFY2(other.text.startsWith(QStringLiteral("No answer from address 2 on ")), qPrintable(other.text));

        setup.COMPort = peer.ptyPath() + QStringLiteral("-gone");
        const LinkCheckResult missing = checkLink(setup);
        QVERIFY(!missing.found);
        QVERIFY2(missing.text.startsWith(QStringLiteral("Cannot open ")), qPrintable(missing.text));
    }

    void checkCommServerRefused()
    {
        // A port nobody listens on: the connection is refused at once.
        const quint16 port = unusedLocalPort();
        TCommSetup setup;
        setup.Type = 1;
        setup.TCPHost = QStringLiteral("127.0.0.1");
        setup.TCPPort = QString::number(port);
        const LinkCheckResult result = checkLink(setup);
        QVERIFY(!result.found);
        QVERIFY2(result.text.startsWith(QStringLiteral("Cannot open the comm server 127.0.0.1:%1: ").arg(port)),
                 qPrintable(result.text));
    }
};

QTEST_GUILESS_MAIN(TestPortSetup)
#include "tst_portsetup.moc"
