#include "window/RecoveryFile.h"

#include "settings/ZavError.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace recovery {

namespace {
// A short write is asked again for the rest, so that a failure carries the
// system's reason ("No space left on device") and not "Unknown error".
bool writeWhole(QSaveFile &file, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}
} // namespace

QString WriteRecoveryFile(const QString &folder, const QDateTime &at, const QByteArray &image)
{
    const QString path =
        QDir(folder).filePath(QStringLiteral("recovered-") + at.toString(QStringLiteral("yyyyMMdd-HHmmss")) + ".bin");
    QSaveFile file(path);
    // Unbuffered: a buffered QSaveFile loses a short write (full disk, size
    // limit) and still commits the truncated file. A failed write leaves
    // no file, so the next start reports nothing that was not kept.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !writeWhole(file, image) || !file.commit())
        throw ZavError(QStringLiteral("The unsaved image was not kept: cannot write %1: %2").arg(path, file.errorString()));
    return path;
}

QStringList UnreportedRecoveryFiles(const QString &folder, const QString &settingsFile)
{
    const QFileInfo settings(settingsFile);
    QStringList found;
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("recovered-*.bin")}, QDir::Files,
                                                           QDir::Name);
    for (const QFileInfo &file : files)
        if (!settings.exists() || file.lastModified() >= settings.lastModified())
            found << file.absoluteFilePath();
    return found;
}

} // namespace recovery
