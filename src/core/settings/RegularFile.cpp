/*
 * Sorts what a path names by its stat mode and refuses, by throwing, whatever is neither a regular
 * file nor absent. The empty string means "no objection", and the throwing check rests on that.
 */
#include "settings/RegularFile.h"

#include "settings/ZavError.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace appfiles {

QString nonRegularKind(const QString &path)
{
    struct stat info {};
    // stat follows links, so the target is judged. Failures for other reasons also give the empty
    // string, leaving the later open to report them.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QString();     // nothing there (or a dangling link): a new file
    switch (info.st_mode & S_IFMT) {
    case S_IFREG:
        return QString();
    case S_IFDIR:
        return QStringLiteral("a folder");
    case S_IFCHR:
        return QStringLiteral("a character device node");
    case S_IFBLK:
        return QStringLiteral("a block device node");
    case S_IFIFO:
        return QStringLiteral("a FIFO (named pipe)");
    case S_IFSOCK:
        return QStringLiteral("a socket");
    default:
        return QStringLiteral("a special file");
    }
}

void requireRegularFile(const QString &path)
{
    const QString kind = nonRegularKind(path);
    if (!kind.isEmpty())
        throw ZavError(QStringLiteral("%1 is %2, not a regular file.").arg(QDir::toNativeSeparators(path), kind));
}

} // namespace appfiles
