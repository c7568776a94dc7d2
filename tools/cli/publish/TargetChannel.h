#pragma once

#include "MqttSession.h"
#include "SpoolQueue.h"
#include "Topics.h"

#include <QDeadlineTimer>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace publish {
// One target on the broker: its queue of records, its own connection,
// whose last will says "offline" on the target's availability topic, and
// what the availability topic should say. The reading threads keep
// records and set the availability; the sending thread does all the rest.
class TargetChannel {
public:
    enum class Change { None, Connected, Lost };

    // `announcements` are sent (retained) at every connection.
    TargetChannel(const TargetTopics &topics, const MqttSettings &settings, const std::vector<Message> &announcements,
                  const QString &queueFolder, int queueLimit);

    const TargetTopics &topics() const { return m_topics; }
    SpoolQueue &queue() { return m_queue; }
    enum Availability { Unknown, Online, Offline };
    // Whether the display answers, sent (retained) as soon as connected;
    // returns what it was.
    Availability setAvailable(bool available) { return m_available.exchange(available ? Online : Offline); }

    // Sending thread only.
    // Starts a connection when there is none and its retry is due.
    void connectWhenDue();
    // -1 when there is no connection under way.
    int socket() const;
    bool wantsToWrite() const;
    // Services the connection, then hands the broker what is queued and
    // the availability when it changed.
    Change service(bool readable, bool writable);
    const QString &error() const { return m_error; }
    bool isConnected() const { return m_session && m_session->isConnected(); }
    // Says "offline" (retained) and waits for nothing: the caller services
    // until offlineAcknowledged() or its time is up, then disconnects.
    void goOffline();
    bool offlineAcknowledged() const { return m_offlineMessage < 0; }
    void disconnect();

private:
    void connected();
    void lost();
    void sendQueued();
    void sendAvailability();

    const TargetTopics m_topics;
    const MqttSettings m_settings;
    const std::vector<Message> m_announcements;
    SpoolQueue m_queue;
    std::unique_ptr<MqttSession> m_session;
    QDeadlineTimer m_connectBy;      // a connection not accepted by then is given up
    QDeadlineTimer m_retryAt{0};
    int m_retryMs;
    QString m_error;
    std::atomic<Availability> m_available{Unknown};
    Availability m_availabilitySent = Unknown;
    // The records handed to the session, by message id, and the last one
    // handed: after a loss every record not acknowledged goes again, in order.
    std::map<int, quint64> m_inFlight;
    quint64 m_handedUpTo = 0;
    int m_offlineMessage = -1;
};
} // namespace publish
