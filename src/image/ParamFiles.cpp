#include "ui/FormConfigZudured.h"

#include "app/IniFile.h"
#include "image/ImageFiles.h"
#include "ui/UiServices.h"

#include <QDir>
#include <QFileInfo>

#include <iterator>

namespace {
const QString kParamsSection = QStringLiteral("Params");

// The parameter names, by index, as the file's keys.
const char *const kParamKeys[] = {"ID", "Version", "Revision", "SpeedBright", "SpeedScroll",
                                  "MaxBright", "DelayTX", "TimeOutRX", "SendCR"};
static_assert(std::size(kParamKeys) == std::tuple_size<decltype(TFormConfigZudured::ParamTable)>::value,
              "one key per parameter");

QString fullPath(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}
} // namespace

void TFormConfigZudured::MLoadParamsClick()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Load param");
    request.filters = OpenDialogFilters();
    request.filterIndex = kValFilter;
    request.folder = LastOpenFolder;
    if (!ui().openFile(request))
        return;

    const TIniFile file(request.chosenPath);
    for (uint8_t index = 0; index < ParamTable.size(); ++index) {
        // A missing or unreadable entry counts as 0; only the low byte is kept.
        ParamTable[index] = uint8_t(file.ReadInteger(kParamsSection, QLatin1String(kParamKeys[index]), 0));
        ShowParam(index);
    }
    AddStatusLine(QStringLiteral("Load params ") + fullPath(request.chosenPath));
}

void TFormConfigZudured::MSaveParamsClick()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Save param");
    request.filters = SaveDialogFilters();
    request.filterIndex = kValFilter;
    request.folder = LastSaveFolder;
    if (!ui().saveFile(request))
        return;

    const QString path = request.chosenPath;
    SaveWithBackup(path, [&] {
        TIniFile file(path);
        for (size_t index = 0; index < ParamTable.size(); ++index)
            file.WriteInteger(kParamsSection, QLatin1String(kParamKeys[index]), ParamTable[index]);
        file.UpdateFile();
    });
    AddStatusLine(QStringLiteral("Save params ") + fullPath(path));
}
