#include "measurements/MeasurementLog.h"

#include "settings/InPlaceFile.h"
#include "settings/RegularFile.h"
#include "settings/ZavError.h"

#include <QFile>
#include <QLocale>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QByteArray kLineEnd = QByteArrayLiteral("\r\n");

QByteArray encodeLine(const QString &line)
{
    return line.toLocal8Bit() + kLineEnd;
}

// The system's own text for the error ("No space left on device"), then the path.
[[noreturn]] void throwSystemError(int error, const QString &path)
{
    throw ZavError(QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral(": ") + path);
}
} // namespace

QString dailyLogFileName(const QString &logFile, const QDate &date)
{
    const int nameStart = logFile.lastIndexOf(QLatin1Char('/')) + 1;
    int dot = logFile.lastIndexOf(QLatin1Char('.'));
    if (dot < nameStart)
        dot = logFile.size();
    return logFile.left(dot) + QStringLiteral("_%1_%2_%3")
                                   .arg(date.year())
                                   .arg(date.month(), 2, 10, QLatin1Char('0'))
                                   .arg(date.day(), 2, 10, QLatin1Char('0'))
           + logFile.mid(dot);
}

QString logDateLine(const QDate &date)
{
    return QLocale::c().toString(date, QStringLiteral("dd.MM.yyyy"));
}

QString logHeaderLine()
{
    return QStringLiteral("    Time\tTemp\tRH\tEMC");
}

QString logDataLine(const QTime &time, const QString &temp, const QString &rh, const QString &emc)
{
    return QLocale::c().toString(time, QStringLiteral("HH:mm:ss")) + QLatin1Char('\t') + temp + QLatin1Char('\t') + rh
           + QLatin1Char('\t') + emc;
}

bool appendLogLine(const QString &logFile, const QDateTime &now, const QString &temp, const QString &rh,
                   const QString &emc)
{
    const QString path = dailyLogFileName(logFile, now.date());
    appfiles::requireRegularFile(path);
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL tells whether this call made the file, so the header goes
    // only into a file of its own.
    bool create = true;
    int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        create = false;
        fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    }
    if (fd < 0)
        throwSystemError(errno, path);
    struct stat info {};
    const off_t before = ::fstat(fd, &info) == 0 ? info.st_size : 0;

    QByteArray text;
    if (create)
        text = encodeLine(logDateLine(now.date())) + encodeLine(logHeaderLine());
    text += encodeLine(logDataLine(now.time(), temp, rh, emc));
    const bool written = appfiles::writeWhole(fd, text);
    const int writeError = errno;
    // A full disk may take part of the text: cut it off again, so that the
    // next line never lands on a half one.
    if (!written) {
        if (create)
            ::unlink(name.constData());
        else if (::ftruncate(fd, before) != 0)
            qWarning("Cannot cut the partial log line off %s", name.constData());
    }
    const bool closed = ::close(fd) == 0;
    if (!written)
        throwSystemError(writeError, path);
    if (!closed)
        throwSystemError(errno, path);
    return create;
}
