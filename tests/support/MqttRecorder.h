#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <mutex>
#include <vector>

struct mosquitto;

// A subscriber for tests and the benchmark, through libmosquitto: it
// subscribes at QoS 1 to a filter and records every message in the order
// received. Its session is kept by the broker (a fixed client id, no clean
// start), and it connects again by itself after the broker went away, so
// that the messages published meanwhile reach it too.
class MqttRecorder {
public:
    struct Message {
        QString topic;
        QByteArray payload;
        int qos = 0;
        bool retained = false;
    };

    MqttRecorder(quint16 port, const QString &clientId, const QString &filter = QStringLiteral("#"));
    ~MqttRecorder();
    MqttRecorder(const MqttRecorder &) = delete;
    MqttRecorder &operator=(const MqttRecorder &) = delete;

    // Waits up to ms for the broker to confirm the subscription.
    bool waitSubscribed(int ms);
    std::vector<Message> messages() const;
    // The payloads on one topic, in order.
    std::vector<QByteArray> payloads(const QString &topic) const;
    // Polls until the messages satisfy `done`, for up to ms.
    bool waitUntil(const std::function<bool(const std::vector<Message> &)> &done, int ms) const;
    void clear();

private:
    static void onConnect(mosquitto *, void *self, int code);
    static void onSubscribe(mosquitto *, void *self, int, int, const int *);
    static void onMessage(mosquitto *, void *self, const struct mosquitto_message *message);

    mosquitto *m_handle = nullptr;
    QByteArray m_filter;
    mutable std::mutex m_mutex;
    std::vector<Message> m_messages;
    bool m_subscribed = false;
};
