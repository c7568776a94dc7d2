// plot: the Trends chart of a range of daily log files, as a PNG or SVG file.
#include "DrawCommands.h"

#include "trends/TrendChart.h"
#include "measurements/TrendData.h"
#include "measurements/TrendRange.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGraphicsScene>

#include <cstdio>

namespace {
constexpr int kMaxSide = 16384;
const QSize kDefaultSize(1200, 600);

// Returns the exit code instead of exiting, so a check can report and leave runPlot() in one
// return statement.
int usage(const QString &text)
{
    std::fprintf(stderr, "zudured-draw plot: %s\n", qPrintable(text));
    return ExitUsage;
}

// Needs a real calendar day and exactly ten characters: 2024-02-30 is refused. The date is
// overwritten even when the result is false.
bool parseDate(const QString &text, QDate &date)
{
    date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() && text.size() == 10;
}

// "1200x600" splits into two numbers. With any other number of parts, such as "1200" or "1x2x3",
// both flags stay false and the size is left untouched.
bool parseSize(const QString &text, QSize &size)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    bool okW = false, okH = false;
    if (parts.size() == 2)
        size = QSize(parts[0].toInt(&okW), parts[1].toInt(&okH));
    return okW && okH && size.width() >= 200 && size.height() >= 150 && size.width() <= kMaxSide
           && size.height() <= kMaxSide;
}
} // namespace

// Checks the whole command line before touching any file, then loads the days, lays out the chart
// in a scene and writes it. The first argument is the command word, which the parser skips as it
// would a program name.
int runPlot(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption log(QStringLiteral("log"), QString(), QStringLiteral("BASE"));
    const QCommandLineOption from(QStringLiteral("from"), QString(), QStringLiteral("date"));
    const QCommandLineOption to(QStringLiteral("to"), QString(), QStringLiteral("date"));
    const QCommandLineOption out(QStringLiteral("out"), QString(), QStringLiteral("file"));
    const QCommandLineOption sizeOption(QStringLiteral("size"), QString(), QStringLiteral("WxH"));
    parser.addOptions({log, from, to, out, sizeOption});
    // parse() reports an error back, where process() would end the program itself; this keeps the
    // message and exit code those of usage().
    if (!parser.parse(arguments))
        return usage(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));
    for (const QCommandLineOption *required : {&log, &from, &to, &out})
        if (!parser.isSet(*required))
            return usage(QStringLiteral("--%1 is missing").arg(required->names().first()));
    trends::DayRange range;
    if (!parseDate(parser.value(from), range.from) || !parseDate(parser.value(to), range.to))
        return usage(QStringLiteral("dates are YYYY-MM-DD"));
    // Equal dates pass and give a chart of one day.
    if (range.to < range.from)
        return usage(QStringLiteral("--to is before --from"));
    QSize size = kDefaultSize;
    if (parser.isSet(sizeOption) && !parseSize(parser.value(sizeOption), size))
        return usage(QStringLiteral("--size is WxH, from 200x150 to %1x%1").arg(kMaxSide));
    const QString outPath = parser.value(out);
    // Lower-cased for the comparison, so "week.PNG" is accepted too.
    const QString suffix = QFileInfo(outPath).suffix().toLower();
    if (suffix != QLatin1String("png") && suffix != QLatin1String("svg"))
        return usage(QStringLiteral("--out must end in .png or .svg"));

    const QString logFile = parser.value(log);
    bool anyFile = false;
    // One existing day is enough, so gaps in the range are allowed; a range without any file ends
    // with ExitFile before a picture is written.
    for (const trends::DayFile &day : trends::dayFiles(logFile, range.from, range.to))
        anyFile = anyFile || QFileInfo(day.path).isFile();
    if (!anyFile) {
        std::fprintf(stderr, "zudured-draw plot: no log files of %s from %s to %s\n", qPrintable(logFile),
                     qPrintable(range.from.toString(Qt::ISODate)), qPrintable(range.to.toString(Qt::ISODate)));
        return ExitFile;
    }
    // The chart is given a pointer to this data, so it is declared before the scene and thus
    // destroyed after the scene and its chart.
    const TrendData data = trends::loadRange(logFile, range.from, range.to);

    QGraphicsScene scene;
    auto *chart = new TrendChart;
    // The scene takes ownership of the chart and deletes it.
    scene.addItem(chart);
    chart->setTitle(trends::chartTitle(logFile, range));
    chart->setGeometry(QRectF(QPointF(0, 0), QSizeF(size)));
    // The end is the start of the day after --to, so the last day is covered in full: from and to
    // both 2024-03-01 span up to the start of 2024-03-02.
    chart->setData(&data, trends::dayStartMs(range.from), trends::dayStartMs(range.to.addDays(1)));
    // The chart lays itself out and draws the data in posted events.
    QCoreApplication::processEvents();
    QString error;
    if (!trends::writePicture(scene, chart->geometry(), size, outPath, error)) {
        std::fprintf(stderr, "zudured-draw plot: %s\n", qPrintable(error));
        return ExitFile;
    }
    std::printf("%s: %zu lines, %d lines skipped\n", qPrintable(outPath), data.size(), data.skipped);
    return ExitDone;
}
