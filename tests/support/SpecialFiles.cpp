/*
 * Makes the unusual files a test needs and puts a refusal into words, so the caller can tell why
 * it did not get them. The make functions return false and fill `why`. TmpfsMount keeps its reason
 * in m_why and mounts over its own m_dir, which gives a small file system that fillUp() can
 * exhaust.
 */
#include "SpecialFiles.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
// Reads errno, so it must be called right after the failed system call.
QString systemReason(const char *what)
{
    return QStringLiteral("%1 refused: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}
} // namespace

bool makeFifo(const QString &path, QString &why)
{
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) == 0)
        return true;
    why = systemReason("mkfifo");
    return false;
}

bool makeNullDevice(const QString &path, QString &why)
{
    if (::geteuid() != 0) {
        why = QStringLiteral("making a device node needs root");
        return false;
    }
    if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        return true;
    why = systemReason("mknod");
    return false;
}

bool makeNonRegular(const QString &kind, const QString &path, QString &why)
{
    // Matched by substring, FIFO first; a kind that names neither makes a folder.
    if (kind.contains(QLatin1String("FIFO")))
        return makeFifo(path, why);
    if (kind.contains(QLatin1String("device")))
        return makeNullDevice(path, why);
    if (QDir().mkpath(path))
        return true;
    why = QStringLiteral("cannot make the folder %1").arg(path);
    return false;
}

TmpfsMount::TmpfsMount(int kib)
{
    if (::geteuid() != 0) {
        m_why = QStringLiteral("mounting a tmpfs needs root");
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(kib) + "k";
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData()) != 0) {
        m_why = systemReason("mount -t tmpfs");
        return;
    }
    m_mounted = true;
}

TmpfsMount::~TmpfsMount()
{
    // Detaching works even while files there are still open, and happens before m_dir itself is
    // destroyed.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

void TmpfsMount::fillUp() const
{
    QFile filler(filePath(QStringLiteral("filler")));
    // Unbuffered, so that a full file system shows in the result of write() itself.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
    // The last partial block: byte by byte until nothing fits.
    while (filler.write("f", 1) == 1) {
    }
}
