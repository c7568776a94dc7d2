/*
 * Replaces a file's contents through one open descriptor, keeping the old bytes in memory so they
 * can be written back. The steps share one error value, and each runs only while it is still zero:
 * read the old contents, reserve room, write, cut to length, flush. The read and write helpers
 * loop over short transfers and report through errno.
 */
#include "settings/InPlaceFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace appfiles {

namespace {
// Reads at explicit offsets, so the descriptor's own position does not move.
bool readWhole(int fd, qsizetype size, QByteArray &bytes)
{
    bytes.resize(size);
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, bytes.data() + done, size_t(size - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // End of file sets no errno, so one is supplied for the caller to report.
            if (n == 0)
                errno = EIO;     // shorter than it was a moment ago
            return false;
        }
        done += n;
    }
    return true;
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

bool writeWhole(int fd, const QByteArray &bytes, qint64 offset)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const char *from = bytes.constData() + done;
        const size_t count = size_t(bytes.size() - done);
        const ssize_t n = offset < 0 ? ::write(fd, from, count) : ::pwrite(fd, from, count, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

bool rewriteInPlace(const QString &path, const QByteArray &bytes, QString &why)
{
    // Neither O_CREAT nor O_TRUNC: the file must exist, and its contents stay until they have been
    // read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        why = systemText(errno);
        return false;
    }
    struct stat info {};
    QByteArray old;
    const bool haveOld = ::fstat(fd, &info) == 0 && readWhole(fd, qsizetype(info.st_size), old);
    int error = haveOld ? 0 : errno;
    if (error == 0 && bytes.size() > old.size())
        error = ::posix_fallocate(fd, 0, off_t(bytes.size()));     // returns its error, errno stays
    if (error == 0 && !writeWhole(fd, bytes, 0))
        error = errno;
    // Cuts the tail when the new contents are shorter: 60 bytes written over 100 would leave 40
    // old ones behind.
    if (error == 0 && ::ftruncate(fd, off_t(bytes.size())) != 0)
        error = errno;
    // Nothing is written unless the old contents were read.
    if (error != 0 && haveOld && (!writeWhole(fd, old, 0) || ::ftruncate(fd, off_t(old.size())) != 0))
        why = QStringLiteral(" (the old contents could not be put back)");
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    // A close error counts only if nothing failed earlier, so the first cause is the one reported.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0)
        return true;
    // Prepended, because why may already hold the note about the old contents; it should be empty
    // on entry.
    why.prepend(systemText(error));
    return false;
}

} // namespace appfiles
