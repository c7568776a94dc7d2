#pragma once

#include "BrokerLogin.h"
#include "BrokerUrl.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

struct mosquitto;

namespace publish {
// libmosquitto's set-up, once for the program: begun by the first object,
// ended by the last.
class MqttLibrary {
public:
    MqttLibrary();
    ~MqttLibrary();
    MqttLibrary(const MqttLibrary &) = delete;
    MqttLibrary &operator=(const MqttLibrary &) = delete;
};

// How a session reaches the broker and what the broker says for it when
// the connection is lost without a goodbye (the last will: `willPayload`,
// retained, on `willTopic`).
struct MqttSettings {
    BrokerUrl broker;
    BrokerLogin login;
    QString caFile;          // mqtts: the CA certificates; empty: the system's
    QString clientId;
    QString willTopic;
    QByteArray willPayload;
};

// One connection to the broker through libmosquitto, driven by one thread
// that polls its socket (socket(), wantsToWrite()) and calls service().
// The connection is started at construction and never made again: a lost
// one is replaced by a new session, so that what is resent after a loss
// is decided by the caller's queue alone. Messages go at QoS 1.
class MqttSession {
public:
    struct Events {
        bool connected = false;          // the broker accepted the connection
        std::vector<int> acknowledged;   // message ids the broker acknowledged
    };

    explicit MqttSession(const MqttSettings &settings);
    ~MqttSession();
    MqttSession(const MqttSession &) = delete;
    MqttSession &operator=(const MqttSession &) = delete;

    // -1 when the session has no socket (over).
    int socket() const;
    bool wantsToWrite() const;
    // Reads when the socket is readable, writes when it is writable, and
    // keeps the connection alive; returns what happened since the last call.
    Events service(bool readable, bool writable);
    bool isConnected() const { return m_connected; }
    bool isOver() const { return m_over; }
    // Why the session ended or could not start; never holds the password.
    const QString &error() const { return m_error; }

    // The message id, or nullopt when the session cannot take it.
    std::optional<int> publish(const QString &topic, const QByteArray &payload, bool retain);
    // A clean goodbye: the broker keeps the will to itself.
    void disconnect();

private:
    static void onConnect(mosquitto *, void *self, int code);
    static void onDisconnect(mosquitto *, void *self, int code);
    static void onPublish(mosquitto *, void *self, int messageId);
    void fail(const QString &text);
    void failWith(int code);

    mosquitto *m_handle = nullptr;
    Events m_events;
    bool m_connected = false;
    bool m_over = false;
    QString m_error;
};
} // namespace publish
