#include "image/ImageFiles.h"

#include "settings/RegularFile.h"
#include "settings/ZavError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

QString ShownPath(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QString FilterExtension(const QString &filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\*(\\.\\w+)"));
    return pattern.match(filter).captured(1);
}

QString WithFilterExtension(const QString &path, const QString &filter)
{
    // A file without extension would not show in the dialog's list later.
    if (QFileInfo(path).fileName().contains(QLatin1Char('.')))
        return path;
    return path + FilterExtension(filter);
}

QString BackupFileName(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot >= 0 ? name.left(dot) : name;
    return info.dir().filePath(base + QStringLiteral(".BAK"));
}

void SaveWithBackup(const QString &path, const std::function<void()> &writeNew)
{
    const QFileInfo target(path);
    const QString backup = BackupFileName(path);
    const QFileInfo backupInfo(backup);
    // A file that carries the backup name would be deleted as its own
    // "older backup" at the next save.
    if (backupInfo.absoluteFilePath() == target.absoluteFilePath())
        throw ZavError(QStringLiteral("A file ending in .BAK would be replaced by its own backup; choose another name."));
    appfiles::requireRegularFile(path);
    if (target.exists() || target.isSymLink()) {
        // A device node or FIFO under the backup name is not ours to delete;
        // a folder fails the delete below.
        if (!backupInfo.isDir())
            appfiles::requireRegularFile(backup);
        if ((backupInfo.exists() || backupInfo.isSymLink()) && !QFile::remove(backup))
            throw ZavError(QStringLiteral("Unable to delete backup file."));
        if (!QFile::rename(path, backup))
            throw ZavError(QStringLiteral("Unable to create backup file."));
    }
    writeNew();
}

void WriteFileReplacing(const QString &path, const uint8_t *bytes, int64_t size)
{
    QSaveFile file(path);
    // Unbuffered: a buffered QSaveFile loses a short write (full disk, size
    // limit) and still commits the truncated file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw ZavError(QStringLiteral("Cannot create file %1. %2").arg(ShownPath(path), file.errorString()));
    if (file.write(reinterpret_cast<const char *>(bytes), size) != size || !file.commit())
        throw ZavError(QStringLiteral("Cannot write file %1. %2").arg(ShownPath(path), file.errorString()));
}

int64_t ReadFileInto(const QString &path, uint8_t *destination, int64_t maxSize)
{
    appfiles::requireRegularFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ZavError(QStringLiteral("Cannot open file %1. %2").arg(ShownPath(path), file.errorString()));
    int64_t total = 0;
    while (total < maxSize) {
        const qint64 n = file.read(reinterpret_cast<char *>(destination) + total, maxSize - total);
        if (n < 0)
            throw ZavError(QStringLiteral("Cannot read file %1. %2").arg(ShownPath(path), file.errorString()));
        if (n == 0)
            break;
        total += n;
    }
    return total;
}
