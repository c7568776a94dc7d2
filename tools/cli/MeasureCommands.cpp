#include "Commands.h"

#include "Invocation.h"
#include "Output.h"
#include "Readings.h"
#include "TargetDevice.h"
#include "app/DisplayFormats.h"
#include "app/ZavError.h"
#include "monitor/MeasurementLog.h"

#include <QDateTime>

namespace {
const QString kError = QStringLiteral("error");
const QString kActive = QStringLiteral("active");

// measure [--watch SECONDS] [--csv]: one line, object or CSV row per target
// and reading; --watch repeats until stopped.
class Measure : public Command {
public:
    Measure(int periodMs, bool csv) : m_periodMs(periodMs), m_csv(csv) {}

    // A display that stops answering while watched is reported and asked
    // again at the next period.
    int periodMs() const override { return m_periodMs; }

    void start(Output &out) override
    {
        if (m_csv && !out.json())
            out.plainLine(QStringLiteral("%1time,Temp,RH,EMC,state").arg(out.several() ? QStringLiteral("target,") : QString()));
    }

    ExitCode run(TargetDevice &device, const Target &target, Output &out) override
    {
        const Readings r = Readings::read(device);
        const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        const QString state = r.probeFault ? kError : kActive;
        if (out.json()) {
            JsonLine object;
            if (m_periodMs > 0)
                object.add(QStringLiteral("time"), time);
            for (size_t i = 0; i < r.tenths.size(); ++i) {
                if (r.probeFault)
                    object.addNull(QLatin1String(kReadingNames[i]));
                else
                    object.addRaw(QLatin1String(kReadingNames[i]), Readings::text(r.tenths[i], QLatin1Char('.')).toLatin1());
            }
            out.object(object.add(QStringLiteral("state"), state));
        } else if (m_csv) {
            QStringList fields;
            if (out.several())
                fields << target.label;
            fields << time;
            for (int16_t value : r.tenths)
                fields << (r.probeFault ? QString() : Readings::text(value, QLatin1Char('.')));
            out.plainLine((fields << state).join(QLatin1Char(',')));
        } else {
            QStringList pairs;
            if (m_periodMs > 0)
                pairs << QStringLiteral("time=") + time;
            for (size_t i = 0; i < r.tenths.size(); ++i)
                pairs << QLatin1String(kReadingNames[i]) + QLatin1Char('=')
                             + (r.probeFault ? kError : Readings::text(r.tenths[i], QLatin1Char('.')));
            out.line((pairs << QStringLiteral("state=") + state).join(QLatin1Char(' ')));
        }
        return ExitCode::Done;
    }

private:
    int m_periodMs;
    bool m_csv;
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
    cli::allowOptions(inv, {QStringLiteral("watch"), QStringLiteral("csv")});
    cli::expectWords(inv, 0, QStringLiteral("measure [--watch SECONDS] [--csv]"));
    if (inv.json && inv.hasOption(QStringLiteral("csv")))
        usageError(QStringLiteral("--csv and --json exclude each other"));
    const int seconds = inv.hasOption(QStringLiteral("watch"))
                            ? parseWholeNumber(inv.option(QStringLiteral("watch")), 1, 86400, QStringLiteral("--watch"))
                            : 0;
    return std::make_unique<Measure>(seconds * 1000, inv.hasOption(QStringLiteral("csv")));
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
