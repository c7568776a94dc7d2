// The command line's pure parts: target names, per-target file names,
// readings as text, JSON lines.

#include "Commands.h"
#include "ExitCode.h"
#include "Invocation.h"
#include "Output.h"
#include "Readings.h"
#include "TargetList.h"

#include <QtTest>

// Checks the command line's text handling by comparing results with fixed strings, without opening
// a port or a socket. Most tests come in pairs: Qt Test calls the `_data` function first, then
// runs the test of the same name once per row, and QFETCH picks the columns by name and type. Rows
// for refused input are marked by an empty host or a non-empty error, and the test expects a
// CliError with the Usage code for them. The target rows feed the file name tests too, since a
// target's label ends up in the output path.
class TestCliLogic : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void serverTargets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");   // empty: refused
        QTest::addColumn<QString>("port");
        QTest::newRow("name") << "kiln1:9099" << "kiln1" << "9099";
        QTest::newRow("address") << "10.0.0.7:1" << "10.0.0.7" << "1";
        QTest::newRow("ipv6") << "[::1]:9099" << "::1" << "9099";
        QTest::newRow("no port") << "kiln1" << "" << "";
        QTest::newRow("no host") << ":9099" << "" << "";
        // Ports run from 1 to 65535, so 0 and 65536 are the nearest values refused on either side.
        QTest::newRow("port 0") << "kiln1:0" << "" << "";
        QTest::newRow("port too big") << "kiln1:65536" << "" << "";
        QTest::newRow("port not a number") << "kiln1:http" << "" << "";
    }
    // One body serves both kinds of row: a target returned for a row with no host fails as
    // "accepted", and an exception on a row with a host fails with the error's own text.
    void serverTargets()
    {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(QString, port);
        try {
            const Target t = Target::server(text);
            QVERIFY2(!host.isEmpty(), "accepted");
            QCOMPARE(t.host, host);
            QCOMPARE(t.port, port);
            QCOMPARE(t.label, text);
        } catch (const CliError &error) {
            QVERIFY2(host.isEmpty(), qPrintable(error.text()));
            QCOMPARE(error.code(), ExitCode::Usage);
        }
    }

    void outputPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("expected");
        QTest::newRow("serial") << "/srv/nightly.bin" << "/dev/ttyUSB0" << "/srv/nightly-ttyUSB0.bin";
        // Only the part after the last slash names the device, and its colon becomes an
        // underscore: usb-FTDI_x:y gives usb-FTDI_x_y, placed before the extension.
        QTest::newRow("by-id") << "a.val" << "/dev/serial/by-id/usb-FTDI_x:y" << "a-usb-FTDI_x_y.val";
        QTest::newRow("server") << "kiln.log" << "10.0.0.7:9099" << "kiln-10.0.0.7_9099.log";
        QTest::newRow("no extension") << "/srv/flash" << "/dev/ttyS1" << "/srv/flash-ttyS1";
        // The dot in v1.2 belongs to a folder, so the suffix goes at the end of the path and not
        // after "v1".
        QTest::newRow("dot in folder") << "/srv/v1.2/flash" << "/dev/ttyS1" << "/srv/v1.2/flash-ttyS1";
    }
    void outputPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, target);
        QFETCH(QString, expected);
        const Target t = target.startsWith(QLatin1Char('/')) ? Target::serial(target) : Target::server(target);
        QCOMPARE(cli::outputPath(path, t, true), expected);
        // With the flag false the path comes back untouched, whatever the target.
        QCOMPARE(cli::outputPath(path, t, false), path);
    }

    // A target list: comments and blank lines skipped, names used as labels
    // and in output file names, a bad line named by its number.
    void targetLists_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("error");
        QTest::newRow("ports and servers")
            << "# kilns\nport:/dev/ttyUSB0 kiln1\n\n  server:10.0.0.7:9099\nport:/dev/ttyUSB1\tkiln3\n"
            << QStringList{"kiln1", "10.0.0.7:9099", "kiln3"} << QString();
        // Lines count from 1, and one bad line refuses the whole list, even after a good one.
        QTest::newRow("unknown kind") << "port:/dev/ttyS0\nusb:/dev/ttyUSB0\n" << QStringList()
                                      << "list, line 2: wants port:PATH or server:HOST:PORT";
        QTest::newRow("server without port") << "server:kiln1\n" << QStringList()
                                             << "list, line 1: --server wants HOST:PORT";
        QTest::newRow("two names") << "port:/dev/ttyS0 a b\n" << QStringList()
                                   << "list, line 1: one target and at most one name";
    }
    void targetLists()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, labels);
        QFETCH(QString, error);
        try {
            const QList<Target> targets = parseTargetList(text, QStringLiteral("list"));
            QVERIFY2(error.isEmpty(), "a bad list was taken");
            QStringList got;
            for (const Target &t : targets)
                got << t.label;
            QCOMPARE(got, labels);
            // This fixed name ties the rows together: the first target of each accepted list must
            // be named kiln1.
            QCOMPARE(cli::outputPath(QStringLiteral("/srv/flash.bin"), targets.first(), true),
                     QStringLiteral("/srv/flash-kiln1.bin"));
        } catch (const CliError &e) {
            QCOMPARE(e.code(), ExitCode::Usage);
            // The expected error is only a prefix of the text. The empty check is needed because
            // every string starts with an empty one, which would let a refused good list pass.
            QVERIFY2(e.text().startsWith(error) && !error.isEmpty(), qPrintable(e.text()));
        }
    }

    void readingText_data()
    {
        QTest::addColumn<int>("tenths");
        QTest::addColumn<QString>("text");
        QTest::newRow("23.5") << 235 << "23.5";
        QTest::newRow("zero") << 0 << "0.0";
        QTest::newRow("below one") << 5 << "0.5";
        QTest::newRow("negative") << -53 << "-5.3";
        // Integer division gives -5 / 10 = 0, which drops the sign, so the minus needs care of its
        // own.
        QTest::newRow("negative below one") << -5 << "-0.5";
        // The smallest int16_t has no positive counterpart in that type: 32768 needs a wider one.
        QTest::newRow("lowest") << -32768 << "-3276.8";
    }
    void readingText()
    {
        QFETCH(int, tenths);
        QFETCH(QString, text);
        QCOMPARE(Readings::text(int16_t(tenths), QLatin1Char('.')), text);
        QCOMPARE(Readings::text(int16_t(tenths), QLatin1Char(',')), QString(text).replace(QLatin1Char('.'), QLatin1Char(',')));
    }

    void jsonLine()
    {
        JsonLine line;
        line.add(QStringLiteral("a"), 1).add(QStringLiteral("b"), QStringLiteral("q\"\\\n\u00e9")).addNull(QStringLiteral("c"));
        line.prepend(QStringLiteral("target"), QStringLiteral("/dev/x"));
        QCOMPARE(line.text(), QByteArray("{\"target\": \"/dev/x\", \"a\": 1, \"b\": \"q\\\"\\\\\\u000a\xc3\xa9\", \"c\": null}"));
        // On an empty line, prepend must leave no comma behind.
        QCOMPARE(JsonLine().prepend(QStringLiteral("k"), QStringLiteral("v")).text(), QByteArray("{\"k\": \"v\"}"));
    }
};

// The guiless main creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestCliLogic)
#include "tst_clilogic.moc"
