#pragma once

#include <QString>

// The help file in the program's help folder: the compiled help file when
// it is there, the operator's manual in HTML otherwise.
QString helpFilePath(const QString &helpFolder);
