// read-all --out DIR: what the tool's Read All reads, in its order, into
// a folder: params.val, ascii.bin and strings.bin, and the clock and the
// readings on standard output. A part that fails is said on standard error
// and the next one runs, as in the tool; the exit code is the worst part's.
#include "Commands.h"

#include "Invocation.h"
#include "Output.h"
#include "Readings.h"
#include "TargetDevice.h"
#include "TargetSetup.h"

#include "device/Workbench.h"
#include "image/ImageFiles.h"
#include "settings/ZavError.h"

#include <QDir>

#include <optional>

namespace {
// Runs the steps of Workbench::readAllSteps() one after another on one target. Parameters and
// pages are saved as soon as they are read, while the clock and the readings are kept and printed
// together at the end. A new part needs a case in the switch and, if it is to be printed, a place
// in print().
class ReadAll : public Command {
public:
    // Copies the two page numbers out of the settings, so the settings object need not outlive the
    // command.
    ReadAll(const QString &out, const CliSettings &settings, bool several)
        : m_out(out), m_asciiPage(settings.asciiTabPage), m_programPage(settings.programPage), m_several(several)
    {
    }
    QString outputBase() const override { return m_out; }

    ExitCode run(TargetDevice &device, const Target &target, Output &out) override
    {
        const QString folder = cli::outputPath(m_out, target, m_several);
        // mkpath() also succeeds when the folder is already there, so a repeated call can use the
        // same one.
        if (!QDir().mkpath(folder))
            throw CliError(ExitCode::FileError, QStringLiteral("the folder %1 cannot be made").arg(folder));
        const QDir dir(folder);
        // Stays Done unless a part throws; worse() then combines it with the code of each failed
        // part.
        ExitCode worst = ExitCode::Done;
        QString clock;
        std::optional<Readings> readings;
        for (const Workbench::ReadAllStep &step : Workbench::readAllSteps()) {
            out.progress(QStringLiteral("reading the %1").arg(step.name));
            // Each step has its own try block, so the loop can go on after a failure. A LinkError
            // is thrown on and skips the printing below, even of a clock already read; files saved
            // by earlier steps remain.
            try {
                switch (step.part) {
                case Workbench::ReadAllPart::Params: {
                    const ParamValues values = device.readParams();
                    saveParams(dir.filePath(QStringLiteral("params.val")), values);
                    break;
                }
                case Workbench::ReadAllPart::CharsetPage:
                    savePage(device, m_asciiPage, dir.filePath(QStringLiteral("ascii.bin")));
                    break;
                case Workbench::ReadAllPart::ProgramPage:
                    savePage(device, m_programPage, dir.filePath(QStringLiteral("strings.bin")));
                    break;
                case Workbench::ReadAllPart::Clock:
                    clock = device.readClock().toString(QStringLiteral("yyyy-MM-ddTHH:mm"));
                    break;
                case Workbench::ReadAllPart::Measurements:
                    // A probe fault arrives as a flag in the readings and not as an exception, so
                    // it shows in the printed state but leaves the exit code alone.
                    readings = Readings::read(device);
                    break;
                }
            } catch (const CliError &error) {
                // A lost link ends the target: the later parts cannot run.
                if (error.code() == ExitCode::LinkError)
                    throw;
                out.endProgress();
                out.error(error.text());
                worst = worse(worst, error.code());
            }
        }
        // print() may have nothing to write in text form, and then this call is what removes the
        // last progress line.
        out.endProgress();
        print(out, clock, readings);
        return worst;
    }

private:
    static void saveParams(const QString &path, const ParamValues &values)
    {
        // The loop in run() catches CliError, so an error of saving is turned into one here. That
        // way it counts as a failed part with FileError and the next part still runs.
        try {
            SaveWithBackup(path, [&] { WriteParamFile(path, values); });
        } catch (const ZavError &error) {
            throw CliError(ExitCode::FileError, error.text());
        }
    }

    static void savePage(TargetDevice &device, uint8_t page, const QString &path)
    {
        const PageBuffer bytes = device.readPage(page);
        cli::saveFile(path, QByteArray(reinterpret_cast<const char *>(bytes.data()), kPageSize));
    }

    // The clock and the readings with the keys of clock get and measure; a
    // part that failed is null (JSON) or left out (text).
    static void print(Output &out, const QString &clock, const std::optional<Readings> &readings)
    {
        // Empty when the readings could not be taken at all, "error" when they came with a probe
        // fault, "active" otherwise. The code below takes an empty state as null.
        const QString state =
            !readings ? QString() : readings->probeFault ? QStringLiteral("error") : QStringLiteral("active");
        if (out.json()) {
            JsonLine object;
            clock.isEmpty() ? object.addNull(QStringLiteral("clock")) : object.add(QStringLiteral("clock"), clock);
            // A probe fault gives null for each reading, with the state telling why. Good values
            // go in through addRaw(), so they are JSON numbers without quotes, which requires the
            // point as decimal separator whatever the display formats say.
            for (size_t i = 0; i < 3; ++i) {
                if (!readings || readings->probeFault)
                    object.addNull(QLatin1String(kReadingNames[i]));
                else
                    object.addRaw(QLatin1String(kReadingNames[i]),
                                  Readings::text(readings->tenths[i], QLatin1Char('.')).toLatin1());
            }
            state.isEmpty() ? object.addNull(QStringLiteral("state")) : object.add(QStringLiteral("state"), state);
            out.object(object);
            return;
        }
        QStringList pairs;
        if (!clock.isEmpty())
            pairs << QStringLiteral("clock=") + clock;
        // In text form a probe fault keeps the keys and puts "error" in place of each value, while
        // readings that were never taken leave out the keys and the state as well.
        if (readings) {
            for (size_t i = 0; i < 3; ++i)
                pairs << QLatin1String(kReadingNames[i]) + QLatin1Char('=')
                             + (readings->probeFault ? state
                                                     : Readings::text(readings->tenths[i], QLatin1Char('.')));
            pairs << QStringLiteral("state=") + state;
        }
        // If both the clock and the readings failed there is no line at all, not an empty one.
        if (!pairs.isEmpty())
            out.line(pairs.join(QLatin1Char(' ')));
    }

    QString m_out;
    uint8_t m_asciiPage;
    uint8_t m_programPage;
    bool m_several;
};
} // namespace

std::unique_ptr<Command> makeReadAllCommand(const Invocation &inv, const CliSettings &settings)
{
    cli::allowOptions(inv, {QStringLiteral("out")});
    cli::expectWords(inv, 0, QStringLiteral("read-all --out DIR"));
    // A lone "-" stands for standard output with --out, which cannot take several files; without
    // this check it would be used as a folder name.
    if (inv.option(QStringLiteral("out")) == QLatin1String("-"))
        usageError(QStringLiteral("read-all writes files into a folder: --out DIR"));
    return std::make_unique<ReadAll>(cli::requiredOption(inv, QStringLiteral("out")), settings,
                                     inv.targets.size() > 1);
}
