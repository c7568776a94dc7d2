/*
 * Implements the publish command: makePublishCommand() checks the options and gathers them into
 * PublishSettings, and the Publish object feeds readings to a Publisher. Reading and sending are
 * decoupled: run() and takeFailure() only put records into a target's queue, while the Publisher's
 * own thread, begun by start(), delivers them. finish() matters for runs with --count, where it
 * gives the queues a limited time to empty.
 */
#include "Commands.h"

#include "Invocation.h"
#include "Output.h"
#include "Publisher.h"
#include "Readings.h"
#include "StopSignal.h"
#include "TargetDevice.h"
#include "Topics.h"

#include <QDir>
#include <QSet>
#include <QSysInfo>

#include <cmath>

namespace {
using namespace publish;

constexpr int kDefaultPeriodMs = 10000;
constexpr int kDefaultQueueLimit = 10000;
// With --count: how long the last records may take to be acknowledged.
constexpr int kDrainMs = 10000;

// publish --broker URL [--prefix PREFIX] [--period SECONDS] [--count N] ...:
// every target read each period (the same readings and record as
// `measure --json`), the records sent to the broker through each target's
// queue on disk. A display that does not answer gives an "offline" record
// and is asked again at the next period; neither it nor a broker that is
// away ends the run.
class Publish : public Command {
public:
    Publish(const PublishSettings &settings, const QList<Target> &targets, int periodMs, int count)
        : m_publisher(settings, targets)
        , m_periodMs(periodMs)
        , m_count(count)
    {
    }

    int periodMs() const override { return m_periodMs; }
    int rounds() const override { return m_count; }
    // Constructing the Publisher sets up the targets' channels, but nothing is sent before this
    // call.
    void start(Output &) override { m_publisher.start(); }

    // Done means that the record is queued, not that the broker has it. The time is taken after
    // the display has been read.
    ExitCode run(TargetDevice &device, const Target &target, Output &) override
    {
        const Readings readings = Readings::read(device);
        m_publisher.keep(target, readings.record(Readings::isoTimeNow()).text());
        return ExitCode::Done;
    }

    std::optional<ExitCode> takeFailure(const Target &target, const CliError &error) override
    {
        // Only these two codes mean that the display is away. For any other error nullopt is
        // returned and no offline record is made.
        if (error.code() != ExitCode::NoAnswer && error.code() != ExitCode::LinkError)
            return std::nullopt;
        JsonLine record = Readings::offlineRecord(Readings::isoTimeNow());
        record.add(QStringLiteral("error"), error.text());
        // A queue that cannot take the record is logged and turned into an exit code here, so that
        // this second error does not escape from the handling of the first.
        try {
            m_publisher.failed(target, record.text(), error.text());
        } catch (const CliError &queueError) {
            m_log.error(queueError.text());
            return queueError.code();
        }
        return ExitCode::Done;
    }

    ExitCode finish(Output &out) override
    {
        // Without --count there is no last round to wait for, and a stop should not be held up;
        // unsent records stay in the queues on disk.
        if (m_count == 0 || stopsignal::requested())
            return ExitCode::Done;
        const int left = m_publisher.drain(kDrainMs);
        // A stop cuts the wait short, so records left over then do not count as a failure of the
        // broker.
        if (left == 0 || stopsignal::requested())
            return ExitCode::Done;
        out.error(QStringLiteral("the broker did not acknowledge %1 readings within %2 s; they are kept in %3 for "
                                 "the next run")
                      .arg(QString::number(left), QString::number(kDrainMs / 1000),
                           QDir::toNativeSeparators(m_publisher.queueRoot())));
        return ExitCode::LinkError;
    }

private:
    // Its destructor joins the sending thread, which first reports the connected targets offline;
    // ending the command can therefore take about two seconds longer.
    Publisher m_publisher;
    Output m_log{false, false};
    int m_periodMs;
    int m_count;
};

// $XDG_STATE_HOME/zudured, else ~/.local/state/zudured.
QString stateFolder()
{
    // A relative path is ignored, as the XDG rules ask; otherwise the queues would depend on the
    // folder the program is started in.
    QString home = qEnvironmentVariable("XDG_STATE_HOME");
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        home = QDir::homePath() + QStringLiteral("/.local/state");
    return home + QStringLiteral("/zudured");
}

QString hostName()
{
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? QStringLiteral("localhost") : name;
}

int periodOption(const Invocation &inv)
{
    if (!inv.hasOption(QStringLiteral("period")))
        return kDefaultPeriodMs;
    bool ok = false;
    const double seconds = inv.option(QStringLiteral("period")).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds < 0.1 || seconds > 86400)
        usageError(QStringLiteral("--period wants seconds from 0.1 to 86400, not \"%1\"").arg(inv.option(QStringLiteral("period"))));
    // The range gives 100 to 86400000 ms, which fits an int.
    return int(std::lround(seconds * 1000));
}
} // namespace

std::unique_ptr<Command> makePublishCommand(const Invocation &inv)
{
    cli::allowOptions(inv, {QStringLiteral("broker"), QStringLiteral("prefix"), QStringLiteral("period"),
                            QStringLiteral("count"), QStringLiteral("ha-discovery"), QStringLiteral("ca-file"),
                            QStringLiteral("credentials"), QStringLiteral("client-id"), QStringLiteral("queue-limit")});
    cli::expectWords(inv, 0, QStringLiteral("publish --broker mqtt://HOST:PORT [--prefix PREFIX] [--period SECONDS] ..."));
    if (inv.json)
        usageError(QStringLiteral("publish sends its records to the broker and takes no --json"));
    PublishSettings settings;
    settings.mqtt.broker = parseBrokerUrl(cli::requiredOption(inv, QStringLiteral("broker")));
    settings.prefix = checkedPrefix(inv.hasOption(QStringLiteral("prefix")) ? inv.option(QStringLiteral("prefix"))
                                                                            : QStringLiteral("zudured"));
    const int periodMs = periodOption(inv);
    // The range for --count starts at 1, which leaves 0 free to mean a run without end.
    const int count = inv.hasOption(QStringLiteral("count"))
                          ? parseWholeNumber(inv.option(QStringLiteral("count")), 1, 1000000000, QStringLiteral("--count"))
                          : 0;
    settings.haDiscovery = inv.hasOption(QStringLiteral("ha-discovery"));
    settings.queueLimit = inv.hasOption(QStringLiteral("queue-limit"))
                              ? parseWholeNumber(inv.option(QStringLiteral("queue-limit")), 1, 1000000,
                                                 QStringLiteral("--queue-limit"))
                              : kDefaultQueueLimit;
    // This is only the stem: the Publisher adds "-" and the target's name for each connection. The
    // host name keeps two machines apart, since a broker drops the older of two clients with the
    // same id.
    settings.mqtt.clientId = inv.hasOption(QStringLiteral("client-id"))
                                 ? cli::requiredOption(inv, QStringLiteral("client-id"))
                                 : QStringLiteral("zudured-") + hostName();
    if (inv.hasOption(QStringLiteral("ca-file"))) {
        // Relies on the broker URL having been parsed above.
        if (!settings.mqtt.broker.tls)
            usageError(QStringLiteral("--ca-file goes with an mqtts:// broker"));
        settings.mqtt.caFile = cli::readableFile(inv.option(QStringLiteral("ca-file")));
    }
    // An empty path makes this look in the environment instead.
    settings.mqtt.login = loadBrokerLogin(inv.option(QStringLiteral("credentials")));

    // Each target has its topics and its queue by its name: two of one
    // name would mix their readings.
    QSet<QString> names;
    for (const Target &target : inv.targets) {
        const QString name = topicName(target);
        if (names.contains(name))
            usageError(QStringLiteral("two targets are called %1 on the broker; give them names in a target list").arg(name));
        names.insert(name);
    }
    // The prefix is part of the path but the broker is not: readings left by one run go to
    // whichever broker the next run with the same prefix and target name uses. The Publisher adds
    // a folder for each target below this one.
    settings.queueRoot = stateFolder() + QStringLiteral("/publish/") + folderName(settings.prefix);
    return std::make_unique<Publish>(settings, inv.targets, periodMs, count);
}
