/*
 * Runs one target's connection in rounds: connectWhenDue() opens a session, and each service()
 * call takes in acknowledgements, notices acceptance or loss, then hands over availability and
 * queued records. A record leaves the disk queue here only when acknowledged, so lost() can simply
 * rewind and let the next session send the rest. The reading threads' setAvailable() just stores a
 * value, which a later round picks up.
 */
#include "TargetChannel.h"

#include <algorithm>

namespace publish {
namespace {
constexpr int kFirstRetryMs = 500;
constexpr int kLongestRetryMs = 8000;
constexpr int kConnectTimeoutMs = 10000;
// Records handed to the broker before their acknowledgements are waited for.
constexpr int kInFlight = 32;
const QByteArray kOnlinePayload = QByteArrayLiteral("online");
const QByteArray kOfflinePayload = QByteArrayLiteral("offline");
} // namespace

TargetChannel::TargetChannel(const TargetTopics &topics, const MqttSettings &settings,
                             const std::vector<Message> &announcements, const QString &queueFolder, int queueLimit)
    : m_topics(topics)
    , m_settings(settings)
    , m_announcements(announcements)
    , m_queue(queueFolder, queueLimit)
    , m_retryMs(kFirstRetryMs)
{
}

void TargetChannel::connectWhenDue()
{
    // m_retryAt starts out expired, so the first call connects without a wait.
    if (m_session || !m_retryAt.hasExpired())
        return;
    m_session = std::make_unique<MqttSession>(m_settings);
    m_connectBy.setRemainingTime(kConnectTimeoutMs);
}

int TargetChannel::socket() const
{
    return m_session ? m_session->socket() : -1;
}

bool TargetChannel::wantsToWrite() const
{
    return m_session && m_session->wantsToWrite();
}

TargetChannel::Change TargetChannel::service(bool readable, bool writable)
{
    if (!m_session)
        return Change::None;
    const MqttSession::Events events = m_session->service(readable, writable);
    // Acknowledgements come before the check for a loss, so records confirmed in the connection's
    // last round are not sent again.
    for (const int id : events.acknowledged) {
        if (id == m_offlineMessage) {
            m_offlineMessage = -1;
            continue;
        }
        const auto it = m_inFlight.find(id);
        // Ids of announcements and ordinary availability messages are not in the map and are
        // passed over.
        if (it != m_inFlight.end()) {
            m_queue.remove(it->second);
            m_inFlight.erase(it);
        }
    }
    Change change = Change::None;
    if (events.connected) {
        connected();
        change = Change::Connected;
    }
    // The time limit counts only until the broker accepts. The error is copied before lost()
    // destroys the session, and a loss in the same round outranks Connected.
    if (m_session->isOver() || (!m_session->isConnected() && m_connectBy.hasExpired())) {
        m_error = m_session->isOver() ? m_session->error() : QStringLiteral("no answer within %1 s").arg(kConnectTimeoutMs / 1000);
        lost();
        return Change::Lost;
    }
    if (m_session->isConnected()) {
        sendAvailability();
        sendQueued();
    }
    return change;
}

void TargetChannel::connected()
{
    m_retryMs = kFirstRetryMs;
    // The will may have put "offline" on the topic, so the state is sent afresh even if it did not
    // change.
    m_availabilitySent = Unknown;
    for (const Message &message : m_announcements)
        m_session->publish(message.topic, message.payload, message.retain);
}

void TargetChannel::lost()
{
    // The broker sends the will for the lost connection, if it had one.
    m_session.reset();
    m_inFlight.clear();
    // Back at 0, after() starts again with the oldest record still queued.
    m_handedUpTo = 0;
    m_offlineMessage = -1;
    m_retryAt.setRemainingTime(m_retryMs);
    // Failures in a row wait 500, 1000, 2000, 4000, then 8000 ms each time; connected() returns to
    // 500.
    m_retryMs = std::min(m_retryMs * 2, kLongestRetryMs);
}

void TargetChannel::sendAvailability()
{
    // Read once, since a reading thread may change it meanwhile: what is sent and what is noted as
    // sent stay the same value.
    const Availability wanted = m_available;
    if (wanted == Unknown || wanted == m_availabilitySent)
        return;
    if (m_session->publish(m_topics.availability, wanted == Online ? kOnlinePayload : kOfflinePayload, true))
        m_availabilitySent = wanted;
}

void TargetChannel::sendQueued()
{
    const int room = kInFlight - int(m_inFlight.size());
    if (room <= 0)
        return;
    for (const SpoolQueue::Entry &entry : m_queue.after(m_handedUpTo, room)) {
        const std::optional<int> id = m_session->publish(m_topics.state, entry.payload, false);
        // The mark stays at the last record taken, so the next round begins with the refused one
        // and order holds.
        if (!id)
            return;
        m_inFlight[*id] = entry.sequence;
        m_handedUpTo = entry.sequence;
    }
}

void TargetChannel::goOffline()
{
    // Set first, so that later service() rounds do not announce "online" again. Without a
    // connection no id is stored, and offlineAcknowledged() is true at once.
    m_available = Offline;
    if (!isConnected())
        return;
    if (const std::optional<int> id = m_session->publish(m_topics.availability, kOfflinePayload, true))
        m_offlineMessage = *id;
    m_availabilitySent = Offline;
}

void TargetChannel::disconnect()
{
    if (m_session)
        m_session->disconnect();
}
} // namespace publish
