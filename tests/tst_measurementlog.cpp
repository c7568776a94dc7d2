// The daily measurement log: file names, line layout and appending.
#include "SpecialFiles.h"
#include "settings/ZavError.h"
#include "measurements/MeasurementLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestMeasurementLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dailyName_data()
    {
        QTest::addColumn<QString>("logFile");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("expected");
        const QDate march5(2024, 3, 5);
        QTest::newRow("extension") << "/data/RurarAde.log" << march5 << "/data/RurarAde_2024_03_05.log";
        QTest::newRow("no extension") << "/data/templog" << march5 << "/data/templog_2024_03_05";
        QTest::newRow("dot in folder, no extension") << "/data.v2/templog" << march5 << "/data.v2/templog_2024_03_05";
        QTest::newRow("dot in folder and name") << "/a.b/c.d.log" << march5 << "/a.b/c.d_2024_03_05.log";
        QTest::newRow("relative") << "RurarAde.log" << march5 << "RurarAde_2024_03_05.log";
        QTest::newRow("name ending in dot") << "/data/log." << march5 << "/data/log_2024_03_05.";
        QTest::newRow("name that is an extension") << "/data/.log" << march5 << "/data/_2024_03_05.log";
        QTest::newRow("two-digit month and day") << "x.log" << QDate(2023, 12, 31) << "x_2023_12_31.log";
    }
    void dailyName()
    {
        QFETCH(QString, logFile);
        QFETCH(QDate, date);
        QFETCH(QString, expected);
        QCOMPARE(dailyLogFileName(logFile, date), expected);
    }

    void lines()
    {
        QCOMPARE(logDateLine(QDate(2024, 3, 5)), QStringLiteral("05.03.2024"));
        QCOMPARE(logHeaderLine(), QStringLiteral("    Time\tTemp\tRH\tEMC"));
        QCOMPARE(logDataLine(QTime(14, 5, 0), "23.5", "61.0", "12.3"), QStringLiteral("14:05:00\t23.5\t61.0\t12.3"));
        QCOMPARE(logDataLine(QTime(23, 59, 9), "error", "error", "error"),
                 QStringLiteral("23:59:09\terror\terror\terror"));
        QCOMPARE(logDataLine(QTime(0, 0, 1), "-0.5", "off", "  42"), QStringLiteral("00:00:01\t-0.5\toff\t  42"));
    }

    // The first line of a day creates the file with date line and header;
    // a later one adds its data line only; after midnight the next day's
    // file starts afresh and the old one is left alone.
    void appendsByDay()
    {
        QTemporaryDir dir;
        const QString logFile = dir.filePath("RurarAde.log");
        const QString day1 = dir.filePath("RurarAde_2024_03_05.log");
        const QString day2 = dir.filePath("RurarAde_2024_03_06.log");

        QVERIFY(appendLogLine(logFile, QDateTime(QDate(2024, 3, 5), QTime(14, 5, 0)), "23.5", "61.0", "12.3"));
        QCOMPARE(readAll(day1), QByteArray("05.03.2024\r\n    Time\tTemp\tRH\tEMC\r\n14:05:00\t23.5\t61.0\t12.3\r\n"));

        QVERIFY(!appendLogLine(logFile, QDateTime(QDate(2024, 3, 5), QTime(23, 59, 30)), "23.6", "error", "12.4"));
        QCOMPARE(readAll(day1), QByteArray("05.03.2024\r\n    Time\tTemp\tRH\tEMC\r\n14:05:00\t23.5\t61.0\t12.3\r\n"
                                           "23:59:30\t23.6\terror\t12.4\r\n"));

        const QByteArray day1Text = readAll(day1);
        QVERIFY(appendLogLine(logFile, QDateTime(QDate(2024, 3, 6), QTime(0, 0, 30)), "23.7", "61.2", "12.5"));
        QCOMPARE(readAll(day2), QByteArray("06.03.2024\r\n    Time\tTemp\tRH\tEMC\r\n00:00:30\t23.7\t61.2\t12.5\r\n"));
        QCOMPARE(readAll(day1), day1Text);
    }

    // A file that cannot be opened reports the system's text and the path.
    void fileErrors_data()
    {
        QTest::addColumn<QString>("blocker");
        QTest::newRow("directory in place of the file") << "RurarAde_2024_03_05.log/keep";
        QTest::newRow("missing folder") << QString();
    }
    void fileErrors()
    {
        QFETCH(QString, blocker);
        QTemporaryDir dir;
        QString logFile = dir.filePath("RurarAde.log");
        if (blocker.isEmpty())
            logFile = dir.filePath("no/such/folder/RurarAde.log");
        else
            QVERIFY(QDir(dir.path()).mkpath(blocker));
        try {
            appendLogLine(logFile, QDateTime(QDate(2024, 3, 5), QTime(14, 5, 0)), "1", "2", "3");
            QFAIL("no error raised");
        } catch (const ZavError &error) {
            QVERIFY2(error.text().contains(dailyLogFileName(logFile, QDate(2024, 3, 5))), qPrintable(error.text()));
            QVERIFY(error.text().size() > dailyLogFileName(logFile, QDate(2024, 3, 5)).size() + 2);
        }
    }

    // A full disk takes a line in part or not at all: the file is left as
    // it was, the error is the system's own text, and the next line that
    // fits starts on a line of its own. A day's first line that fails
    // leaves no file, so the next one writes the date line and header.
    void fullDiskLeavesNoPartialLine_data()
    {
        QTest::addColumn<bool>("dayStarted");
        QTest::newRow("room for part of the line") << true;
        QTest::newRow("new day's file") << false;
    }
    void fullDiskLeavesNoPartialLine()
    {
        QFETCH(bool, dayStarted);
        TmpfsMount disk(64);
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.why()));
        const QString logFile = disk.filePath(QStringLiteral("RurarAde.log"));
        const QString daily = dailyLogFileName(logFile, QDate(2024, 3, 5));
        // Ten bytes short of a memory page: the file system still gives
        // those ten to the next line and no more.
        QByteArray before;
        if (dayStarted) {
            before = "05.03.2024\r\n    Time\tTemp\tRH\tEMC\r\n14:05:00\t23.5\t61.0\t12.3\r\n";
            before += QByteArray(4096 - 10 - before.size() - 2, '#') + "\r\n";
            QFile file(daily);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(before), qint64(before.size()));
        }
        disk.fillUp();

        QString error;
        try {
            appendLogLine(logFile, QDateTime(QDate(2024, 3, 5), QTime(18, 10, 43)), "23.5", "61.0", "12.3");
        } catch (const ZavError &e) {
            error = e.text();
        }
        QCOMPARE(error, QStringLiteral("No space left on device: ") + daily);
        QCOMPARE(QFileInfo::exists(daily), dayStarted);
        QCOMPARE(readAll(daily), before);

        QVERIFY(QFile::remove(disk.filePath(QStringLiteral("filler"))));
        QCOMPARE(appendLogLine(logFile, QDateTime(QDate(2024, 3, 5), QTime(18, 20, 43)), "23.6", "61.1", "12.4"),
                 !dayStarted);
        const QByteArray line = "18:20:43\t23.6\t61.1\t12.4\r\n";
        QCOMPARE(readAll(daily), dayStarted ? before + line : "05.03.2024\r\n    Time\tTemp\tRH\tEMC\r\n" + line);
    }
};

QTEST_GUILESS_MAIN(TestMeasurementLog)
#include "tst_measurementlog.moc"
