#pragma once

#include <QByteArray>
#include <cstdint>
#include <random>

namespace zavsim {

// Ways the simulated device misbehaves. Rates are probabilities per reply,
// 0 to 1.
struct FaultOptions {
    bool silent = false;           // never answers
    int absentRequests = 0;        // ignores this many requests before answering
    double corruptRate = 0;        // checksum wrong
    double truncateRate = 0;       // reply cut short
    double wrongEchoRate = 0;      // command echo wrong (checksum kept consistent)
    double wrongAddressRate = 0;   // address byte with bit 7 flipped
    // Index echoes a display may choose freely: every block-write
    // acknowledgement names index 0; every short read's reply names
    // another index than the one asked (the index XOR 0x40).
    bool ackIndexZero = false;
    bool readIndexOther = false;
};

// Turns the device's correct reply into what goes on the wire.
class FaultInjector {
public:
    explicit FaultInjector(const FaultOptions &options = {}, uint32_t seed = 1);

    // Empty when the device stays silent.
    QByteArray apply(const QByteArray &reply);
    // The reply to `request` with the index echo the options choose (the
    // checksum kept right); unchanged without those options.
    QByteArray echoIndex(const QByteArray &request, const QByteArray &reply) const;

private:
    bool chance(double rate);

    FaultOptions m_options;
    int m_ignored = 0;
    std::mt19937 m_random;
};

} // namespace zavsim
