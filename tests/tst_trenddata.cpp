// Trends without widgets: the daily files of a range, the log parser,
// decimation for display, the range picker and the CSV export.
#include "TestFiles.h"
#include "measurements/MeasurementLog.h"
#include "measurements/TrendData.h"
#include "measurements/TrendDecimation.h"
#include "measurements/TrendRange.h"

#include <QBuffer>
#include <QDateTime>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {
// The parser takes the date from its caller. The date line in kHead names the same day, but the
// tests also parse input without one.
const QDate kDay(2026, 3, 5);
// The date line and the column header are not counted as skipped when they open a file, so rows
// built on kHead expect 0 unless a later line is bad.
const QByteArray kHead = "05.03.2026\r\n    Time\tTemp\tRH\tEMC\r\n";

// Local time, as in rows(), which converts back the same way, so the expected texts hold in
// whatever time zone the test runs.
qint64 at(const QDate &day, int h, int m, int s)
{
    return QDateTime(day, QTime(h, m, s)).toMSecsSinceEpoch();
}

// The rows as text, "hh:mm:ss t h e" with "-" for a probe fault.
QStringList rows(const TrendData &data)
{
    QStringList out;
    // QString::number gives six significant digits and drops trailing zeros, so 61.0 reads "61"
    // and the rounding of a stored 23.6 does not show. NaN needs its own mark because it never
    // compares equal, not even to itself.
    const auto reading = [](double v) { return std::isnan(v) ? QStringLiteral("-") : QString::number(v); };
    for (size_t i = 0; i < data.size(); ++i)
        out << QDateTime::fromMSecsSinceEpoch(data.time[i]).toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ')
                   + reading(data.temp[i]) + QLatin1Char(' ') + reading(data.rh[i]) + QLatin1Char(' ')
                   + reading(data.emc[i]);
    return out;
}
} // namespace

// Qt Test runs each private slot as a test. A slot with a _data twin runs once per row of the
// table that the twin fills.
class TestTrendData : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parser_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("skipped");

        QTest::newRow("good lines, CR LF") << kHead + "14:05:00\t23.5\t61.0\t12.3\r\n14:15:00\t23.6\t60.9\t12.2\r\n"
                                           << QStringList{"14:05:00 23.5 61 12.3", "14:15:00 23.6 60.9 12.2"} << 0;
        QTest::newRow("LF only") << QByteArray("05.03.2026\n    Time\tTemp\tRH\tEMC\n14:05:00\t23.5\t61.0\t12.3\n")
                                 << QStringList{"14:05:00 23.5 61 12.3"} << 0;
        // The time alone places the row, as the day comes from the argument. A negative
        // temperature is a reading, not a fault.
        QTest::newRow("no date line or header") << QByteArray("00:00:00\t-1.5\t0.0\t0.0\r\n")
                                                << QStringList{"00:00:00 -1.5 0 0"} << 0;
        QTest::newRow("comma decimals, blank-aligned whole numbers")
            << kHead + "23:59:59\t23,5\t  61\t 7\r\n" << QStringList{"23:59:59 23.5 61 7"} << 0;
        // A fault stays in the data as NaN and is not counted as skipped. Each field stands for
        // itself: at 14:06 only the humidity is missing.
        QTest::newRow("error is a gap, not a zero")
            << kHead + "14:05:00\terror\terror\terror\r\n14:06:00\t23.5\terror\t12.3\r\n"
            << QStringList{"14:05:00 - - -", "14:06:00 23.5 - 12.3"} << 0;
        QTest::newRow("empty lines are nothing") << kHead + "\r\n14:05:00\t1.0\t2.0\t3.0\r\n\n"
                                                 << QStringList{"14:05:00 1 2 3"} << 0;
        // A row needs exactly four fields. Lines with three, five and one are dropped, which makes
        // 3 skipped, and the good line after them is still read.
        QTest::newRow("wrong field count")
            << kHead + "14:05:00\t23.5\t61.0\r\n14:06:00\t23.5\t61.0\t12.3\t1\r\n14:07:00\r\n14:08:00\t1\t2\t3\r\n"
            << QStringList{"14:08:00 1 2 3"} << 3;
        // Only the lower-case word "error" marks a fault. "ERROR", "1.2.3", an empty field, "-",
        // "1e3" and "." each cost the whole line, 6 in all.
        QTest::newRow("not a number")
            << kHead + "14:05:00\tERROR\t1\t2\r\n14:06:00\t1.2.3\t1\t2\r\n14:07:00\t\t1\t2\r\n14:08:00\t-\t1\t2\r\n"
                       "14:09:00\t1e3\t1\t2\r\n14:10:00\t.\t1\t2\r\n14:11:00\t1\t2\t3\r\n"
            << QStringList{"14:11:00 1 2 3"} << 6;
        // Hours end at 23 and minutes at 59, the hour needs both digits, and the separators must
        // be colons.
        QTest::newRow("bad time")
            << kHead + "24:00:00\t1\t2\t3\r\n14:60:00\t1\t2\t3\r\n4:05:00\t1\t2\t3\r\n14-05-00\t1\t2\t3\r\n"
            << QStringList{} << 4;
        // Times may repeat but not run backwards: 14:04:59 after 14:05:00 is dropped, while a
        // second 14:05:00 is kept.
        QTest::newRow("time out of order")
            << kHead + "14:05:00\t1\t2\t3\r\n14:04:59\t4\t5\t6\r\n14:05:00\t7\t8\t9\r\n"
            << QStringList{"14:05:00 1 2 3", "14:05:00 7 8 9"} << 1;
        // Only the first date line and header are free. The second pair counts as two bad lines.
        QTest::newRow("header twice") << kHead + kHead + "14:05:00\t1\t2\t3\r\n" << QStringList{"14:05:00 1 2 3"} << 2;
        QTest::newRow("truncated last line") << kHead + "14:05:00\t1\t2\t3\r\n14:15:00\t23.5\t6"
                                             << QStringList{"14:05:00 1 2 3"} << 1;
        // All four fields are there, yet the line is refused, because only the LF proves it
        // complete. Without this rule a 12.3 cut to "12" would pass as a reading.
        QTest::newRow("last line cut before its LF") << kHead + "14:05:00\t1\t2\t3\r"
                                                     << QStringList{} << 1;
        QTest::newRow("empty file") << QByteArray() << QStringList{} << 0;
        QTest::newRow("date line only, cut") << QByteArray("05.03.20") << QStringList{} << 1;
        // The literal is split after \x7f because the E that follows is a hex digit and would be
        // read as part of the escape. The first line has three tabs, so its field count is right
        // and it must fail on its content.
        static const char binary[] = "\x7f" "ELF\x02\x01\x01\0\0\0\t\t\t\n\0\xff\xfe\r\n\t\n";
        // The explicit length keeps the zero bytes inside the data, and the -1 leaves out the
        // terminator that the compiler adds.
        QTest::newRow("binary") << QByteArray(binary, sizeof binary - 1)
                                << QStringList{} << 3;
    }
    void parser()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, expected);
        QFETCH(int, skipped);
        TrendData data;
        trends::parseDay(bytes.constData(), bytes.size(), kDay, data);
        QCOMPARE(rows(data), expected);
        QCOMPARE(data.skipped, skipped);
    }

    // Every prefix of a good file parses without harm: a file caught in the
    // middle of a write loses at most its last line.
    void everyPrefix()
    {
        // The second row holds "error", so some prefixes also end inside that word.
        const QByteArray bytes = kHead + "14:05:00\t23.5\t61.0\t12.3\r\n14:15:00\terror\t60.9\t12.2\r\n";
        // Runs from the empty file up to and including the whole one.
        for (int n = 0; n <= bytes.size(); ++n) {
            TrendData data;
            trends::parseDay(bytes.constData(), n, kDay, data);
            QVERIFY(data.skipped <= 1);
            QVERIFY(data.size() <= 2);
        }
    }

    void dayFiles()
    {
        // Both end days are included, so 30 December to 2 January gives four paths, with the date
        // put before the extension.
        const auto files = trends::dayFiles(QStringLiteral("/logs/kiln.log"), QDate(2026, 12, 30), QDate(2027, 1, 2));
        QStringList paths;
        for (const auto &f : files)
            paths << f.path;
        QCOMPARE(paths, (QStringList{"/logs/kiln_2026_12_30.log", "/logs/kiln_2026_12_31.log", "/logs/kiln_2027_01_01.log",
                                     "/logs/kiln_2027_01_02.log"}));
        // A range that ends before it starts has no days. dayFiles does not swap the ends;
        // dayRange does that for the picker.
        QVERIFY(trends::dayFiles(QStringLiteral("x"), QDate(2026, 1, 2), QDate(2026, 1, 1)).empty());
    }

    // Files written by the log itself come back as they went in; a day
    // without a file and a file with nothing good in it are gaps; damaged
    // lines of all files are counted together.
    void loadRange()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("kiln.log"));
        // 28 February lies between d1 and d3 and gets no file, so it must come back as a gap.
        const QDate d1(2026, 2, 27), d3(2026, 3, 1), d4(2026, 3, 2);
        appendLogLine(log, QDateTime(d1, QTime(23, 50)), "40.0", "80.0", "15.0");
        appendLogLine(log, QDateTime(d3, QTime(0, 10)), "41.0", "error", "14.0");
        // Two damaged lines: one without fields, and one at 00:05 that comes after the 00:10
        // already in the file.
        writeAll(dailyLogFileName(log, d3), readAll(dailyLogFileName(log, d3)) + "garbage\r\n00:05:00\t1\t2\t3\r\n");
        // Four zero bytes without an LF count as one unfinished line, so this day has a file but
        // no row.
        writeAll(dailyLogFileName(log, d4), QByteArray("\0\0\0\0", 4));
        const TrendData data = trends::loadRange(log, d1, d4);
        // A gap day is one row at the start of that day with all three readings missing.
        QCOMPARE(rows(data), (QStringList{"23:50:00 40 80 15", "00:00:00 - - -", "00:10:00 41 - 14", "00:00:00 - - -"}));
        QCOMPARE(data.time[1], trends::dayStartMs(QDate(2026, 2, 28)));
        QCOMPARE(data.time[3], trends::dayStartMs(d4));
        // Two lines from d3 and one from d4. The missing file adds nothing.
        QCOMPARE(data.skipped, 3);
        // Row 2 lacks only its humidity, and one fault does not make a gap.
        QVERIFY(data.isGap(1) && !data.isGap(2));
    }

    // Per pixel column the smallest and largest reading survive, in logged
    // order, and the result never holds more than two points a column.
    void decimationKeepsExtremes()
    {
        std::vector<qint64> time;
        std::vector<float> value;
        // A fixed seed gives the same readings on every run, so a failure can be repeated.
        QRandomGenerator random(7);
        for (int i = 0; i < 100000; ++i) {
            time.push_back(i * 60000LL);
            value.push_back(float(random.bounded(1000) / 10.0));
        }
        // The end of the range is exclusive, so the +1 keeps the last row inside.
        const qint64 from = 0, to = time.back() + 1;
        for (int columns : {1, 7, 640, 1999}) {
            const auto points = trends::decimate(time, value, from, to, columns);
            // Must split the range just as decimate does, or rows at a column's edge would be
            // looked for in the wrong column. The last row, at to - 1, falls in columns - 1 and
            // not beyond it.
            const auto columnOf = [&](qint64 t) { return (t - from) * columns / (to - from); };
            QVERIFY(int(points.size()) <= 2 * columns);
            // Walks through the points once over all columns, which also checks that they come in
            // column order.
            size_t next = 0;
            for (int c = 0; c < columns; ++c) {
                // Both start outside the readings' range of 0 to 99.9, so lo stays above hi if no
                // row falls in the column.
                double lo = 1e9, hi = -1e9;
                for (size_t i = 0; i < time.size(); ++i)
                    if (columnOf(time[i]) == c) {
                        lo = std::min(lo, double(value[i]));
                        hi = std::max(hi, double(value[i]));
                    }
                if (lo > hi)
                    continue;
                // This column's points: the extremes, at their own times.
                QVERIFY(next < points.size());
                std::vector<double> got;
                while (next < points.size()
                       && columnOf(qint64(points[next].x())) == c)
                    got.push_back(points[next++].y());
                // One point is enough when the smallest and the largest reading are the same.
                QVERIFY(!got.empty() && got.size() <= 2);
                QCOMPARE(*std::min_element(got.begin(), got.end()), lo);
                QCOMPARE(*std::max_element(got.begin(), got.end()), hi);
            }
            // No point may be left over that belongs to none of the columns.
            QCOMPARE(next, points.size());
            for (size_t i = 1; i < points.size(); ++i)
                QVERIFY(points[i].x() > points[i - 1].x());
        }
    }

    // A probe fault or a missing day breaks the line once, in its place;
    // rows outside the range are left out; fewer rows than columns pass as
    // they are.
    void decimationGapsAndRange()
    {
        const std::vector<qint64> time{0, 10, 20, 30, 40, 50, 60};
        const float nan = std::nanf("");
        const std::vector<float> value{1, 2, nan, nan, 5, 6, 7};
        // The end is exclusive, so rows 10 to 50 take part. The two NaN rows at 20 and 30 merge
        // into one break at 20, which leaves four points.
        auto points = trends::decimate(time, value, 10, 51, 100);
        QCOMPARE(points.size(), size_t(4));
        QCOMPARE(points[0], QPointF(10, 2));
        // The break is checked by x and y apart, because a point holding NaN would not compare
        // equal.
        QCOMPARE(points[1].x(), 20.0);
        QVERIFY(std::isnan(points[1].y()));
        QCOMPARE(points[2], QPointF(40, 5));
        QCOMPARE(points[3], QPointF(50, 6));
        // All in one column: the gap comes between minimum and maximum.
        points = trends::decimate(time, value, 0, 61, 1);
        // The limit of two points a column is for readings; a break between them comes on top,
        // here 1, NaN, 7.
        QCOMPARE(points.size(), size_t(3));
        QCOMPARE(points[0], QPointF(0, 1));
        QVERIFY(std::isnan(points[1].y()));
        QCOMPARE(points[2], QPointF(60, 7));
        // A leading gap draws nothing.
        QCOMPARE(trends::decimate(time, value, 20, 31, 10).size(), size_t(0));
        // Zero columns must give an empty result and not a division by zero.
        QCOMPARE(trends::decimate(time, value, 0, 61, 0).size(), size_t(0));
    }

    void rangePicker_data()
    {
        // Holds a RangeChoice as an int; rangePicker() casts it back.
        QTest::addColumn<int>("choice");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QDate>("expectedFrom");
        QTest::addColumn<int>("days");
        using trends::RangeChoice;
        // The fixed choices count back from today and ignore from and to, which are left invalid
        // here.
        QTest::newRow("today") << int(RangeChoice::Today) << QDate(2026, 3, 1) << QDate() << QDate() << QDate(2026, 3, 1) << 1;
        // Today is one of the seven days, so the range starts six days back: 2 March less 6 is 24
        // February.
        QTest::newRow("7 days over a month end") << int(RangeChoice::Last7Days) << QDate(2026, 3, 2) << QDate() << QDate()
                                                 << QDate(2026, 2, 24) << 7;
        QTest::newRow("7 days over a year end") << int(RangeChoice::Last7Days) << QDate(2027, 1, 3) << QDate() << QDate()
                                                << QDate(2026, 12, 28) << 7;
        // 2028 has a 29 February: 20 days from 10 to 29 February and 10 in March make 30.
        QTest::newRow("30 days over a leap February") << int(RangeChoice::Last30Days) << QDate(2028, 3, 10) << QDate()
                                                      << QDate() << QDate(2028, 2, 10) << 30;
        QTest::newRow("30 days over a year end") << int(RangeChoice::Last30Days) << QDate(2027, 1, 15) << QDate() << QDate()
                                                 << QDate(2026, 12, 17) << 30;
        // A chosen range does not depend on today, which lies months later here.
        QTest::newRow("chosen across a year end") << int(RangeChoice::Chosen) << QDate(2027, 6, 1) << QDate(2026, 12, 31)
                                                  << QDate(2027, 1, 1) << QDate(2026, 12, 31) << 2;
        // The ends are swapped, so the range runs from 31 January to 1 February.
        QTest::newRow("chosen the wrong way round") << int(RangeChoice::Chosen) << QDate(2027, 6, 1) << QDate(2026, 2, 1)
                                                    << QDate(2026, 1, 31) << QDate(2026, 1, 31) << 2;
    }
    void rangePicker()
    {
        QFETCH(int, choice);
        QFETCH(QDate, today);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QDate, expectedFrom);
        QFETCH(int, days);
        const trends::DayRange range = trends::dayRange(trends::RangeChoice(choice), today, from, to);
        QCOMPARE(range.from, expectedFrom);
        // Both ends count, hence the +1. With from already checked, this also fixes range.to.
        QCOMPARE(range.from.daysTo(range.to) + 1, days);
        // One daily file per day, each named after its own date.
        const auto files = trends::dayFiles(QStringLiteral("k.log"), range.from, range.to);
        QCOMPARE(int(files.size()), days);
        for (const auto &f : files)
            QCOMPARE(f.path, dailyLogFileName(QStringLiteral("k.log"), f.date));
    }

    void csv()
    {
        TrendData data;
        data.append(at(kDay, 9, 0, 0), 1, 2, 3);
        data.append(at(kDay, 10, 0, 0), 23.5, std::nan(""), -1.5);
        // Differs from the row at 11:30 only in how it was added. Both lack all three readings, so
        // writeCsv cannot tell a gap by its missing values alone.
        data.appendGap(at(kDay, 11, 0, 0));
        data.append(at(kDay, 11, 30, 0), std::nan(""), std::nan(""), std::nan(""));
        data.append(at(kDay, 11, 45, 0), 4, 5, 6);
        data.append(at(kDay, 12, 0, 0), 7, 8, 9);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        // The start is inclusive and the end exclusive: the row at 10:00 is written, those at 9:00
        // and 12:00 are not.
        QVERIFY(trends::writeCsv(out, data, at(kDay, 10, 0, 0), at(kDay, 12, 0, 0)));
        // A line the log wrote with three faults is a row; a missing day is not.
        QCOMPARE(out.data(), QByteArray("time,temp_c,rh_percent,emc_percent,state\n"
                                        "2026-03-05T10:00:00,23.5,,-1.5,error\n"
                                        "2026-03-05T11:30:00,,,,error\n"
                                        "2026-03-05T11:45:00,4.0,5.0,6.0,ok\n"));
    }
};

// Runs without a GUI application, so the test needs no display. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTrendData)
#include "tst_trenddata.moc"
