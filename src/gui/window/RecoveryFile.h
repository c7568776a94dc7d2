#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The image an ended session could not save, kept in the working folder as
// "recovered-YYYYMMDD-HHMMSS.bin" (a BIN file of the whole image).
namespace recovery {

// Writes the file, whole or not at all, and returns its path; throws
// ZavError naming the path and the system's reason.
QString WriteRecoveryFile(const QString &folder, const QDateTime &at, const QByteArray &image);

// Recovery files written after the settings file was last written: those of
// a session that ended by a signal (which writes the settings first) and that
// no start has reported yet. All of them when the settings file is missing.
QStringList UnreportedRecoveryFiles(const QString &folder, const QString &settingsFile);

} // namespace recovery
