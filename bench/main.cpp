// zudured-bench: speed figures of the tool against the simulated display.
// Prints one line per figure,
//   figure NAME median=X min=Y max=Z unit=U
// each over repeated runs; --short runs fewer repetitions (for CI).

#include "CliProcess.h"
#include "CommServerProcess.h"
#include "ControllerFixture.h"
#include "MqttBroker.h"
#include "RecordingLinkHost.h"
#include "SimProcess.h"
#include "link/DeviceLink.h"
#include "link/DeviceOperation.h"
#include "measurements/MeasurementLog.h"
#include "trends/TrendChart.h"
#include "measurements/TrendData.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

[[noreturn]] void fail(const QString &text)
{
    std::fprintf(stderr, "zudured-bench: %s\n", qPrintable(text));
    std::exit(1);
}

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

// Four significant digits or more, never an exponent.
QByteArray number(double v)
{
    const int decimals = v >= 1000 ? 0 : v >= 100 ? 1 : v >= 10 ? 2 : v >= 1 ? 3 : 4;
    return QByteArray::number(v, 'f', decimals);
}

void printFigure(const char *name, const std::vector<double> &samples, const char *unit)
{
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    std::printf("figure %s median=%s min=%s max=%s unit=%s\n", name, number(median(samples)).constData(),
                number(*low).constData(), number(*high).constData(), unit);
    std::fflush(stdout);
}

struct Repetitions {
    int exchanges;
    int operations;
    int readAllRuns;
    int startups;
    int trendYears;
};

void startSim(SimProcess &sim)
{
    if (!sim.start())
        fail(QStringLiteral("zav-sim: ") + sim.error());
}

// `count` simulators started with the same arguments, each on a line of its own.
std::vector<std::unique_ptr<SimProcess>> startSims(int count, const QStringList &arguments = {})
{
    std::vector<std::unique_ptr<SimProcess>> sims;
    for (int i = 0; i < count; ++i) {
        sims.push_back(std::make_unique<SimProcess>(arguments));
        startSim(*sims.back());
    }
    return sims;
}

TCommSetup serialSetup(const QString &port, const QString &baud = QStringLiteral("57600"))
{
    TCommSetup setup;
    setup.Type = 0;
    setup.COMPort = port;
    setup.Baud = baud;
    setup.Retrying = 1;
    return setup;
}

TCommSetup serverSetup(const CommServerProcess &server)
{
    TCommSetup setup;
    setup.Type = 1;
    setup.TCPHost = server.host();
    setup.TCPPort = QString::number(server.port());
    setup.Retrying = 1;
    return setup;
}

void openOrFail(DeviceLink &link, const RecordingLinkHost &host)
{
    if (!link.OpenLink())
        fail(QStringLiteral("cannot open the link: ") + host.connectErrors.join(QStringLiteral("; ")));
}

// One presence exchange after another on a link opened once.
std::vector<double> timeExchanges(DeviceLink &link, int count)
{
    for (int i = 0; i < 20; ++i)
        link.IsDevicePresent();
    std::vector<double> samples;
    for (int i = 0; i < count; ++i) {
        const Clock::time_point start = Clock::now();
        const bool present = link.IsDevicePresent();
        samples.push_back(msSince(start));
        if (!present)
            fail(QStringLiteral("a presence exchange failed"));
    }
    return samples;
}

// One whole device operation: open, presence, one read, close.
std::vector<double> timeOperations(DeviceLink &link, int count)
{
    std::vector<double> samples;
    for (int i = 0; i < count + 5; ++i) {
        const Clock::time_point start = Clock::now();
        DeviceOperation operation(link);
        if (!operation)
            fail(QStringLiteral("a device operation could not begin"));
        const bool ok = link.WaitForDevice()
                        && link.ExchangeShort(link.setup().ComParam, 5, 0, link.ShortReplyLength(), 0, false);
        operation.end();
        const double ms = msSince(start);
        if (!ok)
            fail(QStringLiteral("a device operation failed"));
        if (i >= 5)
            samples.push_back(ms);
    }
    return samples;
}

void benchLink(const Repetitions &reps)
{
    SimProcess sim;
    startSim(sim);

    std::vector<double> serialOperation;
    {
        TCommSetup setup = serialSetup(sim.ptyPath());
        RecordingLinkHost host;
        DeviceLink link(setup, host);
        openOrFail(link, host);
        printFigure("exchange.serial", timeExchanges(link, reps.exchanges), "ms");
        link.CloseLink();
        serialOperation = timeOperations(link, reps.operations);
    }
    {
        // The same port through Qt's serial port class.
        TCommSetup setup = serialSetup(sim.ptyPath());
        RecordingLinkHost host;
        DeviceLink link(setup, host);
        link.setTransportFactory(makeQtSerialTransport);
        openOrFail(link, host);
        printFigure("exchange.serial.qserialport", timeExchanges(link, reps.exchanges), "ms");
        link.CloseLink();
    }

    CommServerProcess server(sim.ptyPath());
    if (!server.start())
        fail(QStringLiteral("zudured-commserver: ") + server.error());
    TCommSetup setup = serverSetup(server);
    RecordingLinkHost host;
    DeviceLink link(setup, host);
    openOrFail(link, host);
    printFigure("exchange.commserver", timeExchanges(link, reps.exchanges), "ms");
    link.CloseLink();
    printFigure("operation.serial", serialOperation, "ms");
    printFigure("operation.commserver", timeOperations(link, reps.operations), "ms");
}

// Bytes logged by zav-sim --verbose ("<- 01 e1 ..", "-> 02 e1 .."): every
// request it read and every reply it sent.
qint64 wireBytes(const QByteArray &log)
{
    static const QRegularExpression line(QStringLiteral("^zav-sim: (<-|->) ([0-9a-f ]+)$"),
                                         QRegularExpression::MultilineOption);
    qint64 bytes = 0;
    for (auto it = line.globalMatch(QString::fromLatin1(log)); it.hasNext();)
        bytes += (it.next().captured(2).size() + 1) / 3;
    return bytes;
}

// A device command (Read All, a page write) against a simulator that paces
// the wire: measured time over the time the bytes that crossed the line need
// at 11 bits each. `name` prefixes the figure ("readall", "pagewrite").
void benchPaced(const char *name, void (TFormConfigZudured::*command)(), int baud, int runs)
{
    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("zav-sim.log"));
    QStringList simArguments{QStringLiteral("--verbose")};
    if (baud > 0)
        simArguments << QStringLiteral("--baud") << QString::number(baud);
    SimProcess sim(simArguments);
    sim.process().setStandardErrorFile(logPath);
    startSim(sim);

    ControllerFixture fixture(QStringLiteral("[Comm]\nType=0\nCOMPort=%1\nBaud=%2\nTimeOut=100\nRetrying=1\n")
                                  .arg(sim.ptyPath())
                                  .arg(baud > 0 ? baud : 57600));
    if (!fixture.start())
        fail(QStringLiteral("the tool did not start: ") + fixture.startError);
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read the simulator's log"));
    // On screen, as the operator runs it: its status bar and progress
    // dialog paint between the exchanges.
    fixture.form->show();
    QCoreApplication::processEvents();

    // The first run pays for what the tool sets up once (fonts, the first
    // paint of every view); it is not counted.
    (fixture.form.get()->*command)();
    std::vector<double> ratios;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        log.readAll();
        const int linesBefore = int(fixture.memoLines().size());
        const Clock::time_point start = Clock::now();
        (fixture.form.get()->*command)();
        const double ms = msSince(start);
        const QStringList added = fixture.memoLines().mid(linesBefore);
        for (const QString &line : added)
            if (line.endsWith(QStringLiteral("!!!")))
                fail(QStringLiteral("%1 at %2 baud failed: %3").arg(QLatin1String(name)).arg(baud).arg(line));
        // The log line of a reply is written before the reply is sent.
        const qint64 bytes = wireBytes(log.readAll());
        if (bytes == 0)
            fail(QStringLiteral("the simulator logged no traffic"));
        times.push_back(ms);
        if (baud > 0)
            ratios.push_back(ms / (double(bytes) * 11 * 1000 / baud));
    }
    if (baud == 0) {
        printFigure((QByteArray(name) + ".unpaced").constData(), times, "ms");
        return;
    }
    printFigure((QByteArray(name) + "." + QByteArray::number(baud) + ".ratio").constData(), ratios, "ratio");
}

// The command line's parameter and page reads (params get, then the whole
// flash with image read, each a process of its own) against a simulator
// that paces the wire at 57600 baud: measured time, process starts
// included, over the time the bytes that crossed the line need.
void benchCliReadAll(int runs)
{
    constexpr int kBaud = 57600;
    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("zav-sim.log"));
    SimProcess sim({QStringLiteral("--verbose"), QStringLiteral("--baud"), QString::number(kBaud)});
    sim.process().setStandardErrorFile(logPath);
    startSim(sim);
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read the simulator's log"));

    const QStringList target{QStringLiteral("--port"), sim.ptyPath(), QStringLiteral("--baud"), QString::number(kBaud)};
    const QList<QStringList> calls{
        target + QStringList{QStringLiteral("params"), QStringLiteral("get")},
        target + QStringList{QStringLiteral("image"), QStringLiteral("read"), QStringLiteral("--out"),
                             dir.filePath(QStringLiteral("flash.bin"))}};
    auto readAll = [&] {
        for (const QStringList &arguments : calls) {
            const CliResult result = runCli(arguments, dir.path());
            if (result.exitCode != 0)
                fail(QStringLiteral("zudured-cli %1 failed: %2")
                         .arg(arguments.mid(2).join(QLatin1Char(' ')), QString::fromLocal8Bit(result.err)));
        }
    };
    readAll();    // the first run fills the caches; not counted
    std::vector<double> ratios;
    for (int i = 0; i < runs; ++i) {
        log.readAll();
        const Clock::time_point start = Clock::now();
        readAll();
        const double ms = msSince(start);
        const qint64 bytes = wireBytes(log.readAll());
        if (bytes == 0)
            fail(QStringLiteral("the simulator logged no traffic"));
        ratios.push_back(ms / (double(bytes) * 11 * 1000 / kBaud));
    }
    printFigure("cli.readall.57600.ratio", ratios, "ratio");
}

// One call of `measure` and one of `image read --pages 28-29` on ten
// simulators paced at 57600 baud, over the same two calls on one of them:
// 1.0 when the ten lines are served side by side at no cost.
void benchCliFleet(int runs)
{
    constexpr int kDisplays = 10;
    QTemporaryDir dir;
    const auto sims = startSims(kDisplays, {QStringLiteral("--baud"), QStringLiteral("57600")});
    QStringList all;
    for (const auto &sim : sims)
        all << QStringLiteral("--port") << sim->ptyPath();
    const QStringList one = all.mid(0, 2);
    auto timeCalls = [&](const QStringList &targets) {
        const Clock::time_point start = Clock::now();
        for (const QStringList &command :
             {QStringList{QStringLiteral("measure")},
              QStringList{QStringLiteral("image"), QStringLiteral("read"), QStringLiteral("--pages"), QStringLiteral("28-29"),
                          QStringLiteral("--out"), dir.filePath(QStringLiteral("fleet.bin"))}}) {
            const CliResult result = runCli(targets + command, dir.path());
            if (result.exitCode != 0)
                fail(QStringLiteral("zudured-cli %1 failed: %2")
                         .arg(command.join(QLatin1Char(' ')), QString::fromLocal8Bit(result.err)));
        }
        return msSince(start);
    };
    timeCalls(one);    // the first run fills the caches; not counted
    std::vector<double> ratios;
    for (int i = 0; i < runs; ++i) {
        const double single = timeCalls(one);
        ratios.push_back(timeCalls(all) / single);
    }
    printFigure("cli.fleet.10.ratio", ratios, "ratio");
}

// One round of `publish --count 1` over fifty unpaced simulators, each on
// a line of its own, to a mosquitto on 127.0.0.1: from the start of the
// call, through the reads side by side, to the broker's acknowledgement
// of every record (the call waits for them) and the targets' goodbye.
void benchMqttFleet(int runs)
{
    constexpr int kDisplays = 50;
    if (MqttBroker::program().isEmpty()) {
        std::printf("skipped mqtt.fleet.50: mosquitto is not installed\n");
        return;
    }
    MqttBroker broker;
    if (!broker.start())
        fail(broker.error());
    QTemporaryDir dir;
    const auto sims = startSims(kDisplays);
    QByteArray list;
    for (size_t i = 0; i < sims.size(); ++i)
        list += QStringLiteral("port:%1 kiln%2\n").arg(sims[i]->ptyPath()).arg(i).toUtf8();
    QFile file(dir.filePath(QStringLiteral("kilns.txt")));
    if (!file.open(QIODevice::WriteOnly) || file.write(list) != list.size())
        fail(QStringLiteral("cannot write the target list"));
    file.close();
    const QStringList arguments{QStringLiteral("--targets"), file.fileName(), QStringLiteral("publish"),
                                QStringLiteral("--broker"),  broker.url(),    QStringLiteral("--count"),
                                QStringLiteral("1")};
    std::vector<double> seconds;
    for (int i = 0; i <= runs; ++i) {
        const Clock::time_point start = Clock::now();
        const CliResult result = runCli(arguments, dir.path());
        if (result.exitCode != 0)
            fail(QStringLiteral("zudured-cli publish failed: %1").arg(QString::fromLocal8Bit(result.err)));
        // The first run fills the caches; not counted.
        if (i > 0)
            seconds.push_back(msSince(start) / 1000);
    }
    printFigure("mqtt.fleet.50", seconds, "s");
}

struct StartupSample {
    double ms;
    double rssKb;
};

int64_t monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Starts a program with the start-up probe on; it reports and quits once
// its window is shown and its event loop idle.
StartupSample startOnce(const QString &program, const QStringList &arguments, const QString &home)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZUDURED_STARTUP_PROBE"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const int64_t startNs = monotonicNs();
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        fail(QStringLiteral("%1 did not start and quit cleanly").arg(program));
    static const QRegularExpression probe(QStringLiteral("startup-probe monotonic_ns=(\\d+) peak_rss_kb=(\\d+)"));
    const QRegularExpressionMatch m = probe.match(QString::fromLatin1(process.readAllStandardOutput()));
    if (!m.hasMatch())
        fail(QStringLiteral("%1 printed no start-up probe line").arg(program));
    return {double(m.captured(1).toLongLong() - startNs) / 1e6, m.captured(2).toDouble()};
}

// Each start against the median of a yardstick's starts.
std::vector<double> ratiosTo(const std::vector<double> &samples, const std::vector<double> &yardstick)
{
    const double base = median(yardstick);
    std::vector<double> ratios;
    for (double sample : samples)
        ratios.push_back(sample / base);
    return ratios;
}

// The tool's start against two yardsticks: a window with a menu bar, a text
// memo and a status bar ("window", the ratios), and an empty window
// ("minimal", the figures of earlier runs).
void benchStartup(int runs)
{
    QTemporaryDir home;
    const QString tool = QStringLiteral(ZUDURED_PATH);
    const QString window = QStringLiteral(ZUDURED_BENCH_WINDOW_PATH);
    const QString minimal = QStringLiteral(ZUDURED_BENCH_MINIMAL_PATH);
    const QStringList toolArguments{QStringLiteral("-c") + home.filePath(QStringLiteral("zudured.cli"))};
    // The first start of each writes files and fills caches; it is not counted.
    startOnce(tool, toolArguments, home.path());
    startOnce(window, {}, home.path());
    startOnce(minimal, {}, home.path());
    std::vector<double> toolMs, toolRss, windowMs, windowRss, minimalMs, minimalRss;
    for (int i = 0; i < runs; ++i) {
        const StartupSample t = startOnce(tool, toolArguments, home.path());
        const StartupSample w = startOnce(window, {}, home.path());
        const StartupSample m = startOnce(minimal, {}, home.path());
        toolMs.push_back(t.ms);
        toolRss.push_back(t.rssKb);
        windowMs.push_back(w.ms);
        windowRss.push_back(w.rssKb);
        minimalMs.push_back(m.ms);
        minimalRss.push_back(m.rssKb);
    }
    printFigure("startup.time", toolMs, "ms");
    printFigure("startup.time.window", windowMs, "ms");
    printFigure("startup.time.ratio", ratiosTo(toolMs, windowMs), "ratio");
    printFigure("startup.time.minimal", minimalMs, "ms");
    printFigure("startup.time.minimal.ratio", ratiosTo(toolMs, minimalMs), "ratio");
    printFigure("startup.rss", toolRss, "KiB");
    printFigure("startup.rss.window", windowRss, "KiB");
    printFigure("startup.rss.ratio", ratiosTo(toolRss, windowRss), "ratio");
    printFigure("startup.rss.minimal", minimalRss, "KiB");
    printFigure("startup.rss.minimal.ratio", ratiosTo(toolRss, minimalRss), "ratio");
}

// A year of the log at one line a minute, as the log writes it.
QString writeLogYear(const QTemporaryDir &dir, const QDate &first, int days)
{
    const QString logFile = dir.filePath(QStringLiteral("year.log"));
    for (int day = 0; day < days; ++day) {
        const QDate date = first.addDays(day);
        QByteArray text = (logDateLine(date) + QStringLiteral("\r\n") + logHeaderLine() + QStringLiteral("\r\n")).toLatin1();
        for (int minute = 0; minute < 24 * 60; ++minute) {
            const int i = day * 1440 + minute;
            const QString line = logDataLine(QTime(minute / 60, minute % 60), QString::number(20 + (i % 500) / 10.0, 'f', 1),
                                             QString::number(40 + (i % 377) / 10.0, 'f', 1),
                                             QString::number(8 + (i % 91) / 10.0, 'f', 1));
            text += line.toLatin1() + "\r\n";
        }
        QFile file(dailyLogFileName(logFile, date));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            fail(QStringLiteral("cannot write ") + file.fileName());
    }
    return logFile;
}

// Loads the year and draws it as the Trends chart into a picture; returns
// the rows loaded.
size_t loadAndDrawYear(const QString &logFile, const QDate &first, const QDate &last)
{
    const TrendData data = trends::loadRange(logFile, first, last);
    const QSize size(1200, 600);
    QGraphicsScene scene;
    auto *chart = new TrendChart;
    scene.addItem(chart);
    chart->setGeometry(QRectF(QPointF(0, 0), QSizeF(size)));
    chart->setData(&data, trends::dayStartMs(first), trends::dayStartMs(last.addDays(1)));
    QCoreApplication::processEvents();
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    scene.render(&painter);
    painter.end();
    return data.size();
}

// Loading and drawing a year of one-minute logs, against the system's awk
// (mawk on Debian) merely splitting the same files' data lines into their
// fields and adding up the three readings.
void benchTrendsYear(int runs)
{
    QTemporaryDir dir;
    const QDate first(2025, 1, 1);
    const int days = 365;
    const QDate last = first.addDays(days - 1);
    const QString logFile = writeLogYear(dir, first, days);
    QStringList files;
    for (const trends::DayFile &day : trends::dayFiles(logFile, first, last))
        files << day.path;
    const QStringList awkArguments = QStringList{QStringLiteral("-F"), QStringLiteral("\t"),
                                                 QStringLiteral("FNR > 2 { n++; t += $2; h += $3; e += $4 } "
                                                                "END { print n, t, h, e }")}
                                     + files;
    const auto runAwk = [&awkArguments] {
        QProcess awk;
        awk.start(QStringLiteral("awk"), awkArguments);
        if (!awk.waitForFinished(120000) || awk.exitCode() != 0)
            fail(QStringLiteral("awk did not run"));
        return awk.readAllStandardOutput().split(' ').value(0).toLongLong();
    };
    // Both read the files once first, so both find them in the page cache.
    if (runAwk() != qint64(days) * 1440 || loadAndDrawYear(logFile, first, last) != size_t(days) * 1440)
        fail(QStringLiteral("the year did not load whole"));
    std::vector<double> toolMs, awkMs, ratios;
    for (int i = 0; i < runs; ++i) {
        Clock::time_point start = Clock::now();
        loadAndDrawYear(logFile, first, last);
        toolMs.push_back(msSince(start));
        start = Clock::now();
        runAwk();
        awkMs.push_back(msSince(start));
        ratios.push_back(toolMs.back() / awkMs.back());
    }
    printFigure("trends.year.load", toolMs, "ms");
    printFigure("trends.year.awk", awkMs, "ms");
    printFigure("trends.year.ratio", ratios, "ratio");
}

// Start-up with a settings file that carries 20,000 keys of no use to the
// tool (left there by hand or by another program) against a plain one.
void benchSettingsLoad(int runs)
{
    QTemporaryDir plainHome;
    QTemporaryDir crowdedHome;
    const QString tool = QStringLiteral(ZUDURED_PATH);
    const QString plainFile = plainHome.filePath(QStringLiteral("zudured.cli"));
    const QString crowdedFile = crowdedHome.filePath(QStringLiteral("zudured.cli"));
    QByteArray crowded = "[Comm]\n";
    for (int i = 0; i < 20000; ++i)
        crowded += "Foreign" + QByteArray::number(i) + "=value " + QByteArray::number(i * 7) + "\n";
    QFile file(crowdedFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(crowded) != crowded.size())
        fail(QStringLiteral("cannot write %1").arg(crowdedFile));
    file.close();
    // The first starts write the missing keys; they are not counted.
    startOnce(tool, {QStringLiteral("-c") + plainFile}, plainHome.path());
    startOnce(tool, {QStringLiteral("-c") + crowdedFile}, crowdedHome.path());
    std::vector<double> plainMs, crowdedMs;
    for (int i = 0; i < runs; ++i) {
        plainMs.push_back(startOnce(tool, {QStringLiteral("-c") + plainFile}, plainHome.path()).ms);
        crowdedMs.push_back(startOnce(tool, {QStringLiteral("-c") + crowdedFile}, crowdedHome.path()).ms);
    }
    const double plainMedian = median(plainMs);
    std::vector<double> ratios;
    for (double ms : crowdedMs)
        ratios.push_back(ms / plainMedian);
    printFigure("settings.load.plain", plainMs, "ms");
    printFigure("settings.load.20000", crowdedMs, "ms");
    printFigure("settings.load.ratio", ratios, "ratio");
}

QString cpuModel()
{
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (cpuinfo.open(QIODevice::ReadOnly))
        for (QByteArray line = cpuinfo.readLine(); !line.isEmpty(); line = cpuinfo.readLine())
            if (line.startsWith("model name"))
                return QString::fromLatin1(line.mid(line.indexOf(':') + 1).trimmed());
    return QStringLiteral("unknown");
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtimeDir;
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zudured-bench"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Speed figures of zudured against the simulated ZAV display, one line per figure:\n"
        "  figure NAME median=X min=Y max=Z unit=U"));
    parser.addHelpOption();
    const QCommandLineOption shortOption(QStringLiteral("short"), QStringLiteral("Fewer repetitions (for CI)."));
    parser.addOption(shortOption);
    const QCommandLineOption onlyOption(QStringLiteral("only"),
                                        QStringLiteral("Only the figures whose names begin with <prefix> "
                                                       "(exchange, operation, readall, startup, trends, cli, mqtt, settings)."),
                                        QStringLiteral("prefix"));
    parser.addOption(onlyOption);
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Read All runs per figure."),
                                        QStringLiteral("n"));
    parser.addOption(runsOption);
    parser.process(app);
    const QString only = parser.value(onlyOption);
    auto wanted = [&only](const char *group) {
        return only.isEmpty() || QString::fromLatin1(group).startsWith(only) || only.startsWith(QLatin1String(group));
    };

    Repetitions reps = parser.isSet(shortOption) ? Repetitions{200, 20, 1, 3, 3} : Repetitions{2000, 200, 5, 41, 9};
    if (parser.isSet(runsOption))
        reps.readAllRuns = std::max(1, parser.value(runsOption).toInt());
    std::printf("machine cpu=\"%s\" cores=%d\n", qPrintable(cpuModel()), QThread::idealThreadCount());
    std::fflush(stdout);

    if (wanted("exchange") || wanted("operation"))
        benchLink(reps);
    const auto readAll = &TFormConfigZudured::MReadAllClick;
    if (wanted("readall.unpaced"))
        benchPaced("readall", readAll, 0, reps.readAllRuns);
    if (wanted("readall.57600"))
        benchPaced("readall", readAll, 57600, reps.readAllRuns);
    if (wanted("readall.9600"))
        benchPaced("readall", readAll, 9600, reps.readAllRuns);
    if (wanted("readall.1200"))
        benchPaced("readall", readAll, 1200, reps.readAllRuns);
    if (wanted("pagewrite.9600"))
        benchPaced("pagewrite", &TFormConfigZudured::MStringsWriteClick, 9600, reps.readAllRuns);
    if (wanted("startup"))
        benchStartup(reps.startups);
    if (wanted("trends"))
        benchTrendsYear(reps.trendYears);
    if (wanted("cli.readall.57600"))
        benchCliReadAll(reps.readAllRuns);
    if (wanted("cli.fleet"))
        benchCliFleet(reps.readAllRuns);
    if (wanted("mqtt.fleet"))
        benchMqttFleet(reps.readAllRuns);
    if (wanted("settings"))
        benchSettingsLoad(reps.startups);
    return 0;
}
