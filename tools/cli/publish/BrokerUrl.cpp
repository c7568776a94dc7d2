/*
 * Turns the text of --broker into host, port and TLS flag, and builds a display form back from
 * them. The checks run from the general shape to the port, and each stops at a usage error, so a
 * returned BrokerUrl has a host and a port above 0.
 */
#include "BrokerUrl.h"

#include "ExitCode.h"

#include <QUrl>

namespace publish {
QString BrokerUrl::text() const
{
    const QString shownHost = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
    return QStringLiteral("%1://%2:%3").arg(tls ? QStringLiteral("mqtts") : QStringLiteral("mqtt"), shownHost,
                                            QString::number(port));
}

BrokerUrl parseBrokerUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("mqtt") && scheme != QLatin1String("mqtts")) || url.host().isEmpty())
        usageError(QStringLiteral("--broker wants mqtt://HOST:PORT or mqtts://HOST:PORT"));
    // Not echoed: the text may hold a password.
    if (!url.userInfo().isEmpty())
        usageError(QStringLiteral("--broker takes no user or password; give them in a --credentials file or in "
                                  "ZUDURED_MQTT_USER and ZUDURED_MQTT_PASSWORD"));
    // Stays after the user and password test, because this message repeats the text.
    if ((!url.path().isEmpty() && url.path() != QLatin1String("/")) || url.hasQuery() || url.hasFragment())
        usageError(QStringLiteral("--broker wants mqtt://HOST:PORT or mqtts://HOST:PORT, without a path, not \"%1\"").arg(text));
    BrokerUrl broker;
    broker.tls = scheme == QLatin1String("mqtts");
    broker.host = url.host();
    // The default counts only when the URL names no port; an explicit ":0" stays 0 and is refused
    // below.
    broker.port = url.port(broker.tls ? 8883 : 1883);
    if (broker.port <= 0)
        usageError(QStringLiteral("--broker wants a port from 1 to 65535, not \"%1\"").arg(text));
    return broker;
}
} // namespace publish
