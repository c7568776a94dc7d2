#pragma once

#include <QString>

namespace appfiles {

// What kind of file system object a path names, for messages: "a folder",
// "a character device node", "a FIFO (named pipe)", ...; empty for a
// regular file or a path that names nothing yet. Symbolic links are
// followed, so a link to a regular file is a regular file.
QString nonRegularKind(const QString &path);

// Throws ZavError "<path> is <kind>, not a regular file." unless the path
// names a regular file or nothing (a file still to be created). Checked
// before opening, so that a FIFO never blocks the open and a device node
// is never replaced by a file.
void requireRegularFile(const QString &path);

} // namespace appfiles
