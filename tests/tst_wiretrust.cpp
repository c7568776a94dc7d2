// What a display may send and what a serial line may do to it: index echoes
// the display chooses, block replies sent twice, corrupted replies and
// replies that come after their time-out. zudured-cli against zav-sim, on
// a pseudo-terminal and through the comm server; the device session against
// a display in process for the late reply on a serial port.

#include "CliProcess.h"
#include "CommServerProcess.h"
#include "DevicePeer.h"
#include "RecordingLinkHost.h"
#include "SimProcess.h"
#include "TestFiles.h"
#include "ZavWire.h"

#include "device/DeviceSession.h"
#include "link/DeviceLink.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {
const QString kSerial = QStringLiteral("serial");
const QString kServer = QStringLiteral("server");

// A flash in which no two blocks are alike.
QByteArray structuredFlash(quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray flash(zavsim::ZavDevice::FlashSize, '\0');
    for (char &b : flash)
        b = char(random.bounded(256));
    return flash;
}

QByteArray patternPage(int salt)
{
    QByteArray page(512, '\0');
    for (int i = 0; i < page.size(); ++i)
        page[i] = char((i * 13 + salt) ^ (i >> 8));
    return page;
}

// A simulator with the given faults on a flash file of its own, reached
// directly or through a comm server.
struct Display {
    Display(const QString &flashPath, const QStringList &faults, const QString &via)
        : sim(QStringList{QStringLiteral("--flash"), flashPath} + faults)
    {
        if (!sim.start()) {
            error = sim.error();
            return;
        }
        if (via == kServer) {
            server = std::make_unique<CommServerProcess>(sim.ptyPath());
            if (!server->start())
                error = server->error();
        }
    }
    QStringList target() const
    {
        if (server)
            return {QStringLiteral("--server"), QStringLiteral("%1:%2").arg(server->host()).arg(server->port())};
        return {QStringLiteral("--port"), sim.ptyPath()};
    }

    SimProcess sim;
    std::unique_ptr<CommServerProcess> server;
    QString error;
};

// A session over a display in process on a pseudo-terminal.
struct SerialRig {
    explicit SerialRig(const QString &pty)
    {
        setup.COMPort = pty;
        setup.TimeOut = 100;
        setup.Retrying = 1;
    }
    TCommSetup setup;
    RecordingLinkHost host;
    DeviceLink link{setup, host};
    DeviceSession session{link};
};
} // namespace

class TestWireTrust : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    CliResult cli(const Display &display, const QStringList &arguments)
    {
        return runCli(display.target() + arguments, m_home.path());
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (SimProcess::program().isEmpty() || CommServerProcess::program().isEmpty() || cliProgram().isEmpty())
            QSKIP("zav-sim, zudured-commserver or zudured-cli is not built");
    }

    // Displays that echo indices as they may, or misbehave as a line may:
    // pages go and come back byte-exact, parameters and the clock read, and
    // a run never ends well with wrong bytes.
    void pagesAndParametersWhateverTheLine_data()
    {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QString>("via");
        const QList<QPair<const char *, QStringList>> displays{
            {"block writes acknowledged with index 0", {QStringLiteral("--ack-index-zero")}},
            {"short reads answered with another index", {QStringLiteral("--read-index-other")}},
            {"every block reply sent twice", {QStringLiteral("--repeat-blocks"), QStringLiteral("5")}},
        };
        for (const auto &display : displays)
            for (const QString &via : {kSerial, kServer})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(display.first), via)))
                    << display.second << via;
        // The comm server tries again only when the display stays silent; a
        // corrupted reply reaches the tool, which has one attempt there.
        QTest::newRow("a tenth of the replies corrupted, serial")
            << QStringList{QStringLiteral("--corrupt"), QStringLiteral("0.1"), QStringLiteral("--seed"), QStringLiteral("3")}
            << kSerial;
    }
    void pagesAndParametersWhateverTheLine()
    {
        QFETCH(QStringList, faults);
        QFETCH(QString, via);
        const QString flashPath = m_home.filePath(QStringLiteral("flash-%1.bin").arg(QTest::currentDataTag()));
        const QByteArray flash = structuredFlash(11);
        writeAll(flashPath, flash);
        Display display(flashPath, faults, via);
        QVERIFY2(display.error.isEmpty(), qPrintable(display.error));
        // Through the comm server the server retries, at the time-out only.
        const QStringList retries{QStringLiteral("--retries"), QStringLiteral("6")};

        const QString in = m_home.filePath(QStringLiteral("in.bin"));
        const QByteArray page = patternPage(int(qHash(QTest::currentDataTag())));
        writeAll(in, page);
        CliResult r = cli(display, retries + QStringList{"page", "write", "ascii", "--in", in});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QTRY_COMPARE(readAll(flashPath).mid(28 * 512, 512), page);

        const QString out = m_home.filePath(QStringLiteral("out.bin"));
        r = cli(display, retries + QStringList{"image", "read", "--pages", "27-30", "--out", out});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(readAll(out), flash.mid(27 * 512, 512) + page + flash.mid(29 * 512, 2 * 512));

        r = cli(display, retries + QStringList{"params", "get"});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(r.outLines().size(), 9);
        QCOMPARE(r.outLines().first(), QStringLiteral("ID=33"));
        r = cli(display, retries + QStringList{"params", "set", "MaxBright=7"});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QVERIFY2(cli(display, retries + QStringList{"params", "get"}).out.contains("MaxBright=7"), r.out.constData());
    }

    // A display that answers, but with nothing that can be taken, is not
    // reported as silent: the error names what was wrong.
    void refusedRepliesAreNamed_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong checksum")
            << 0 << QStringLiteral("no valid reply from the display to the read of page 28: a reply with a wrong checksum");
        QTest::newRow("another block")
            << 1 << QStringLiteral("no valid reply from the display to the read of page 28: a reply for block 58 instead of 56");
        QTest::newRow("nothing") << 2 << QStringLiteral("the display did not answer the read of page 28");
    }
    void refusedRepliesAreNamed()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        DevicePeer peer;
        QVERIFY(peer.start());
        peer.setRewrite([kind](const QByteArray &request, const QByteArray &reply) {
            if (DevicePeer::requestCommand(request) != zavsim::ComGetFlash)
                return reply;
            QByteArray out = reply;
            switch (kind) {
            case 0:
                out[518] = char(out[518] ^ 0x01);
                break;
            case 1:    // block 58 (0x3A) with a checksum to match
                out[5] = char(0x3A);
                out[519] = char(0x30 | ((out[519] & 0x0F) ^ (0x38 & 0x0F) ^ 0x0A));
                break;
            default:
                out.clear();
            }
            return out;
        });
        const CliResult r = runCli({"--port", peer.ptyPath(), "--retries", "2", "page", "read", "ascii", "--out",
                                    m_home.filePath(QStringLiteral("never.bin"))},
                                   m_home.path());
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(r.errLines().size(), 1);
        QVERIFY2(r.errLines().first().endsWith(message), r.err.constData());
        QVERIFY(!QFile::exists(m_home.filePath(QStringLiteral("never.bin"))));
    }

    // A write answered with another value names the parameter and both
    // values.
    void wrongEchoIsNamed()
    {
        DevicePeer peer;
        QVERIFY(peer.start());
        peer.setRewrite([](const QByteArray &request, const QByteArray &reply) {
            if (request.size() != zavsim::ShortWriteRequestLength)
                return reply;
            return DevicePeer::shortReply(0xE1, DevicePeer::requestCommand(request), DevicePeer::requestIndex(request), 7);
        });
        const CliResult r = runCli({"--port", peer.ptyPath(), "params", "set", "MaxBright=6"}, m_home.path());
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(r.errLines(), QStringList{QStringLiteral(
                                   "zudured-cli: no valid reply from the display to the write of MaxBright: the display "
                                   "answered 7 (asked 6)")});
    }

    // A reply that comes after its exchange gave up is not taken for the
    // next request's, though reads need not name their index: the line
    // settles first.
    void lateReplyNeverAnswersTheNextRead()
    {
        DevicePeer peer;
        QVERIFY(peer.start());
        std::atomic<bool> late{true};
        peer.setRewrite([&late](const QByteArray &request, const QByteArray &reply) {
            if (late && DevicePeer::requestCommand(request) == zavsim::ComParam
                && DevicePeer::requestIndex(request) == 3 && request.size() == zavsim::ShortRequestLength) {
                late = false;
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            return reply;
        });
        peer.device().writeParam(3, 150);
        peer.device().writeParam(4, 40);
        SerialRig rig(peer.ptyPath());
        const auto values = rig.session.run([&]() -> DeviceResult<std::pair<int, int>> {
            const DeviceResult<uint8_t> third = rig.session.readParam(3);
            if (third.ok())
                return DeviceError{DeviceFailure::InvalidReply, QStringLiteral("the late read passed")};
            const DeviceResult<uint8_t> fourth = rig.session.readParam(4);
            if (!fourth.ok())
                return fourth.error();
            return std::make_pair(int(third.ok()), int(*fourth));
        });
        QVERIFY2(values.ok(), qPrintable(values.error().text));
        QCOMPARE(values->second, 40);
    }
};

QTEST_GUILESS_MAIN(TestWireTrust)
#include "tst_wiretrust.moc"
