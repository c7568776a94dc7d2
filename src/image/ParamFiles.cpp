#include "ui/FormConfigZudured.h"

#include "image/ImageFiles.h"
#include "image/ParamFile.h"
#include "ui/UiServices.h"

#include <QDir>
#include <QFileInfo>

#include <type_traits>

namespace {
static_assert(std::is_same_v<ParamValues, decltype(TFormConfigZudured::ParamTable)>, "a file holds the table");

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

    const ParamValues values = ReadParamFile(request.chosenPath);
    for (uint8_t index = 0; index < ParamTable.size(); ++index) {
        // Each control shows its entry before the next entry is stored.
        ParamTable[index] = values[index];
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
    SaveWithBackup(path, [&] { WriteParamFile(path, ParamTable); });
    AddStatusLine(QStringLiteral("Save params ") + fullPath(path));
}
