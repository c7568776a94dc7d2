#pragma once

#include <QString>

namespace publish {
// The user and password the broker is logged in with. They never come
// from the command line, where every user of the machine can read them,
// and are never printed.
struct BrokerLogin {
    QString user;
    QString password;

    bool given() const { return !user.isEmpty(); }
};

// From a credentials file (lines "user=NAME" and "password=SECRET", '#'
// comments) when one is named, else from ZUDURED_MQTT_USER and
// ZUDURED_MQTT_PASSWORD, else none. A file that cannot be read or holds
// anything else is a file error naming the line, not its text.
BrokerLogin loadBrokerLogin(const QString &credentialsFile);
} // namespace publish
