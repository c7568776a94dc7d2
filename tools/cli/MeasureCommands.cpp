#include "Commands.h"

#include "Invocation.h"
#include "Output.h"
#include "Readings.h"
#include "TargetDevice.h"
#include "settings/DisplayFormats.h"
#include "settings/ZavError.h"
#include "measurements/MeasurementLog.h"

#include <QDateTime>

namespace {
const QString kError = QStringLiteral("error");

// A CSV field: quoted when it holds a comma, a quote or a line break.
QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// measure [--watch SECONDS [--count N]] [--csv [--no-header]] [--fault-exit]:
// one line, object or CSV row per target and reading, with the same keys
// (time, Temp, RH, EMC, state) in all three; --watch repeats every
// period (counted from the start, so rounds do not drift) until stopped or
// N rounds are done.
class Measure : public Command {
public:
    struct Options {
        int periodMs = 0;
        int count = 0;
        bool csv = false;
        bool header = true;
        bool faultExit = false;
    };
    explicit Measure(const Options &options) : m_options(options) {}

    // A display that stops answering while watched is reported and asked
    // again at the next period.
    int periodMs() const override { return m_options.periodMs; }
    int rounds() const override { return m_options.count; }
    bool endsRepetition(ExitCode code) const override
    {
        return code == ExitCode::FileError || code == ExitCode::ProbeFault;
    }

    void start(Output &out) override
    {
        if (m_options.csv && m_options.header && !out.json())
            out.plainLine(QStringLiteral("%1time,Temp,RH,EMC,state").arg(out.several() ? QStringLiteral("target,") : QString()));
    }

    ExitCode run(TargetDevice &device, const Target &target, Output &out) override
    {
        const Readings r = Readings::read(device);
        const QString time = Readings::isoTimeNow();
        const QString state = r.state();
        if (out.json()) {
            out.object(r.record(time));
        } else if (m_options.csv) {
            QStringList fields;
            if (out.several())
                fields << csvField(target.label);
            fields << time;
            for (int16_t value : r.tenths)
                fields << (r.probeFault ? QString() : Readings::text(value, QLatin1Char('.')));
            out.plainLine((fields << state).join(QLatin1Char(',')));
        } else {
            QStringList pairs{QStringLiteral("time=") + time};
            for (size_t i = 0; i < r.tenths.size(); ++i)
                pairs << QLatin1String(kReadingNames[i]) + QLatin1Char('=')
                             + (r.probeFault ? kError : Readings::text(r.tenths[i], QLatin1Char('.')));
            out.line((pairs << QStringLiteral("state=") + state).join(QLatin1Char(' ')));
        }
        if (r.probeFault && m_options.faultExit) {
            out.error(QStringLiteral("the probe reports a fault"));
            return ExitCode::ProbeFault;
        }
        return ExitCode::Done;
    }

private:
    Options m_options;
};

// log --file BASE --period MINUTES: the tool's daily measurement files, a
// line per period (the first at once) until stopped. A display that does
// not answer is reported and asked again at the next period, as the tool's
// log timer does; a file that cannot be written ends the call.
class Log : public Command {
public:
    Log(const QString &base, int periodMs, bool several) : m_base(base), m_periodMs(periodMs), m_several(several) {}

    int periodMs() const override { return m_periodMs; }

    QString outputBase() const override { return m_base; }
    ExitCode run(TargetDevice &device, const Target &target, Output &) override
    {
        const Readings r = Readings::read(device);
        QString texts[3];
        for (size_t i = 0; i < r.tenths.size(); ++i)
            texts[i] = r.probeFault ? kError : Readings::text(r.tenths[i], displayFormats().decimalSeparator);
        try {
            appendLogLine(cli::outputPath(m_base, target, m_several), QDateTime::currentDateTime(), texts[0], texts[1],
                          texts[2]);
        } catch (const ZavError &error) {
            throw CliError(ExitCode::FileError, error.text());
        }
        return ExitCode::Done;
    }

private:
    QString m_base;
    int m_periodMs;
    bool m_several;
};
} // namespace

std::unique_ptr<Command> makeMeasureCommand(const Invocation &inv)
{
    cli::allowOptions(inv, {QStringLiteral("watch"), QStringLiteral("count"), QStringLiteral("csv"),
                            QStringLiteral("no-header"), QStringLiteral("fault-exit")});
    cli::expectWords(inv, 0, QStringLiteral("measure [--watch SECONDS [--count N]] [--csv [--no-header]] [--fault-exit]"));
    if (inv.json && inv.hasOption(QStringLiteral("csv")))
        usageError(QStringLiteral("--csv and --json exclude each other"));
    Measure::Options options;
    options.csv = inv.hasOption(QStringLiteral("csv"));
    options.header = !inv.hasOption(QStringLiteral("no-header"));
    options.faultExit = inv.hasOption(QStringLiteral("fault-exit"));
    if (!options.header && !options.csv)
        usageError(QStringLiteral("--no-header goes with --csv"));
    if (inv.hasOption(QStringLiteral("watch")))
        options.periodMs =
            parseWholeNumber(inv.option(QStringLiteral("watch")), 1, 86400, QStringLiteral("--watch")) * 1000;
    if (inv.hasOption(QStringLiteral("count"))) {
        if (options.periodMs == 0)
            usageError(QStringLiteral("--count goes with --watch"));
        options.count = parseWholeNumber(inv.option(QStringLiteral("count")), 1, 1000000000, QStringLiteral("--count"));
    }
    return std::make_unique<Measure>(options);
}

std::unique_ptr<Command> makeLogCommand(const Invocation &inv)
{
    cli::allowOptions(inv, {QStringLiteral("file"), QStringLiteral("period")});
    cli::expectWords(inv, 0, QStringLiteral("log --file BASE --period MINUTES"));
    const QString base = cli::requiredOption(inv, QStringLiteral("file"));
    const int minutes =
        parseWholeNumber(cli::requiredOption(inv, QStringLiteral("period")), 1, 1440, QStringLiteral("--period"));
    return std::make_unique<Log>(base, minutes * 60000, inv.targets.size() > 1);
}
