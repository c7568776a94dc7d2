// Records a week of the measurement log from zav-sim's drying model and
// saves a picture of the Trends window over it:
//   zudured-trends-shots --sim PATH-TO-zav-sim --folder DIR --out FILE.png
// zav-sim runs with a fast clock (10 simulated minutes every 100 ms); the
// main window's own log tick reads the measurements through the usual device
// operation and writes the daily files, stamped with the simulated time.
#include "settings/ZavError.h"
#include "trends/TrendChart.h"
#include "trends/TrendChartView.h"
#include "monitor/TrendsLibrary.h"
#include "trends/TrendsWindow.h"
#include "window/FormConfigZudured.h"
#include "common/UiServices.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QTimer>

#include <cstdio>

namespace {
constexpr int kFastClock = 6000;
constexpr int kPeriodMinutes = 10;
constexpr int kDays = 7;

[[noreturn]] void fail(const QString &text)
{
    std::fprintf(stderr, "zudured-trends-shots: %s\n", qPrintable(text));
    std::exit(1);
}

// Waits inside an event loop instead of sleeping, so that timers, painting and other events go on
// meanwhile.
void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    setTrendsLibraryFolder(QStringLiteral(ZUDURED_TRENDS_DIR));
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("sim"), QStringLiteral("The zav-sim program."), QStringLiteral("path")});
    parser.addOption({QStringLiteral("folder"), QStringLiteral("Folder for the settings and the log."), QStringLiteral("dir")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("PNG file for the window."), QStringLiteral("file")});
    parser.process(app);
    const QDir folder(parser.value(QStringLiteral("folder")));
    if (!folder.exists() || parser.value(QStringLiteral("sim")).isEmpty() || parser.value(QStringLiteral("out")).isEmpty())
        fail(QStringLiteral("--sim, --folder (an existing folder) and --out are needed"));

    QProcess sim;
    // The simulator's error output goes straight to this program's own, which leaves its standard
    // output to the line read below.
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(parser.value(QStringLiteral("sim")), {QStringLiteral("--fast-clock"), QString::number(kFastClock)});
    // The first line the simulator prints is taken as the path of its pseudo-terminal. The
    // settings name that path as COMPort, so they can be written only after this wait.
    if (!sim.waitForReadyRead(10000))
        fail(QStringLiteral("zav-sim did not start"));
    const QString pty = QString::fromLocal8Bit(sim.readLine().trimmed());

    const QString settings = folder.filePath(QStringLiteral("zudured.cli"));
    const QString logFile = folder.filePath(QStringLiteral("kiln.log"));
    QFile file(settings);
    // PeriodLog comes from the same constant as the loop's step, so the configured period matches
    // the distance between the simulated times.
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QStringLiteral("[Comm]\nType=0\nCOMPort=%1\nBaud=57600\nTimeOut=200\nRetrying=2\n"
                                     "[Config]\nLogFile=%2\nEnableLog=0\nPeriodLog=%3\n")
                          .arg(pty, logFile)
                          .arg(kPeriodMinutes)
                          .toUtf8())
               < 0)
        fail(QStringLiteral("cannot write ") + settings);
    file.close();

    WidgetUi ui;
    TFormConfigZudured form(ui, {QStringLiteral("zudured"), QStringLiteral("-c") + settings});
    try {
        form.FormCreate();
    } catch (const ZavError &e) {
        fail(QString::fromLocal8Bit(e.what()));
    }

    // The kiln's start on the first day of the week that ends today.
    const QDate firstDay = QDate::currentDate().addDays(1 - kDays);
    const QDateTime start(firstDay, QTime(6, 0));
    // The first day lacks its first six hours: (7 * 24 - 6) * 60 / 10 = 972 ticks. The last one, i
    // = 971, comes 161 h 50 min after the start, at 23:50 on the seventh day.
    const int ticks = (kDays * 24 - 6) * 60 / kPeriodMinutes;
    // 600000 ms / 6000 = 100 ms. The division is in whole numbers, so a clock factor that does not
    // divide the period evenly would make the ticks drift away from the simulator's time.
    const int realPeriodMs = kPeriodMinutes * 60 * 1000 / kFastClock;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < ticks; ++i) {
        // Due times count from the start of the loop, not from the previous tick, so the time a
        // tick takes shortens the next wait. After an overrun, ticks follow without a wait until
        // they have caught up.
        const qint64 due = qint64(i) * realPeriodMs;
        if (clock.elapsed() < due)
            waitMs(int(due - clock.elapsed()));
        // The lambda holds its own copy of the time, so each call within one tick gets the same
        // simulated moment, however long the reading takes.
        form.PcClock = [at = start.addSecs(qint64(i) * kPeriodMinutes * 60)] { return at; };
        form.runGuarded([&form] { form.LogTimerTimer(); });
    }
    sim.terminate();
    sim.waitForFinished(5000);

    // The click has to come before the lookup, which finds the Trends window among the form's
    // children.
    form.MTrendsClick();
    auto *window = form.findChild<TrendsWindow *>();
    window->resize(1100, 600);
    window->setRange(trends::RangeChoice::Chosen, firstDay, QDate::currentDate());
    waitMs(300);
    // The read-out at a point in the middle of the week.
    auto *view = window->findChild<TrendChartView *>();
    // The point lies 55 % across the plot and halfway up. plotArea() is in the chart's
    // coordinates, hence the two mappings, from chart to scene and from scene to view.
    const QRectF area = window->chart()->plotArea();
    const QPoint at = view->mapFromScene(window->chart()->mapToScene(QPointF(area.left() + area.width() * 0.55,
                                                                             area.center().y())));
    // A scroll area gets its mouse events through its viewport, so the move is sent there. No
    // button is held, as in plain hovering.
    QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    waitMs(300);
    if (!window->grab().save(parser.value(QStringLiteral("out"))))
        fail(QStringLiteral("cannot write ") + parser.value(QStringLiteral("out")));
    std::printf("%s: %zu rows, %d lines skipped\n", qPrintable(parser.value(QStringLiteral("out"))),
                window->data().size(), window->data().skipped);
    form.FormClose();
    return 0;
}
