/*
 * Runs DeviceLink over its TCP transport, first against a scripted peer on the local host and at
 * the end against a real comm server with a simulated device behind it. A test scripts the peer's
 * replies, builds a Rig with the peer's port, opens the link directly or through DeviceOperation,
 * and then checks the link's state, what the host was told and which lines the peer received. The
 * first line received is the login, so requests are counted from the second. Replies are scripted
 * before the link opens, because the login takes the first of them.
 */
#include "CommServerProcess.h"
#include "UnusedPort.h"
#include "RecordingLinkHost.h"
#include "ScriptedLinePeer.h"
#include "SimProcess.h"

#include "settings/ZavError.h"
#include "link/DeviceLink.h"
#include "link/DeviceOperation.h"
#include "link/FrameCodec.h"
#include "link/Transport.h"

#include <QTcpServer>
#include <QTest>

namespace {
// What the link sends for a Rig as built here: RET is Rig's retrying of 1, while the baud rate and
// TOUT are the defaults of TCommSetup. A test that changes one of them cannot compare with this
// text.
const QByteArray kLogin("USER=Configurator BAUD=57600 PARITY=EVEN DATAB=8 STOPB=1 TOUT=100 RET=1");
const QByteArray kPresenceRequest = QByteArray::fromHex("01 E1 30 30 30 30 30 30 04");

// The device's short reply as the comm server relays it, trailing CR included.
QByteArray deviceReply(uint8_t command, uint8_t index, uint16_t value)
{
    FrameBuffer frame{};
    // The reply has the layout of a write request except for its two end marks, so a request is
    // built and bytes 0 and 12 are exchanged. For command 0, index 0 and value 33 this gives 02
    // E1, the digits 0000 0021 21, 03 and then the CR: 14 bytes.
    BuildShortRequest(frame, 0xE1, command, index, value, true);
    frame[0] = STX;
    frame[12] = ETX;
    return QByteArray(reinterpret_cast<const char *>(frame.data()), kShortReplyLength) + '\r';
}

QByteArray answerLine(const QByteArray &body, const QByteArray &answer)
{
    return "BODY=" + body + "END ANSWER=" + answer + "END";
}


// One link with the setup and host it works on. The link is bound to these very members: tests
// change setup after construction and the link follows, and host collects what it reports. Both
// are declared before link, so that they exist when it is built and outlive it when the Rig goes.
struct Rig {
    explicit Rig(quint16 port, uint8_t retrying = 1)
    {
        setup.Type = 1;
        setup.TCPHost = QStringLiteral("127.0.0.1");
        setup.TCPPort = QString::number(port);
        setup.Retrying = retrying;
    }
    TCommSetup setup;
    RecordingLinkHost host;
    DeviceLink link{setup, host};
};
} // namespace

class TestLinkCommServer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void openSendsLoginAndClosesAgain()
    {
        ScriptedLinePeer peer;
        peer.setLines({"Welcome Configurator"});
        Rig rig(peer.port());
        QVERIFY(rig.link.OpenLink());
        QVERIFY(rig.link.LinkOpen());
        QCOMPARE(peer.receivedLines(), QList<QByteArray>{kLogin});
        QVERIFY(rig.host.connectErrors.isEmpty());
        QCOMPARE(rig.link.CloseLink(), false);
        QVERIFY(!rig.link.LinkOpen());
        // The peer learns of the disconnect through the event loop, so the count is polled and not
        // compared once.
        QTRY_COMPARE(peer.openConnectionCount(), 0);
    }

    void receiveFrame_data()
    {
        QTest::addColumn<QByteArray>("reply");     // bytes on the wire, CR LF included
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("frame");     // first bytes of FrameBuf afterwards
        QTest::addColumn<QByteArray>("line");

        const QByteArray reply33 = deviceReply(0x00, 0, 33);
        const QByteArray record = answerLine(kPresenceRequest, reply33);
        // A line ends at CR and LF together. The CR inside the reply is followed by END and so
        // stays in the frame: 13 bytes of reply and the CR make 14.
        QTest::newRow("device reply, its lone CR is data") << record + "\r\n" << 14 << reply33 << record;
        const QByteArray two = answerLine("x", "abc") + answerLine(kPresenceRequest, reply33);
        QTest::newRow("two records: the second decides") << two + "\r\n" << 14 << reply33 << two;
        // An error word is handed over like an answer: NoPort gives 6 characters, without the
        // space that closes it. TimeOut in the next row is the exception and counts as nothing
        // received.
        QTest::newRow("error word") << QByteArray("BODY=xEND ERROR=NoPort \r\n") << 6 << QByteArray("NoPort")
                                    << QByteArray("BODY=xEND ERROR=NoPort ");
        QTest::newRow("TimeOut") << QByteArray("BODY=xEND ERROR=TimeOut \r\n") << 0 << QByteArray()
                                 << QByteArray("BODY=xEND ERROR=TimeOut ");
        QTest::newRow("empty answer") << QByteArray("BODY=xEND ANSWER=END\r\n") << 0 << QByteArray()
                                      << QByteArray("BODY=xEND ANSWER=END");
        // Two characters after a good record are too much to be ignored and begin no complete
        // record. The whole line then counts as no reply, even though the first record was fine.
        QTest::newRow("trailing fragment") << record + "BO\r\n" << 0 << QByteArray() << record + "BO";
        QTest::newRow("a login answer") << QByteArray("OK\r\n") << 0 << QByteArray() << QByteArray("OK");
        QTest::newRow("lone LF is data too") << QByteArray("BODY=xEND ANSWER=a\nbEND\r\n") << 3
                                             << QByteArray("a\nb") << QByteArray("BODY=xEND ANSWER=a\nbEND");
        const QByteArray longest = answerLine("x", QByteArray(kServerLineMax - 23, '5'));
        QTest::newRow("line of 16384 characters, answer cut to the frame")
            << longest + "\r\n" << kFrameBufSize << QByteArray(kFrameBufSize, '5') << longest;
        QTest::newRow("nothing but CR LF") << QByteArray("\r\n") << 0 << QByteArray() << QByteArray();
    }
    void receiveFrame()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, count);
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, line);
        ScriptedLinePeer peer;
        peer.setScript({{"OK\r\n", false}, {reply, false}});
        Rig rig(peer.port());
        QVERIFY(rig.link.OpenLink());
        // SendFrame takes the number of bytes from FrameLen, so it has to be set first;
        // ReceiveFrame then puts its own count into the same field, which is checked below.
        rig.setup.FrameLen = uint16_t(BuildShortRequest(rig.link.FrameBuf, 0xE1, 0x00, 0, 0, false));
        rig.link.SendFrame();
        QByteArray received;
        QCOMPARE(rig.link.ReceiveFrame(14, &received), count);
        QCOMPARE(int(rig.setup.FrameLen), count);
        QCOMPARE(received, line);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(rig.link.FrameBuf.data()), frame.size()), frame);
        QCOMPARE(peer.receivedLines().value(1), "BODY=" + kPresenceRequest + "END ");
    }

    void presenceOverTheServer_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("present");
        QTest::newRow("signature 33") << 33 << true;
        QTest::newRow("another value") << 34 << false;
    }
    void presenceOverTheServer()
    {
        QFETCH(int, value);
        QFETCH(bool, present);
        ScriptedLinePeer peer;
        peer.setLines({"OK", answerLine(kPresenceRequest, deviceReply(0x00, 0, uint16_t(value)))});
        Rig rig(peer.port());
        QVERIFY(rig.link.OpenLink());
        QCOMPARE(rig.link.IsDevicePresent(), present);
    }

    // The server retries on its own (it was told RET= at login), so a failed
    // exchange is not sent again, whatever Retrying says.
    void failedExchangeIsSentOnce_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("write");
        QTest::newRow("device silent") << QByteArray("BODY=xEND ERROR=TimeOut ") << false;
        // The digits 0021 need the checksum 21, and this reply carries 20. The rest is well
        // formed, so the checksum is what must be refused.
        QTest::newRow("bad checksum") << answerLine("x", QByteArray::fromHex("02E13030303030303231323003") + "\r")
                                      << false;
        QTest::newRow("write echoes another value") << answerLine("x", deviceReply(0x00, 5, 99)) << true;
    }
    void failedExchangeIsSentOnce()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, write);
        ScriptedLinePeer peer;
        // The same reply is on offer three times, so a repeated request would be answered and show
        // up in the count below. With Retrying at 3 the peer still sees two lines: the login and
        // one request.
        peer.setLines({"OK", reply, reply, reply});
        Rig rig(peer.port(), 3);
        QVERIFY(rig.link.OpenLink());
        QVERIFY(!rig.link.ExchangeShort(0x00, write ? 5 : 0, 100, 14, write ? 100 : 0, write));
        QCOMPARE(peer.receivedLines().size(), 2);
    }

    void writeEchoingTheValueSucceeds()
    {
        ScriptedLinePeer peer;
        peer.setLines({"OK", answerLine("x", deviceReply(0x00, 5, 100))});
        Rig rig(peer.port());
        QVERIFY(rig.link.OpenLink());
        const ExchangeResult reply = rig.link.ExchangeShort(0x00, 5, 100, 14, 100, true);
        QVERIFY(reply);
        QCOMPARE(reply.value(), uint16_t(100));
        // The digits between 01 E1 and 04 are 00 for the command, 05 for the index, 0064 for the
        // value 100, and 61, which is hex 05 XOR 64.
        QCOMPARE(peer.receivedLines().value(1),
                 "BODY=" + QByteArray::fromHex("01 E1 30 30 30 35 30 30 36 34 36 31 04") + "END ");
    }

    // Errors inside an operation end it: link closed, bracket closed, and
    // the server sees the connection go.
    void transportErrorClosesTheBracket_data()
    {
        QTest::addColumn<QList<ScriptedLinePeer::Reply>>("script");
        QTest::addColumn<QString>("error");
        const ScriptedLinePeer::Reply login{"OK\r\n", false};
        QTest::newRow("line over 16384 characters")
            << QList<ScriptedLinePeer::Reply>{login, {QByteArray(kServerLineMax + 1, 'a') + "\r\n", false}}
            << "longer than 16384";
        // No line end ever comes. The limit has to be applied while the text arrives, or the link
        // would go on collecting and report something else than an over-long line.
        QTest::newRow("over-long line still unended")
            << QList<ScriptedLinePeer::Reply>{login, {QByteArray(kServerLineMax + 100, 'a'), false}}
            << "longer than 16384";
        QTest::newRow("connection dropped") << QList<ScriptedLinePeer::Reply>{login, {QByteArray(), true}}
                                            << "was lost";
        QTest::newRow("dropped within a line") << QList<ScriptedLinePeer::Reply>{login, {"BODY=xEND ANS", true}}
                                               << "was lost";
    }
    void transportErrorClosesTheBracket()
    {
        QFETCH(QList<ScriptedLinePeer::Reply>, script);
        QFETCH(QString, error);
        ScriptedLinePeer peer;
        peer.setScript(script);
        Rig rig(peer.port());
        const DeviceOperation operation(rig.link);
        QVERIFY(operation);
        QVERIFY(rig.link.LinkBusy());
        QVERIFY(rig.host.busyCursor);
        try {
            (void)rig.link.ExchangeShort(0x00, 0, 0, 14, 0, false);
            QFAIL("the transport error did not reach the operation");
        } catch (const LinkAbandoned &e) {
            QVERIFY2(e.text().contains(error), qPrintable(e.text()));
        }
        // operation is still in scope, so its destructor has not run. The link must have closed
        // itself and ended the operation before LinkAbandoned reached the catch.
        QVERIFY(!rig.link.LinkBusy());
        QVERIFY(!rig.link.LinkOpen());
        QVERIFY(!rig.host.busyCursor);
        QTRY_COMPARE(peer.openConnectionCount(), 0);
        // The next operation starts afresh.
        peer.setLines({"OK"});
        const DeviceOperation next(rig.link);
        QVERIFY(next);
    }

    // A silent server bounds the read: the exchange fails, nothing is thrown.
    void silentServerFailsTheExchange()
    {
        ScriptedLinePeer peer;
        peer.setLines({"OK"});
        Rig rig(peer.port());
        QVERIFY(rig.link.OpenLink());
        QVERIFY(!rig.link.ExchangeShort(0x00, 0, 0, 14, 0, false));
        // Unlike a lost connection, a missing answer leaves the link open for another exchange.
        QVERIFY(rig.link.LinkOpen());
        QCOMPARE(peer.receivedLines().size(), 2);
    }

    // A server that never answers the login (busy with others for longer
    // than ServerWait, or hung) fails the open once ServerWait has passed.
    void silentAtLoginFailsTheOpen()
    {
        ScriptedLinePeer peer;
        Rig rig(peer.port());
        // Counted in seconds, as the error text below shows; 1 keeps the test short.
        rig.setup.ServerWait = 1;
        QVERIFY(!rig.link.BeginDeviceOperation());
        QCOMPARE(rig.host.connectErrors.size(), 1);
        QVERIFY2(rig.host.connectErrors.first().contains(QLatin1String("did not answer the login within 1 s")),
                 qPrintable(rig.host.connectErrors.first()));
        QCOMPARE(rig.host.serverWaitStarts, 1);
        QCOMPARE(rig.host.serverWaitEnds, 1);
        QCOMPARE(rig.host.status, QStringList{QStringLiteral("Can not connect selected port !!!")});
        QVERIFY(!rig.link.LinkOpen());
        QVERIFY(!rig.link.LinkBusy());
        QTRY_COMPARE(peer.openConnectionCount(), 0);
        QCOMPARE(peer.receivedLines(), QList<QByteArray>{kLogin});
    }

    // The wait for the turn is told to the host, which can stop it: the
    // open fails with a text that says so and the connection is closed.
    void stopEndsTheWaitForTheServer()
    {
        ScriptedLinePeer peer;
        Rig rig(peer.port());
        int asked = 0;
        // Says yes to the third question. That asked stays at 3 shows that the link does not ask
        // again after that.
        rig.host.stop = [&] { return ++asked == 3; };
        QVERIFY(!rig.link.BeginDeviceOperation());
        QCOMPARE(asked, 3);
        QCOMPARE(rig.host.connectErrors,
                 QStringList{QStringLiteral("Stopped waiting for the comm server 127.0.0.1:%1.").arg(peer.port())});
        QCOMPARE(rig.host.status, QStringList{QStringLiteral("Can not connect selected port !!!")});
        QCOMPARE(rig.host.serverWaitStarts, 1);
        QCOMPARE(rig.host.serverWaitEnds, 1);
        QVERIFY(!rig.link.LinkBusy());
        QVERIFY(!rig.link.LinkOpen());
        QTRY_COMPARE(peer.openConnectionCount(), 0);
    }

    // The wait runs the event loop; an operation begun from it (a timer
    // tick, a menu command) finds the link busy and does nothing.
    void operationBegunDuringTheWaitIsRefused()
    {
        ScriptedLinePeer peer;
        Rig rig(peer.port());
        int asked = 0;
        int nestedBegun = 0;
        rig.host.stop = [&] {
            ++asked;
            // Runs inside the outer BeginDeviceOperation, which has already marked the link busy.
            // nested must come out false, and its end must not disturb the outer operation.
            const DeviceOperation nested(rig.link);
            nestedBegun += nested ? 1 : 0;
            return true;
        };
        QVERIFY(!rig.link.BeginDeviceOperation());
        QCOMPARE(asked, 1);
        QCOMPARE(nestedBegun, 0);
        // A single connection shows that the refused operation did not open one of its own.
        QCOMPARE(peer.connectionCount(), 1);
        QCOMPARE(rig.host.connectErrors.size(), 1);
        QVERIFY(!rig.link.LinkBusy());
    }

    void openErrors_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("error");
        QTest::newRow("nobody listening") << QString::number(unusedLocalPort()) << "cannot be reached";
        QTest::newRow("port not a number") << "90x9" << "'90x9' is not a valid TCP port number";
        QTest::newRow("port out of range") << "70000" << "not a valid TCP port number";
    }
    void openErrors()
    {
        QFETCH(QString, port);
        QFETCH(QString, error);
        Rig rig(0);
        rig.setup.TCPPort = port;
        QVERIFY(!rig.link.BeginDeviceOperation());
        QCOMPARE(rig.host.connectErrors.size(), 1);
        QVERIFY2(rig.host.connectErrors.first().contains(error), qPrintable(rig.host.connectErrors.first()));
        QCOMPARE(rig.host.status, QStringList{QStringLiteral("Can not connect selected port !!!")});
        QVERIFY(!rig.link.LinkBusy());
        QVERIFY(!rig.link.LinkOpen());
        // The open failed before the operation got under way, so the busy cursor was not switched
        // on and there is nothing to switch off.
        QCOMPARE(rig.host.busyChanges, 0);
    }

    void waitGoesOnUntilTheDeviceAnswers()
    {
        ScriptedLinePeer peer;
        // The three answers after the login are a silent device, a reply with 34 and a reply with
        // 33. WaitForDevice passes over the first two, so the peer counts 4 lines: the login and
        // three requests.
        peer.setLines({"OK", "BODY=xEND ERROR=TimeOut ", answerLine("x", deviceReply(0x00, 0, 34)),
                       answerLine("x", deviceReply(0x00, 0, 33))});
        Rig rig(peer.port());
        DeviceOperation operation(rig.link);
        QVERIFY(operation);
        QVERIFY(rig.link.WaitForDevice());
        operation.end();
        QCOMPARE(peer.receivedLines().size(), 4);
        QVERIFY(!rig.link.LinkBusy());
        QVERIFY(!rig.host.busyCursor);
        QTRY_COMPARE(peer.openConnectionCount(), 0);
    }

    // The whole path: link, the real comm server, the simulated display.
    void throughTheRealCommServer_data()
    {
        QTest::addColumn<QStringList>("simArguments");
        QTest::addColumn<bool>("present");
        QTest::newRow("device answers") << QStringList() << true;
        QTest::newRow("device silent") << QStringList{"--silent"} << false;
    }
    void throughTheRealCommServer()
    {
        QFETCH(QStringList, simArguments);
        QFETCH(bool, present);
        // The order follows from what each part needs: the server is given the simulator's pty
        // path, and the Rig the server's port. Leaving the function takes them down in reverse
        // order.
        SimProcess sim(simArguments);
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        CommServerProcess server(sim.ptyPath());
        QVERIFY2(server.start(), qPrintable(server.error()));
        Rig rig(server.port(), 3);
        rig.setup.TCPHost = server.host();
        DeviceOperation operation(rig.link);
        QVERIFY(operation);
        QCOMPARE(rig.link.IsDevicePresent(), present);
        // Against a silent device both calls report failure and nothing is thrown, unlike the lost
        // server in the next test.
        QCOMPARE(rig.link.ExchangeShort(0x50, 0, 0, 14, 0, false).ok(), present);
        operation.end();
        QVERIFY(!rig.link.LinkBusy());
        QVERIFY(!rig.link.LinkOpen());
    }

    void commServerGoneMidOperation()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        CommServerProcess server(sim.ptyPath());
        QVERIFY2(server.start(), qPrintable(server.error()));
        Rig rig(server.port());
        rig.setup.TCPHost = server.host();
        const DeviceOperation operation(rig.link);
        QVERIFY(operation);
        QVERIFY(rig.link.WaitForDevice());
        // The successful wait above proves that the path worked before. waitForFinished gives the
        // process up to 5 seconds to go, since an answer could still come through while it lives.
        server.process().kill();
        server.process().waitForFinished(5000);
        QVERIFY_THROWS_EXCEPTION(LinkAbandoned, (void)rig.link.ExchangeShort(0x50, 0, 0, 14, 0, false));
        QVERIFY(!rig.link.LinkBusy());
        QVERIFY(!rig.link.LinkOpen());
        QVERIFY(!rig.host.busyCursor);
    }
};

QTEST_GUILESS_MAIN(TestLinkCommServer)
#include "tst_linkcommserver.moc"
