/*
 * Stores a byte image under a time-stamped name and later lists the stored files not older than
 * the settings file. The two functions share only the name pattern, so prefix and extension must
 * change together in both.
 */
#include "app/RecoveryFile.h"

#include "app/ZavError.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace recovery {

QString WriteRecoveryFile(const QString &folder, const QDateTime &at, const QByteArray &image)
{
    const QString path =
        QDir(folder).filePath(QStringLiteral("recovered-") + at.toString(QStringLiteral("yyyyMMdd-HHmmss")) + ".bin");
    QSaveFile file(path);
    // QSaveFile puts the data under the final name only on commit(), so a short write leaves no
    // partial file there.
    if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size() || !file.commit())
        throw ZavError(QStringLiteral("Cannot write the recovery file %1: %2").arg(path, file.errorString()));
    return path;
}

QStringList UnreportedRecoveryFiles(const QString &folder, const QString &settingsFile)
{
    const QFileInfo settings(settingsFile);
    QStringList found;
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("recovered-*.bin")}, QDir::Files,
                                                           QDir::Name);
    // Equal times count as unreported; with no settings file every match is listed.
    for (const QFileInfo &file : files)
        if (!settings.exists() || file.lastModified() >= settings.lastModified())
            found << file.absoluteFilePath();
    return found;
}

} // namespace recovery
