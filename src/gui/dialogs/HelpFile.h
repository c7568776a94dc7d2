#pragma once

#include <QString>

// The help folder of a program in `programFolder`: Help/ beside the
// program when it holds a manual (the build tree, a program copied with
// its manual), else the installed data folder (share/zudured/help,
// found from bin/) when that holds one, else Help/ beside the program
// (for the error that names it).
QString helpFolderOf(const QString &programFolder);
// The manual in the program's help folder: the operator's manual in HTML
// when it is there, the compiled help file otherwise. When neither is
// there, the path of the HTML manual (for the error that names it).
QString helpFilePath(const QString &helpFolder);
// True for the HTML manual, which the tool shows in its own window.
bool isHtmlManual(const QString &path);
