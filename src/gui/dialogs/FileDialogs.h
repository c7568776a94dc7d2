#pragma once

#include <QString>
#include <QStringList>

class UiServices;

// Filters of the main window's open and save dialogs, in their order:
// "Bin file" first, "Val file" second (and "Log file" third when saving).
QStringList OpenDialogFilters();
QStringList SaveDialogFilters();
constexpr int kBinFilter = 0;
constexpr int kValFilter = 1;
constexpr int kLogFilter = 2;

// Asks the operator for a file to open (or to save) through the main
// window's dialog, with the filter `filterIndex` selected and starting in
// `folder`. False when the operator cancelled; else the choice is in `path`,
// a saved name without extension getting the selected filter's.
bool AskOpenFile(UiServices &ui, const QString &title, int filterIndex, const QString &folder, QString &path);
bool AskSaveFile(UiServices &ui, const QString &title, int filterIndex, const QString &folder, QString &path);
