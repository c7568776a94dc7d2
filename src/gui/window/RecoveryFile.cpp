#include "window/RecoveryFile.h"

#include "settings/ZavError.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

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

// The name filter "recovered-*.bin" as QDir applies it (any letter case),
// without QDir's name filters: they compile a regular expression, and the
// engine's memory would be taken at every start for this alone.
bool isRecoveryFileName(const QString &name)
{
    constexpr QLatin1String prefix("recovered-");
    constexpr QLatin1String suffix(".bin");
    return name.size() >= prefix.size() + suffix.size() && name.startsWith(prefix, Qt::CaseInsensitive)
           && name.endsWith(suffix, Qt::CaseInsensitive);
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
    QFileInfoList files;
    for (QDirIterator it(folder, QDir::Files); it.hasNext();) {
        it.next();
        if (isRecoveryFileName(it.fileName()))
            files << it.fileInfo();
    }
    std::sort(files.begin(), files.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.fileName() < b.fileName(); });
    QStringList found;
    for (const QFileInfo &file : files)
        if (!settings.exists() || file.lastModified() >= settings.lastModified())
            found << file.absoluteFilePath();
    return found;
}

} // namespace recovery
