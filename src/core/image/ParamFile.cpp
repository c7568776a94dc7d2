/*
 * Reads and writes the nine display parameters as keys of an INI section. Reading has two stages:
 * ReadParamFileEntries collects what the file holds, bad values included, and ReadParamFile turns
 * that into bytes or throws. The key table ties each file key to its index in ParamValues, for
 * reading and writing alike.
 */
#include "image/ParamFile.h"

#include "settings/IniFile.h"
#include "settings/ZavError.h"

#include <iterator>

namespace {
const QString kParamsSection = QStringLiteral("Params");

// The parameter names, by index, as the file's keys.
const char *const kParamKeys[] = {"ID", "Version", "Revision", "SpeedBright", "SpeedScroll",
                                  "MaxBright", "DelayTX", "TimeOutRX", "SendCR"};
// This catches a missing or extra key but not a changed order, which would assign stored values to
// other parameters.
static_assert(std::size(kParamKeys) == std::tuple_size<ParamValues>::value, "one key per parameter");

constexpr int kByteMax = 255;
} // namespace

QString ParamFileKey(size_t index)
{
    // The index is not checked; it must be below 9.
    return QLatin1String(kParamKeys[index]);
}

ParamFileEntries ReadParamFileEntries(const QString &path)
{
    const TIniFile file(path);
    ParamFileEntries entries;
    bool anyKey = false;
    for (size_t index = 0; index < entries.size(); ++index) {
        const QString key = QLatin1String(kParamKeys[index]);
        ParamFileEntry &entry = entries[index];
        entry.present = file.ValueExists(kParamsSection, key);
        if (!entry.present)
            continue;
        anyKey = true;
        entry.text = file.ReadString(kParamsSection, key, QString());
        int value = 0;
        // A text that does not parse leaves `number` empty while `present` stays true, which lets
        // ReadParamFile tell a bad value from a missing key.
        if (TIniFile::parseInteger(entry.text, value))
            entry.number = value;
    }
    // Any other file (a BIN chosen by mistake) would load as nine zeros and
    // reach the device through the controls' change rules.
    if (!anyKey)
        throw ZavError(QStringLiteral("%1 is no parameter file: it has no [Params] section with any of the keys "
                                      "ID, Version, Revision, SpeedBright, SpeedScroll, MaxBright, DelayTX, "
                                      "TimeOutRX, SendCR.")
                           .arg(path));
    return entries;
}

ParamValues ReadParamFile(const QString &path)
{
    const ParamFileEntries entries = ReadParamFileEntries(path);
    // Starts as all zeros, so a key missing from the file yields 0. The array is returned only
    // after every entry has passed, so a throw hands out no partial set.
    ParamValues values{};
    for (size_t index = 0; index < values.size(); ++index) {
        const ParamFileEntry &entry = entries[index];
        if (!entry.present)
            continue;
        // Cutting such a value to its low byte (300 to 44) would send a
        // setting nobody wrote.
        if (!entry.number || *entry.number < 0 || *entry.number > kByteMax)
            throw ZavError(QStringLiteral("%1: %2=%3 is %4; the file was not loaded.")
                               .arg(path, ParamFileKey(index), entry.text,
                                    entry.number ? QStringLiteral("outside 0 to 255") : QStringLiteral("not a number")));
        values[index] = uint8_t(*entry.number);
    }
    return values;
}

void WriteParamFile(const QString &path, const ParamValues &values)
{
    TIniFile file(path);
    for (size_t index = 0; index < values.size(); ++index)
        file.WriteInteger(kParamsSection, QLatin1String(kParamKeys[index]), values[index]);
    // Comes after all nine keys are set, so that the update covers the complete set.
    file.UpdateFile();
}
