#pragma once

#include <QString>

// The manual in the program's help folder: the operator's manual in HTML
// when it is there, the compiled help file otherwise. When neither is
// there, the path of the HTML manual (for the error that names it).
QString helpFilePath(const QString &helpFolder);
// True for the HTML manual, which the tool shows in its own window.
bool isHtmlManual(const QString &path);
