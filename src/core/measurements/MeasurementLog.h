#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// The daily measurement log file: its name, its lines and one append.
// Nothing here touches a widget; the log tick on the main window feeds it
// the panel captions as they stand after the read.

// The day's file: the log file name without its extension (from the last
// dot of the file name itself, not of a folder), then _yyyy_MM_dd, then
// the extension.
QString dailyLogFileName(const QString &logFile, const QDate &date);

QString logDateLine(const QDate &date);          // dd.MM.yyyy
QString logHeaderLine();                         // "    Time\tTemp\tRH\tEMC"
QString logDataLine(const QTime &time, const QString &temp, const QString &rh, const QString &emc);

// Appends one data line to the day's file of logFile, creating the file
// with its date line and header first when it does not exist. The file is
// opened, written and closed within the call, and gets the whole text or
// nothing: a write cut short (full disk) is cut off again, a file this
// call created is removed. Returns true when the file was created. Throws
// ZavError with the system's text ("No space left on device") and the
// path on a file error.
bool appendLogLine(const QString &logFile, const QDateTime &now, const QString &temp, const QString &rh,
                   const QString &emc);
