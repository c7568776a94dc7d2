#pragma once

#include "DeviceClock.h"
#include "KilnModel.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <functional>

namespace zavsim {

// The simulated ZAV display: a request frame in, the reply bytes out (the
// trailing carriage return included), or nothing when the device stays
// silent: another address, a bad checksum, a length or command it does not
// know. No input or output of its own.
class ZavDevice {
public:
    static constexpr int ParamCount = 9;
    static constexpr int FlashSize = 16384;
    static constexpr int BlockCount = 64;
    static constexpr uint8_t Signature = 33;
    static constexpr uint8_t ProbeErrorBit = 0x10;

    explicit ZavDevice(uint8_t addressByte = 0xE1);

    QByteArray handleRequest(const QByteArray &request);

    uint8_t addressByte() const { return m_address; }

    uint8_t param(int index) const { return m_params[size_t(index)]; }
    // Stores a setting the way a write over the wire does: clamped to the
    // setting's range; the identity and version bytes are read-only.
    // Returns the value now held.
    uint8_t writeParam(int index, uint16_t value);

    // Milliseconds of a steady clock; drives the device clock and the probes.
    void setTimeSource(std::function<int64_t()> nowMs);
    DeviceClock &clock() { return m_clock; }
    KilnModel &kiln() { return m_kiln; }
    void setProbeFault(bool fault) { m_probeFault = fault; }

    // Readings as the device reports them: signed tenths, and the state byte.
    int16_t measurement(int index);
    uint8_t probeState() const { return m_probeFault ? ProbeErrorBit : 0; }

    QByteArray &flash() { return m_flash; }
    const QByteArray &flash() const { return m_flash; }
    // Called after every accepted block write.
    std::function<void()> flashWritten;

    // The factory contents: erased flash (0xFF) with a character set on
    // page 28 and display programs and texts on page 29.
    static QByteArray defaultFlash();
    static constexpr int CharsetPage = 28;
    static constexpr int ProgramPage = 29;

private:
    QByteArray shortReply(uint8_t command, uint8_t index, uint16_t value) const;
    QByteArray blockReply(uint8_t block) const;
    QByteArray shortRead(uint8_t command, uint8_t index);
    QByteArray shortWrite(uint8_t command, uint8_t index, uint16_t value);
    QByteArray blockWrite(uint8_t block, const QByteArray &request);
    void tick();

    uint8_t m_address;
    std::array<uint8_t, ParamCount> m_params;
    std::function<int64_t()> m_now;
    int64_t m_startMs = 0;
    DeviceClock m_clock;
    KilnModel m_kiln;
    bool m_probeFault = false;
    QByteArray m_flash;
};

} // namespace zavsim
