#pragma once

#include "ZavDevice.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <atomic>
#include <functional>
#include <thread>

// A simulated display inside the test process, on a pseudo-terminal of its
// own, for cases the zav-sim program cannot be told to produce: each reply
// of the device can be rewritten (or dropped) by the test before it goes
// out. It runs in a thread, so that the tool blocking on the test's thread
// still gets its answers.
class DevicePeer {
public:
    // Given the request and the device's own reply, returns what is sent;
    // an empty result sends nothing.
    using Rewrite = std::function<QByteArray(const QByteArray &request, const QByteArray &reply)>;

    DevicePeer();
    ~DevicePeer();
    DevicePeer(const DevicePeer &) = delete;
    DevicePeer &operator=(const DevicePeer &) = delete;

    // Opens the pseudo-terminal and starts serving; false when it cannot.
    bool start();
    QString ptyPath() const { return m_path; }

    // Set before the tool talks to the peer, or while it is idle.
    void setRewrite(Rewrite rewrite);
    // The device itself; touch it only while the tool is idle.
    zavsim::ZavDevice &device() { return m_device; }
    QList<QByteArray> requests() const;

    // A short reply as the device sends it (trailing carriage return included).
    static QByteArray shortReply(uint8_t address, uint8_t command, uint8_t index, uint16_t value);
    // The fields of a request: command, index (or block number).
    static uint8_t requestCommand(const QByteArray &request);
    static uint8_t requestIndex(const QByteArray &request);

private:
    void serve();

    zavsim::ZavDevice m_device;
    Rewrite m_rewrite;
    mutable QMutex m_mutex;
    QList<QByteArray> m_requests;
    int m_master = -1;
    int m_ownSlave = -1;
    QString m_path;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
