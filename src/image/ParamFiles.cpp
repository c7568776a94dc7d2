/*
 * Loads and saves the display parameters as INI text, one key per entry of ParamTable in the
 * section "Params". The position in kParamKeys ties a key to its table entry, so both commands
 * must use the same order.
 */
#include "ui/FormConfigZudured.h"

#include "app/IniFile.h"
#include "image/ImageFiles.h"


#include <iterator>

namespace {
const QString kParamsSection = QStringLiteral("Params");

// The parameter names, by index, as the file's keys.
const char *const kParamKeys[] = {"ID", "Version", "Revision", "SpeedBright", "SpeedScroll",
                                  "MaxBright", "DelayTX", "TimeOutRX", "SendCR"};
// Both loops index kParamKeys by the size of ParamTable, so a missing key would mean a read past
// the array.
static_assert(std::size(kParamKeys) == std::tuple_size<decltype(TFormConfigZudured::ParamTable)>::value,
              "one key per parameter");
} // namespace

void TFormConfigZudured::MLoadParamsClick()
{
    QString path;
    if (!AskOpenFile(ui(), QStringLiteral("Load param"), kValFilter, LastOpenFolder, path))
        return;

    const TIniFile file(path);
    // The cast keeps the value modulo 256: 300 becomes 44 and -1 becomes 255.
    for (uint8_t index = 0; index < ParamTable.size(); ++index) {
        // A missing or unreadable entry counts as 0; only the low byte is kept.
        ParamTable[index] = uint8_t(file.ReadInteger(kParamsSection, QLatin1String(kParamKeys[index]), 0));
        ShowParam(index);
    }
    AddStatusLine(QStringLiteral("Load params ") + ShownPath(path));
}

void TFormConfigZudured::MSaveParamsClick()
{
    QString path;
    if (!AskSaveFile(ui(), QStringLiteral("Save param"), kValFilter, LastSaveFolder, path))
        return;

    SaveWithBackup(path, [&] {
        // Building and updating the file both happen inside the callback, so the whole write falls
        // under SaveWithBackup.
        TIniFile file(path);
        for (size_t index = 0; index < ParamTable.size(); ++index)
            file.WriteInteger(kParamsSection, QLatin1String(kParamKeys[index]), ParamTable[index]);
        file.UpdateFile();
    });
    AddStatusLine(QStringLiteral("Save params ") + ShownPath(path));
}
