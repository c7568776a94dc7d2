// zudured-commserver between real TCP clients and a real zav-sim on a pty.

#include "CommServerProcess.h"
#include "DevicePeer.h"
#include "LineClient.h"
#include "RecordingLinkHost.h"
#include "SimProcess.h"
#include "ZavDevice.h"
#include "ZavWire.h"

#include "link/DeviceLink.h"
#include "link/DeviceOperation.h"
#include "link/FrameCodec.h"

#include <QTcpServer>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Turns a spaced dump into raw bytes: "01 E1" becomes the two bytes 0x01 and 0xE1.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The usual login: a time-out of 100 ms and a single attempt. Tests on a slow or silent device
// build their own line with login().
const QByteArray kLogin = "USER=Configurator BAUD=57600 PARITY=EVEN DATAB=8 STOPB=1 TOUT=100 RET=1";
const QByteArray kPresence = hex("01 E1 30 30 30 30 30 30 04");
// A short reply is 14 bytes long, against 9 for the short request. The values in it are those the
// simulator holds at its start.
const QByteArray kPresenceReply = hex("02 E1 30 30 30 30 30 30 32 31 32 31 03 0D");
const QByteArray kSpeedBright = hex("01 E1 30 30 30 33 30 33 04");  // parameter 3
const QByteArray kSpeedBrightReply = hex("02 E1 30 30 30 33 30 30 31 34 31 37 03 0D");

// A short write request of parameter `index`.
QByteArray shortWrite(uint8_t index, uint16_t value)
{
    FrameBuffer frame{};
    // The builder returns how many bytes of the fixed buffer it filled, and only those are copied
    // out.
    const int length = BuildShortRequest(frame, 0xE1, 0, index, value, true);
    return QByteArray(reinterpret_cast<const char *>(frame.data()), length);
}

// A block read request (no data) or a block write request.
QByteArray blockRequest(uint8_t number, const QByteArray &data)
{
    // Empty data selects the read command 0xF1, other data the write command 0xF2. The data must
    // not be longer than a BlockBuffer, as the copy below does not check it.
    FrameBuffer frame{};
    BlockBuffer block{};
    std::copy(data.begin(), data.end(), block.begin());
    const bool write = !data.isEmpty();
    const int length = BuildBlockRequest(frame, block, number, 0xE1, write ? 0xF2 : 0xF1, write);
    return QByteArray(reinterpret_cast<const char *>(frame.data()), length);
}

// The space after END belongs to the request. The line end does not: sendLine() callers leave it
// out, sendRaw() callers append it themselves.
QByteArray request(const QByteArray &frame)
{
    return "BODY=" + frame + "END ";
}

// The server repeats the request frame ahead of the reply, so an expected line names both. Unlike
// a request, it has no space after the last END.
QByteArray answer(const QByteArray &frame, const QByteArray &reply)
{
    return "BODY=" + frame + "END ANSWER=" + reply + "END";
}

QByteArray login(int timeoutMs, int attempts)
{
    return QStringLiteral("USER=Configurator BAUD=57600 PARITY=EVEN DATAB=8 STOPB=1 TOUT=%1 RET=%2")
        .arg(timeoutMs)
        .arg(attempts)
        .toLatin1();
}

// Resident memory of a process in KB, from /proc.
qint64 residentKb(qint64 pid)
{
    // Gives -1 when the process is gone or the field is absent.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// CPU time (user + system) a process has used so far, in ms, from /proc.
qint64 cpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The fields after the command name's closing parenthesis; utime and
    // stime are the 12th and 13th of them, in clock ticks.
    const QByteArray line = stat.readAll();
    // The command name may itself hold spaces and parentheses, so the search runs from the end of
    // the line. The 2 skips the parenthesis and the space after it.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    // The list counts from 0, so fields 11 and 12 are the 12th and 13th. At 100 ticks a second, 20
    // + 5 ticks make 25 * 1000 / 100 = 250 ms.
    return (fields[11].toLongLong() + fields[12].toLongLong()) * 1000 / sysconf(_SC_CLK_TCK);
}

} // namespace

// Each test starts its own processes, mostly through startChain(), and cleanup() ends them, so no
// session, log or display value passes from one test to another. The server's error output serves
// as evidence next to the answers the clients read.
class TestCommServer : public QObject {
    Q_OBJECT

    std::unique_ptr<SimProcess> m_sim;
    // Declared after the simulator, so it is destroyed first and does not outlive the pty it works
    // on.
    std::unique_ptr<CommServerProcess> m_server;

    // A simulator with the given switches and a comm server on its pty.
    bool startChain(const QStringList &simArguments = {}, const QStringList &serverArguments = {})
    {
        // A server left from an earlier call must go before the simulator it is connected to is
        // replaced.
        m_server.reset();
        m_sim = std::make_unique<SimProcess>(simArguments);
        if (!m_sim->start()) {
            qWarning() << m_sim->error();
            return false;
        }
        m_server = std::make_unique<CommServerProcess>(m_sim->ptyPath(), serverArguments);
        if (!m_server->start()) {
            qWarning() << m_server->error();
            return false;
        }
        return true;
    }

    // The tool's link settings for the running comm server.
    TCommSetup serverSetup() const
    {
        // Type 1 selects the TCP connection. The remaining fields keep their defaults, and a test
        // may change them before it builds a link.
        TCommSetup setup;
        setup.Type = 1;
        setup.TCPHost = m_server->host();
        setup.TCPPort = QString::number(m_server->port());
        return setup;
    }

    // False when connecting, sending or the login itself fails. Since the server serves one client
    // at a time, this also waits, within the limit of readLine(), until the line is free.
    bool loggedIn(LineClient &client, const QByteArray &loginLine = kLogin)
    {
        if (!client.connectTo(m_server->host(), m_server->port()) || !client.sendLine(loginLine))
            return false;
        return client.readLine().startsWith("LOGIN=OK");
    }

    // The server still serves a new client.
    void expectServing()
    {
        // A new client can log in only after the earlier one has been let go, so this proves the
        // line was released as well. A failed check in here returns from this helper only, and the
        // calling test goes on to its next statement.
        LineClient client;
        QVERIFY(loggedIn(client));
        QVERIFY(client.sendLine(request(kPresence)));
        QCOMPARE(client.readLine(), answer(kPresence, kPresenceReply));
        QCOMPARE(m_server->process().state(), QProcess::Running);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Skipping in initTestCase() skips every test of the class, so a build without the two
        // programs does not report failures.
        if (SimProcess::program().isEmpty() || CommServerProcess::program().isEmpty())
            QSKIP("zav-sim or zudured-commserver is not built");
    }

    void cleanup()
    {
        // Runs after failed tests too. Tests that start their processes by themselves leave no
        // server here, hence the null check.
        if (m_server)
            QVERIFY(m_server->stop());
        m_server.reset();
        m_sim.reset();
    }

    void forwardsFrames()
    {
        QVERIFY(startChain());
        LineClient client;
        QVERIFY(client.connectTo(m_server->host(), m_server->port()));
        QVERIFY(client.sendLine(kLogin));
        const QByteArray loginAnswer = client.readLine();
        // The accepted settings come back in the answer, so the client can see what the line was
        // really set to.
        QVERIFY2(loginAnswer.startsWith("LOGIN=OK BAUD=57600 PARITY=EVEN DATAB=8 STOPB=1 TOUT=100 RET=1"),
                 loginAnswer.constData());
        QVERIFY(!loginAnswer.contains("BODY="));

        QVERIFY(client.sendLine(request(kPresence)));
        QCOMPARE(client.readLine(), answer(kPresence, kPresenceReply));

        const QByteArray blockRead = hex("01 E1 3F 31 33 38 3C 39 04");
        QVERIFY(client.sendLine(request(blockRead)));
        const QByteArray block = client.readLine();
        QVERIFY(block.startsWith("BODY=" + blockRead + "END ANSWER=" + hex("02 E1 3F 31 33 38")));
        QVERIFY(block.endsWith(hex("03 0D") + "END"));
        // Only the length is compared: a block reply has 522 bytes, whatever they hold. The
        // contents are checked in toolLinkThroughTheChain().
        QCOMPARE(block.size(), int(answer(blockRead, QByteArray(522, 'x')).size()));

        // Two requests in one write are answered in order.
        QVERIFY(client.sendRaw(request(kSpeedBright) + "\r\n" + request(kPresence) + "\r\n"));
        QCOMPARE(client.readLine(), answer(kSpeedBright, kSpeedBrightReply));
        QCOMPARE(client.readLine(), answer(kPresence, kPresenceReply));
    }

    // The tool's own link (comm server type) through the server to the simulator.
    void toolLinkThroughTheChain()
    {
        QVERIFY(startChain());
        TCommSetup setup = serverSetup();
        RecordingLinkHost host;
        DeviceLink link(setup, host);

        // The operation holds the link open from here until end(), after which LinkOpen() must be
        // false.
        DeviceOperation operation(link);
        QVERIFY(operation);
        QVERIFY(link.WaitForDevice());
        const ExchangeResult read = link.ExchangeShort(setup.ComParam, 4, 0, link.ShortReplyLength(), 0, false);
        QVERIFY(read);
        QCOMPARE(read.value(), uint16_t(75));  // SpeedScroll as the display leaves the factory
        // A write is answered with an echo, and the second 7 is the value expected in it.
        const ExchangeResult written = link.ExchangeShort(setup.ComParam, 5, 7, link.ShortReplyLength(), 7, true);
        QVERIFY(written);
        QCOMPARE(written.value(), uint16_t(7));

        // Page 28, the character set, as two blocks.
        QByteArray page;
        // A page is two blocks, so page 28 consists of blocks 28 * 2 = 56 and 57.
        for (uint8_t block : {uint8_t(56), uint8_t(57)}) {
            // SendFrame() takes no arguments: the frame waits in the link's own buffer and its
            // length in the setup, so both must be filled before it is called.
            setup.FrameLen = uint16_t(BuildBlockRequest(link.FrameBuf, link.BlockBuf, block, setup.addressByte(),
                                                        setup.ComGetFlash, false));
            link.SendFrame();
            QCOMPARE(link.ReceiveFrame(setup.LenByteGet), 522);
            uint8_t pageNumber = 0;
            // A result of 0 means the reply was accepted. The page number is filled in from the
            // reply and has to be 28 for both blocks.
            QCOMPARE(ParseBlockReply(link.FrameBuf, link.BlockBuf, pageNumber, setup.addressByte(), setup.ComGetFlash,
                                     true),
                     0);
            QCOMPARE(pageNumber, uint8_t(28));
            page.append(reinterpret_cast<const char *>(link.BlockBuf.data()), kBlockSize);
        }
        // Page 28 starts at byte 28 * 512 = 14336 of the simulator's flash image.
        QCOMPARE(page, zavsim::ZavDevice::defaultFlash().mid(28 * 512, 512));
        operation.end();
        QVERIFY(!link.LinkOpen());
        QVERIFY(host.connectErrors.isEmpty());
        QVERIFY(host.status.isEmpty());
    }

    void toolLinkToASilentDevice()
    {
        QVERIFY(startChain({QStringLiteral("--silent"), QStringLiteral("--verbose")}));
        TCommSetup setup = serverSetup();
        // The link passes these on in its login, so the two attempts of 30 ms each are made by the
        // server.
        setup.TimeOut = 30;
        setup.Retrying = 2;
        RecordingLinkHost host;
        DeviceLink link(setup, host);
        DeviceOperation operation(link);
        QVERIFY(operation);
        // One request from the tool; the server makes the two attempts.
        QVERIFY(!link.ExchangeShort(setup.ComParam, 0, 0, link.ShortReplyLength(), 0, false));
        // The simulator logs each frame it receives, and that output reaches the test with a
        // delay, so the count is polled. Exactly 2 also shows that the tool did not repeat the
        // request on its own.
        QTRY_COMPARE(m_sim->standardError().count("zav-sim: <-"), 2);
        operation.end();
        QVERIFY(!link.LinkBusy());
    }

    void silentDeviceTimesOutAfterEveryAttempt()
    {
        QVERIFY(startChain({QStringLiteral("--silent"), QStringLiteral("--verbose")}));
        LineClient client;
        QVERIFY(loggedIn(client, login(50, 3)));
        QVERIFY(client.sendLine(request(kPresence)));
        // One error line for all three attempts, with a space at its end that the comparison
        // includes.
        QCOMPARE(client.readLine(), "BODY=" + kPresence + "END ERROR=TimeOut ");
        QTRY_COMPARE(m_sim->standardError().count("zav-sim: <-"), 3);
    }

    void retriesUntilTheDeviceAnswers()
    {
        // The first two requests go unanswered, so the last of the three attempts gets the reply
        // and the client sees no sign of the others.
        QVERIFY(startChain({QStringLiteral("--absent"), QStringLiteral("2")}));
        LineClient client;
        QVERIFY(loggedIn(client, login(50, 3)));
        QVERIFY(client.sendLine(request(kPresence)));
        QCOMPARE(client.readLine(), answer(kPresence, kPresenceReply));
    }

    // A cut reply is neither dropped nor turned into a time-out: the client gets the bytes that
    // came and has to judge them itself.
    void incompleteReplyForwardedAsItCame()
    {
        QVERIFY(startChain({QStringLiteral("--truncate"), QStringLiteral("1")}));
        LineClient client;
        QVERIFY(loggedIn(client, login(50, 2)));
        QVERIFY(client.sendLine(request(kPresence)));
        const QByteArray line = client.readLine();
        // The raw bytes are not printable, so a failure shows the line in hex.
        QVERIFY2(line.startsWith("BODY=" + kPresence + "END ANSWER=" + hex("02")), line.toHex(' ').constData());
        QVERIFY(line.endsWith("END"));
        QVERIFY(line.size() < answer(kPresence, kPresenceReply).size());
    }

    void replyPickedOutOfLineNoise()
    {
        // The test plays the device on the other end of a pseudo-terminal.
        const int device = posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(device >= 0);
        QVERIFY(grantpt(device) == 0 && unlockpt(device) == 0);
        // The server opens the terminal side by its name while the test keeps the controlling
        // side, so the test decides every byte on the line.
        m_server = std::make_unique<CommServerProcess>(QString::fromLocal8Bit(ptsname(device)));
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        LineClient client;
        QVERIFY(loggedIn(client));
        QVERIFY(client.sendLine(request(kPresence)));

        QByteArray got;
        // The request may arrive in pieces, so reads go on until it is complete. 100 rounds of at
        // most 50 ms limit the wait to about 5 seconds.
        for (int i = 0; i < 100 && got.size() < kPresence.size(); ++i) {
            pollfd pfd{device, POLLIN, 0};
            char buf[64];
            if (::poll(&pfd, 1, 50) > 0 && (pfd.revents & POLLIN)) {
                const ssize_t n = ::read(device, buf, sizeof buf);
                if (n > 0)
                    got.append(buf, int(n));
            }
        }
        QCOMPARE(got, kPresence);
        // The request's echo and a NUL before the reply, NUL bytes inside it.
        QByteArray noisy = kPresence + '\0';
        // Each reply byte is followed by a NUL, so 9 + 1 + 2 * 14 = 38 bytes go out, and the
        // client must still see the clean 14.
        for (char c : kPresenceReply)
            noisy += QByteArray(1, c) + '\0';
        QCOMPARE(::write(device, noisy.constData(), size_t(noisy.size())), ssize_t(noisy.size()));
        QCOMPARE(client.readLine(), answer(kPresence, kPresenceReply));
        // The server is stopped before its line disappears, so it does not take the closing for a
        // lost line. The reset leaves nothing for cleanup() to stop.
        QVERIFY(m_server->stop());
        m_server.reset();
        ::close(device);
    }

    void secondClientWaitsForTheFirst()
    {
        QVERIFY(startChain());
        LineClient first;
        QVERIFY(loggedIn(first));
        LineClient second;
        QVERIFY(second.connectTo(m_server->host(), m_server->port()));
        QVERIFY(second.sendLine(kLogin));
        // Sent without waiting for the login answer. The server has to keep both lines until this
        // client's turn and then answer them in order.
        QVERIFY(second.sendLine(request(kSpeedBright)));
        QCOMPARE(second.readLine(300), QByteArray());
        // Shows that the empty result came from waiting in vain: the second client is neither
        // refused nor answered early.
        QVERIFY(second.timedOut());

        QVERIFY(first.sendLine(request(kPresence)));
        QCOMPARE(first.readLine(), answer(kPresence, kPresenceReply));
        first.disconnect();

        QVERIFY(second.readLine().startsWith("LOGIN=OK"));
        QCOMPARE(second.readLine(), answer(kSpeedBright, kSpeedBrightReply));
    }

    void clientLeavingMidRequestFreesTheLine()
    {
        // The device takes 300 ms: the first client is gone before it answers.
        QVERIFY(startChain({QStringLiteral("--delay"), QStringLiteral("300")}));
        {
            LineClient leaving;
            // 1000 ms leaves room for the 300 ms delay, where the 100 ms of kLogin would end in a
            // time-out.
            QVERIFY(loggedIn(leaving, login(1000, 1)));
            QVERIFY(leaving.sendLine(request(kSpeedBright)));
            // Long enough for the request to reach the device, far shorter than its 300 ms. The
            // client then closes as it leaves the scope.
            QTest::qWait(50);
        }
        LineClient next;
        QVERIFY(loggedIn(next, login(1000, 1)));
        QVERIFY(next.sendLine(request(kPresence)));
        // Its own reply, not the one the first client left behind.
        QCOMPARE(next.readLine(), answer(kPresence, kPresenceReply));
        QTRY_VERIFY(m_server->standardError().contains("during a request"));
    }

    // A client that ends its sending side after its lines, as `socat -t`
    // does, still gets every answer, the one under way included, and then
    // the end of the connection; the next client is served after it.
    void halfClosingClientGetsItsAnswers_data()
    {
        QTest::addColumn<QStringList>("simArguments");
        QTest::addColumn<bool>("underWay");  // the side ends while the device is asked
        QTest::addColumn<QList<QByteArray>>("requests");
        QTest::addColumn<QList<QByteArray>>("answers");
        QTest::newRow("login and request in one go")
            << QStringList{} << false << QList<QByteArray>{kPresence}
            << QList<QByteArray>{answer(kPresence, kPresenceReply)};
        QTest::newRow("two requests")
            << QStringList{} << false << QList<QByteArray>{kSpeedBright, kPresence}
            << QList<QByteArray>{answer(kSpeedBright, kSpeedBrightReply), answer(kPresence, kPresenceReply)};
        QTest::newRow("request under way")
            << QStringList{QStringLiteral("--delay"), QStringLiteral("300")} << true << QList<QByteArray>{kPresence}
            << QList<QByteArray>{answer(kPresence, kPresenceReply)};
    }
    void halfClosingClientGetsItsAnswers()
    {
        QFETCH(QStringList, simArguments);
        QFETCH(bool, underWay);
        QFETCH(QList<QByteArray>, requests);
        QFETCH(QList<QByteArray>, answers);
        QVERIFY(startChain(simArguments));
        LineClient client;
        QVERIFY(client.connectTo(m_server->host(), m_server->port()));
        QByteArray lines;
        for (const QByteArray &frame : requests)
            lines += request(frame) + "\r\n";
        // Here the login is answered first, so the request alone is open when the sending side
        // ends, about 50 ms into the device's 300 ms.
        if (underWay) {
            QVERIFY(client.sendLine(login(1000, 1)));
            QVERIFY(client.readLine().startsWith("LOGIN=OK"));
            QVERIFY(client.sendRaw(lines));
            QTest::qWait(50);
        } else {
            // Everything goes out in one write with the end of sending right behind it, so the
            // server may learn of the end before it has handled the first line.
            QVERIFY(client.sendRaw(kLogin + "\r\n" + lines));
        }
        // SHUT_WR ends only the sending direction. Disconnecting the socket would give up the
        // receiving direction too, and with it the answers.
        QCOMPARE(::shutdown(int(client.socket().socketDescriptor()), SHUT_WR), 0);
        if (!underWay)
            QVERIFY(client.readLine().startsWith("LOGIN=OK"));
        for (const QByteArray &expected : answers)
            QCOMPARE(client.readLine(), expected);
        QVERIFY(client.waitForClose());
        LineClient next;
        // The simulator may still run with the 300 ms delay, so this login needs the longer
        // time-out as well.
        QVERIFY(loggedIn(next, login(1000, 1)));
        QVERIFY(next.sendLine(request(kPresence)));
        QCOMPARE(next.readLine(), answer(kPresence, kPresenceReply));
    }

    // Each session is logged only while sessions are few: the polls of a
    // monitoring script, thousands of them, leave a log of a few lines.
    void manyShortSessionsLeaveABoundedLog()
    {
        QVERIFY(startChain());
        for (int i = 0; i < 500; ++i) {
            LineClient client;
            QVERIFY(loggedIn(client));
            // The session is over once the server has closed its side too.
            QCOMPARE(::shutdown(int(client.socket().socketDescriptor()), SHUT_WR), 0);
            QVERIFY(client.waitForClose());
        }
        expectServing();
        // The whole log, read to its end.
        QVERIFY(m_server->stop());
        const QByteArray log = m_server->standardError();
        // 4096 bytes over 500 sessions is about 8 bytes each, so even one short line per session
        // would break the limit.
        QVERIFY2(log.size() < 4096, qPrintable(QString::number(log.size())));
    }

    // A tool whose turn comes only after another client has held the line
    // in silence for longer than any single exchange may take still gets
    // the line: it waits for its turn and says so to its host.
    void toolWaitsForItsTurnBehindASilentClient()
    {
        QVERIFY(startChain());
        LineClient holder;
        QVERIFY(loggedIn(holder));
        // The tool's wait runs the event loop, so the holder can leave then.
        QTimer::singleShot(11000, &holder.socket(), [&holder] { holder.disconnect(); });

        TCommSetup setup = serverSetup();
        RecordingLinkHost host;
        DeviceLink link(setup, host);
        // Returns only once the link is open or has failed. Meanwhile the event loop runs, the
        // timer fires after 11 seconds and the holder leaves.
        DeviceOperation operation(link);
        QVERIFY(operation);
        QVERIFY2(host.connectErrors.isEmpty(), qPrintable(host.connectErrors.join(QLatin1Char('\n'))));
        // The holder must already be gone, which proves the tool got the line by waiting and not
        // beside another client.
        QCOMPARE(holder.socket().state(), QAbstractSocket::UnconnectedState);
        // The host is told once that the wait began and once that it ended, however long it lasts.
        QCOMPARE(host.serverWaitStarts, 1);
        QCOMPARE(host.serverWaitEnds, 1);
        const ExchangeResult read = link.ExchangeShort(setup.ComParam, 4, 0, link.ShortReplyLength(), 0, false);
        QVERIFY(read);
        QCOMPARE(read.value(), uint16_t(75));
    }

    // A reply that comes after its request timed out answers no later
    // request, of the same client or the next one, even where it names the
    // same address, command and index: a write's echo of the first client's
    // value never reaches the second, and the display ends up with the
    // second one's value.
    void lateReplyNeverPassesForTheNextAnswer_data()
    {
        QTest::addColumn<bool>("sameClient");
        QTest::addColumn<bool>("writes");
        QTest::newRow("read, same client") << true << false;
        QTest::newRow("read, next client") << false << false;
        QTest::newRow("write, same client") << true << true;
        QTest::newRow("write, next client") << false << true;
    }
    void lateReplyNeverPassesForTheNextAnswer()
    {
        QFETCH(bool, sameClient);
        QFETCH(bool, writes);
        QVERIFY(startChain({QStringLiteral("--delay"), QStringLiteral("300")}));
        // The second written value changes with each round, 90, 91, 92, so an echo left over from
        // an earlier round cannot match.
        for (int round = 0; round < 3; ++round) {
            const QByteArray first = writes ? shortWrite(3, 7) : kSpeedBright;
            const QByteArray second = writes ? shortWrite(3, uint16_t(90 + round)) : kPresence;
            // Held by pointer so that it can be closed in the middle of a round, when the next
            // client needs the line.
            auto impatient = std::make_unique<LineClient>();
            QVERIFY(loggedIn(*impatient, login(100, 1)));
            QVERIFY(impatient->sendLine(request(first)));
            // The time-out comes after 100 ms and the device answers after 300 ms, so the late
            // reply is still on its way when the next request is sent.
            QCOMPARE(impatient->readLine(), "BODY=" + first + "END ERROR=TimeOut ");
            LineClient other;
            LineClient &patient = sameClient ? *impatient : other;
            if (sameClient) {
                // A client may log in again within its session. This raises its time-out from 100
                // to 2000 ms, enough for the late reply and the device's own delay.
                QVERIFY(patient.sendLine(login(2000, 1)));
                QVERIFY(patient.readLine().startsWith("LOGIN=OK"));
            } else {
                // The first connection has to close before the next login, which would otherwise
                // wait behind it.
                impatient.reset();
                QVERIFY(loggedIn(patient, login(2000, 1)));
            }
            QVERIFY(patient.sendLine(request(second)));
            // For writes both replies name parameter 3 and differ only in the value, so the value
            // is what tells the right echo from the late one.
            const QByteArray expected =
                writes ? DevicePeer::shortReply(0xE1, 0, 3, uint16_t(90 + round)) : kPresenceReply;
            QCOMPARE(patient.readLine(), answer(second, expected));
        }
        QTRY_VERIFY(m_server->standardError().contains("bytes that came after a time-out"));
    }

    // Index echoes are compared only where the display must echo the index
    // asked: a short write and a block read. A block write acknowledged
    // with index 0 and a short read answered with another index are
    // forwarded; a block reply for another block is not.
    void indexEchoAsTheDisplayMayChoose_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("replyLength");
        QTest::addColumn<int>("echoedIndex");
        QByteArray block(kBlockSize, '\0');
        // The factor 5 is odd, so the values run 1, 6, 11 and so on, wrapping at 256, and do not
        // repeat within 256 bytes.
        for (int i = 0; i < kBlockSize; ++i)
            block[i] = char(i * 5 + 1);
        QTest::newRow("block write acknowledged with index 0")
            << QStringLiteral("--ack-index-zero") << blockRequest(57, block) << 14 << 0;
        // The simulator is to answer for index 3 ^ 0x40 = 67 where 3 was asked.
        QTest::newRow("short read answered with another index")
            << QStringLiteral("--read-index-other") << kSpeedBright << 14 << (3 ^ 0x40);
    }
    void indexEchoAsTheDisplayMayChoose()
    {
        QFETCH(QString, fault);
        QFETCH(QByteArray, frame);
        QFETCH(int, replyLength);
        QFETCH(int, echoedIndex);
        QVERIFY(startChain({fault}));
        LineClient client;
        QVERIFY(loggedIn(client));
        QVERIFY(client.sendLine(request(frame)));
        const QByteArray line = client.readLine();
        const QByteArray prefix = "BODY=" + frame + "END ANSWER=";
        QVERIFY2(line.startsWith(prefix), line.constData());
        // The reply is cut out by its length, not by searching for END, as its bytes are raw. The
        // size check catches one that is too short.
        const QByteArray reply = line.mid(prefix.size(), replyLength);
        QCOMPARE(reply.size(), replyLength);
        // The index starts at offset 4 of a reply. In kSpeedBrightReply the two characters there
        // are 30 33, which read as 3.
        QCOMPARE(zavsim::getByte(reply, 4), uint8_t(echoedIndex));
    }

    // A block reply sent twice: the copy of block 56's reply, arriving while
    // block 57 is asked for, is dropped and block 57's own reply forwarded.
    void repeatedBlockReplyAnswersNoOtherBlock()
    {
        QVERIFY(startChain({QStringLiteral("--repeat-blocks"), QStringLiteral("5")}));
        LineClient client;
        QVERIFY(loggedIn(client, login(500, 1)));
        // The blocks follow each other without a pause, so the copy of one reply falls into the
        // exchange for the next. The count of 5 covers all four of them.
        for (const uint8_t number : {56, 57, 58, 59}) {
            const QByteArray frame = blockRequest(number, {});
            QVERIFY(client.sendLine(request(frame)));
            const QByteArray line = client.readLine();
            const QByteArray prefix = "BODY=" + frame + "END ANSWER=";
            QVERIFY2(line.startsWith(prefix), line.constData());
            // The number is read from the reply itself, since the echoed request would look right
            // even with the wrong block behind it.
            QCOMPARE(zavsim::getByte(line.mid(prefix.size()), 4), number);
        }
    }

    void waitingClientBeyondTheLimitIsRefused()
    {
        QVERIFY(startChain({}, {QStringLiteral("--max-waiting"), QStringLiteral("1")}));
        LineClient active;
        // The client being served does not count as waiting, so with a limit of 1 it takes a third
        // client to be refused.
        QVERIFY(loggedIn(active));
        LineClient waiting;
        QVERIFY(waiting.connectTo(m_server->host(), m_server->port()));
        // Wait until the server has queued this client. Otherwise the next one could take the only
        // waiting place and this one would be refused.
        QTRY_VERIFY(m_server->standardError().contains("waits for"));
        LineClient refused;
        QVERIFY(refused.connectTo(m_server->host(), m_server->port()));
        QCOMPARE(refused.readLine(), QByteArray("LOGIN=ERROR busy"));
        QVERIFY(refused.waitForClose());

        // The tool says so in its connection error.
        TCommSetup setup = serverSetup();
        RecordingLinkHost host;
        DeviceLink link(setup, host);
        // The active and the waiting client are both still connected, so the tool meets the same
        // refusal.
        QVERIFY(!link.OpenLink());
        QCOMPARE(host.connectErrors, QStringList{QStringLiteral("The comm server is busy with another client.")});
    }

    void secondServerOnTheSameLineRefusesToStart()
    {
        QVERIFY(startChain());
        QProcess second;
        // Port 0 lets the system choose a free port, so the address cannot be the reason for the
        // refusal, only the serial line.
        second.start(CommServerProcess::program(), {QStringLiteral("--serial"), m_sim->ptyPath(),
                                                    QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
        // A second server that did start would run on, and the wait would fail after 10 seconds.
        QVERIFY(second.waitForFinished(10000));
        QVERIFY(second.exitCode() != 0);
        const QByteArray err = second.readAllStandardError();
        QVERIFY2(err.contains("busy"), err.constData());
        expectServing();
    }

    // A client that pipelines lines and never reads its answers is read no
    // further; memory and log stay bounded, and others are served after it.
    void floodingClientStaysBounded()
    {
        QVERIFY(startChain());
        const qint64 pid = m_server->process().processId();
        // Taken before the flood, so that only the growth is judged and not the program's own
        // size.
        const qint64 rssBefore = residentKb(pid);
        {
            LineClient flood;
            QVERIFY(loggedIn(flood));
            // 9 bytes times 100000 make 900000 bytes per batch, and each line in it is one the
            // server has to answer with an error.
            const QByteArray lines = QByteArray("garbage\r\n").repeated(100000);
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 3000) {
                // Refilled only while less than four batches, 3.6 MB, are unsent. Once the server
                // stops reading, the test's own buffer stops growing too.
                if (flood.socket().bytesToWrite() < 4 * lines.size())
                    flood.socket().write(lines);
                // The socket sends from the event loop, so without this wait nothing would leave
                // the buffer.
                QTest::qWait(20);
            }
#ifndef __SANITIZE_ADDRESS__
            // AddressSanitizer holds freed memory in quarantine, so the
            // resident size tells something only in a plain build.
            QVERIFY2(residentKb(pid) - rssBefore < 32 * 1024,
                     qPrintable(QStringLiteral("%1 KB -> %2 KB").arg(rssBefore).arg(residentKb(pid))));
#else
            Q_UNUSED(rssBefore);
#endif
            // The flood holds many thousands of unreadable lines, so a log entry for each would
            // pass 16 KB at once.
            QVERIFY2(m_server->standardError().size() < 16 * 1024,
                     qPrintable(QString::number(m_server->standardError().size())));
        }
        expectServing();
    }

    void refusesBadLogins_data()
    {
        QTest::addColumn<QByteArray>("line");
        // A proper request, but sent before any login.
        QTest::newRow("no login") << request(kPresence);
        QTest::newRow("not key=value") << QByteArray("HELLO");
        QTest::newRow("parity") << QByteArray("USER=x BAUD=9600 PARITY=FOO DATAB=8 STOPB=1 TOUT=100 RET=1");
        QTest::newRow("data bits") << QByteArray("USER=x BAUD=9600 PARITY=EVEN DATAB=9 STOPB=1 TOUT=100 RET=1");
        QTest::newRow("time-out") << QByteArray("USER=x BAUD=9600 PARITY=EVEN DATAB=8 STOPB=1 TOUT=abc RET=1");
        QTest::newRow("attempts missing") << QByteArray("USER=x BAUD=9600 PARITY=EVEN DATAB=8 STOPB=1 TOUT=100");
        // "Custom" is a known word, yet it has no meaning unless the server was started with
        // --custom-baud.
        QTest::newRow("custom without rate") << QByteArray("USER=x BAUD=Custom PARITY=EVEN DATAB=8 STOPB=1 TOUT=100 RET=1");
    }

    void refusesBadLogins()
    {
        QFETCH(QByteArray, line);
        QVERIFY(startChain());
        LineClient client;
        QVERIFY(client.connectTo(m_server->host(), m_server->port()));
        QVERIFY(client.sendLine(line));
        QVERIFY(client.readLine().startsWith("LOGIN=ERROR "));
        // A bad login ends the connection, unlike a bad line after a good login, which is answered
        // and forgiven.
        QVERIFY(client.waitForClose());
        expectServing();
    }

    void loginSetsTheLine_data()
    {
        QTest::addColumn<QStringList>("serverArguments");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("accepted");
        // The word is matched whatever its case, and the answer gives the rate it stands for,
        // 1000.
        QTest::newRow("custom rate") << QStringList{QStringLiteral("--custom-baud"), QStringLiteral("1000")}
                                     << QByteArray("USER=x BAUD=custom PARITY=EVEN DATAB=8 STOPB=1 TOUT=100 RET=1")
                                     << QByteArray("LOGIN=OK BAUD=1000 PARITY=EVEN DATAB=8 STOPB=1 TOUT=100 RET=1");
        // A number that is no known rate is not refused but replaced, and the client learns of it
        // only from the answer.
        QTest::newRow("unknown rate means 9600") << QStringList{}
                                                 << QByteArray("USER=x BAUD=12345 PARITY=NONE DATAB=7 STOPB=2 TOUT=5 RET=2")
                                                 << QByteArray("LOGIN=OK BAUD=9600 PARITY=NONE DATAB=7 STOPB=2 TOUT=5 RET=2");
        // RET=0 would mean that the device is not asked at all, so it is raised to 1.
        QTest::newRow("no attempts means one") << QStringList{}
                                               << QByteArray("USER=x BAUD=115200 PARITY=ODD DATAB=8 STOPB=1 TOUT=100 RET=0")
                                               << QByteArray("LOGIN=OK BAUD=115200 PARITY=ODD DATAB=8 STOPB=1 TOUT=100 RET=1");
    }

    void loginSetsTheLine()
    {
        QFETCH(QStringList, serverArguments);
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, accepted);
        QVERIFY(startChain({}, serverArguments));
        LineClient client;
        QVERIFY(client.connectTo(m_server->host(), m_server->port()));
        QVERIFY(client.sendLine(line));
        // The whole line is compared, so the user name must not come back in it.
        QCOMPARE(client.readLine(), accepted);
        QVERIFY(client.sendLine(request(kPresence)));
        QCOMPARE(client.readLine(), answer(kPresence, kPresenceReply));
    }

    void unreadableLineAnsweredWithFormat()
    {
        QVERIFY(startChain());
        LineClient client;
        QVERIFY(loggedIn(client));
        // One line without a key, one with an empty body and one with no END. The answer repeats
        // none of their text: its body is empty in each case.
        for (const QByteArray &line : {QByteArray("HELLO"), QByteArray("BODY=END "), QByteArray("BODY=abc")}) {
            QVERIFY(client.sendLine(line));
            QCOMPARE(client.readLine(), QByteArray("BODY=END ERROR=format "));
        }
        QVERIFY(client.sendLine(request(kPresence)));
        QCOMPARE(client.readLine(), answer(kPresence, kPresenceReply));
    }

    void overLongLineDropsTheClient_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // No line end ever comes, so the server has to give up on the length alone and not wait
        // for more.
        QTest::newRow("without end") << QByteArray(20000, 'A');
        // Complete and well formed, but 5 + 16400 + 4 = 16409 characters long, above the limit of
        // 16384.
        QTest::newRow("complete line") << "BODY=" + QByteArray(16400, '0') + "END \r\n";
    }

    void overLongLineDropsTheClient()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(startChain());
        LineClient client;
        QVERIFY(loggedIn(client));
        QVERIFY(client.sendRaw(bytes));
        QVERIFY(client.waitForClose());
        expectServing();
    }

    void longestLineAccepted()
    {
        QVERIFY(startChain());
        LineClient client;
        QVERIFY(loggedIn(client, login(20, 1)));
        // "BODY=" takes 5 characters and "END " 4, so the 9 taken off make the line exactly 16384
        // long, the largest one accepted.
        const QByteArray frame = QByteArray(16384 - 9, '0');
        QVERIFY(client.sendLine(request(frame)));
        // The simulator does not answer such a frame. The time-out shows that the line was
        // accepted and sent on, and the body comes back uncut.
        QCOMPARE(client.readLine(), "BODY=" + frame + "END ERROR=TimeOut ");
    }

    void idleClientDropped()
    {
        QVERIFY(startChain({}, {QStringLiteral("--idle-timeout"), QStringLiteral("1")}));
        LineClient idle;
        QVERIFY(loggedIn(idle));
        LineClient waiting;
        QVERIFY(waiting.connectTo(m_server->host(), m_server->port()));
        // Queued behind the idle client, this login can be answered only after that one has been
        // dropped.
        QVERIFY(waiting.sendLine(kLogin));
        QVERIFY(idle.waitForClose(10000));
        QVERIFY(waiting.readLine(10000).startsWith("LOGIN=OK"));
        QTRY_VERIFY(m_server->standardError().contains("idle time-out"));
    }

    void refusesToStart_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // The second column is a piece of text the error output must contain, so that a refusal
        // for the wrong reason fails as well.
        QTest::newRow("no serial line") << QStringList{} << QStringLiteral("--serial");
        QTest::newRow("missing serial line")
            << QStringList{QStringLiteral("--serial"), QStringLiteral("/nonexistent/ttyUSB9")}
            << QStringLiteral("/nonexistent/ttyUSB9");
        // /dev/null can be opened but is no terminal, so this gets past the opening and fails on
        // the kind of device.
        QTest::newRow("not a serial line") << QStringList{QStringLiteral("--serial"), QStringLiteral("/dev/null")}
                                           << QStringLiteral("not a serial line");
        // /dev/null would be refused too, but the complaint has to name --listen: the address is
        // the error reported here.
        QTest::newRow("bad address") << QStringList{QStringLiteral("--serial"), QStringLiteral("/dev/null"),
                                                    QStringLiteral("--listen"), QStringLiteral("nowhere")}
                                     << QStringLiteral("--listen");
    }

    void refusesToStart()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QProcess p;
        p.start(CommServerProcess::program(), arguments);
        // A server that started in spite of the bad arguments would not exit, and the test fails
        // here.
        QVERIFY(p.waitForFinished(10000));
        QVERIFY(p.exitCode() != 0);
        const QByteArray err = p.readAllStandardError();
        QVERIFY2(err.contains(message.toLocal8Bit()), err.constData());
    }

    void refusesATakenAddress()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        QTcpServer taken;
        // The port stays taken as long as this object lives, which is past the end of the second
        // process.
        QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
        QProcess p;
        // The serial line is a working one, so the address is the only thing left to fail on.
        p.start(CommServerProcess::program(),
                {QStringLiteral("--serial"), sim.ptyPath(), QStringLiteral("--listen"),
                 QStringLiteral("127.0.0.1:%1").arg(taken.serverPort())});
        QVERIFY(p.waitForFinished(10000));
        QVERIFY(p.exitCode() != 0);
        QVERIFY(p.readAllStandardError().contains("cannot listen"));
    }

    // With the line gone, a client that asks again at once is answered
    // "ERROR=NoLine " only after a reopen attempt, at most every 500 ms; the
    // loss and the return are logged once each, and the line serves again
    // as soon as it is back.
    void lostLineIsRetriedAtAPace()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A path that outlives the simulator. A second one started with the same arguments puts
        // its pty behind it again, where the server looks for its line.
        const QString line = dir.filePath(QStringLiteral("line"));
        const QStringList simArguments{QStringLiteral("--link"), line};
        m_sim = std::make_unique<SimProcess>(simArguments);
        QVERIFY2(m_sim->start(), qPrintable(m_sim->error()));
        m_server = std::make_unique<CommServerProcess>(line);
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        const qint64 pid = m_server->process().processId();

        LineClient client;
        QVERIFY(loggedIn(client));
        QVERIFY(client.sendLine(request(kPresence)));
        QCOMPARE(client.readLine(), answer(kPresence, kPresenceReply));

        QVERIFY(m_sim->stop());
        // Read after the line is gone, so the difference below covers only the time without a
        // line.
        const qint64 cpuBefore = cpuMs(pid);
        QElapsedTimer clock;
        clock.start();
        // Limited to 3000 / 500 + 1 = 7 below. Answers given at once would let this loop run
        // through far more rounds in its 3 seconds.
        int answers = 0;
        while (clock.elapsed() < 3000) {
            QVERIFY(client.sendLine(request(kPresence)));
            const QByteArray got = client.readLine(3000);
            // Asking for the line again must not end the session: the same client gets this error
            // each time.
            QVERIFY2(got == "BODY=" + kPresence + "END ERROR=NoLine ", got.constData());
            ++answers;
        }
        // One answer per reopen attempt, the first 500 ms after the loss.
        QVERIFY2(answers <= 3000 / 500 + 1, qPrintable(QString::number(answers)));
        // A server that spun while waiting would use close to 3000 ms of CPU time in this span, so
        // 1000 tells the two apart.
        QVERIFY2(cpuMs(pid) - cpuBefore < 1000, qPrintable(QString::number(cpuMs(pid) - cpuBefore)));

        m_sim = std::make_unique<SimProcess>(simArguments);
        QVERIFY2(m_sim->start(), qPrintable(m_sim->error()));
        QByteArray got;
        // The first requests may still meet the lost line before the next reopen attempt, so a few
        // NoLine answers are allowed here.
        for (int attempt = 0; attempt < 10 && got != answer(kPresence, kPresenceReply); ++attempt) {
            QVERIFY(client.sendLine(request(kPresence)));
            got = client.readLine(3000);
        }
        QCOMPARE(got, answer(kPresence, kPresenceReply));

        // The reply can reach the client before the log line reaches the test, so the log is
        // polled before its lines are counted.
        QTRY_VERIFY(m_server->standardError().contains("open again"));
        const QByteArray log = m_server->standardError();
        QCOMPARE(log.count("lost"), 1);
        // At most one, not exactly one: repeated failures to open must not add a line each.
        QVERIFY2(log.count("cannot be opened") <= 1, log.constData());
        QCOMPARE(log.count("open again"), 1);
        QVERIFY2(log.size() < 4096, log.constData());
    }

    void helpNamesEveryOption()
    {
        QProcess p;
        p.start(CommServerProcess::program(), {QStringLiteral("--help")});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        const QByteArray help = p.readAllStandardOutput();
        for (const char *option : {"--serial", "--listen", "--custom-baud", "--idle-timeout", "--max-waiting", "--verbose"})
            QVERIFY2(help.contains(option), option);
    }

    void logsNoPayloadUnlessVerbose()
    {
        // Started without --verbose, which is the condition for the checks on the log below.
        QVERIFY(startChain());
        LineClient client;
        QVERIFY(loggedIn(client));
        QVERIFY(client.sendLine(request(kPresence)));
        QCOMPARE(client.readLine(), answer(kPresence, kPresenceReply));
        client.disconnect();
        // Waiting for the end of the session makes sure the log already covers the whole exchange
        // when it is copied.
        QTRY_VERIFY(m_server->standardError().contains("disconnected"));
        const QByteArray log = m_server->standardError();
        // Looks for the request both as a hex dump in small letters and, in the next check, as raw
        // bytes.
        QVERIFY(!log.contains("01 e1"));
        QVERIFY(!log.contains(kPresence));
        QVERIFY(log.contains("connected"));
    }
};

// Runs the tests on a QCoreApplication, so sockets, timers and processes have their event loop and
// no display is needed.
QTEST_GUILESS_MAIN(TestCommServer)
#include "tst_commserver.moc"
