// zudured-draw plot: the Trends chart of a range of log files without a
// display, as PNG or SVG, and its answers to bad requests.
#include "TestFiles.h"
#include "measurements/MeasurementLog.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// exitCode stays -1 unless the program ended normally, so a crash or a timeout cannot match an
// expected code.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run draw(const QStringList &arguments)
{
    QProcess process;
    // No display at all: the program must not need one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A platform set for the test run itself, such as offscreen, would hide a program that needs a
    // display.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ZUDURED_DRAW_PATH), arguments);
    Run run;
    // This is also the way out when the program cannot be started. The caller then gets -1 and
    // empty output.
    if (!process.waitForFinished(60000))
        return run;
    // After a crash exitCode() has no meaning, so -1 takes its place.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}
} // namespace

class TestDrawPlot : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The base name from which the daily file names are made. initTestCase sets it before any data
    // function runs, which refused_data relies on, since its rows call plot().
    QString m_log;

    // The default range is the two days that initTestCase fills, across the change of year. The
    // picture goes into the temporary folder under the name given.
    QStringList plot(const QString &out, const QString &from = QStringLiteral("2026-12-31"),
                     const QString &to = QStringLiteral("2027-01-01"))
    {
        return {QStringLiteral("plot"), QStringLiteral("--log"), m_log, QStringLiteral("--from"), from,
                QStringLiteral("--to"), to, QStringLiteral("--out"), m_dir.filePath(out)};
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_log = m_dir.filePath(QStringLiteral("kiln.log"));
        // 144 steps of ten minutes make a day, so the 288 lines run from 00:00 on 31 December to
        // 23:50 on 1 January. The first value cycles from 50 to 69, and the last one is the word
        // "error" in every line.
        for (int i = 0; i < 2 * 144; ++i) {
            const QDateTime when = QDateTime(QDate(2026, 12, 31), QTime(0, 0)).addSecs(i * 600);
            appendLogLine(m_log, when, QString::number(50 + i % 20), "60.5", "error");
        }
        // One unreadable line goes at the end of the first day's file. The good lines are read
        // back first, because the file is written anew.
        const QString first = dailyLogFileName(m_log, QDate(2026, 12, 31));
        writeAll(first, readAll(first) + "bad\r\n");
    }

    void png_data()
    {
        QTest::addColumn<QStringList>("size");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("default") << QStringList{} << QSize(1200, 600);
        QTest::newRow("asked") << QStringList{"--size", "640x360"} << QSize(640, 360);
    }
    void png()
    {
        QFETCH(QStringList, size);
        QFETCH(QSize, expected);
        const Run run = draw(plot(QStringLiteral("plot.png")) + size);
        QVERIFY2(run.exitCode == 0, run.err.constData());
        // Only the "bad" line counts as skipped. The lines with "error" as a value do not.
        QVERIFY(run.out.contains("1 lines skipped"));
        const QImage image(m_dir.filePath(QStringLiteral("plot.png")));
        QCOMPARE(image.size(), expected);
        // Something besides the white background was drawn in the plot's
        // middle: the lines.
        QSet<QRgb> colours;
        // Every second pixel of the middle column is enough to meet the lines.
        for (int y = 0; y < image.height(); y += 2)
            colours.insert(image.pixel(image.width() / 2, y));
        // A bare background would give a single colour.
        QVERIFY(colours.size() > 3);
    }

    void svg()
    {
        const Run run = draw(plot(QStringLiteral("plot.svg")) + QStringList{"--size", "800x400"});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        const QByteArray svg = readAll(m_dir.filePath(QStringLiteral("plot.svg")));
        QVERIFY(svg.contains("<svg"));
        // The size asked for becomes the drawing's coordinate range.
        QVERIFY(svg.contains("viewBox=\"0 0 800 400\""));
        QVERIFY(svg.contains("Temp"));
    }

    void refused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        // Exit code 2 stands for a request that is wrong in itself, and 5 for files that cannot be
        // read or written.
        QTest::newRow("no --out") << QStringList{"plot", "--log", "x", "--from", "2026-01-01", "--to", "2026-01-01"} << 2;
        QTest::newRow("bad date") << plot(QStringLiteral("p.png"), QStringLiteral("2026-13-01")) << 2;
        QTest::newRow("short date") << plot(QStringLiteral("p.png"), QStringLiteral("2026-1-1")) << 2;
        QTest::newRow("to before from") << plot(QStringLiteral("p.png"), QStringLiteral("2027-01-01"),
                                                QStringLiteral("2026-12-31"))
                                        << 2;
        // The ending of the --out name decides the kind of picture, and .jpg is not accepted.
        QTest::newRow("other picture kind") << plot(QStringLiteral("p.jpg")) << 2;
        QTest::newRow("bad size") << plot(QStringLiteral("p.png")) + QStringList{"--size", "99999x10"} << 2;
        QTest::newRow("unknown option") << plot(QStringLiteral("p.png")) + QStringList{"--colour"} << 2;
        QTest::newRow("unknown command") << QStringList{"paint"} << 2;
        // The dates are valid and in order, but lie years before the first log file.
        QTest::newRow("no log files") << plot(QStringLiteral("p.png"), QStringLiteral("2020-01-01"),
                                              QStringLiteral("2020-01-31"))
                                      << 5;
        // The request is fine and the log is there. Only the folder for the picture is missing.
        QTest::newRow("unwritable picture") << plot(QStringLiteral("no/such/folder/p.png")) << 5;
    }
    void refused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        const Run run = draw(arguments);
        QCOMPARE(run.exitCode, exitCode);
        // One clear line.
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY(run.err.startsWith("zudured-draw"));
    }
};

// No GUI application object is needed, since QImage can load and read pictures without one.
QTEST_GUILESS_MAIN(TestDrawPlot)
#include "tst_drawplot.moc"
