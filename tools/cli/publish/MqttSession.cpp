/*
 * Wraps one libmosquitto connection as a state machine that runs on its caller's polling. The
 * constructor sets everything up and starts connecting; service() then lets the library read,
 * write and keep time, and the library's callbacks record the results in m_events, which service()
 * hands over. Any failure sets m_over, which nothing clears, and from then on the library's loop
 * is left alone.
 */
#include "MqttSession.h"

#include <mosquitto.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace publish {
namespace {
constexpr int kKeepAliveSeconds = 30;
std::atomic<int> g_libraryUsers{0};
} // namespace

MqttLibrary::MqttLibrary()
{
    // The old count is tested here and the new one in the destructor, so with two objects only the
    // step from 0 to 1 initialises and only the step from 1 to 0 cleans up.
    if (g_libraryUsers++ == 0)
        mosquitto_lib_init();
}

MqttLibrary::~MqttLibrary()
{
    if (--g_libraryUsers == 0)
        mosquitto_lib_cleanup();
}

MqttSession::MqttSession(const MqttSettings &settings)
{
    // The true asks for a clean session, so the broker keeps nothing from one connection to the
    // next. The callbacks get `this` back as their `self`, which ties the handle to this object's
    // address.
    m_handle = mosquitto_new(settings.clientId.toUtf8().constData(), true, this);
    // m_handle stays null only together with m_over, which is why the other methods test m_over or
    // m_connected before they use it.
    if (!m_handle) {
        m_over = true;
        m_error = QStringLiteral("the MQTT client cannot be made: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mosquitto_connect_callback_set(m_handle, &MqttSession::onConnect);
    mosquitto_disconnect_callback_set(m_handle, &MqttSession::onDisconnect);
    mosquitto_publish_callback_set(m_handle, &MqttSession::onPublish);
    // Readings are small and each should leave at once.
    mosquitto_int_option(m_handle, MOSQ_OPT_TCP_NODELAY, 1);
    // Will, login and TLS must all be set before connecting: the first two travel in the connect
    // request. After the first failing step the later ones are skipped, and its code reaches
    // failWith() at the end.
    const QByteArray willTopic = settings.willTopic.toUtf8();
    int code = mosquitto_will_set(m_handle, willTopic.constData(), int(settings.willPayload.size()),
                                  settings.willPayload.constData(), 1, true);
    // A null password means a login with the user name alone, which differs from sending an empty
    // password.
    if (code == MOSQ_ERR_SUCCESS && settings.login.given())
        code = mosquitto_username_pw_set(m_handle, settings.login.user.toUtf8().constData(),
                                         settings.login.password.isEmpty() ? nullptr
                                                                           : settings.login.password.toUtf8().constData());
    if (code == MOSQ_ERR_SUCCESS && settings.broker.tls) {
        if (settings.caFile.isEmpty())
            code = mosquitto_int_option(m_handle, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        else
            code = mosquitto_tls_set(m_handle, settings.caFile.toLocal8Bit().constData(), nullptr, nullptr, nullptr,
                                     nullptr);
    }
    // The connection is made without blocking; service() completes it.
    if (code == MOSQ_ERR_SUCCESS)
        code = mosquitto_connect_async(m_handle, settings.broker.host.toUtf8().constData(), settings.broker.port,
                                       kKeepAliveSeconds);
    if (code != MOSQ_ERR_SUCCESS)
        failWith(code);
}

MqttSession::~MqttSession()
{
    if (m_handle)
        mosquitto_destroy(m_handle);
}

int MqttSession::socket() const
{
    return m_over ? -1 : mosquitto_socket(m_handle);
}

bool MqttSession::wantsToWrite() const
{
    return !m_over && mosquitto_want_write(m_handle);
}

MqttSession::Events MqttSession::service(bool readable, bool writable)
{
    // What the caller's poll found, not mosquitto_loop(): its select()
    // cannot take descriptors past FD_SETSIZE, which a large fleet reaches.
    int code = MOSQ_ERR_SUCCESS;
    // A callback inside one of these calls may already have ended the session, so m_over is tested
    // again before each step, and before failWith() so that the callback's reason is not
    // overwritten.
    if (!m_over && readable)
        code = mosquitto_loop_read(m_handle, 1);
    if (!m_over && code == MOSQ_ERR_SUCCESS && writable)
        code = mosquitto_loop_write(m_handle, 1);
    if (!m_over && code == MOSQ_ERR_SUCCESS)
        code = mosquitto_loop_misc(m_handle);
    if (code != MOSQ_ERR_SUCCESS && !m_over)
        failWith(code);
    // Moving empties the list but leaves the bool as it was; without the reset each later call
    // would report the connection again.
    Events events = std::move(m_events);
    m_events = Events();
    return events;
}

// Refused until the broker has accepted the connection, not just until the socket is open. At QoS
// 1 the id returned here comes back through onPublish() once the broker has acknowledged the
// message.
std::optional<int> MqttSession::publish(const QString &topic, const QByteArray &payload, bool retain)
{
    if (!m_connected)
        return std::nullopt;
    int messageId = 0;
    const int code = mosquitto_publish(m_handle, &messageId, topic.toUtf8().constData(), int(payload.size()),
                                       payload.constData(), 1, retain);
    if (code != MOSQ_ERR_SUCCESS) {
        failWith(code);
        return std::nullopt;
    }
    return messageId;
}

void MqttSession::disconnect()
{
    if (m_connected)
        mosquitto_disconnect(m_handle);
}

void MqttSession::onConnect(mosquitto *, void *self, int code)
{
    auto *session = static_cast<MqttSession *>(self);
    // A refusal is an answer from the broker, so it arrives here with a non-zero code and not as a
    // failed connect.
    if (code != 0) {
        session->fail(QStringLiteral("the broker refused the connection: %1").arg(QString::fromUtf8(mosquitto_connack_string(code))));
        return;
    }
    session->m_connected = true;
    session->m_events.connected = true;
}

void MqttSession::onDisconnect(mosquitto *, void *self, int code)
{
    auto *session = static_cast<MqttSession *>(self);
    // After a refusal the connection closes as well; the reason already recorded says more and is
    // kept. Code 0 means that disconnect() asked for the end.
    if (!session->m_over)
        session->fail(code == 0 ? QStringLiteral("disconnected") : QString::fromUtf8(mosquitto_strerror(code)));
}

void MqttSession::onPublish(mosquitto *, void *self, int messageId)
{
    static_cast<MqttSession *>(self)->m_events.acknowledged.push_back(messageId);
}

void MqttSession::fail(const QString &text)
{
    m_over = true;
    m_connected = false;
    m_error = text;
}

void MqttSession::failWith(int code)
{
    // For MOSQ_ERR_ERRNO the cause is only in errno, so this has to be called before anything else
    // can change it.
    fail(code == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(std::strerror(errno)) : QString::fromUtf8(mosquitto_strerror(code)));
}
} // namespace publish
