#include "Publisher.h"

#include "HaDiscovery.h"
#include "Invocation.h"
#include "StopSignal.h"

#include <QDeadlineTimer>

#include <algorithm>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

namespace publish {
namespace {
// Keep-alives and retries are looked at this often when nothing happens.
constexpr int kIdlePollMs = 250;
// What a stop waits at most for the broker to take the targets' "offline".
constexpr int kGoodbyeMs = 2000;
constexpr int kDrainStepMs = 20;

// Each target holds about four descriptors (its connection, libmosquitto's
// wake-up pair, its locked queue folder) besides its port: a fleet of a
// few hundred needs more than the usual soft limit of 1024.
void allowAllDescriptors()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}
} // namespace

Publisher::Publisher(const PublishSettings &settings, const QList<Target> &targets)
    : m_settings(settings)
{
    allowAllDescriptors();
    for (const Target &target : targets) {
        const TargetTopics topics = topicsFor(settings.prefix, topicName(target));
        MqttSettings mqtt = settings.mqtt;
        mqtt.clientId += QLatin1Char('-') + topics.name;
        mqtt.willTopic = topics.availability;
        mqtt.willPayload = QByteArrayLiteral("offline");
        m_channels.push_back(std::make_unique<TargetChannel>(topics, mqtt,
                                                             settings.haDiscovery
                                                                 ? haDiscoveryConfigs(topics, settings.mqtt.clientId)
                                                                 : std::vector<Message>(),
                                                             settings.queueRoot + QLatin1Char('/') + folderName(topics.name),
                                                             settings.queueLimit));
        m_byName.insert(topics.name, m_channels.back().get());
    }
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
        m_wakeRead = fds[0];
        m_wakeWrite = fds[1];
    }
}

Publisher::~Publisher()
{
    if (m_sender.joinable()) {
        m_stopping = true;
        wake();
        m_sender.join();
    }
    for (const int fd : {m_wakeRead, m_wakeWrite})
        if (fd >= 0)
            ::close(fd);
}

void Publisher::start()
{
    m_sender = std::thread([this] { send(); });
}

TargetChannel &Publisher::channelOf(const Target &target)
{
    return *m_byName.value(topicName(target));
}

void Publisher::queue(TargetChannel &channel, const QByteArray &record)
{
    if (channel.queue().append(record))
        m_log.note(QStringLiteral("%1: the queue is full (%2 readings): the oldest was dropped, %3 so far")
                       .arg(channel.topics().name, QString::number(m_settings.queueLimit),
                            QString::number(channel.queue().dropped())));
    wake();
}

void Publisher::keep(const Target &target, const QByteArray &record)
{
    TargetChannel &channel = channelOf(target);
    queue(channel, record);
    if (channel.setAvailable(true) == TargetChannel::Offline)
        m_log.note(QStringLiteral("%1: the display answers again").arg(channel.topics().name));
}

void Publisher::failed(const Target &target, const QByteArray &record, const QString &error)
{
    TargetChannel &channel = channelOf(target);
    // Said once, not at every period it stays away.
    if (channel.setAvailable(false) != TargetChannel::Offline)
        m_log.note(QStringLiteral("%1: offline: %2").arg(channel.topics().name, error));
    queue(channel, record);
}

int Publisher::drain(int ms)
{
    const QDeadlineTimer deadline(ms);
    auto left = [this] {
        int records = 0;
        for (const auto &channel : m_channels)
            records += channel->queue().size();
        return records;
    };
    while (left() > 0 && !deadline.hasExpired() && stopsignal::sleepFor(kDrainStepMs)) {
    }
    return left();
}

// The sending thread: one poll over every connection's socket and the
// wake-up pipe, then each connection serviced.
void Publisher::send()
{
    while (!m_stopping) {
        for (const auto &channel : m_channels)
            channel->connectWhenDue();
        serviceAll(kIdlePollMs);
    }
    // Goodbye: every connected target says offline (the clean disconnect
    // keeps the broker from sending the will), for a bounded time.
    for (const auto &channel : m_channels)
        channel->goOffline();
    const QDeadlineTimer deadline(kGoodbyeMs);
    auto saidOffline = [this] {
        for (const auto &channel : m_channels)
            if (!channel->offlineAcknowledged())
                return false;
        return true;
    };
    while (!saidOffline() && !deadline.hasExpired())
        serviceAll(int(std::min<qint64>(kIdlePollMs, deadline.remainingTime())));
    // A goodbye is written at once; one more look sends what is left.
    for (const auto &channel : m_channels)
        channel->disconnect();
    serviceAll(0);
}

void Publisher::serviceAll(int waitMs)
{
    // fds[i + 1] is channel i's socket, or -1 (poll skips it).
    std::vector<pollfd> fds{{m_wakeRead, POLLIN, 0}};
    for (const auto &channel : m_channels)
        fds.push_back({channel->socket(), short(POLLIN | (channel->wantsToWrite() ? POLLOUT : 0)), 0});
    ::poll(fds.data(), nfds_t(fds.size()), waitMs);
    char drained[64];
    while (::read(m_wakeRead, drained, sizeof drained) > 0) {
    }
    // Every connection is serviced, the quiet ones too: they are kept
    // alive, and hand over what was queued meanwhile.
    for (size_t i = 0; i < m_channels.size(); ++i) {
        const short events = fds[i + 1].revents;
        switch (m_channels[i]->service((events & (POLLIN | POLLHUP | POLLERR)) != 0, (events & POLLOUT) != 0)) {
        case TargetChannel::Change::Connected:
            reachable(true, QString());
            break;
        case TargetChannel::Change::Lost:
            reachable(false, m_channels[i]->error());
            break;
        case TargetChannel::Change::None:
            break;
        }
    }
}

// Said when it changes, not per target: with many targets the broker
// comes and goes for all of them at once.
void Publisher::reachable(bool yes, const QString &reason)
{
    // The goodbye's own disconnects are no news.
    if (m_reachable == int(yes) || m_stopping)
        return;
    if (yes)
        m_log.note(QStringLiteral("publishing to %1%2").arg(m_settings.mqtt.broker.text(),
                                                           m_reachable == 0 ? QStringLiteral(" again") : QString()));
    else
        m_log.note(QStringLiteral("the broker at %1 cannot be reached (%2); the readings are kept in %3 until it can")
                       .arg(m_settings.mqtt.broker.text(), reason, m_settings.queueRoot));
    m_reachable = int(yes);
}

void Publisher::wake()
{
    const char byte = 1;
    // A full pipe wakes the thread as well.
    [[maybe_unused]] const ssize_t written = ::write(m_wakeWrite, &byte, 1);
}
} // namespace publish
