#include "Runner.h"

#include "Commands.h"
#include "Doctor.h"
#include "Invocation.h"
#include "Output.h"
#include "StopSignal.h"
#include "TargetDevice.h"
#include "TargetList.h"
#include "TargetSetup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {
constexpr int kMostLinesAtOnce = 16;

ExitCode runOnTarget(Command &command, const Target &target, const CliSettings &settings, const Invocation &inv,
                     Output &out)
{
    try {
        stopsignal::checkpoint();
        TargetDevice device(setupFor(target, settings, inv.link), out);
        device.begin(command.waitMs());
        return command.run(device, target, out);
    } catch (const CliError &error) {
        if (const std::optional<ExitCode> code = command.takeFailure(target, error))
            return *code;
        // The run says "interrupted" once at its end; a target cut short
        // only gives its record.
        if (error.code() == ExitCode::Interrupted)
            out.record(error.text(), stopsignal::exitCode());
        else
            out.failure(error.text(), int(error.code()));
        return error.code();
    }
}

// The line a target is reached over: targets on one line take turns.
QString lineOf(const Target &target)
{
    if (target.kind == Target::CommServer)
        return QStringLiteral("server:%1:%2").arg(target.host.toLower(), target.port);
    const QString canonical = QFileInfo(target.port).canonicalFilePath();
    return QStringLiteral("port:") + (canonical.isEmpty() ? target.port : canonical);
}

// Indexes of the targets, one list per line, each in the given order.
QList<QList<int>> linesOf(const QList<Target> &targets)
{
    QList<QList<int>> lines;
    QHash<QString, int> byLine;
    for (int i = 0; i < targets.size(); ++i) {
        const QString line = lineOf(targets.at(i));
        auto it = byLine.find(line);
        if (it == byLine.end()) {
            it = byLine.insert(line, int(lines.size()));
            lines.append(QList<int>());
        }
        lines[*it].append(i);
    }
    return lines;
}

// Output files that two targets would share, and folders that cannot take
// them, are found before any display is asked.
void checkOutputs(const Command &command, const QList<Target> &targets)
{
    const QString base = command.outputBase();
    if (base.isEmpty() || base == QLatin1String("-"))
        return;
    QHash<QString, QString> owners;
    for (const Target &target : targets) {
        const QString path = cli::outputPath(base, target, targets.size() > 1);
        const QString key = QFileInfo(path).absoluteFilePath();
        if (owners.contains(key))
            usageError(QStringLiteral("%1 and %2 would both write %3; give the targets names in a target list")
                           .arg(owners.value(key), target.label, path));
        owners.insert(key, target.label);
        const QFileInfo folder(QFileInfo(path).absolutePath());
        if (!folder.isDir() || !folder.isWritable())
            throw CliError(ExitCode::FileError, QStringLiteral("the folder %1 cannot take %2")
                                                    .arg(QDir::toNativeSeparators(folder.filePath()), path));
    }
}

// One round: every line's targets in turn, the lines side by side on up to
// `jobs` threads. What each target prints is passed on in the targets'
// order as soon as it and the ones before it are done.
class Round {
public:
    Round(Command &command, const QList<Target> &targets, const CliSettings &settings, const Invocation &inv)
        : m_command(command), m_targets(targets), m_settings(settings), m_inv(inv), m_lines(linesOf(targets))
    {
        const bool several = targets.size() > 1;
        for (const Target &target : targets)
            m_outputs.push_back(std::make_unique<Output>(inv.json, several, &target, several));
        m_codes.resize(size_t(targets.size()), ExitCode::Done);
        m_done.resize(size_t(targets.size()), false);
    }

    // The targets' exit codes.
    const std::vector<ExitCode> &run(int jobs)
    {
        const int threads = std::min<int>(jobs, int(m_lines.size()));
        if (threads <= 1) {
            work();
        } else {
            std::vector<std::unique_ptr<QThread>> workers;
            for (int i = 0; i < threads; ++i) {
                workers.emplace_back(QThread::create([this] { work(); }));
                workers.back()->start();
            }
            for (auto &worker : workers)
                worker->wait();
        }
        return m_codes;
    }

private:
    void work()
    {
        for (int line = m_nextLine++; line < m_lines.size(); line = m_nextLine++) {
            // After a stop the targets not yet run are only recorded as
            // interrupted.
            for (int index : m_lines.at(line)) {
                m_codes[size_t(index)] =
                    runOnTarget(m_command, m_targets.at(index), m_settings, m_inv, *m_outputs[size_t(index)]);
                finished(index);
            }
        }
    }

    void finished(int index)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done[size_t(index)] = true;
        while (m_released < int(m_done.size()) && m_done[size_t(m_released)])
            m_outputs[size_t(m_released++)]->release();
    }

    Command &m_command;
    const QList<Target> &m_targets;
    const CliSettings &m_settings;
    const Invocation &m_inv;
    const QList<QList<int>> m_lines;
    std::vector<std::unique_ptr<Output>> m_outputs;
    std::vector<ExitCode> m_codes;
    std::vector<bool> m_done;
    std::atomic<int> m_nextLine{0};
    std::mutex m_mutex;
    int m_released = 0;
};

int programExit(ExitCode worst)
{
    if (worst != ExitCode::Interrupted)
        return int(worst);
    std::fprintf(stderr, "zudured-cli: %s\n", qPrintable(stopsignal::reason()));
    return stopsignal::exitCode();
}
} // namespace

int runInvocation(const Invocation &given)
{
    Invocation inv = given;
    Output out(inv.json, false);
    CliSettings settings;
    std::unique_ptr<Command> command;
    try {
        if (inv.command.isEmpty())
            usageError(QStringLiteral("no command given (see --help)"));
        if (!inv.targetList.isEmpty()) {
            const QList<Target> listed = readTargetList(inv.targetList);
            if (listed.isEmpty())
                usageError(QStringLiteral("the target list %1 names no display").arg(inv.targetList));
            inv.targets += listed;
        }
        settings = loadSettings(inv);
        inv.targets = resolveTargets(inv, settings);
        // The doctor opens the link its own ways, each check by itself.
        if (inv.command == QLatin1String("doctor")) {
            stopsignal::install();
            return programExit(runDoctor(inv, settings));
        }
        command = makeCommand(inv, settings);
        checkOutputs(*command, inv.targets);
    } catch (const CliError &error) {
        out.error(error.text());
        return int(error.code());
    }

    stopsignal::install();
    if (inv.deadlineS)
        stopsignal::setDeadline(*inv.deadlineS);
    Output shared(inv.json, inv.targets.size() > 1);
    command->start(shared);
    const int jobs = inv.jobs.value_or(kMostLinesAtOnce);
    const qint64 period = command->periodMs();
    // Round k starts k periods after the first, however long each took.
    QElapsedTimer sinceStart;
    sinceStart.start();
    ExitCode worst = ExitCode::Done;
    for (int done = 1;; ++done) {
        Round round(*command, inv.targets, settings, inv);
        for (const ExitCode code : round.run(jobs)) {
            worst = worse(worst, code);
            if (period > 0 && command->endsRepetition(code))
                return programExit(worst);
        }
        if (period == 0 || done == command->rounds())
            break;
        if (!stopsignal::sleepFor(int(std::max<qint64>(0, done * period - sinceStart.elapsed()))))
            break;
    }
    return programExit(worse(worst, command->finish(shared)));
}
