/*
 * Loads the parameter table from a file the user picks and saves it to one. Both commands return
 * without change if the file dialog is not accepted, and both end with a status line.
 */
#include "window/FormConfigZudured.h"

#include "dialogs/FileDialogs.h"
#include "image/ImageFiles.h"
#include "image/ParamFile.h"

#include <type_traits>

// Keeps the file functions and the table on one type, so the element copies and the direct write
// below stay valid.
static_assert(std::is_same_v<ParamValues, decltype(Workbench::ParamTable)>, "a file holds the table");

void TFormConfigZudured::MLoadParamsClick()
{
    QString path;
    if (!AskOpenFile(ui(), QStringLiteral("Load param"), kValFilter, LastOpenFolder, path))
        return;

    // The whole file is read before the table is touched, so an exception here leaves the old
    // parameters in place.
    const ParamValues values = ReadParamFile(path);
    for (uint8_t index = 0; index < ParamTable.size(); ++index) {
        // Each control shows its entry before the next entry is stored.
        ParamTable[index] = values[index];
        ShowParam(index);
    }
    AddStatusLine(QStringLiteral("Load params ") + ShownPath(path));
}

void TFormConfigZudured::MSaveParamsClick()
{
    QString path;
    if (!AskSaveFile(ui(), QStringLiteral("Save param"), kValFilter, LastSaveFolder, path))
        return;

    // The write is passed as a callback, so SaveWithBackup decides when it runs.
    SaveWithBackup(path, [&] { WriteParamFile(path, ParamTable); });
    AddStatusLine(QStringLiteral("Save params ") + ShownPath(path));
}
