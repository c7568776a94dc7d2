#include "image/ParamFile.h"

#include "app/IniFile.h"
#include "app/ZavError.h"

#include <iterator>

namespace {
const QString kParamsSection = QStringLiteral("Params");

// The parameter names, by index, as the file's keys.
const char *const kParamKeys[] = {"ID", "Version", "Revision", "SpeedBright", "SpeedScroll",
                                  "MaxBright", "DelayTX", "TimeOutRX", "SendCR"};
static_assert(std::size(kParamKeys) == std::tuple_size<ParamValues>::value, "one key per parameter");
} // namespace

QString ParamFileKey(size_t index)
{
    return QLatin1String(kParamKeys[index]);
}

ParamValues ReadParamFile(const QString &path)
{
    const TIniFile file(path);
    // Any other file (a BIN chosen by mistake) would load as nine zeros and
    // reach the device through the controls' change rules.
    bool anyKey = false;
    for (const char *key : kParamKeys)
        anyKey = anyKey || file.ValueExists(kParamsSection, QLatin1String(key));
    if (!anyKey)
        throw ZavError(QStringLiteral("%1 is no parameter file: it has no [Params] section with any of the keys "
                                      "ID, Version, Revision, SpeedBright, SpeedScroll, MaxBright, DelayTX, "
                                      "TimeOutRX, SendCR.")
                           .arg(path));
    ParamValues values{};
    for (size_t index = 0; index < values.size(); ++index)
        values[index] = uint8_t(file.ReadInteger(kParamsSection, QLatin1String(kParamKeys[index]), 0));
    return values;
}

void WriteParamFile(const QString &path, const ParamValues &values)
{
    TIniFile file(path);
    for (size_t index = 0; index < values.size(); ++index)
        file.WriteInteger(kParamsSection, QLatin1String(kParamKeys[index]), values[index]);
    file.UpdateFile();
}
