/*
 * Implements params get, set, load and save. For set and load, the words or the .val file become a
 * checked list of (index, value) pairs while the command is being made, so a bad value is refused
 * before ParamsWrite has a device to write to. ParamsGet and ParamsWrite print through
 * printValues(), while ParamsSave puts the values into a file. The checks count on usageError()
 * and refuseFile() not returning: the code after them uses the value as valid.
 */
#include "Commands.h"

#include "Invocation.h"
#include "Output.h"
#include "TargetDevice.h"
#include "settings/ZavError.h"
#include "image/ImageFiles.h"
#include "image/ParamFile.h"

#include <QList>
#include <QPair>

namespace {
// Parameters below this index are read-only; kWritableRanges starts at this one, so the two must
// change together.
constexpr size_t kFirstWritable = 3;

// The ranges of the parameter box's controls: a value outside them is
// what the tool would clamp before sending, so here it is refused.
struct Range {
    int low;
    int high;
};
constexpr Range kWritableRanges[] = {{10, 200}, {10, 200}, {0, 11}, {0, 100}, {0, 100}, {0, 1}};
// The read-only parameters (ID, Version, Revision) are plain bytes.
constexpr Range kByteRange{0, 255};

// Only for an index of kFirstWritable or more: a smaller one would wrap around in the unsigned
// subtraction and read outside the table. Index 5 gives entry 2, the range 0 to 11.
Range rangeOf(size_t index)
{
    return kWritableRanges[index - kFirstWritable];
}

// Index of a parameter name (any letter case, as in the .val file); -1 when unknown.
int paramIndex(const QString &name)
{
    for (size_t index = 0; index < std::tuple_size<ParamValues>::value; ++index)
        if (ParamFileKey(index).compare(name, Qt::CaseInsensitive) == 0)
            return int(index);
    return -1;
}

QString rangeText(size_t index, int value)
{
    const Range r = rangeOf(index);
    return QStringLiteral("%1=%2 is outside %3 to %4").arg(ParamFileKey(index)).arg(value).arg(r.low).arg(r.high);
}

using Writes = QList<QPair<uint8_t, uint8_t>>;    // (index, value)

// With --json the values form one object per call; as text each value is a line of its own, in the
// order of the list.
void printValues(Output &out, const Writes &values)
{
    if (out.json()) {
        JsonLine object;
        for (const auto &[index, value] : values)
            object.add(ParamFileKey(index), int(value));
        out.object(object);
        return;
    }
    for (const auto &[index, value] : values)
        out.line(QStringLiteral("%1=%2").arg(ParamFileKey(index)).arg(value));
}

Writes allOf(const ParamValues &values)
{
    Writes list;
    for (size_t index = 0; index < values.size(); ++index)
        list.append({uint8_t(index), values[index]});
    return list;
}

class ParamsGet : public Command {
public:
    ExitCode run(TargetDevice &device, const Target &, Output &out) override
    {
        printValues(out, allOf(device.readParams()));
        return ExitCode::Done;
    }
};

// Writes checked values and prints what the display echoed.
class ParamsWrite : public Command {
public:
    // The values must have been checked already, as run() sends them as they are. Both
    // parseAssignments() and loadSettings() do that.
    explicit ParamsWrite(const Writes &writes) : m_writes(writes) {}
    ExitCode run(TargetDevice &device, const Target &, Output &out) override
    {
        // What the display returns is collected and printed after the last write, so a write that
        // throws leaves nothing printed, though the earlier ones have been sent.
        Writes echoed;
        for (const auto &[index, value] : m_writes)
            echoed.append({index, device.writeParam(index, value)});
        printValues(out, echoed);
        return ExitCode::Done;
    }

private:
    Writes m_writes;
};

class ParamsSave : public Command {
public:
    ParamsSave(const QString &path, bool several) : m_path(path), m_several(several) {}
    QString outputBase() const override { return m_path; }
    ExitCode run(TargetDevice &device, const Target &target, Output &) override
    {
        // Reading comes before the file is touched, so a display that fails to answer leaves an
        // existing file as it was. It also stands outside the try block, which turns only the
        // errors of saving into FileError.
        const ParamValues values = device.readParams();
        const QString path = cli::outputPath(m_path, target, m_several);
        try {
            SaveWithBackup(path, [&] { WriteParamFile(path, values); });
        } catch (const ZavError &error) {
            throw CliError(ExitCode::FileError, error.text());
        }
        return ExitCode::Done;
    }

private:
    QString m_path;
    bool m_several;
};

// Checks every word before returning, so one bad assignment refuses the whole command. The pairs
// keep the order in which they were given, which is also the order of writing.
Writes parseAssignments(const QStringList &words)
{
    Writes writes;
    for (const QString &word : words) {
        const int equals = word.indexOf(QLatin1Char('='));
        // Catches both a word without an equals sign, where the index is -1, and one with nothing
        // before it, where it is 0.
        if (equals <= 0)
            usageError(QStringLiteral("params set wants NAME=VALUE, not \"%1\"").arg(word));
        const QString name = word.left(equals);
        const int index = paramIndex(name);
        if (index < 0)
            usageError(QStringLiteral("unknown parameter \"%1\"").arg(name));
        if (size_t(index) < kFirstWritable)
            usageError(QStringLiteral("%1 is read-only").arg(ParamFileKey(size_t(index))));
        bool ok = false;
        // The text after the first equals sign must be a number as a whole; "NAME=" and "NAME=5=6"
        // both fail the conversion.
        const int value = word.mid(equals + 1).toInt(&ok);
        if (!ok)
            usageError(QStringLiteral("%1 wants a whole number, not \"%2\"").arg(name, word.mid(equals + 1)));
        const Range r = rangeOf(size_t(index));
        if (value < r.low || value > r.high)
            usageError(rangeText(size_t(index), value));
        // Compares indexes and not names, so the same parameter written in different letter case
        // also counts as given twice.
        for (const auto &write : writes)
            if (write.first == index)
                usageError(QStringLiteral("%1 is given twice").arg(ParamFileKey(size_t(index))));
        // The cast loses nothing: the range check has passed, and the highest limit in the table
        // is 200.
        writes.append({uint8_t(index), uint8_t(value)});
    }
    return writes;
}

[[noreturn]] void refuseFile(const QString &path, const QString &why)
{
    throw CliError(ExitCode::FileError, path + QStringLiteral(": ") + why);
}

// The six settings of a .val file, each present and within its control's
// range; the read-only entries, when there, are bytes. Anything else, or a
// file that is no parameter file, is refused before anything is sent.
Writes loadSettings(const QString &path)
{
    ParamFileEntries entries;
    try {
        entries = ReadParamFileEntries(path);
    } catch (const ZavError &error) {
        throw CliError(ExitCode::FileError, error.text());
    }
    Writes writes;
    for (size_t index = 0; index < entries.size(); ++index) {
        const ParamFileEntry &entry = entries[index];
        const QString key = ParamFileKey(index);
        // A missing entry is refused only for a writable parameter; the read-only ones may be
        // absent.
        if (!entry.present) {
            if (index >= kFirstWritable)
                refuseFile(path, QStringLiteral("%1 is missing").arg(key));
            continue;
        }
        if (!entry.number)
            refuseFile(path, QStringLiteral("%1=%2 is not a number").arg(key, entry.text));
        const Range r = index >= kFirstWritable ? rangeOf(index) : kByteRange;
        if (*entry.number < r.low || *entry.number > r.high)
            refuseFile(path, QStringLiteral("%1=%2 is outside %3 to %4").arg(key, entry.text).arg(r.low).arg(r.high));
        // Read-only entries are checked above but left out of the list, so loading a file never
        // tries to write them.
        if (index >= kFirstWritable)
            writes.append({uint8_t(index), uint8_t(*entry.number)});
    }
    return writes;
}
} // namespace

std::unique_ptr<Command> makeParamsCommand(const Invocation &inv)
{
    cli::allowOptions(inv, {});
    // value(0) gives an empty string when there are no words, which matches no verb and ends at
    // the usage line below.
    const QString verb = inv.words.value(0);
    if (verb == QLatin1String("get")) {
        cli::expectWords(inv, 1, QStringLiteral("params get"));
        return std::make_unique<ParamsGet>();
    }
    if (verb == QLatin1String("set")) {
        if (inv.words.size() < 2)
            usageError(QStringLiteral("usage: params set NAME=VALUE..."));
        return std::make_unique<ParamsWrite>(parseAssignments(inv.words.mid(1)));
    }
    if (verb == QLatin1String("load")) {
        cli::expectWords(inv, 2, QStringLiteral("params load FILE.val"));
        return std::make_unique<ParamsWrite>(loadSettings(cli::readableFile(inv.words.at(1))));
    }
    if (verb == QLatin1String("save")) {
        cli::expectWords(inv, 2, QStringLiteral("params save FILE.val"));
        return std::make_unique<ParamsSave>(inv.words.at(1), inv.targets.size() > 1);
    }
    usageError(QStringLiteral("usage: params get | params set NAME=VALUE... | params load FILE.val | params save FILE.val"));
}
