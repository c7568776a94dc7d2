#pragma once

#include <QByteArray>
#include <QString>

// The whole content of a file; empty when it cannot be read.
QByteArray readAll(const QString &path);

// Writes a file whole; a failure fails the running test.
void writeAll(const QString &path, const QByteArray &bytes);
