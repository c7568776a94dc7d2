#pragma once

#include "Invocation.h"

#include <QList>
#include <QString>

// A target list: one target a line, "port:PATH" or "server:HOST:PORT",
// optionally followed by blanks and a name; blank lines and lines starting
// with '#' are skipped. A malformed line is a usage error naming its line.
QList<Target> parseTargetList(const QString &text, const QString &source);

// Reads the list from a file, or from standard input for "-"; a file that
// cannot be read is a file error.
QList<Target> readTargetList(const QString &path);
