/*
 * Turns a parsed invocation into the one Command object that carries it out, and holds the checks
 * and file helpers the commands share. makeCommand compares the command word and hands over to a
 * factory. The probe factory checks options and words before it builds its object, so wrong usage
 * ends the call before a run. The helpers return only on success: wrong usage goes through
 * usageError, file trouble leaves as a CliError with ExitCode::FileError.
 */
#include "Commands.h"

#include "Invocation.h"
#include "Output.h"
#include "TargetDevice.h"
#include "settings/ZavError.h"
#include "image/ImageFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
constexpr int kDefaultProbeWaitSeconds = 3;

// probe [--wait SECONDS]: the display answers its presence check in time.
class ProbeCommand : public Command {
public:
    explicit ProbeCommand(int waitMs) : m_waitMs(waitMs) {}
    int waitMs() const override { return m_waitMs; }
    // Sends nothing itself: a run starts only after the display answered the presence check, so
    // getting here is already the result. How long that check may last comes from waitMs().
    ExitCode run(TargetDevice &, const Target &, Output &out) override
    {
        if (out.json())
            out.object(JsonLine().add(QStringLiteral("present"), true));
        else
            out.line(QStringLiteral("present"));
        return ExitCode::Done;
    }

private:
    int m_waitMs;
};
} // namespace

std::unique_ptr<Command> makeProbeCommand(const Invocation &inv)
{
    cli::allowOptions(inv, {QStringLiteral("wait")});
    cli::expectWords(inv, 0, QStringLiteral("probe [--wait SECONDS]"));
    const int seconds = inv.hasOption(QStringLiteral("wait"))
                            ? parseWholeNumber(inv.option(QStringLiteral("wait")), 0, 3600, QStringLiteral("--wait"))
                            : kDefaultProbeWaitSeconds;
    // The wait is given in seconds but kept in milliseconds: --wait 5 gives 5000, no option gives
    // 3000. The upper bound of 3600 keeps the product at 3,600,000, far inside an int.
    return std::make_unique<ProbeCommand>(seconds * 1000);
}

std::unique_ptr<Command> makeCommand(const Invocation &inv, const CliSettings &settings)
{
    const QString &c = inv.command;
    if (c == QLatin1String("probe"))
        return makeProbeCommand(inv);
    if (c == QLatin1String("params"))
        return makeParamsCommand(inv);
    if (c == QLatin1String("clock"))
        return makeClockCommand(inv);
    if (c == QLatin1String("measure"))
        return makeMeasureCommand(inv);
    if (c == QLatin1String("log"))
        return makeLogCommand(inv);
    if (c == QLatin1String("page"))
        return makePageCommand(inv, settings);
    if (c == QLatin1String("image"))
        return makeImageCommand(inv);
    if (c == QLatin1String("read-all"))
        return makeReadAllCommand(inv, settings);
    if (c == QLatin1String("publish"))
        return makePublishCommand(inv);
    // Must not return, since no return statement follows for an unknown word.
    usageError(QStringLiteral("unknown command \"%1\" (see --help)").arg(c));
}

namespace cli {
void allowOptions(const Invocation &inv, const QStringList &allowed)
{
    // The first option outside the list ends the call. The first word, if there is one, joins the
    // command in the message, with its space; without words both vanish.
    for (auto it = inv.options.cbegin(); it != inv.options.cend(); ++it)
        if (!allowed.contains(it.key()))
            usageError(QStringLiteral("%1 %2takes no --%3")
                           .arg(inv.command, inv.words.isEmpty() ? QString() : inv.words.first() + QLatin1Char(' '),
                                it.key()));
}

void expectWords(const Invocation &inv, int count, const QString &form)
{
    if (inv.words.size() != count)
        usageError(QStringLiteral("usage: %1").arg(form));
}

QString requiredOption(const Invocation &inv, const QString &option)
{
    // An option given with an empty value counts as missing.
    if (!inv.hasOption(option) || inv.option(option).isEmpty())
        usageError(QStringLiteral("%1 %2needs --%3")
                       .arg(inv.command, inv.words.isEmpty() ? QString() : inv.words.first() + QLatin1Char(' '),
                            option));
    return inv.option(option);
}

QString readableFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw CliError(ExitCode::FileError, QStringLiteral("%1 does not exist").arg(path));
    if (!info.isFile() || !info.isReadable())
        throw CliError(ExitCode::FileError, QStringLiteral("%1 is not a readable file").arg(path));
    return path;
}

QString outputPath(const QString &path, const Target &target, bool severalTargets)
{
    if (!severalTargets)
        return path;
    // The target's own name wins; without one a serial port gives the last part of its path, and
    // other kinds their label.
    QString tag = !target.name.isEmpty()               ? target.name
                  : target.kind == Target::SerialPort ? QFileInfo(target.port).fileName()
                                                      : target.label;
    // Also replaces slashes and colons, so the tag cannot add a folder to the path: "host:9099"
    // becomes "host_9099".
    tag.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    const int nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    int dot = path.lastIndexOf(QLatin1Char('.'));
    // Covers a name without a dot, a dot that belongs to a folder, and a name that starts with its
    // only dot. For "out.d/backup" the name starts at 6 and the dot is at 3, so the tag goes to
    // the end: "out.d/backup-ttyUSB0".
    if (dot <= nameStart)
        dot = path.size();
    return path.left(dot) + QLatin1Char('-') + tag + path.mid(dot);
}

void saveFile(const QString &path, const QByteArray &bytes)
{
    try {
        SaveWithBackup(path, [&] {
            WriteFileReplacing(path, reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size());
        });
    } catch (const ZavError &error) {
        throw CliError(ExitCode::FileError, error.text());
    }
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CliError(ExitCode::FileError, QStringLiteral("%1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll gives back what it got even when reading broke off, so only this check keeps a
    // partial file from passing as a whole one.
    if (file.error() != QFileDevice::NoError)
        throw CliError(ExitCode::FileError, QStringLiteral("%1: %2").arg(path, file.errorString()));
    return bytes;
}
} // namespace cli
