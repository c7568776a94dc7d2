#pragma once

#include <QString>

namespace publish {
// Where the broker listens: mqtt://HOST[:PORT] (1883) or mqtts://HOST[:PORT]
// (8883, TLS).
struct BrokerUrl {
    QString host;
    int port = 0;
    bool tls = false;

    QString text() const;
};

// A usage error for anything else: another scheme, a path, a user or a
// password in the URL (they belong in a credentials file), a bad port.
BrokerUrl parseBrokerUrl(const QString &text);
} // namespace publish
