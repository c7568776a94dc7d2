/*
 * Moves whole files in one call; a failed check in writeAll returns from writeAll only, not from
 * its caller.
 */
#include "TestFiles.h"

#include <QFile>
#include <QTest>

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}
