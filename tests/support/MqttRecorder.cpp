/*
 * Records messages on libmosquitto's network thread while the test's thread polls for them. The
 * constructor starts that thread, onConnect() asks for the subscription, onSubscribe() notes the
 * broker's answer, and onMessage() appends to m_messages. m_mutex guards the messages and the
 * subscribed flag; m_filter needs no lock, being set before the thread starts.
 */
#include "MqttRecorder.h"

#include <QDeadlineTimer>
#include <QThread>

#include <mosquitto.h>

MqttRecorder::MqttRecorder(quint16 port, const QString &clientId, const QString &filter)
    : m_filter(filter.toUtf8())
{
    mosquitto_lib_init();
    m_handle = mosquitto_new(clientId.toUtf8().constData(), false, this);
    if (!m_handle)
        return;
    mosquitto_connect_callback_set(m_handle, &MqttRecorder::onConnect);
    mosquitto_subscribe_callback_set(m_handle, &MqttRecorder::onSubscribe);
    mosquitto_message_callback_set(m_handle, &MqttRecorder::onMessage);
    // A fixed delay of one second between attempts, without backoff, keeps the wait after a broker
    // restart short.
    mosquitto_reconnect_delay_set(m_handle, 1, 1, false);
    mosquitto_connect_async(m_handle, "127.0.0.1", port, 30);
    mosquitto_loop_start(m_handle);
}

MqttRecorder::~MqttRecorder()
{
    if (m_handle) {
        mosquitto_disconnect(m_handle);
        // The network thread must have ended before the handle it uses is destroyed.
        mosquitto_loop_stop(m_handle, true);
        mosquitto_destroy(m_handle);
    }
    mosquitto_lib_cleanup();
}

void MqttRecorder::onConnect(mosquitto *handle, void *self, int code)
{
    // Runs on every successful connection, so the subscription is also renewed after a reconnect.
    if (code == 0)
        mosquitto_subscribe(handle, nullptr, static_cast<MqttRecorder *>(self)->m_filter.constData(), 1);
}

void MqttRecorder::onSubscribe(mosquitto *, void *self, int, int, const int *)
{
    auto *recorder = static_cast<MqttRecorder *>(self);
    std::lock_guard<std::mutex> lock(recorder->m_mutex);
    recorder->m_subscribed = true;
}

void MqttRecorder::onMessage(mosquitto *, void *self, const mosquitto_message *message)
{
    auto *recorder = static_cast<MqttRecorder *>(self);
    std::lock_guard<std::mutex> lock(recorder->m_mutex);
    // Topic and payload are copied, since the library frees the message after the callback.
    recorder->m_messages.push_back({QString::fromUtf8(message->topic),
                                    QByteArray(static_cast<const char *>(message->payload), message->payloadlen),
                                    message->qos, message->retain});
}

bool MqttRecorder::waitSubscribed(int ms)
{
    const QDeadlineTimer deadline(ms);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_subscribed)
                return true;
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
}

std::vector<MqttRecorder::Message> MqttRecorder::messages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

std::vector<QByteArray> MqttRecorder::payloads(const QString &topic) const
{
    std::vector<QByteArray> list;
    for (const Message &message : messages())
        if (message.topic == topic)
            list.push_back(message.payload);
    return list;
}

bool MqttRecorder::waitUntil(const std::function<bool(const std::vector<Message> &)> &done, int ms) const
{
    const QDeadlineTimer deadline(ms);
    // The predicate gets a copy and runs without the lock held; it is asked at least once, even
    // when ms is 0.
    while (!done(messages())) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

void MqttRecorder::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.clear();
}
