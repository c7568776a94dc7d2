#include "dialogs/HelpFile.h"

#include <QFileInfo>

QString helpFilePath(const QString &helpFolder)
{
    const QString html = helpFolder + QStringLiteral("/help_ser.html");
    const QString compiled = helpFolder + QStringLiteral("/help_ser.chm");
    if (!QFileInfo::exists(html) && QFileInfo::exists(compiled))
        return compiled;
    return html;
}

bool isHtmlManual(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("html"), Qt::CaseInsensitive) == 0;
}
