#pragma once

#include "MqttSession.h"
#include "Output.h"
#include "TargetChannel.h"

#include <QHash>
#include <QList>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

struct Target;

namespace publish {
struct PublishSettings {
    MqttSettings mqtt;          // clientId: the publisher's; each target's connection adds "-NAME"
    QString prefix;
    bool haDiscovery = false;
    QString queueRoot;          // the targets' queues lie in QUEUEROOT/NAME
    int queueLimit = 0;
};

// The targets' records on their way to the broker: the reading threads
// keep them (keep(), failed()), one sending thread connects each target,
// hands its queue to the broker in order and its availability, and tries
// again after a loss. From construction to destruction the targets'
// queues are held; the destructor says every target offline, waits a
// little for the broker to take it and disconnects.
class Publisher {
public:
    // Opens every target's queue; a file error when one cannot be.
    Publisher(const PublishSettings &settings, const QList<Target> &targets);
    ~Publisher();
    Publisher(const Publisher &) = delete;
    Publisher &operator=(const Publisher &) = delete;

    void start();
    // A record of a display that answered (a file error when it cannot be kept).
    void keep(const Target &target, const QByteArray &record);
    // A display that did not answer: its record, and offline.
    void failed(const Target &target, const QByteArray &record, const QString &error);
    // Waits until every queue is empty, at most ms or until a stop is
    // asked for; returns how many records are still queued.
    int drain(int ms);
    // The folder every target's queue lies in.
    const QString &queueRoot() const { return m_settings.queueRoot; }

private:
    TargetChannel &channelOf(const Target &target);
    void queue(TargetChannel &channel, const QByteArray &record);
    void send();
    // Polls every connection for up to waitMs and services each.
    void serviceAll(int waitMs);
    void reachable(bool yes, const QString &reason);
    void wake();

    const PublishSettings m_settings;
    MqttLibrary m_library;
    std::vector<std::unique_ptr<TargetChannel>> m_channels;
    QHash<QString, TargetChannel *> m_byName;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::atomic<bool> m_stopping{false};
    // A std::thread, for its join: it returns once the thread's own ends
    // have run too (the TLS library frees its per-thread state there),
    // where QThread::wait() may return before them.
    std::thread m_sender;
    Output m_log{false, false};
    int m_reachable = -1;    // the broker as last said: -1 not yet, 0 no, 1 yes
};
} // namespace publish
