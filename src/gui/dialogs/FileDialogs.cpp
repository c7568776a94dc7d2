/*
 * Asks for a path through UiServices and hands it back only on confirmation, leaving the caller's
 * path unchanged on cancel.
 */
#include "dialogs/FileDialogs.h"

#include "image/ImageFiles.h"

#include "common/UiServices.h"

QStringList OpenDialogFilters()
{
    return {QStringLiteral("Bin file (*.bin)"), QStringLiteral("Val file (*.val)")};
}

QStringList SaveDialogFilters()
{
    // Appended last, so the filter indexes shared with the open dialog stay the same.
    return OpenDialogFilters() << QStringLiteral("Log file (*.log)");
}

bool AskOpenFile(UiServices &ui, const QString &title, int filterIndex, const QString &folder, QString &path)
{
    FileDialogRequest request{title, OpenDialogFilters(), filterIndex, folder, QString()};
    if (!ui.openFile(request))
        return false;
    path = request.chosenPath;
    return true;
}

bool AskSaveFile(UiServices &ui, const QString &title, int filterIndex, const QString &folder, QString &path)
{
    FileDialogRequest request{title, SaveDialogFilters(), filterIndex, folder, QString()};
    if (!ui.saveFile(request))
        return false;
    // Uses the index in the request after the dialog, not the parameter; value() gives an empty
    // filter for an index out of range.
    path = WithFilterExtension(request.chosenPath, request.filters.value(request.filterIndex));
    return true;
}
