#pragma once

#include "link/Transport.h"

#include "FaultInjector.h"
#include "ZavDevice.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// The simulated display's device core reached in process: the transports
// it makes hand each request frame straight to the device and give back
// its reply (or nothing), with no port, no timing and no other process.
// For quick, deterministic tests of device operations; the pseudo-terminal
// and TCP tests prove the real transports.
class LoopbackDevice {
public:
    explicit LoopbackDevice(uint8_t addressByte = 0xE1);

    zavsim::ZavDevice device;
    // Applied to every reply; silent, absent, corrupt, ...
    void setFaults(const zavsim::FaultOptions &options, uint32_t seed = 1);
    // Opening fails with this text while it is not empty.
    QString openError;
    // After this many requests sending fails as a lost link would (never
    // when negative).
    int loseLinkAfter = -1;
    // Sees every request with the device's reply and returns what goes
    // back instead (a reply the device core cannot be made to give).
    std::function<QByteArray(const QByteArray &request, const QByteArray &reply)> replyFilter;
    // A short reply as the device sends it, trailing carriage return included.
    static QByteArray shortReply(uint8_t address, uint8_t command, uint8_t index, uint16_t value);

    // What went over the link: every request frame, and how often it opened.
    QList<QByteArray> requests;
    int opens = 0;
    bool isOpen = false;

    // For DeviceLink::setTransportFactory.
    TransportFactory factory();

private:
    friend class LoopbackTransport;
    QByteArray exchange(const QByteArray &request);

    zavsim::FaultInjector m_faults;
};
