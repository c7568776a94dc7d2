/*
 * Tests the link's text and timing functions by calling them directly, with no serial port, socket
 * or device involved. The server functions follow the course of an exchange: a login line is built
 * from the setup, a request frame is wrapped in a line, and a reply line is split into records,
 * whose answer ends up in a frame. In the tables for replies the outputs are filled with marks
 * beforehand, so that a row can also demand that nothing was touched.
 */
#include "link/Transport.h"

#include <QTest>

// The pure parts of the two transports: baud names, the serial read
// time-out, the comm server's lines and the reading of its reply records.
class TestLinkProtocol : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void baudFromName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("baud");
        const char *names[] = {"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "38400",
                               "56000", "57600", "115200", "128000", "256000"};
        for (const char *name : names)
            QTest::newRow(name) << QString::fromLatin1(name) << QByteArray(name).toInt();
        QTest::newRow("Custom") << "Custom" << 1000;
        QTest::newRow("custom, lower case") << "custom" << 1000;
        QTest::newRow("CUSTOM, upper case") << "CUSTOM" << 1000;
        // A name outside the list falls back to 9600, and so do text, an empty name and a name
        // with a blank in front: the name is compared whole, without trimming, and is not read as
        // a number.
        QTest::newRow("not in the list") << "12345" << 9600;
        QTest::newRow("text") << "fast" << 9600;
        QTest::newRow("empty") << "" << 9600;
        QTest::newRow("padded name is not a name") << " 57600" << 9600;
    }
    void baudFromName()
    {
        QFETCH(QString, name);
        QFETCH(int, baud);
        QCOMPARE(BaudFromName(name, 1000), baud);
    }

    void serialReadTimeout_data()
    {
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("timeOut");
        QTest::addColumn<int>("total");
        // The expected totals reckon 11 bits a byte: start bit, 8 data bits, parity and stop bit.
        // 14 bytes take 14 * 11000 / 57600 = 2.4 to 2.7 ms, but the reply is allowed at least 1 ms
        // a byte, so 14 is added to the time-out of 100.
        QTest::newRow("defaults: 14 bytes at 57600") << 0 << 14 << 57600 << 100 << 114;
        QTest::newRow("11000 baud is exactly 1 ms a byte") << 0 << 14 << 11000 << 100 << 114;
        // 14 * 11000 / 9600 = 16.04 ms is more than 1 ms a byte and is rounded up to 17, which
        // gives 117.
        QTest::newRow("9600 baud: wire time counts") << 0 << 14 << 9600 << 100 << 117;
        QTest::newRow("block reply at 1200 baud") << 0 << 522 << 1200 << 100 << 4885;
        QTest::newRow("custom 1000 baud") << 0 << 14 << 1000 << 0 << 154;
        QTest::newRow("nothing expected") << 0 << 0 << 9600 << 100 << 100;
        // The request counts with its wire time alone: 9 * 11000 / 57600 = 1.7, rounded up to 2.
        // With 14 for the reply and the time-out of 100 this makes 116, not 123.
        QTest::newRow("presence request at 57600") << 9 << 14 << 57600 << 100 << 116;
        // 521 bytes out take 596.98 ms, rounded up to 597; the reply adds 17 and the time-out 100.
        // Without the first part the read could give up while the request was still being sent.
        QTest::newRow("block write at 9600: the request leaves first") << 521 << 14 << 9600 << 100 << 714;
        QTest::newRow("presence at 600 baud") << 9 << 14 << 600 << 100 << 522;
        QTest::newRow("block read at 300 baud") << 9 << 522 << 300 << 100 << 19570;
    }
    void serialReadTimeout()
    {
        QFETCH(int, sent);
        QFETCH(int, expected);
        QFETCH(int, baud);
        QFETCH(int, timeOut);
        QFETCH(int, total);
        QCOMPARE(SerialReadTimeoutMs(sent, expected, baud, timeOut), total);
    }

    void loginLine_data()
    {
        QTest::addColumn<QString>("baud");
        QTest::addColumn<int>("timeOut");
        QTest::addColumn<int>("retrying");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("defaults") << "57600" << 100 << 1
                                  << QByteArray("USER=Configurator BAUD=57600 PARITY=EVEN DATAB=8 STOPB=1 TOUT=100 RET=1");
        QTest::newRow("custom rate goes as the word") << "Custom" << 250 << 3
                                  << QByteArray("USER=Configurator BAUD=Custom PARITY=EVEN DATAB=8 STOPB=1 TOUT=250 RET=3");
    }
    void loginLine()
    {
        QFETCH(QString, baud);
        QFETCH(int, timeOut);
        QFETCH(int, retrying);
        QFETCH(QByteArray, line);
        TCommSetup setup;
        setup.Baud = baud;
        setup.CustomBaud = 1000;
        setup.TimeOut = uint16_t(timeOut);
        setup.Retrying = uint8_t(retrying);
        QCOMPARE(ServerLoginLine(setup), line);
    }

    void requestLineCarriesRawBytes()
    {
        FrameBuffer frame{};
        const QByteArray request = QByteArray::fromHex("01 E1 30 30 30 30 30 30 04");
        std::copy(request.begin(), request.end(), frame.begin());
        // The length goes in separately, because the frame buffer is longer than the request and
        // the zeros behind it must not reach the server.
        QCOMPARE(ServerRequestLine(frame, request.size()), "BODY=" + request + "END ");
    }

    void parseServerReply_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("position");

        const QByteArray first("BODY=xEND ANSWER=abcEND");
        // Positions count from 1. The record has 23 characters, so the next scan begins at 24.
        QTest::newRow("answer record") << first << 1 << true << QByteArray("x") << QByteArray("abc") << 24;
        QTest::newRow("error word ends at its space")
            << QByteArray("BODY=xEND ERROR=abcdef rest") << 1 << true << QByteArray("x") << QByteArray("abcdef") << 24;
        QTest::newRow("second record from the first one's end")
            << first + "BODY=yEND ERROR=zz " << 24 << true << QByteArray("y") << QByteArray("zz") << 43;
        // The answer is replaced by the word format and the record still counts as found. The
        // position is 10, directly after the END of the body, so a further scan can find a later
        // record in the same line.
        QTest::newRow("empty answer: format, position after the body")
            << QByteArray("BODY=xEND ANSWER=END") << 1 << true << QByteArray("x") << QByteArray("format") << 10;
        QTest::newRow("answer without END: format")
            << QByteArray("BODY=xEND ANSWER=abc") << 1 << true << QByteArray("x") << QByteArray("format") << 10;
        QTest::newRow("other keyword: format")
            << QByteArray("BODY=xEND REPLY=abcEND") << 1 << true << QByteArray("x") << QByteArray("format") << 10;
        QTest::newRow("no BODY: body emptied, answer kept")
            << QByteArray("OK") << 1 << false << QByteArray() << QByteArray("kept") << 1;
        // The scan stops after BODY=, at 6, and leaves both outputs alone. When BODY= is missing
        // altogether, as in the row above, the body is emptied and the position stays at 1.
        QTest::newRow("empty body") << QByteArray("BODY=END ANSWER=abcEND") << 1 << false << QByteArray("old")
                                    << QByteArray("kept") << 6;
        QTest::newRow("body without END") << QByteArray("BODY=xyz") << 1 << false << QByteArray("old")
                                          << QByteArray("kept") << 6;
        // The body is already stored when the scan fails, so a false result does not mean that the
        // outputs are unchanged. The line has 16 characters and the position ends one behind, at
        // 17.
        QTest::newRow("keyword without '=': scan stops at the line's end")
            << QByteArray("BODY=xEND ANSWER") << 1 << false << QByteArray("x") << QByteArray("kept") << 17;
    }
    void parseServerReply()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, from);
        QFETCH(bool, found);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, answer);
        QFETCH(int, position);
        QByteArray outBody("old");
        QByteArray outAnswer("kept");
        int at = from;
        QCOMPARE(ParseServerReply(line, outBody, outAnswer, at), found);
        QCOMPARE(outBody, body);
        QCOMPARE(outAnswer, answer);
        QCOMPARE(at, position);
    }

    void replyToFrame_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("frame");   // the frame's first bytes afterwards

        const QByteArray untouched(8, '#');
        const QByteArray record("BODY=xEND ANSWER=abcEND");
        QTest::newRow("one answer") << record << 3 << QByteArray("abc#####");
        QTest::newRow("one more character is ignored") << record + "z" << 3 << QByteArray("abc#####");
        // The frame keeps abc from the first record although the count is 0, so a caller must go
        // by the count and not by the buffer.
        QTest::newRow("two characters that begin no record") << record + "zz" << 0 << QByteArray("abc#####");
        QTest::newRow("two records: the second decides")
            << record + "BODY=yEND ANSWER=12345END" << 5 << QByteArray("12345###");
        QTest::newRow("error word") << QByteArray("BODY=xEND ERROR=abcdef ") << 6 << QByteArray("abcdef##");
        QTest::newRow("error TimeOut") << QByteArray("BODY=xEND ERROR=TimeOut ") << 0 << untouched;
        QTest::newRow("answer TimeOut") << QByteArray("BODY=xEND ANSWER=TimeOutEND") << 0 << untouched;
        QTest::newRow("empty answer") << QByteArray("BODY=xEND ANSWER=END") << 0 << QByteArray("format##");
        QTest::newRow("other keyword") << QByteArray("BODY=xEND OTHER=abcEND") << 0 << QByteArray("format##");
        // The first record puts format into the frame and abc from the second overwrites its first
        // three letters, which leaves abcmat. The count of 3 covers the new part.
        QTest::newRow("format, then a complete record")
            << QByteArray("BODY=xEND ANSWER=END BODY=yEND ANSWER=abcEND") << 3 << QByteArray("abcmat##");
        QTest::newRow("empty body") << QByteArray("BODY=END ANSWER=abcEND") << 0 << untouched;
        QTest::newRow("login answer") << QByteArray("OK Configurator") << 0 << untouched;
        QTest::newRow("empty line") << QByteArray() << 0 << untouched;
        QTest::newRow("keyword without '='") << QByteArray("BODY=xEND ANSWER") << 0 << untouched;
        QTest::newRow("error word without closing space")
            << QByteArray("BODY=xEND ERROR=broken") << 6 << QByteArray("broken##");
        // The literals are split because a hex escape takes in the hex digits that follow it:
        // \x04END would read the E as part of the number.
        QTest::newRow("device reply with raw bytes and its CR")
            << "BODY=\x01\xE1" "000000\x04" "END ANSWER=" + QByteArray::fromHex("02 E1 30 30 30 30 30 30 32 31 32 31 03 0D")
                   + "END"
            << 14 << QByteArray::fromHex("02 E1 30 30 30 30 30 30");
    }
    void replyToFrame()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, count);
        QFETCH(QByteArray, frame);
        FrameBuffer buffer{};
        buffer.fill('#');
        QCOMPARE(ServerReplyToFrame(line, buffer), count);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer.data()), frame.size()), frame);
    }

    void answerLongerThanTheFrameIsCut()
    {
        FrameBuffer buffer{};
        const QByteArray answer(kFrameBufSize + 500, '7');
        QCOMPARE(ServerReplyToFrame("BODY=xEND ANSWER=" + answer + "END", buffer), kFrameBufSize);
        // The last byte is filled too, so the cut comes exactly at the end of the buffer.
        QCOMPARE(buffer.back(), uint8_t('7'));
    }

    void permissionTextNamesTheGroup()
    {
        const QString text = SerialPermissionText(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("uucp"));
        QVERIFY(text.contains(QLatin1String("/dev/ttyUSB0")));
        QVERIFY(text.contains(QLatin1String("\"uucp\"")));
        QVERIFY(text.contains(QLatin1String("usermod -a -G uucp")));
        // A port of the group root is never fixed by joining root.
        const QString rootOwned = SerialPermissionText(QStringLiteral("/dev/ttyS0"), QStringLiteral("root"));
        QVERIFY2(!rootOwned.contains(QLatin1String("usermod")), qPrintable(rootOwned));
        QVERIFY(rootOwned.contains(QLatin1String("udev rule")));
    }

    void fileGroupNameIsTheOwnerGroup()
    {
        // Assumes a system where the root folder belongs to the group root, as is usual on Linux.
        // A path that does not exist gives an empty name, not an error.
        QCOMPARE(FileGroupName(QStringLiteral("/")), QStringLiteral("root"));
        QVERIFY(FileGroupName(QStringLiteral("/no/such/file")).isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestLinkProtocol)
#include "tst_linkprotocol.moc"
