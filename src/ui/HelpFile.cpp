/*
 * Looks at the disk on each call; the HTML path is returned without a check.
 */
#include "ui/HelpFile.h"

#include <QFileInfo>

QString helpFilePath(const QString &helpFolder)
{
    const QString compiled = helpFolder + QStringLiteral("/help_ser.chm");
    if (QFileInfo::exists(compiled))
        return compiled;
    return helpFolder + QStringLiteral("/help_ser.html");
}
