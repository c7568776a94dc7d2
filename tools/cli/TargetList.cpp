/*
 * Turns the text of a target list into targets, in the order of its lines. readTargetList() gets
 * the bytes from a file or standard input and hands them to parseTargetList(), which knows the
 * source only as a name for its messages. The first bad line ends the parse with an exception, so
 * a caller gets a whole list or none.
 */
#include "TargetList.h"

#include "ExitCode.h"

#include <QFile>
#include <QRegularExpression>

#include <cstdio>

QList<Target> parseTargetList(const QString &text, const QString &source)
{
    QList<Target> targets;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")));
        // Skipped lines count too, so the number matches the one in an editor.
        const QString where = QStringLiteral("%1, line %2").arg(source).arg(i + 1);
        if (fields.size() > 2)
            usageError(QStringLiteral("%1: one target and at most one name, not \"%2\"").arg(where, line));
        const QString &link = fields.first();
        Target target;
        // Errors raised in here know only the link; the catch puts source and line in front.
        try {
            if (link.startsWith(QLatin1String("port:")))
                target = Target::serial(link.mid(5));
            else if (link.startsWith(QLatin1String("server:")))
                target = Target::server(link.mid(7));
            else
                usageError(QStringLiteral("wants port:PATH or server:HOST:PORT, not \"%1\"").arg(link));
        } catch (const CliError &error) {
            usageError(QStringLiteral("%1: %2").arg(where, error.text()));
        }
        if (fields.size() == 2) {
            target.name = fields.at(1);
            target.label = target.name;
        }
        targets << target;
    }
    return targets;
}

QList<Target> readTargetList(const QString &path)
{
    const bool standardInput = path == QLatin1String("-");
    QFile file(standardInput ? QString() : path);
    if (!(standardInput ? file.open(stdin, QIODevice::ReadOnly) : file.open(QIODevice::ReadOnly)))
        throw CliError(ExitCode::FileError, QStringLiteral("%1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll() gives back what it had when a read fails, so without this check a cut-off list
    // would pass as whole.
    if (file.error() != QFileDevice::NoError)
        throw CliError(ExitCode::FileError, QStringLiteral("%1: %2").arg(path, file.errorString()));
    return parseTargetList(QString::fromUtf8(bytes), standardInput ? QStringLiteral("standard input") : path);
}
