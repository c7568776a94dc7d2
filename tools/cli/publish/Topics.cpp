/*
 * Makes topics and folder names from a target and a prefix. topicsFor() joins its parts unchecked,
 * so it relies on topicName() and checkedPrefix() having dealt with reserved characters.
 */
#include "Topics.h"

#include "ExitCode.h"
#include "Invocation.h"

#include <QFileInfo>
#include <QUrl>

namespace publish {
QString topicName(const Target &target)
{
    // A serial port /dev/ttyUSB0 without a name gives ttyUSB0.
    QString name = !target.name.isEmpty()               ? target.name
                   : target.kind == Target::SerialPort ? QFileInfo(target.port).fileName()
                                                       : target.label;
    if (name.isEmpty())
        name = target.label;
    // Keeps the name a single topic level: "hall/oven#2" becomes "hall_oven_2".
    for (const QChar reserved : {QLatin1Char('/'), QLatin1Char('+'), QLatin1Char('#')})
        name.replace(reserved, QLatin1Char('_'));
    return name;
}

QString checkedPrefix(const QString &prefix)
{
    // A '/' inside is allowed; one at the end would leave an empty level before the name.
    if (prefix.isEmpty() || prefix.contains(QLatin1Char('+')) || prefix.contains(QLatin1Char('#'))
        || prefix.startsWith(QLatin1Char('$')) || prefix.endsWith(QLatin1Char('/')))
        usageError(QStringLiteral("--prefix wants a topic such as plant/kilns (no + # or leading $, no '/' at the "
                                  "end), not \"%1\"")
                       .arg(prefix));
    return prefix;
}

QString folderName(const QString &topicPart)
{
    // Percent-encoding normally leaves dots alone. A leading dot has them all encoded, so ".."
    // becomes "%2E%2E" while "a.b" stays.
    const QByteArray dots = topicPart.startsWith(QLatin1Char('.')) ? QByteArrayLiteral(".") : QByteArray();
    return QString::fromLatin1(QUrl::toPercentEncoding(topicPart, QByteArray(), dots));
}

TargetTopics topicsFor(const QString &prefix, const QString &name)
{
    const QString base = prefix + QLatin1Char('/') + name;
    return {name, base + QStringLiteral("/state"), base + QStringLiteral("/availability")};
}
} // namespace publish
