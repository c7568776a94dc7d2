// The zav-sim program over its pseudo-terminal.

#include "PtyPort.h"
#include "SimProcess.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// Spaces are only there for reading: "01 E1" gives the two bytes 0x01 and 0xE1. fromHex skips
// characters that are not hex digits, so a typo in a frame shortens it instead of failing here.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Request and reply frames carry their payload as nibble characters between the leading two bytes
// and the end bytes. The reply decodes to 00 00 00 21 21, whose last byte is the XOR of the ones
// before it.
const QByteArray kPresence = hex("01 E1 30 30 30 30 30 30 04");
const QByteArray kPresenceReply = hex("02 E1 30 30 30 30 30 30 32 31 32 31 03 0D");

// Sends each byte as two characters, high nibble first, each with 0x30 set: 0xF1 becomes 3F 31.
// The uint8_t cast matters where char is signed, because shifting a negative char would drag sign
// bits into the high nibble.
QByteArray nibbles(const QByteArray &bytes)
{
    QByteArray out;
    for (char c : bytes) {
        out.append(char(0x30 | (uint8_t(c) >> 4)));
        out.append(char(0x30 | (uint8_t(c) & 0x0F)));
    }
    return out;
}

// Builds a 9-byte frame. Block 56 is 0x38, so the body is F1 38 C9 and goes out as 3F 31 33 38 3C
// 39.
QByteArray blockRead(uint8_t block)
{
    const char body[] = {char(0xF1), char(block), char(0xF1 ^ block)};
    // The explicit length 3 keeps a body whose block is 0, which would otherwise end at that zero
    // byte. Starting from a QByteArray makes each + append a byte instead of adding two chars.
    return QByteArray(1, char(0x01)) + char(0xE1) + nibbles(QByteArray(body, 3)) + char(0x04);
}

// Like blockRead, but the XOR also runs over the data. For 256 bytes of data the frame is 521
// bytes long: 2 leading, 4 for command and block, 512 for data, 2 for the check and 1 at the end.
QByteArray blockWrite(uint8_t block, const QByteArray &data)
{
    uint8_t sum = 0xF2 ^ block;
    for (char c : data)
        sum ^= uint8_t(c);
    const char head[] = {char(0xF2), char(block)};
    return QByteArray(1, char(0x01)) + char(0xE1) + nibbles(QByteArray(head, 2)) + nibbles(data)
           + nibbles(QByteArray(1, char(sum))) + char(0x04);
}

// Undoes nibbles() for the 256 data bytes of a block reply. They start at index 6, after the two
// leading bytes and the four characters of command and block. The last index read is 517, so the
// reply must hold at least 518 bytes; the check characters behind the data are not verified.
QByteArray blockData(const QByteArray &reply)
{
    QByteArray out;
    for (int i = 0; i < 256; ++i)
        out.append(char(((uint8_t(reply[6 + 2 * i]) & 0x0F) << 4) | (uint8_t(reply[7 + 2 * i]) & 0x0F)));
    return out;
}

// CPU time the process has used, in clock ticks.
long cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The process name sits in parentheses and may itself hold spaces, so counting starts after
    // the last ')'. The rest begins with a space, which makes element 0 empty and element 1 the
    // third field of the line; utime, field 14, is therefore element 12.
    const QList<QByteArray> fields = stat.readAll().split(')').last().split(' ');
    return fields.value(12).toLong() + fields.value(13).toLong();  // utime, stime
}

} // namespace

// Runs the built simulator as a separate process and talks to it in raw frames, so the command
// line, the port handling and the exit are tested together. Most tests start a SimProcess, open
// its ptyPath() with a PtyPort and compare whole replies; those about refusals and help run the
// program directly through QProcess. Each test starts its own process, so no simulator state
// passes from one to the next except where a test hands over a file on purpose.
class TestZavSimProgram : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips all the test functions, so a build without the simulator
        // does not report failures.
        if (SimProcess::program().isEmpty())
            QSKIP("zav-sim is not built");
    }

    void survivesThePortClosingAndReopening()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        QVERIFY(sim.ptyPath().startsWith(QLatin1String("/dev/")));
        for (int i = 0; i < 20; ++i) {
            // Declared inside the loop so that each pass works with a fresh port object on the
            // same, still running simulator.
            PtyPort port;
            QVERIFY(port.open(sim.ptyPath()));
            // Comparing hex text makes a failure print readable bytes.
            QCOMPARE(port.exchange(kPresence, kPresenceReply.size()).toHex(' '), kPresenceReply.toHex(' '));
        }
        // With nobody on the slave the master must neither spin nor die.
        const long before = cpuTicks(sim.process().processId());
        QTest::qWait(1000);
        const long used = cpuTicks(sim.process().processId()) - before;
        // At the usual 100 ticks a second a busy loop would use about 100 ticks in the wait; 30
        // leaves room for a slow machine while still catching a spin.
        QVERIFY2(used < 30, qPrintable(QString::number(used)));
        PtyPort port;
        QVERIFY(port.open(sim.ptyPath()));
        QCOMPARE(port.exchange(kPresence, kPresenceReply.size()), kPresenceReply);
        port.close();
        QVERIFY(sim.stop());
    }

    void stableLinkName()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("zav"));
        SimProcess sim({QStringLiteral("--link"), link});
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        // The link must point at the very pseudo-terminal the program reports, and the exchange
        // below proves that a client can work through the link alone.
        QCOMPARE(QFileInfo(link).symLinkTarget(), sim.ptyPath());
        PtyPort port;
        QVERIFY(port.open(link));
        QCOMPARE(port.exchange(kPresence, kPresenceReply.size()), kPresenceReply);
        port.close();
        QVERIFY(sim.stop());
        // isSymLink() looks at the link itself. exists() would follow it and also be false for a
        // link left behind with its target gone.
        QVERIFY(!QFileInfo(link).isSymLink());
    }

    void switches_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // Requests and replies pair up by index and must be equally long lists. An empty reply
        // means that the simulator has to stay silent for that request.
        QTest::addColumn<QList<QByteArray>>("requests");
        QTest::addColumn<QList<QByteArray>>("replies");
        // The default address byte E1 must now go unanswered, while E5 gets the usual reply with
        // E5 in its second byte.
        QTest::newRow("address 5") << QStringList{QStringLiteral("--address"), QStringLiteral("5")}
                                   << QList<QByteArray>{kPresence, hex("01 E5 30 30 30 30 30 30 04")}
                                   << QList<QByteArray>{{}, hex("02 E5 30 30 30 30 30 30 32 31 32 31 03 0D")};
        QTest::newRow("silent") << QStringList{QStringLiteral("--silent")} << QList<QByteArray>{kPresence}
                                << QList<QByteArray>{{}};
        // Three equal requests to one process: the first two are swallowed and the third is
        // answered, so the count has to last between exchanges.
        QTest::newRow("absent for 2") << QStringList{QStringLiteral("--absent"), QStringLiteral("2")}
                                      << QList<QByteArray>{kPresence, kPresence, kPresence}
                                      << QList<QByteArray>{{}, {}, kPresenceReply};
        QTest::newRow("probe fault") << QStringList{QStringLiteral("--probe-fault")}
                                     << QList<QByteArray>{hex("01 E1 33 30 30 33 33 33 04")}
                                     << QList<QByteArray>{hex("02 E1 33 30 30 33 30 30 31 30 32 33 03 0D")};
        // The four data characters 3F 3F 3C 3B decode to FF CB, which is -53 as a signed 16-bit
        // number: -5.3 in tenths. The check is 30 ^ 00 ^ FF ^ CB = 04.
        QTest::newRow("held temperature")
            << QStringList{QStringLiteral("--temp"), QStringLiteral("-5.3"), QStringLiteral("--rh"), QStringLiteral("50")}
            << QList<QByteArray>{hex("01 E1 33 30 30 30 33 30 04")}
            << QList<QByteArray>{hex("02 E1 33 30 30 30 3F 3F 3C 3B 30 34 03 0D")};
        // Only the second byte differs from the normal reply, 61 in place of E1; the payload and
        // its check stay valid.
        QTest::newRow("wrong address always") << QStringList{QStringLiteral("--wrong-address"), QStringLiteral("1")}
                                              << QList<QByteArray>{kPresence}
                                              << QList<QByteArray>{hex("02 61 30 30 30 30 30 30 32 31 32 31 03 0D")};
        // Checks that pacing and delay leave the bytes unchanged over two exchanges in a row; the
        // time taken is not measured.
        QTest::newRow("paced at 19200 baud, delayed")
            << QStringList{QStringLiteral("--baud"), QStringLiteral("19200"), QStringLiteral("--delay"), QStringLiteral("20")}
            << QList<QByteArray>{kPresence, kPresence} << QList<QByteArray>{kPresenceReply, kPresenceReply};
    }

    void switches()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QList<QByteArray>, requests);
        QFETCH(QList<QByteArray>, replies);
        SimProcess sim(arguments);
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        PtyPort port;
        QVERIFY(port.open(sim.ptyPath()));
        for (int i = 0; i < requests.size(); ++i) {
            // A row that expects silence can only wait it out, so it gets a short limit; an
            // expected reply gets ten times as long.
            const int timeout = replies[i].isEmpty() ? 300 : 3000;
            // 14 is the length of each non-empty reply in the table. A row with a longer reply
            // would need its own length here.
            QCOMPARE(port.exchange(requests[i], 14, timeout).toHex(' '), replies[i].toHex(' '));
        }
        port.close();
        QVERIFY(sim.stop());
    }

    void pacedBlockReadArrivesWhole()
    {
        // At ten bits a byte, 522 bytes take about 91 ms at 57600 baud, so the reply comes in over
        // many pieces and has to be gathered into one.
        SimProcess sim({QStringLiteral("--baud"), QStringLiteral("57600")});
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        PtyPort port;
        QVERIFY(port.open(sim.ptyPath()));
        // 522 is 6 bytes of head, 512 characters for 256 data bytes, 2 check characters and the
        // ending 03 0D.
        const QByteArray reply = port.exchange(blockRead(56), 522, 5000);
        QCOMPARE(reply.size(), 522);
        QCOMPARE(blockData(reply).left(5), QByteArray(5, '\0'));  // the blank glyph
        QCOMPARE(reply.right(2), hex("03 0D"));
    }

    void servesASerialDevice()
    {
        // A pseudo-terminal pair stands in for a cable: zav-sim gets one end.
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        // The other end cannot be opened before unlockpt() has run, so both calls come ahead of
        // starting the simulator.
        QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
        // ptsname() may return a static buffer that a later call overwrites, so the name is copied
        // at once.
        const QString end = QString::fromLocal8Bit(ptsname(master));
        {
            // The inner block ends the simulator's life before the master is closed, so it does
            // not see its line hang up while running.
            SimProcess sim({QStringLiteral("--serial"), end, QStringLiteral("--baud"), QStringLiteral("57600")});
            QVERIFY2(sim.start(), qPrintable(sim.error()));
            QCOMPARE(sim.ptyPath(), end);
            QCOMPARE(::write(master, kPresence.constData(), size_t(kPresence.size())), ssize_t(kPresence.size()));
            QByteArray reply;
            // A read may return only part of the reply, so pieces are collected until 14 bytes are
            // there. With nothing arriving, 100 polls of 50 ms give up after about 5 seconds.
            for (int i = 0; i < 100 && reply.size() < kPresenceReply.size(); ++i) {
                pollfd pfd{master, POLLIN, 0};
                if (::poll(&pfd, 1, 50) > 0) {
                    char buf[64];
                    const ssize_t n = ::read(master, buf, sizeof buf);
                    if (n > 0)
                        reply.append(buf, int(n));
                }
            }
            QCOMPARE(reply, kPresenceReply);
            QVERIFY(sim.stop());
        }
        ::close(master);
    }

    void flashKeptInAFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("flash.bin"));
        // Counting down from 255 to 0 covers each byte value once, so a mix-up of nibbles or of
        // sign shows. The XOR of all 256 values is 0, which leaves F2 ^ 14 = E6 as the check of
        // the write.
        QByteArray data;
        for (int i = 0; i < 256; ++i)
            data.append(char(255 - i));
        {
            SimProcess sim({QStringLiteral("--flash"), file});
            QVERIFY2(sim.start(), qPrintable(sim.error()));
            // A file that is missing at the start is accepted and not created just by starting; it
            // has to be there once the write is done and the program has stopped.
            QVERIFY(!QFile::exists(file));
            PtyPort port;
            QVERIFY(port.open(sim.ptyPath()));
            // The reply's head repeats the command and block: 3F 32 31 34 is F2 14, and 0x14 is
            // block 20.
            QCOMPARE(port.exchange(blockWrite(20, data), 14).left(6), hex("02 E1 3F 32 31 34"));
            QVERIFY(sim.stop());
        }
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray image = saved.readAll();
        // The file holds the whole flash, 64 blocks of 256 bytes, and not just the block written.
        // Block 20 starts at offset 5120.
        QCOMPARE(image.size(), 16384);
        QCOMPARE(image.mid(20 * 256, 256), data);
        saved.close();

        // A second process shares nothing with the first but the file, so reading the block back
        // proves that it was loaded.
        SimProcess again({QStringLiteral("--flash"), file});
        QVERIFY2(again.start(), qPrintable(again.error()));
        PtyPort port;
        QVERIFY(port.open(again.ptyPath()));
        QCOMPARE(blockData(port.exchange(blockRead(20), 522)), data);
    }

    void stopsCleanlyOnSignals_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void stopsCleanlyOnSignals()
    {
        QFETCH(int, signal);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        PtyPort port;
        QVERIFY(port.open(sim.ptyPath()));  // a client still on the line
        ::kill(pid_t(sim.process().processId()), signal);
        QVERIFY(sim.process().waitForFinished(5000));
        // A process killed by a signal's default action is reported as CrashExit. NormalExit with
        // code 0 therefore shows that the program caught the signal and ended by itself.
        QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(sim.process().exitCode(), 0);
    }

    void refusesBadUse_data()
    {
        // The message column is text that must appear in the error output, so that the user learns
        // which argument was refused.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("rate above 1") << QStringList{QStringLiteral("--corrupt"), QStringLiteral("2")}
                                      << QStringLiteral("--corrupt");
        QTest::newRow("address not a number") << QStringList{QStringLiteral("--address"), QStringLiteral("x")}
                                              << QStringLiteral("--address");
        QTest::newRow("missing serial device")
            << QStringList{QStringLiteral("--serial"), QStringLiteral("/nonexistent/ttyUSB9")}
            << QStringLiteral("/nonexistent/ttyUSB9");
        QTest::newRow("stray argument") << QStringList{QStringLiteral("extra")} << QStringLiteral("extra");
    }

    void refusesBadUse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QProcess p;
        p.start(SimProcess::program(), arguments);
        // False when the program could not be started and also when it is still running after 10
        // seconds, so accepting a bad argument and carrying on fails here.
        QVERIFY(p.waitForFinished(10000));
        QVERIFY(p.exitCode() != 0);
        // Error text belongs on standard error alone; a script reading standard output must not
        // take it for a port name.
        QVERIFY(p.readAllStandardOutput().isEmpty());
        QVERIFY2(p.readAllStandardError().contains(message.toLocal8Bit()), qPrintable(message));
    }

    void flashFileOfWrongSizeRefused()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("short.bin"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100, 'x'));
        // Closing flushes the 100 bytes to disk before the other process looks at the file.
        f.close();
        QProcess p;
        p.start(SimProcess::program(), {QStringLiteral("--flash"), file});
        QVERIFY(p.waitForFinished(10000));
        QVERIFY(p.exitCode() != 0);
        // The message has to name the size that is required, 16384 bytes.
        QVERIFY(p.readAllStandardError().contains("16384"));
    }

    void helpNamesEverySwitch()
    {
        QProcess p;
        p.start(SimProcess::program(), {QStringLiteral("--help")});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        const QByteArray help = p.readAllStandardOutput();
        // This list is kept by hand: a new switch is checked only once it is added here. Passing
        // the option as the message names the missing one on failure.
        for (const char *option : {"--link", "--serial", "--address", "--mask", "--flash", "--baud", "--delay", "--silent",
                                   "--absent", "--corrupt", "--truncate", "--wrong-echo", "--wrong-address", "--seed",
                                   "--probe-fault", "--temp", "--rh", "--verbose"})
            QVERIFY2(help.contains(option), option);
    }
};

QTEST_GUILESS_MAIN(TestZavSimProgram)
#include "tst_zavsim_program.moc"
