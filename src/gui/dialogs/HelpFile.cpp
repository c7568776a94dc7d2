/*
 * Finds the manual by probing the disk: helpFolderOf picks a folder by asking helpFilePath which
 * file it would use there and checking that this is a real file.
 */
#include "dialogs/HelpFile.h"

#include <QDir>
#include <QFileInfo>

namespace {
bool holdsManual(const QString &folder)
{
    return QFileInfo(helpFilePath(folder)).isFile();
}
} // namespace

QString helpFolderOf(const QString &programFolder)
{
    const QString beside = programFolder + QStringLiteral("/Help");
    if (holdsManual(beside))
        return beside;
    const QString installed =
        QDir::cleanPath(programFolder + QLatin1Char('/') + QStringLiteral(ZUDURED_INSTALLED_HELP));
    return holdsManual(installed) ? installed : beside;
}

QString helpFilePath(const QString &helpFolder)
{
    const QString html = helpFolder + QStringLiteral("/help_ser.html");
    const QString compiled = helpFolder + QStringLiteral("/help_ser.chm");
    // The compiled file wins only when it exists and the HTML one does not; in the other three
    // cases the HTML path is returned.
    if (!QFileInfo::exists(html) && QFileInfo::exists(compiled))
        return compiled;
    return html;
}

bool isHtmlManual(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("html"), Qt::CaseInsensitive) == 0;
}
