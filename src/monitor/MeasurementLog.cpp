/*
 * Appends measurements as tab-separated rows to one text file per day. appendLogLine derives the
 * day's file name, puts a date line and a column header into a new file, and adds the row; a file
 * error ends in a ZavError.
 */
#include "monitor/MeasurementLog.h"

#include "app/RegularFile.h"
#include "app/ZavError.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace {
const QByteArray kLineEnd = QByteArrayLiteral("\r\n");

QByteArray encodeLine(const QString &line)
{
    return line.toLocal8Bit() + kLineEnd;
}

[[noreturn]] void throwFileError(const QFile &file)
{
    throw ZavError(file.errorString() + QStringLiteral(": ") + file.fileName());
}
} // namespace

// For 5 March of year Y, "/data/log.txt" becomes "/data/log_Y_03_05.txt". A dot that belongs to a
// folder, as in "/data.d/log", is ignored and the date goes at the end.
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

// Returns true when this call started a new file. Name and row both use now, so a row cannot land
// in another day's file.
bool appendLogLine(const QString &logFile, const QDateTime &now, const QString &temp, const QString &rh,
                   const QString &emc)
{
    QFile file(dailyLogFileName(logFile, now.date()));
    appfiles::requireRegularFile(file.fileName());
    // Must be asked before open, which creates the file.
    const bool create = !QFileInfo::exists(file.fileName());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throwFileError(file);
    QByteArray text;
    if (create)
        text = encodeLine(logDateLine(now.date())) + encodeLine(logHeaderLine());
    text += encodeLine(logDataLine(now.time(), temp, rh, emc));
    // flush brings out errors that buffering would hide, such as a full disk.
    if (file.write(text) != text.size() || !file.flush())
        throwFileError(file);
    file.close();
    if (file.error() != QFileDevice::NoError)
        throwFileError(file);
    return create;
}
