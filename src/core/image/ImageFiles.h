#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// File routines shared by the BIN files and the parameter files. Errors
// are thrown as ZavError, to end the running command. Nothing here asks
// the operator: the dialogs are in FileDialogs.h.

// The extension a dialog filter names, dot included: ".bin" for
// "Bin file (*.bin)"; empty when it names none.
QString FilterExtension(const QString &filter);
// The path with the filter's extension added when its file name has none.
QString WithFilterExtension(const QString &path, const QString &filter);

// A path as the messages show it: absolute, with native separators.
QString ShownPath(const QString &path);

// The backup name of a file: its extension replaced by ".BAK", or ".BAK"
// appended to a name without one, in the same folder.
QString BackupFileName(const QString &path);

// Replaces the file at `path`, keeping an existing one as its backup. A
// name ending in ".BAK" is refused, as is a path that names anything but a
// regular file (or nothing yet). An
// older backup is deleted ("Unable to delete backup file."), the file is
// renamed to the backup name ("Unable to create backup file."), then
// writeNew() writes the new file. writeNew must write through a temporary
// file that is renamed into place, so that a failed write leaves the old
// contents as the backup and nothing under `path`.
void SaveWithBackup(const QString &path, const std::function<void()> &writeNew);

// Writes `size` bytes as the whole new contents of `path`, through a
// temporary file beside it.
void WriteFileReplacing(const QString &path, const uint8_t *bytes, int64_t size);

// Reads up to `maxSize` bytes from the start of a file into `destination`;
// returns how many were read (fewer for a shorter file). Anything but a
// regular file is refused.
int64_t ReadFileInto(const QString &path, uint8_t *destination, int64_t maxSize);
