#pragma once

#include <QByteArray>
#include <QString>

namespace appfiles {

// Replaces the contents of an existing file by writing into the file
// itself, for a file whose folder refuses the temporary file a safe
// replacement needs (a folder without write permission). Room for the new
// contents is reserved before any byte changes, so a full disk fails with
// the file as it was; should writing fail after all, the old contents are
// put back. Returns false with the system's reason in `why`.
bool rewriteInPlace(const QString &path, const QByteArray &bytes, QString &why);

// Writes all of `bytes` at `offset`, or at the file's position when
// `offset` is negative; false with errno set (ENOSPC for a write that
// takes nothing) when the system takes less.
bool writeWhole(int fd, const QByteArray &bytes, qint64 offset = -1);

} // namespace appfiles
