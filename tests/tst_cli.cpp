// zudured-cli as a program: against zav-sim on pseudo-terminals (two at
// once for several targets) and through the real comm server on TCP.

#include "CliProcess.h"
#include "UnusedPort.h"
#include "CommServerProcess.h"
#include "DevicePeer.h"
#include "LineClient.h"
#include "SimProcess.h"
#include "SpecialFiles.h"
#include "TestFiles.h"
#include "ZavWire.h"
#include "zudured_version.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <csignal>

namespace {
// These two words fill the "via" column of the data tables, and target() chooses the link by
// comparing with them.
const QString kSerial = QStringLiteral("serial");
const QString kServer = QStringLiteral("server");


// Polls the condition about every 50 ms and checks it at least once, even with a time-out of zero.
// qWait keeps the event loop running between the checks, so a QProcess can take in output
// meanwhile. A condition may have side effects, such as gathering output piece by piece.
bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}
} // namespace

// Runs the built command line program as a child process and judges it by exit code, standard
// output and standard error. The displays and the comm server are started once and shared by all
// tests, so settings and pages written by one test are still there for the next. A test that needs
// a special display or server starts its own.
class TestCli : public QObject {
    Q_OBJECT

private:
    // The target options of the display reached by `via`.
    QStringList target(const QString &via) const
    {
        // The server target names the comm server in front of m_simServed; any other value means
        // m_simA on its own pseudo-terminal. The two links therefore reach different displays, and
        // a value written through one does not show through the other.
        if (via == kServer)
            return {QStringLiteral("--server"), QStringLiteral("%1:%2").arg(m_server->host()).arg(m_server->port())};
        return {QStringLiteral("--port"), m_simA->ptyPath()};
    }
    CliResult cli(const QStringList &arguments) { return runCli(arguments, m_home.path()); }
    // The target options come first because they are global options and have to stand before the
    // command word.
    CliResult cliOn(const QString &via, const QStringList &arguments) { return cli(target(via) + arguments); }
    QString file(const QString &name) const { return m_home.filePath(name); }

    static void addViaRows(const char *name)
    {
        // The caller must have added the "via" column before this. Each name gives two rows, one
        // per link, such as "probe serial" and "probe server".
        QTest::newRow(qPrintable(QStringLiteral("%1 serial").arg(QLatin1String(name)))) << kSerial;
        QTest::newRow(qPrintable(QStringLiteral("%1 server").arg(QLatin1String(name)))) << kServer;
    }

    // The one error line of a failed call, checked for its form.
    static void checkOneErrorLine(const CliResult &r, const QString &fragment)
    {
        // A failed QCOMPARE returns from this helper only: the test is marked as failed, but its
        // caller goes on. The return also keeps first() from being called on an empty list.
        QCOMPARE(r.errLines().size(), 1);
        QVERIFY2(r.errLines().first().startsWith(QStringLiteral("zudured-cli: ")), r.err.constData());
        QVERIFY2(r.errLines().first().contains(fragment), r.err.constData());
    }

    // Members are destroyed in reverse order, so the server goes before the display it serves, and
    // the temporary folder goes last, after the processes that may use files in it.
    QTemporaryDir m_home;
    std::unique_ptr<SimProcess> m_simA;          // serial target, Temp 23.5, RH 61
    std::unique_ptr<SimProcess> m_simB;          // second serial target
    std::unique_ptr<SimProcess> m_simServed;     // behind the comm server
    std::unique_ptr<SimProcess> m_silent;        // never answers
    std::unique_ptr<SimProcess> m_fault;         // reports a probe fault
    std::unique_ptr<CommServerProcess> m_server;

private Q_SLOTS:
    void initTestCase()
    {
        // A failure in initTestCase ends the run, so without the program none of the tests below
        // is started.
        QVERIFY2(!cliProgram().isEmpty(), "zudured-cli was not built");
        const QStringList held{QStringLiteral("--temp"), QStringLiteral("23.5"), QStringLiteral("--rh"), QStringLiteral("61")};
        // The fixed readings of 23.5 and 61 let the tests expect exact text for Temp and RH.
        m_simA = std::make_unique<SimProcess>(held);
        // A negative temperature tells this display apart from the first and also covers the sign
        // in the output.
        m_simB = std::make_unique<SimProcess>(QStringList{QStringLiteral("--temp"), QStringLiteral("-5.3")});
        m_simServed = std::make_unique<SimProcess>(held);
        m_silent = std::make_unique<SimProcess>(QStringList{QStringLiteral("--silent")});
        m_fault = std::make_unique<SimProcess>(QStringList{QStringLiteral("--probe-fault")});
        for (SimProcess *sim : {m_simA.get(), m_simB.get(), m_simServed.get(), m_silent.get(), m_fault.get()})
            QVERIFY2(sim->start(), qPrintable(sim->error()));
        // The server is given the path of the display's pseudo-terminal, so that display has to be
        // running first.
        m_server = std::make_unique<CommServerProcess>(m_simServed->ptyPath());
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    }

    // Every usage error exits 2 with one line and contacts no display.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // A target that names no display: the calls must fail on their arguments before the port
        // matters. The last row leaves it out on purpose, to reach the error about the target
        // itself.
        const QString port = QStringLiteral("--port=/dev/null");
        QTest::newRow("no command") << QStringList{port} << "no command";
        QTest::newRow("unknown command") << QStringList{port, "reboot"} << "unknown command";
        QTest::newRow("unknown option") << QStringList{port, "--colour", "probe"} << "unknown option --colour";
        QTest::newRow("command option first") << QStringList{port, "--wait", "1", "probe"} << "after the command word";
        QTest::newRow("address too big") << QStringList{port, "--address", "256", "probe"} << "--address";
        QTest::newRow("retries zero") << QStringList{port, "--retries", "0", "probe"} << "--retries";
        QTest::newRow("server wait zero") << QStringList{port, "--server-wait", "0", "probe"} << "--server-wait";
        QTest::newRow("server without port") << QStringList{"--server", "localhost", "probe"} << "HOST:PORT";
        QTest::newRow("option of another command") << QStringList{port, "probe", "--csv"} << "takes no --csv";
        QTest::newRow("wait not a number") << QStringList{port, "probe", "--wait", "soon"} << "--wait";
        QTest::newRow("params verb") << QStringList{port, "params", "dump"} << "usage";
        QTest::newRow("set without value") << QStringList{port, "params", "set", "MaxBright"} << "NAME=VALUE";
        QTest::newRow("set read-only") << QStringList{port, "params", "set", "ID=33"} << "read-only";
        QTest::newRow("set unknown") << QStringList{port, "params", "set", "Contrast=3"} << "unknown parameter";
        // For a value out of range, the message carries the allowed limits, which are therefore
        // part of what is checked here.
        QTest::newRow("brightness above") << QStringList{port, "params", "set", "MaxBright=12"} << "outside 0 to 11";
        QTest::newRow("speed below") << QStringList{port, "params", "set", "SpeedBright=9"} << "outside 10 to 200";
        // The setting is written in lower case and still found, so the complaint is about the
        // value and not about the name.
        QTest::newRow("send CR 2") << QStringList{port, "params", "set", "sendcr=2"} << "outside 0 to 1";
        // One wrong assignment refuses the whole call, although MaxBright=3 alone would be
        // accepted.
        QTest::newRow("one bad of two") << QStringList{port, "params", "set", "MaxBright=3", "DelayTX=101"} << "DelayTX=101";
        QTest::newRow("clock verb") << QStringList{port, "clock", "set"} << "clock get | clock sync";
        QTest::newRow("csv and json") << QStringList{port, "--json", "measure", "--csv"} << "exclude";
        QTest::newRow("watch zero") << QStringList{port, "measure", "--watch", "0"} << "--watch";
        // Pages run from 0 to 31, so 32 is the first number beyond the end.
        QTest::newRow("page 32") << QStringList{port, "page", "read", "32", "--out", "x"} << "the page";
        QTest::newRow("page without out") << QStringList{port, "page", "read", "ascii"} << "needs --out";
        QTest::newRow("pages backwards") << QStringList{port, "image", "read", "--pages", "5-3", "--out", "x"} << "--pages";
        QTest::newRow("pages beyond") << QStringList{port, "image", "read", "--pages", "30-32", "--out", "x"} << "--pages";
        QTest::newRow("log without file") << QStringList{port, "log", "--period", "1"} << "needs --file";
        QTest::newRow("log period zero") << QStringList{port, "log", "--file", "x", "--period", "0"} << "--period";
        QTest::newRow("no target, no settings") << QStringList{"probe"} << "no display named";
    }
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const CliResult r = cli(arguments);
        QCOMPARE(r.exitCode, 2);
        // Standard output stays empty on an error, so a script that reads it never takes a message
        // for data.
        QVERIFY(r.out.isEmpty());
        checkOneErrorLine(r, message);
    }

    void probe_data()
    {
        QTest::addColumn<QString>("via");
        addViaRows("present");
    }
    void probe()
    {
        QFETCH(QString, via);
        CliResult r = cliOn(via, {QStringLiteral("probe")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.outLines(), QStringList{QStringLiteral("present")});
        QVERIFY(r.err.isEmpty());
        r = cliOn(via, {QStringLiteral("--json"), QStringLiteral("probe")});
        // The JSON is compared as text, spaces included, so its exact layout is kept and not just
        // its meaning.
        QCOMPARE(r.outLines(), QStringList{QStringLiteral("{\"present\": true}")});
    }

    // --verbose traces each frame on standard error (time, direction, hex),
    // through either link; the output itself stays as without it.
    void verboseTracesFrames_data()
    {
        QTest::addColumn<QString>("via");
        addViaRows("verbose");
    }
    void verboseTracesFrames()
    {
        QFETCH(QString, via);
        // The same call without the option serves as the measure: its error output is empty, and
        // its standard output must not change with the trace.
        const CliResult quiet = cliOn(via, {QStringLiteral("probe")});
        QCOMPARE(quiet.exitCode, 0);
        QVERIFY(quiet.err.isEmpty());

        const CliResult r = cliOn(via, {QStringLiteral("--verbose"), QStringLiteral("probe")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, quiet.out);
        // The patterns are not anchored, so they may match anywhere in the trace. The request
        // checks the whole time stamp, the reply only its milliseconds; the arrow gives the
        // direction.
        const QRegularExpression request(QStringLiteral("\\d\\d:\\d\\d:\\d\\d\\.\\d{3} -> 01 e1 30 30 30 30 30 30 04 "));
        const QRegularExpression reply(QStringLiteral("\\d{3} <- 02 e1 30 30 30 30 30 30 32 31 32 31 03 0d "));
        const QString err = QString::fromLatin1(r.err);
        QVERIFY2(request.match(err).hasMatch(), r.err.constData());
        QVERIFY2(reply.match(err).hasMatch(), r.err.constData());
    }

    // A display that does not answer exits 3, a link that cannot be made 4.
    void unreachable_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // With --wait the message names the waiting time given; the next row has no such option
        // and so expects the shorter text.
        QTest::newRow("silent on serial") << QStringList{"--port", m_silent->ptyPath(), "probe", "--wait", "1"} << 3
                                          << "did not answer within 1 s";
        QTest::newRow("silent, one check") << QStringList{"--port", m_silent->ptyPath(), "params", "get"} << 3
                                           << "did not answer";
        QTest::newRow("missing port") << QStringList{"--port", "/dev/zudured-no-such-port", "probe"} << 4
                                      << "/dev/zudured-no-such-port";
        // The port is chosen as one on which nothing listens, so the connection itself fails and
        // the code is 4, not the 3 of a silent display.
        QTest::newRow("server refused")
            << QStringList{"--server", QStringLiteral("127.0.0.1:%1").arg(unusedLocalPort()), "clock", "get"} << 4 << "";
    }
    void unreachable()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const CliResult r = cli(arguments);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY(r.out.isEmpty());
        checkOneErrorLine(r, message);
    }

    // The comm server's own line to a silent display: its time-out is the
    // display's silence, exit 3.
    void silentBehindServer()
    {
        // A second server for this test alone, placed in front of the silent display. It ends with
        // the test.
        CommServerProcess server(m_silent->ptyPath());
        QVERIFY2(server.start(), qPrintable(server.error()));
        const CliResult r = cli({QStringLiteral("--server"), QStringLiteral("%1:%2").arg(server.host()).arg(server.port()),
                                 QStringLiteral("measure")});
        // The server was reached and took the request, so the fault lies with the display: 3 and
        // not 4.
        QCOMPARE(r.exitCode, 3);
        checkOneErrorLine(r, QStringLiteral("did not answer"));
    }

    // A comm server whose serial line went away is a link error, not a
    // silent display.
    void lineGoneBehindServer()
    {
        // --link gives the display a path known beforehand, which the server is told to open.
        const QString link = file(QStringLiteral("gone-pty"));
        auto sim = std::make_unique<SimProcess>(QStringList{QStringLiteral("--link"), link});
        QVERIFY2(sim->start(), qPrintable(sim->error()));
        CommServerProcess server(link);
        QVERIFY2(server.start(), qPrintable(server.error()));
        // The display stops only after the server has opened the line, so the server is left
        // running with a line that is gone. Stopped earlier, the server could not have started in
        // the same way.
        QVERIFY(sim->stop());
        const CliResult r = cli({QStringLiteral("--server"), QStringLiteral("%1:%2").arg(server.host()).arg(server.port()),
                                 QStringLiteral("measure")});
        QCOMPARE(r.exitCode, 4);
        checkOneErrorLine(r, QStringLiteral("has lost its serial line"));
    }

    // probe --wait waits for a port that appears and for a display that
    // then answers, within the time given.
    void probeWaitsForThePort()
    {
        const QString link = file(QStringLiteral("late-pty"));
        QProcess process;
        prepareCli(process, m_home.path());
        // The port does not exist yet when the call starts.
        process.setArguments({"--port", link, "probe", "--wait", "20"});
        process.start();
        QVERIFY(process.waitForStarted());
        QTest::qWait(1000);
        // After a second the program is still running, which shows that a port not yet there does
        // not end a probe that waits.
        QCOMPARE(process.state(), QProcess::Running);
        SimProcess sim({QStringLiteral("--link"), link});
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        // Longer than the 20 s given to --wait, so the program's own time-out would end it first
        // and be seen in its exit code.
        QVERIFY(process.waitForFinished(30000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        QCOMPARE(process.readAllStandardOutput(), QByteArray("present\n"));
    }

    void params_data()
    {
        QTest::addColumn<QString>("via");
        addViaRows("params");
    }
    void params()
    {
        QFETCH(QString, via);
        // The second name is written in lower case to show that names are matched without regard
        // to case.
        CliResult r = cliOn(via, {QStringLiteral("params"), QStringLiteral("set"), QStringLiteral("MaxBright=7"),
                                  QStringLiteral("speedscroll=80")});
        QCOMPARE(r.exitCode, 0);
        // The answer repeats each setting under its proper spelling, in the order given, whatever
        // the case used on the command line.
        QCOMPARE(r.outLines(), (QStringList{QStringLiteral("MaxBright=7"), QStringLiteral("SpeedScroll=80")}));

        r = cliOn(via, {QStringLiteral("params"), QStringLiteral("get")});
        QCOMPARE(r.exitCode, 0);
        const QStringList lines = r.outLines();
        QCOMPARE(lines.size(), 9);
        const QStringList names{"ID", "Version", "Revision", "SpeedBright", "SpeedScroll", "MaxBright", "DelayTX",
                                "TimeOutRX", "SendCR"};
        // Each line is one name, an equals sign and digits, and the order of the names is fixed:
        // three read-only values first, then the six settings.
        for (int i = 0; i < 9; ++i)
            QVERIFY2(QRegularExpression(QStringLiteral("^%1=\\d+$").arg(names[i])).match(lines[i]).hasMatch(),
                     qPrintable(lines[i]));
        QCOMPARE(lines[0], QStringLiteral("ID=33"));
        QCOMPARE(lines[4], QStringLiteral("SpeedScroll=80"));
        QCOMPARE(lines[5], QStringLiteral("MaxBright=7"));

        r = cliOn(via, {QStringLiteral("--json"), QStringLiteral("params"), QStringLiteral("get")});
        QCOMPARE(r.outLines().size(), 1);
        const QJsonObject object = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(object.keys().size(), 9);
        QCOMPARE(object.value(QStringLiteral("ID")).toInt(), 33);
        QCOMPARE(object.value(QStringLiteral("MaxBright")).toInt(), 7);
        // QJsonObject sorts its keys, so the parsed object cannot show the order. The raw text is
        // looked at instead: ID and Version must come first, as in the plain output.
        QVERIFY(r.outLines().first().startsWith(QStringLiteral("{\"ID\": 33, \"Version\": ")));
    }

    // save writes the tool's .val file (an old one kept as .BAK); load
    // writes its six settings to the display.
    void paramFiles()
    {
        const QString val = file(QStringLiteral("kiln.val"));
        // An existing file gives save something to keep: its three bytes must turn up unchanged in
        // kiln.BAK.
        writeAll(val, "old");
        // This goes to the serial display and is read back from the saved file, which ties the
        // file to the display's present value.
        QCOMPARE(cliOn(kSerial, {"params", "set", "DelayTX=12"}).exitCode, 0);
        CliResult r = cliOn(kSerial, {QStringLiteral("params"), QStringLiteral("save"), val});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(readAll(file(QStringLiteral("kiln.BAK"))), QByteArray("old"));
        const QByteArray saved = readAll(val);
        QVERIFY2(saved.startsWith("[Params]"), saved.constData());
        QVERIFY(saved.contains("DelayTX=12"));

        writeAll(val, "[Params]\nSpeedBright=40\nSpeedScroll=90\nMaxBright=3\nDelayTX=20\nTimeOutRX=15\nSendCR=1\n");
        // Loading goes through the server to another display than the one saved from, so the
        // values read back can come only from this file.
        r = cliOn(kServer, {QStringLiteral("params"), QStringLiteral("load"), val});
        QCOMPARE(r.exitCode, 0);
        r = cliOn(kServer, {QStringLiteral("params"), QStringLiteral("get")});
        // mid(3) skips ID, Version and Revision and leaves the six settings that load writes.
        QCOMPARE(r.outLines().mid(3), (QStringList{"SpeedBright=40", "SpeedScroll=90", "MaxBright=3", "DelayTX=20",
                                                   "TimeOutRX=15", "SendCR=1"}));
    }

    // params load writes only what the display's settings hold: a value
    // outside its setting's range (300 would be cut to 44), no number, a
    // missing setting or a file that is no parameter file ends the call
    // with exit 5 and one line, and nothing is sent.
    void paramsLoadRefusals_data()
    {
        // Each row is a complete file with one thing wrong, so the message can only be about that
        // one thing.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        // Builds a file that would be accepted but for the value of SpeedBright; with("40") gives
        // a good one, which later rows then damage by a replacement.
        const auto with = [](const QByteArray &speedBright) {
            return "[Params]\nID=33\nSpeedBright=" + speedBright
                   + "\nSpeedScroll=90\nMaxBright=3\nDelayTX=20\nTimeOutRX=15\nSendCR=1\n";
        };
        QTest::newRow("300") << with("300") << "SpeedBright=300 is outside 10 to 200";
        // Cut to a byte, -246 becomes 10, which lies inside 10 to 200. The range therefore has to
        // be checked on the full number before any narrowing.
        QTest::newRow("-246") << with("-246") << "SpeedBright=-246 is outside 10 to 200";
        QTest::newRow("word") << with("abc") << "SpeedBright=abc is not a number";
        // ID is not written to the display, but a value that fits no byte still refuses the file.
        QTest::newRow("read-only not a byte") << QByteArray(with("40")).replace("ID=33", "ID=300")
                                              << "ID=300 is outside 0 to 255";
        QTest::newRow("missing setting") << QByteArray(with("40")).replace("DelayTX=20\n", "") << "DelayTX is missing";
        // Since 37 is odd, i * 37 runs through all 256 byte values, zero included, and 1024 bytes
        // repeat that run four times.
        QByteArray binary;
        for (int i = 0; i < 1024; ++i)
            binary.append(char(i * 37));
        QTest::newRow("empty file") << QByteArray() << "is no parameter file";
        QTest::newRow("binary file") << binary << "is no parameter file";
        QTest::newRow("no [Params]") << QByteArray("[Other]\nSpeedBright=40\n") << "is no parameter file";
    }
    void paramsLoadRefusals()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        const QString val = file(QStringLiteral("refused.val"));
        writeAll(val, text);
        // The settings before the call are kept as text; the same text afterwards shows that none
        // of them was sent, not even those that were in range.
        const QByteArray before = cliOn(kSerial, {"params", "get"}).out;

        const CliResult r = cliOn(kSerial, {QStringLiteral("params"), QStringLiteral("load"), val});

        QCOMPARE(r.exitCode, 5);
        checkOneErrorLine(r, message);
        // The message also names the file, which matters when a script loads several.
        QVERIFY2(r.errLines().first().contains(val), r.err.constData());
        QCOMPARE(cliOn(kSerial, {"params", "get"}).out, before);
    }

    // A page write that stops after the display took the first block names
    // the page on its one error line; one that stops at the first does not.
    void pageWriteCutShort_data()
    {
        // A page of 512 bytes is sent as two blocks of 256, so page 28 takes blocks 2 * 28 = 56
        // and 57.
        QTest::addColumn<int>("unansweredBlock");
        QTest::addColumn<QList<int>>("blocksSent");
        // Only after block 56 was accepted can the page be a mixture of old and new bytes, so only
        // then is the user told to write it again.
        QTest::addColumn<bool>("halfWritten");
        QTest::newRow("second block unanswered") << 57 << QList<int>{56, 57} << true;
        QTest::newRow("first block unanswered") << 56 << QList<int>{56} << false;
    }
    void pageWriteCutShort()
    {
        QFETCH(int, unansweredBlock);
        QFETCH(QList<int>, blocksSent);
        QFETCH(bool, halfWritten);
        DevicePeer peer;
        QVERIFY(peer.start());
        // The peer answers as a display would, except that the reply to the write of the chosen
        // block is replaced by nothing. Reads pass untouched, because the program reads the page
        // before it writes.
        peer.setRewrite([unansweredBlock](const QByteArray &request, const QByteArray &reply) {
            const bool dropped = DevicePeer::requestCommand(request) == zavsim::ComPutFlash
                                 && DevicePeer::requestIndex(request) == unansweredBlock;
            return dropped ? QByteArray() : reply;
        });
        const QString in = file(QStringLiteral("cut-page.bin"));
        // The contents must differ from what the peer holds, as a page that is already equal would
        // not be written at all.
        writeAll(in, QByteArray(512, '\x5A'));

        const CliResult r = cli({"--port", peer.ptyPath(), "page", "write", "28", "--in", in});

        QCOMPARE(r.exitCode, 3);
        checkOneErrorLine(r, QStringLiteral("page 28"));
        QCOMPARE(r.err.contains("Page 28 on the display may be half written: write it again."), halfWritten);
        // The blocks in the order sent; an unanswered one may be asked again.
        QList<int> blocks;
        // Only write requests count, and a block repeated directly after itself is taken as a
        // retry and noted once. The isEmpty test comes first because constLast must not be called
        // on an empty list.
        for (const QByteArray &request : peer.requests())
            if (DevicePeer::requestCommand(request) == zavsim::ComPutFlash
                && (blocks.isEmpty() || blocks.constLast() != DevicePeer::requestIndex(request)))
                blocks << DevicePeer::requestIndex(request);
        QCOMPARE(blocks, blocksSent);
    }

    void fileErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString missing = m_home.filePath(QStringLiteral("missing.bin"));
        // One byte short of a page, so a comparison that is off by one would let it through.
        writeAll(m_home.filePath(QStringLiteral("short.bin")), QByteArray(511, 'x'));
        // This file lacks some settings and also has MaxBright out of range; the row expects the
        // range to be reported.
        writeAll(m_home.filePath(QStringLiteral("bright.val")), "[Params]\nSpeedBright=40\nSpeedScroll=90\nMaxBright=20\n");
        QTest::newRow("page write, no file") << QStringList{"page", "write", "ascii", "--in", missing} << "does not exist";
        QTest::newRow("page write, short file")
            << QStringList{"page", "write", "5", "--in", m_home.filePath("short.bin")} << "holds 511 bytes";
        // Without --pages the whole image is meant: 32 pages of 512 bytes make 16384.
        QTest::newRow("image compare, short file")
            << QStringList{"image", "compare", "--in", m_home.filePath("short.bin")} << "need 16384";
        QTest::newRow("params load, no file") << QStringList{"params", "load", missing} << "does not exist";
        QTest::newRow("params load, out of range")
            << QStringList{"params", "load", m_home.filePath("bright.val")} << "MaxBright=20 is outside 0 to 11";
        QTest::newRow("page read into a missing folder")
            << QStringList{"page", "read", "ascii", "--out", m_home.filePath("no/such/folder/a.bin")} << "";
        // A target is given as well, so the named settings file is not needed to find a display;
        // it must still exist.
        QTest::newRow("settings file missing") << QStringList{"-c", missing, "probe"} << "does not exist";
    }
    void fileErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const CliResult r = cliOn(kSerial, arguments);
        QCOMPARE(r.exitCode, 5);
        checkOneErrorLine(r, message);
    }

    void clock_data()
    {
        QTest::addColumn<QString>("via");
        addViaRows("clock");
    }
    void clock()
    {
        QFETCH(QString, via);
        CliResult r = cliOn(via, {QStringLiteral("clock"), QStringLiteral("sync")});
        QCOMPARE(r.exitCode, 0);
        // The clock is printed to the minute, without seconds or an offset from UTC, and an answer
        // in any other form gives an invalid time here.
        const QDateTime set = QDateTime::fromString(r.out.trimmed(), QStringLiteral("yyyy-MM-ddTHH:mm"));
        QVERIFY2(set.isValid(), r.out.constData());
        r = cliOn(via, {QStringLiteral("clock"), QStringLiteral("get")});
        QCOMPARE(r.exitCode, 0);
        const QDateTime read = QDateTime::fromString(r.out.trimmed(), QStringLiteral("yyyy-MM-ddTHH:mm"));
        QVERIFY2(read.isValid(), r.out.constData());
        // Both times are cut to the minute, so they are equal or, if a minute ended between the
        // two calls, 60 seconds apart. A clock that went back would give a negative number.
        QVERIFY(set.secsTo(read) >= 0 && set.secsTo(read) <= 60);
        r = cliOn(via, {QStringLiteral("--json"), QStringLiteral("clock"), QStringLiteral("get")});
        // value(0) yields an empty string when there was no output, so the match fails with a
        // message instead of the program stopping.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\{\"clock\": \"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d\"\\}$"))
                     .match(r.outLines().value(0))
                     .hasMatch(),
                 r.out.constData());
    }

    void measure_data()
    {
        QTest::addColumn<QString>("via");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("pattern");
        // Each link gets a row for plain text and one for JSON. The patterns fix Temp and RH to
        // the values held by both displays, but leave EMC open to any number with one decimal.
        for (const QString &via : {kSerial, kServer}) {
            QTest::addRow("text %s", qPrintable(via))
                << via << QStringList{"measure"} << "^time=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(Z|[+-]\\d\\d:\\d\\d) Temp=23\\.5 RH=61\\.0 EMC=\\d+\\.\\d state=active$";
            QTest::addRow("json %s", qPrintable(via))
                << via << QStringList{"--json", "measure"}
                << "^\\{\"time\": \"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(Z|[+-]\\d\\d:\\d\\d)\", \"Temp\": 23\\.5, \"RH\": 61\\.0, \"EMC\": \\d+\\.\\d, \"state\": \"active\"\\}$";
        }
        // The pattern spans two lines, the header and one row, joined by a newline; the fields are
        // separated by commas alone, without spaces.
        QTest::newRow("csv") << kSerial << QStringList{"measure", "--csv"}
                             << "^time,Temp,RH,EMC,state\\n\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(Z|[+-]\\d\\d:\\d\\d),23\\.5,61\\.0,"
                                "\\d+\\.\\d,active$";
    }
    void measure()
    {
        QFETCH(QString, via);
        QFETCH(QStringList, arguments);
        QFETCH(QString, pattern);
        const CliResult r = cliOn(via, arguments);
        QCOMPARE(r.exitCode, 0);
        // The final newline is trimmed first, so the pattern's end is the end of the last field.
        QVERIFY2(QRegularExpression(pattern).match(QString::fromUtf8(r.out.trimmed())).hasMatch(), r.out.constData());
    }

    void measureProbeFault()
    {
        const QStringList fault{QStringLiteral("--port"), m_fault->ptyPath()};
        CliResult r = cli(fault + QStringList{QStringLiteral("--json"), QStringLiteral("measure")});
        // A probe fault is a reading like any other here: the call succeeds and the fault shows in
        // the values and the state.
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.outLines().size(), 1);
        QVERIFY2(r.outLines().first().endsWith(
                     QStringLiteral("\", \"Temp\": null, \"RH\": null, \"EMC\": null, \"state\": \"error\"}")),
                 r.out.constData());
        r = cli(fault + QStringList{QStringLiteral("measure")});
        QCOMPARE(r.outLines().size(), 1);
        // Each format has its own way to say that there is no value: null in JSON, the word error
        // in text, and an empty field in CSV.
        QVERIFY2(r.outLines().first().endsWith(QStringLiteral(" Temp=error RH=error EMC=error state=error")),
                 r.out.constData());
        r = cli(fault + QStringList{QStringLiteral("measure"), QStringLiteral("--csv")});
        // Three empty values stand between the time and the state, which makes four commas in a
        // row. The row is the second line, after the header.
        QVERIFY2(r.outLines().value(1).endsWith(QStringLiteral(",,,,error")), r.out.constData());
    }

    // --watch repeats until SIGTERM, which ends the call cleanly.
    void measureWatch()
    {
        QProcess process;
        prepareCli(process, m_home.path());
        process.setArguments(target(kSerial) + QStringList{"measure", "--watch", "1", "--csv"});
        process.start();
        QByteArray out;
        // Reading takes the output out of the process's buffer, so each piece is added to what
        // came before. Three line ends mean the header and two readings, the least that shows a
        // repetition.
        QVERIFY(waitFor([&] { out += process.readAllStandardOutput(); return out.count('\n') >= 3; }, 20000));
        process.terminate();
        QVERIFY(process.waitForFinished(10000));
        // A process that dies of the signal would be reported as a crash. A normal exit with 0
        // means that the program caught SIGTERM and finished by itself.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(out.startsWith("time,Temp,RH,EMC,state\n"));
    }

    void pages_data()
    {
        QTest::addColumn<QString>("via");
        addViaRows("pages");
    }
    // A page written reads back as it stands; image compare reports the
    // page and the first offset of each difference and exits 1 for them.
    void pages()
    {
        QFETCH(QString, via);
        QByteArray page(512, '\0');
        // The comparison with kServer adds 1 for that link, so the page written through the server
        // differs in every byte from the one written on the serial line.
        for (int i = 0; i < page.size(); ++i)
            page[i] = char(i * 7 + (via == kServer));
        const QString in = file(QStringLiteral("page-in.bin"));
        writeAll(in, page);
        // The page is written by its name and read back below by its number: "strings" is page 29.
        QCOMPARE(cliOn(via, {"page", "write", "strings", "--in", in}).exitCode, 0);

        const QString out = file(QStringLiteral("page-out.bin"));
        CliResult r = cliOn(via, {"page", "read", "29", "--out", out});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.isEmpty(), "progress only on a terminal");
        QCOMPARE(readAll(out), page);

        const QString image = file(QStringLiteral("image.bin"));
        QCOMPARE(cliOn(via, {"image", "read", "--pages", "27-30", "--out", image}).exitCode, 0);
        QByteArray bytes = readAll(image);
        QCOMPARE(bytes.size(), 4 * 512);
        // The file starts with page 27, so page 29 is its third page, at 2 * 512.
        QCOMPARE(bytes.mid(2 * 512, 512), page);

        r = cliOn(via, {"image", "compare", "--pages", "27-30", "--in", image});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.outLines(), QStringList{QStringLiteral("pages 27-30 equal")});

        // Two bytes change in the second page of the file, page 28, at offsets 10 and 300, so the
        // report must count two and name 10. The last page of the file, page 30, differs only in
        // its very last byte, 511.
        bytes[512 + 10] = char(bytes[512 + 10] ^ 1);
        bytes[512 + 300] = char(bytes[512 + 300] ^ 1);
        bytes[3 * 512 + 511] = char(bytes[3 * 512 + 511] ^ 0x80);
        writeAll(image, bytes);
        r = cliOn(via, {"image", "compare", "--pages", "27-30", "--in", image});
        // A difference is no error: it has its own exit code, and the report goes to standard
        // output.
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.outLines(), (QStringList{"page 28: 2 bytes differ, first at offset 10",
                                            "page 30: 1 bytes differ, first at offset 511"}));
        r = cliOn(via, {"--json", "image", "compare", "--pages", "27-30", "--in", image});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.outLines(), QStringList{"{\"equal\": false, \"differences\": [{\"page\": 28, \"count\": 2, \"first\": 10}, "
                                           "{\"page\": 30, \"count\": 1, \"first\": 511}]}"});

        // Written back, the image compares equal again.
        QCOMPARE(cliOn(via, {"image", "write", "--pages", "27-30", "--in", image}).exitCode, 0);
        // Equal again, and with exit code 0, now that the display holds the changed bytes.
        QCOMPARE(cliOn(via, {"image", "compare", "--pages", "27-30", "--in", image}).exitCode, 0);
    }

    // Before a write the display's page is read: a page it holds already is
    // not written again, and with --base a page changed on the display
    // since that read stops the write before anything is sent.
    void writeChecksTheDisplayFirst_data()
    {
        QTest::addColumn<QString>("via");
        addViaRows("check");
    }
    void writeChecksTheDisplayFirst()
    {
        QFETCH(QString, via);
        // Fills a file with a page that depends on the seed and the link, and returns the same
        // bytes for comparison. Different seeds differ at every offset, so no two of these pages
        // can be taken for each other.
        const auto pageFile = [this, &via](const char *name, int seed) {
            QByteArray page(512, '\0');
            for (int i = 0; i < page.size(); ++i)
                page[i] = char(i * 13 + seed + (via == kServer));
            writeAll(file(QLatin1String(name)), page);
            return page;
        };
        // The state of the page at this moment, which the first write names as the one it was made
        // from.
        const QString base = file(QStringLiteral("check-base.bin"));
        QCOMPARE(cliOn(via, {"page", "read", "29", "--out", base}).exitCode, 0);
        const QByteArray first = pageFile("check-first.bin", 1);
        const QByteArray other = pageFile("check-other.bin", 2);
        const QByteArray second = pageFile("check-second.bin", 3);
        // Reads the page from the display again each time. A failed read gives an empty array,
        // which equals none of the pages, so the comparison fails.
        const auto displayPage = [&] {
            const QString out = file(QStringLiteral("check-now.bin"));
            return cliOn(via, {"page", "read", "29", "--out", out}).exitCode == 0 ? readAll(out) : QByteArray();
        };

        // The display still holds the base, so the write goes ahead.
        CliResult r = cliOn(via, {"page", "write", "29", "--in", file("check-first.bin"), "--base", base});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QVERIFY(r.out.isEmpty());
        QCOMPARE(displayPage(), first);
        // The same file again, without a base: the display holds these bytes already, so the call
        // succeeds without writing and says so.
        r = cliOn(via, {"page", "write", "29", "--in", file("check-first.bin")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.outLines(), QStringList{QStringLiteral("unchanged, not written: page 29")});

        // Someone else writes the page meanwhile.
        QCOMPARE(cliOn(via, {"page", "write", "29", "--in", file("check-other.bin"), "--force"}).exitCode, 0);
        // The base is the page written first, but the display now holds the other one. This has
        // its own exit code, 7, so that a script can tell it from a failed link, and the other
        // page must stay.
        r = cliOn(via, {"page", "write", "29", "--in", file("check-second.bin"), "--base", file("check-first.bin")});
        QCOMPARE(r.exitCode, 7);
        checkOneErrorLine(r, QStringLiteral("page 29 changed since"));
        QCOMPARE(displayPage(), other);
        // With --force no check for a page changed meanwhile stands in the way, and the JSON lists
        // what was written.
        r = cliOn(via, {"--json", "image", "write", "--pages", "29-29", "--in", file("check-second.bin"), "--force"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.outLines(), QStringList{QStringLiteral("{\"written\": [29], \"unchanged\": []}")});
        QCOMPARE(displayPage(), second);

        // One option asks for the check and the other forbids it, so the pair is a usage error and
        // the display keeps its page.
        r = cliOn(via, {"page", "write", "29", "--in", file("check-first.bin"), "--base", base, "--force"});
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(displayPage(), second);
    }

    // read-all: the parts of the tool's Read All, the pages byte-exact in
    // the folder, the clock and the readings on standard output.
    void readAllCommand()
    {
        const QString folder = file(QStringLiteral("read-all/kiln"));
        // Only the parent folder is made here; the last one, "kiln", is left to the command to
        // create.
        QVERIFY(QDir().mkpath(file(QStringLiteral("read-all"))));
        const QString image = file(QStringLiteral("read-all-image.bin"));
        // Read on its own beforehand, this gives the bytes that read-all's two page files have to
        // match: page 28 in the first 512 and page 29 in the rest.
        QCOMPARE(cliOn(kSerial, {"image", "read", "--pages", "28-29", "--out", image}).exitCode, 0);

        CliResult r = cliOn(kSerial, {"read-all", "--out", folder});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(readAll(folder + QStringLiteral("/ascii.bin")), readAll(image).left(512));
        QCOMPARE(readAll(folder + QStringLiteral("/strings.bin")), readAll(image).mid(512));
        QVERIFY(readAll(folder + QStringLiteral("/params.val")).contains("MaxBright"));
        QCOMPARE(r.outLines().size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^clock=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d Temp=23.5 RH=61.0 EMC=[0-9.]+ state=active$"))
                     .match(r.outLines().first())
                     .hasMatch(),
                 r.out.constData());

        r = cliOn(kSerial, {"--json", "read-all", "--out", folder});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.startsWith("{\"clock\": \"") && r.out.contains("\"Temp\": 23.5"), r.out.constData());
        // The second run into the same folder replaces the files of the first and keeps the old
        // ones as .BAK.
        QVERIFY(QFile::exists(folder + QStringLiteral("/ascii.BAK")));

        // read-all writes several files, so the sign for standard output cannot take the place of
        // its folder.
        QCOMPARE(cliOn(kSerial, {"read-all", "--out", "-"}).exitCode, 2);
    }

    // The daily file of the tool's log, one line at once, until SIGTERM.
    void log()
    {
        const QString base = file(QStringLiteral("kiln.log"));
        QProcess process;
        prepareCli(process, m_home.path());
        process.setArguments(target(kSerial) + QStringList{"log", "--file", base, "--period", "1"});
        process.start();
        const QDate today = QDate::currentDate();
        // The date goes between the name and its ending, so kiln.log becomes a file such as
        // kiln_2024_01_31.log.
        const QString daily = file(QStringLiteral("kiln_%1.log").arg(today.toString(QStringLiteral("yyyy_MM_dd"))));
        // Three line ends: the date, the column titles and the first reading. The file is read
        // while the program still runs, so lines must reach it at once and not at the end.
        QVERIFY(waitFor([&] { return readAll(daily).count('\n') >= 3; }, 20000));
        process.terminate();
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 0);
        const QList<QByteArray> lines = readAll(daily).split('\n');
        // The lines end in CR LF; splitting at the LF leaves the CR on each.
        QCOMPARE(lines.value(0), today.toString(QStringLiteral("dd.MM.yyyy")).toLatin1() + '\r');
        QCOMPARE(lines.value(1), QByteArray("    Time\tTemp\tRH\tEMC\r"));
        // The decimal sign may be a point or a comma, so both are accepted.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\t23[.,]5\\t61[.,]0\\t\\d+[.,]\\d\\r$"))
                     .match(QString::fromLatin1(lines.value(2)))
                     .hasMatch(),
                 lines.value(2).constData());
    }

    // A full disk ends the call with the system's reason and leaves the
    // day's file as it was, without part of a line.
    void logOnAFullDisk()
    {
        TmpfsMount disk(64);
        // Mounting may not be possible where the tests run, in which case there is nothing to
        // measure.
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.why()));
        const QString base = disk.filePath(QStringLiteral("kiln.log"));
        const QDate today = QDate::currentDate();
        const QString daily = disk.filePath(QStringLiteral("kiln_%1.log").arg(today.toString(QStringLiteral("yyyy_MM_dd"))));
        // Ten bytes short of a memory page: room for part of a line only.
        QByteArray before = today.toString(QStringLiteral("dd.MM.yyyy")).toLatin1() + "\r\n    Time\tTemp\tRH\tEMC\r\n";
        // Filler and a line end bring the file to 4096 - 10 = 4086 bytes. A reading takes more
        // than 20 bytes, so the ten that remain in the last memory page hold only a part of it.
        before += QByteArray(4096 - 10 - before.size() - 2, '#') + "\r\n";
        writeAll(daily, before);
        // Filled after the day's file has been written, so the file itself is complete and only
        // its growth is blocked.
        disk.fillUp();

        const CliResult r = cliOn(kSerial, {"log", "--file", base, "--period", "1"});

        QCOMPARE(r.exitCode, 5);
        checkOneErrorLine(r, QStringLiteral("No space left on device: ") + daily);
        // The part of the line that did fit must have been taken back, since the file is compared
        // byte for byte.
        QCOMPARE(readAll(daily), before);
    }

    // Two displays in one call: every line and object names its target,
    // output files get the target's name, the exit code is the worst.
    void severalTargets()
    {
        const QString a = m_simA->ptyPath();
        const QString b = m_simB->ptyPath();
        const QStringList both{"--port", a, "--port", b};
        CliResult r = cli(both + QStringList{"measure"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.outLines().size(), 2);
        // With more than one target, each line starts with the target's label, which is the port's
        // path when no name was given. The order is that of the command line.
        QVERIFY2(r.outLines()[0].startsWith(a + QStringLiteral(": time=")), r.out.constData());
        QVERIFY2(r.outLines()[0].contains(QStringLiteral(" Temp=23.5 ")), r.out.constData());
        QVERIFY2(r.outLines()[1].startsWith(b + QStringLiteral(": time=")), r.out.constData());
        QVERIFY2(r.outLines()[1].contains(QStringLiteral(" Temp=-5.3 ")), r.out.constData());

        r = cli(both + QStringList{"--json", "clock", "get"});
        QCOMPARE(r.outLines().size(), 2);
        QCOMPARE(QJsonDocument::fromJson(r.outLines()[1].toUtf8()).object().value("target").toString(), b);

        r = cli(both + QStringList{"measure", "--csv"});
        // CSV gets one header for both displays, with the target as an extra first column; the
        // second display's row is therefore the third line.
        QVERIFY(r.outLines().value(0).startsWith(QStringLiteral("target,time,")));
        QVERIFY(r.outLines().value(2).startsWith(b + QLatin1Char(',')));

        const QString out = file(QStringLiteral("nightly.bin"));
        QCOMPARE(cli(both + QStringList{"image", "read", "--pages", "28-29", "--out", out}).exitCode, 0);
        // The last part of the port's path is set before the ending, as in nightly-3.bin for a
        // path that ends in /3. Pages 28 and 29 make 2 * 512 = 1024 bytes in each file.
        for (const QString &pty : {a, b})
            QCOMPARE(QFileInfo(file(QStringLiteral("nightly-%1.bin").arg(QFileInfo(pty).fileName()))).size(), 1024);

        // A silent display among them: the others still run, exit 3.
        r = cli(QStringList{"--port", m_silent->ptyPath()} + both + QStringList{"params", "get"});
        // The silent display comes first, so the other two show that a failure does not stop the
        // run.
        QCOMPARE(r.exitCode, 3);
        // Two answering displays print nine parameters each, and the silent one adds nothing to
        // standard output.
        QCOMPARE(r.outLines().size(), 18);
        checkOneErrorLine(r, m_silent->ptyPath() + QStringLiteral(": the display did not answer"));
    }

    // A target list with names: one record per target in the list's order,
    // a failed one as {"target", "error", "exit"}, output files named after
    // the names, the exit code the worst.
    void targetListWithRecords()
    {
        const QString list = file(QStringLiteral("kilns.txt"));
        // The list mixes comments, an empty line and both kinds of link; the name follows the link
        // after a space.
        writeAll(list, QStringLiteral("# two kilns and one unplugged\nport:%1 kilnA\n\nserver:%2:%3 kilnB\n"
                                      "port:%4 kilnC\n")
                           .arg(m_simA->ptyPath(), m_server->host())
                           .arg(m_server->port())
                           .arg(file(QStringLiteral("no-such-port")))
                           .toUtf8());
        CliResult r = cli({"--targets", list, "--json", "measure"});
        // Two targets succeeded and one could not be reached, so the whole call reports the worst
        // of the three.
        QCOMPARE(r.exitCode, 4);
        QCOMPARE(r.outLines().size(), 3);
        QCOMPARE(QJsonDocument::fromJson(r.outLines()[0].toUtf8()).object().value("target").toString(), QStringLiteral("kilnA"));
        QCOMPARE(QJsonDocument::fromJson(r.outLines()[1].toUtf8()).object().value("target").toString(), QStringLiteral("kilnB"));
        QCOMPARE(QJsonDocument::fromJson(r.outLines()[1].toUtf8()).object().value("Temp").toDouble(), 23.5);
        // The failed target has its own record on standard output, so a script finds one record
        // per target without reading the error line as well.
        const QJsonObject failed = QJsonDocument::fromJson(r.outLines()[2].toUtf8()).object();
        QCOMPARE(failed.value("target").toString(), QStringLiteral("kilnC"));
        QVERIFY(failed.value("error").toString().contains(QLatin1String("does not exist")));
        QCOMPARE(failed.value("exit").toInt(), 4);
        checkOneErrorLine(r, QStringLiteral("kilnC: "));

        // The same list from standard input, without the unplugged one.
        QProcess process;
        prepareCli(process, m_home.path());
        process.setArguments({"--targets", "-", "image", "read", "--pages", "28-28", "--out", file("kiln.bin")});
        process.start();
        // The first four lines are the comment, kilnA, the empty line and kilnB. The last line
        // then has no line end and must still be read.
        process.write(readAll(list).split('\n').mid(0, 4).join('\n'));
        // The program reads the list to its end, which it sees only once the channel is closed.
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(QFileInfo(file("kiln-kilnA.bin")).size(), 512);
        QCOMPARE(QFileInfo(file("kiln-kilnB.bin")).size(), 512);
    }

    // Files two targets would share, and folders that cannot take them, end
    // the call before any display is asked (the silent one would take 3 s).
    void outputsCheckedFirst_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QString silent = m_silent->ptyPath();
        // The same port twice gives the same label twice and thus the same file name, so one
        // result would overwrite the other.
        QTest::newRow("one port twice") << QStringList{"--port", silent, "--port", silent, "image", "read", "--out",
                                                       file("twice.bin")}
                                        << 2 << "would both write";
        // The command line is well formed here, so this is the file error 5 and not the usage
        // error 2.
        QTest::newRow("missing folder") << QStringList{"--port", silent, "params", "save",
                                                       file("no-such-folder/p.val")}
                                        << 5 << "cannot take";
    }
    void outputsCheckedFirst()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const CliResult r = cli(arguments);
        QCOMPARE(r.exitCode, exitCode);
        checkOneErrorLine(r, message);
    }

    // SIGINT or SIGTERM during a slow page read ends the run at the next
    // block with "interrupted" and 128 + the signal, and leaves no file.
    void interruptedRun_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }
    void interruptedRun()
    {
        QFETCH(int, signal);
        // At 1200 baud a page read lasts long enough for the signal to arrive in the middle of it.
        // Both ends have to be set to the same speed.
        SimProcess slow({QStringLiteral("--baud"), QStringLiteral("1200")});
        QVERIFY2(slow.start(), qPrintable(slow.error()));
        // The signal's number is part of the name, so the two rows do not see each other's files.
        const QString out = file(QStringLiteral("cut-%1.bin").arg(signal));
        QProcess process;
        prepareCli(process, m_home.path());
        process.setArguments({"--port", slow.ptyPath(), "--baud", "1200", "image", "read", "--out", out});
        process.start();
        QVERIFY(process.waitForStarted());
        // Time for the program to start and for the first block to be under way.
        QTest::qWait(1500);
        ::kill(pid_t(process.processId()), signal);
        // The block under way at 1200 baud takes about 5 s.
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // The shell's way to report a signal: 128 + 2 = 130 for SIGINT and 128 + 15 = 143 for
        // SIGTERM. The exit is still a normal one, because the program catches the signal.
        QCOMPARE(process.exitCode(), 128 + signal);
        const QByteArray err = process.readAllStandardError();
        QCOMPARE(err, QByteArray("zudured-cli: interrupted\n"));
        const QDir folder(m_home.path());
        // The wildcard also finds an unfinished file whose name only begins like the target's.
        QCOMPARE(folder.entryList({QStringLiteral("cut-%1*").arg(signal)}, QDir::Files | QDir::Hidden), QStringList());
    }

    // A reply the display is slow to send is given up at once on SIGINT:
    // the display here takes 50 s over each reply, within a 60 s time-out.
    void interruptAbandonsTheReplyUnderWay()
    {
        SimProcess slow({QStringLiteral("--delay"), QStringLiteral("50000")});
        QVERIFY2(slow.start(), qPrintable(slow.error()));
        QProcess process;
        prepareCli(process, m_home.path());
        process.setArguments({"--port", slow.ptyPath(), "--timeout", "60000", "params", "get"});
        process.start();
        QVERIFY(process.waitForStarted());
        QTest::qWait(500);
        ::kill(pid_t(process.processId()), SIGINT);
        // The limit of 20 s is well below both the 50 s of the reply and the 60 s time-out, so an
        // end within it can come only from the signal.
        QVERIFY2(process.waitForFinished(20000), "the reply under way was waited for");
        QCOMPARE(process.exitCode(), 128 + SIGINT);
        QCOMPARE(process.readAllStandardError(), QByteArray("zudured-cli: interrupted\n"));
    }

    // --deadline ends the whole run, a reply under way included, like a
    // stop signal but with its own word and 124.
    void deadlineEndsTheRun()
    {
        SimProcess slow({QStringLiteral("--delay"), QStringLiteral("50000")});
        QVERIFY2(slow.start(), qPrintable(slow.error()));
        QProcess process;
        prepareCli(process, m_home.path());
        // Either part alone would outlast the second allowed: the slow display withholds its reply
        // for 50 s, and --watch without a count has no end.
        process.setArguments({"--deadline", "1", "--port", slow.ptyPath(), "--port", m_simA->ptyPath(), "--timeout",
                              "60000", "--json", "measure", "--watch", "1"});
        process.start();
        QVERIFY(process.waitForStarted());
        QVERIFY2(process.waitForFinished(20000), "the run outlived its deadline");
        QCOMPARE(process.exitCode(), 124);
        // One line for the whole run, although two targets were cut off. The code 124 is the one
        // that the timeout command uses.
        QCOMPARE(process.readAllStandardError(), QByteArray("zudured-cli: the run's deadline of 1 s passed\n"));
        // The answering display gave its readings before the end.
        QVERIFY(process.readAllStandardOutput().contains("\"Temp\""));
    }

    // --watch with --count makes that many rounds and ends; CSV times are
    // ISO 8601 with their offset from UTC; --no-header leaves the header
    // out; a label with a comma is quoted.
    void watchRoundsAndCsv()
    {
        const QString list = file(QStringLiteral("comma.txt"));
        // The first name contains a comma, while the second line has no name, so its port path
        // becomes the label.
        writeAll(list, QStringLiteral("port:%1 kiln,1\nport:%2\n").arg(m_simA->ptyPath(), m_simB->ptyPath()).toUtf8());
        const CliResult r = cli({"--targets", list, "measure", "--watch", "1", "--count", "3", "--csv", "--no-header"});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // Three rounds of two displays make six lines; a header would make it seven.
        QCOMPARE(r.outLines().size(), 6);
        // The path is escaped because it may contain characters with a meaning in a pattern. The
        // minus sign is optional, since only the second display is below zero.
        const QRegularExpression row(QStringLiteral(
            "^(\"kiln,1\"|%1),\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(Z|[+-]\\d\\d:\\d\\d),-?\\d+\\.\\d,"
            "\\d+\\.\\d,\\d+\\.\\d,active$").arg(QRegularExpression::escape(m_simB->ptyPath())));
        for (const QString &line : r.outLines())
            QVERIFY2(row.match(line).hasMatch(), qPrintable(line));
        QVERIFY(r.outLines().first().startsWith(QStringLiteral("\"kiln,1\",")));
    }

    // What scripts rely on: a probe fault can end a run with 6, "-" is
    // standard output, "--" ends the options, a relative port path is taken
    // from the working folder, and every program tells its version.
    void scriptHabits()
    {
        // Without --fault-exit the same fault ends with 0, as the call two lines further on shows;
        // the option turns it into 6 with an error line.
        CliResult r = cli({"--port", m_fault->ptyPath(), "measure", "--fault-exit"});
        QCOMPARE(r.exitCode, 6);
        checkOneErrorLine(r, QStringLiteral("the probe reports a fault"));
        QCOMPARE(cli({"--port", m_fault->ptyPath(), "measure"}).exitCode, 0);
        // The option concerns the CSV header only, so without --csv it is a usage error.
        QCOMPARE(cli({"--port", m_simA->ptyPath(), "measure", "--no-header"}).exitCode, 2);

        const QString out = file(QStringLiteral("page28.bin"));
        QCOMPARE(cli({"--port", m_simA->ptyPath(), "page", "read", "28", "--out", out}).exitCode, 0);
        r = cli({"--port", m_simA->ptyPath(), "page", "read", "28", "--out", "-"});
        QCOMPARE(r.exitCode, 0);
        // Standard output carries the bare page, byte for byte what the file holds, with no text
        // mixed in.
        QCOMPARE(r.out, readAll(out));

        // After "--" the word --wait is an ordinary argument and no longer an option. probe takes
        // no arguments, so its usage line appears.
        r = cli({"--port", m_simA->ptyPath(), "--", "probe", "--wait"});
        QCOMPARE(r.exitCode, 2);
        checkOneErrorLine(r, QStringLiteral("usage: probe"));

        QProcess relative;
        prepareCli(relative, m_home.path());
        // The path below starts with "./" and makes sense only from the port's own folder.
        relative.setWorkingDirectory(QFileInfo(m_simA->ptyPath()).absolutePath());
        relative.setArguments({"--port", "./" + QFileInfo(m_simA->ptyPath()).fileName(), "probe"});
        relative.start();
        QVERIFY(relative.waitForFinished(20000));
        QVERIFY2(relative.exitCode() == 0, relative.readAllStandardError().constData());

        // Help needs no target and no display.
        r = cli({"params", "--help"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains("SpeedBright, SpeedScroll     10-200") && r.out.contains("Example:"), r.out.constData());

        const QList<QPair<QString, QString>> programs{{cliProgram(), "zudured-cli"},
                                                      {SimProcess::program(), "zav-sim"},
                                                      {CommServerProcess::program(), "zudured-commserver"},
                                                      {QStringLiteral(ZUDURED_DRAW_PATH), "zudured-draw"},
                                                      {QStringLiteral(ZUDURED_PATH), "zudured"}};
        for (const auto &program : programs) {
            QProcess process;
            process.start(program.first, {QStringLiteral("--version")});
            QVERIFY(process.waitForFinished(20000));
            QCOMPARE(process.exitCode(), 0);
            // Each program prints its own name and the version shared by all of them, and nothing
            // else.
            QCOMPARE(process.readAllStandardOutput().trimmed(),
                     (program.second + QLatin1Char(' ') + QStringLiteral(ZUDURED_VERSION)).toUtf8());
        }
    }

    // While another client holds the comm server's line, a command waits
    // for its turn, says so once on standard error, and runs when the turn
    // comes, even after longer than an exchange, or probe's own wait for
    // the display (3 s), may take.
    void waitsForItsTurnAtTheServer()
    {
        LineClient holder;
        QVERIFY(holder.connectTo(m_server->host(), m_server->port()));
        // The login gives this client the line and keeps it until the client disconnects. It asks
        // for nothing more, so the command behind it can only wait.
        QVERIFY(holder.sendLine("USER=x BAUD=57600 PARITY=EVEN DATAB=8 STOPB=1 TOUT=100 RET=1"));
        QVERIFY(holder.readLine().startsWith("LOGIN=OK"));
        QProcess process;
        prepareCli(process, m_home.path());
        process.setArguments(target(kServer) + QStringList{QStringLiteral("probe")});
        process.start();
        QByteArray err;
        // The note must appear while the line is still held, so it is read before the holder
        // leaves. This also empties the buffer for the last check.
        QVERIFY(waitFor([&] { err += process.readAllStandardError(); return err.contains('\n'); }, 10000));
        QCOMPARE(err, QStringLiteral("zudured-cli: waiting for the comm server at %1:%2 (at most 120 s)\u2026\n")
                          .arg(m_server->host())
                          .arg(m_server->port())
                          .toUtf8());
        // Longer than the 3 s that probe allows a display, to show that the time in the queue is
        // not counted against it.
        QTest::qWait(11000);
        QCOMPARE(process.state(), QProcess::Running);
        holder.disconnect();
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 0);
        // The earlier note was already read, so an empty remainder means that it came once and
        // that no error followed.
        QCOMPARE(process.readAllStandardError(), QByteArray());
    }

    // A comm server whose queue is full refuses with "busy"; the command
    // tries again until its turn comes.
    void busyServerIsTriedAgain()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        // With no room for waiting clients, a second login is refused at once instead of being
        // queued.
        CommServerProcess server(sim.ptyPath(), {QStringLiteral("--max-waiting"), QStringLiteral("0")});
        QVERIFY2(server.start(), qPrintable(server.error()));
        LineClient holder;
        QVERIFY(holder.connectTo(server.host(), server.port()));
        QVERIFY(holder.sendLine("USER=x BAUD=57600 PARITY=EVEN DATAB=8 STOPB=1 TOUT=100 RET=1"));
        QVERIFY(holder.readLine().startsWith("LOGIN=OK"));
        QProcess process;
        prepareCli(process, m_home.path());
        process.setArguments({"--server", QStringLiteral("%1:%2").arg(server.host()).arg(server.port()), "measure"});
        process.start();
        QTest::qWait(1500);
        // A refusal taken as final would have ended the program by now; still running, it must be
        // trying again.
        QCOMPARE(process.state(), QProcess::Running);
        holder.disconnect();
        QVERIFY(process.waitForFinished(20000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        QVERIFY(process.readAllStandardOutput().contains(" Temp="));
    }

    // The wait for the turn ends once --server-wait (or ServerWait of the
    // settings file) has passed, as a link error that says so, or at a stop
    // signal, as any stop does.
    void waitForTheServerEnds_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("terminate");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // 128 + 15 = 143, as for any other run stopped by SIGTERM.
        QTest::newRow("stop signal") << QStringList{} << QByteArray() << true << 128 + SIGTERM << "interrupted";
        QTest::newRow("--server-wait") << QStringList{"--server-wait", "1"} << QByteArray() << false << 4
                                       << "did not answer the login within 1 s";
        QTest::newRow("settings file") << QStringList{} << QByteArray("ServerWait=2\n") << false << 4
                                       << "did not answer the login within 2 s";
        // Both places give a limit. The message must speak of 1 s, so the option wins over the 300
        // s of the file.
        QTest::newRow("option over settings file") << QStringList{"--server-wait", "1"} << QByteArray("ServerWait=300\n")
                                                   << false << 4 << "did not answer the login within 1 s";
    }
    void waitForTheServerEnds()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, settings);
        QFETCH(bool, terminate);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // Holds the server's line for the whole test, so the command never gets its turn and only
        // the limit or the signal can end it.
        LineClient holder;
        QVERIFY(holder.connectTo(m_server->host(), m_server->port()));
        QVERIFY(holder.sendLine("USER=x BAUD=57600 PARITY=EVEN DATAB=8 STOPB=1 TOUT=100 RET=1"));
        QVERIFY(holder.readLine().startsWith("LOGIN=OK"));
        QStringList arguments = target(kServer);
        // The file holds the limit alone; the server's address still comes from the command line.
        if (!settings.isEmpty()) {
            const QString path = file(QStringLiteral("waiting.cli"));
            writeAll(path, "[Comm]\n" + settings);
            arguments << QStringLiteral("-c") << path;
        }
        QProcess process;
        prepareCli(process, m_home.path());
        process.setArguments(arguments + options + QStringList{QStringLiteral("probe")});
        process.start();
        QByteArray err;
        // The signal or the limit is tested only after the note has appeared, so the program is
        // known to be in its wait and not still starting.
        QVERIFY(waitFor([&] { err += process.readAllStandardError(); return err.contains("waiting for the comm server"); },
                        10000));
        if (terminate)
            process.terminate();
        // Well before the holder would be dropped for its silence (60 s).
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), exitCode);
        err += process.readAllStandardError();
        // The note, then only the error (a stop's "interrupted" may come
        // from the target and from the run).
        const QList<QByteArray> lines = err.trimmed().split('\n');
        // The size is checked first, since first() must not be called on an empty list.
        QVERIFY2(lines.size() >= 2 && lines.first().contains("waiting for the comm server"), err.constData());
        for (const QByteArray &line : lines.mid(1))
            QVERIFY2(line.startsWith("zudured-cli: ") && line.contains(message.toUtf8()), err.constData());
        QVERIFY(process.readAllStandardOutput().isEmpty());
    }

    // Without a target the settings file's link serves.
    void settingsFile()
    {
        const QString settings = file(QStringLiteral("kiln.cli"));
        // Type=1 selects the comm server, whose host and port follow. With no target on the
        // command line, the link can come only from here.
        writeAll(settings, QStringLiteral("[Comm]\nType=1\nTCPHost=%1\nTCPPort=%2\n").arg(m_server->host()).arg(m_server->port()).toLatin1());
        const CliResult r = cli({QStringLiteral("-c"), settings, QStringLiteral("probe")});
        QCOMPARE(r.exitCode, 0);
    }

    // plot and render run zudured-draw from beside the program.
    void drawForwarding()
    {
        const QString draw = QFileInfo(cliProgram()).dir().filePath(QStringLiteral("zudured-draw"));
        // The comparison is made only where zudured-draw was built next to the program; the second
        // half of the test needs no such neighbour.
        if (QFileInfo::exists(draw)) {
            // A plot without its options: zudured-draw's own usage error, passed through.
            const QStringList arguments{QStringLiteral("plot"), QStringLiteral("--size"), QStringLiteral("1x1")};
            // A direct call gives the exit code and the message to expect, so the test does not
            // have to know either of them.
            QProcess direct;
            direct.start(draw, arguments);
            QVERIFY(direct.waitForFinished(30000));
            const CliResult r = cli(QStringList{QStringLiteral("--port"), m_simA->ptyPath()} + arguments);
            QCOMPARE(r.exitCode, direct.exitCode());
            QCOMPARE(r.err, direct.readAllStandardError());
        }
        QTemporaryDir alone;
        // The copy stands alone in its folder, with no zudured-draw beside it, so the call must
        // end with 5 and name the program it could not run.
        const QString copy = alone.filePath(QStringLiteral("zudured-cli"));
        QVERIFY(QFile::copy(cliProgram(), copy));
        QProcess process;
        prepareCli(process, m_home.path());
        process.setProgram(copy);
        process.setArguments({QStringLiteral("--port"), m_simA->ptyPath(), QStringLiteral("render")});
        process.start();
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 5);
        QVERIFY(process.readAllStandardError().contains("zudured-draw"));
    }

    // The program links no widget or GUI library.
    void linksNoWidgets()
    {
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {cliProgram()});
        // On a system without ldd, or where it refuses the file, there is nothing to judge.
        if (!ldd.waitForFinished(10000) || ldd.exitCode() != 0)
            QSKIP("ldd is not available");
        const QByteArray libraries = ldd.readAllStandardOutput();
        // A library that must be there proves that the listing is a real one; an empty listing
        // would pass the two checks after it.
        QVERIFY(libraries.contains("libQt6Core"));
        QVERIFY2(!libraries.contains("libQt6Widgets"), libraries.constData());
        QVERIFY2(!libraries.contains("libQt6Gui"), libraries.constData());
    }
};

// A QCoreApplication is enough for the event loop and the child processes, so these tests run
// without a screen.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
