/*
 * Decodes one request frame, acts on the device state and builds the reply bytes. handleRequest()
 * checks framing, address, length and checksum before anything is changed, then hands over to the
 * short or block methods, which work on the parameters, the clock, the kiln model and the flash.
 * Short requests first bring the clock up to the present through tick(). An empty result means
 * silence.
 */
#include "ZavDevice.h"

#include "ZavWire.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace zavsim {

namespace {

struct ParamRange {
    int low, high;
};
// Settings 3..8: SpeedBright, SpeedScroll, MaxBright, DelayTX, TimeOutRX, SendCR.
constexpr ParamRange kSettingRanges[6] = {{10, 200}, {10, 200}, {0, 11}, {0, 100}, {0, 100}, {0, 1}};

int64_t steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Rounds to the nearest tenth and clamps before narrowing, so a value outside the 16-bit range
// cannot wrap: 23.46 gives 235, 4000.0 gives 32767.
int16_t tenths(double v)
{
    return int16_t(std::clamp(std::lround(v * 10.0), -32768L, 32767L));
}

} // namespace

ZavDevice::ZavDevice(uint8_t addressByte)
    : m_address(addressByte),
      // ID, Version, Revision (shown as 1.05), then the six settings.
      m_params{Signature, 100, 5, 20, 75, 8, 15, 20, 1},
      m_now(steadyMs),
      m_flash(defaultFlash())
{
    m_startMs = m_now();
    m_clock.setDateTime(QDateTime::currentDateTime(), m_startMs);
}

void ZavDevice::setTimeSource(std::function<int64_t()> nowMs)
{
    // Start time and clock are set again because values of the old and the new source cannot be
    // compared; elapsed time starts over at 0.
    m_now = std::move(nowMs);
    m_startMs = m_now();
    m_clock.setDateTime(QDateTime::currentDateTime(), m_startMs);
}

void ZavDevice::tick()
{
    m_clock.advanceTo(m_now());
}

// index must be 0..8, which shortWrite() checks: the last line reads the array for read-only
// entries too. For index 3 the value 500 is stored as 200, and 5 as 10.
uint8_t ZavDevice::writeParam(int index, uint16_t value)
{
    if (index >= 3 && index < ParamCount) {
        const ParamRange r = kSettingRanges[index - 3];
        m_params[size_t(index)] = uint8_t(std::clamp(int(value), r.low, r.high));
    }
    return m_params[size_t(index)];
}

int16_t ZavDevice::measurement(int index)
{
    const KilnModel::Reading r = m_kiln.at(m_now() - m_startMs);
    switch (index) {
    case 0:
        return tenths(r.temperature);
    case 1:
        return tenths(r.humidity);
    case 2:
        return tenths(r.emc);
    default:
        return probeState();
    }
}

QByteArray ZavDevice::handleRequest(const QByteArray &request)
{
    const int n = request.size();
    // The length test comes first, since the others read fixed positions and the last byte.
    if (n < ShortRequestLength || uint8_t(request[0]) != SOH || uint8_t(request[n - 1]) != EOT
        || uint8_t(request[1]) != m_address)
        return {};
    const uint8_t command = getByte(request, 2);
    const uint8_t index = getByte(request, 4);
    // The checksum is the XOR of command, index and data, without the address. Reading index 2 of
    // command 48 gives 0x30 ^ 0x02 = 0x32.
    uint8_t sum = command ^ index;

    switch (n) {
    case ShortRequestLength:
        if (getByte(request, 6) != sum)
            return {};
        tick();
        return command == ComGetFlash ? blockReply(index) : shortRead(command, index);
    case ShortWriteRequestLength: {
        const uint16_t value = getWord(request, 6);
        sum ^= uint8_t(value >> 8) ^ uint8_t(value);
        if (getByte(request, 10) != sum)
            return {};
        tick();
        return shortWrite(command, index, value);
    }
    // The 256 data bytes fill positions 6 to 517 as nibble pairs, so the checksum sits at 518 and
    // EOT at 520.
    case BlockWriteRequestLength:
        for (int i = 0; i < 256; ++i)
            sum ^= getByte(request, 6 + 2 * i);
        if (getByte(request, 518) != sum || command != ComPutFlash)
            return {};
        return blockWrite(index, request);
    default:
        return {};
    }
}

QByteArray ZavDevice::shortReply(uint8_t command, uint8_t index, uint16_t value) const
{
    QByteArray out;
    out.reserve(ShortReplyLength);
    out.append(char(STX));
    out.append(char(m_address));
    putByte(out, command);
    putByte(out, index);
    putWord(out, value);
    putByte(out, uint8_t(command ^ index ^ (value >> 8) ^ (value & 0xFF)));
    out.append(char(ETX));
    out.append(char(ReplyTrailer));
    return out;
}

QByteArray ZavDevice::blockReply(uint8_t block) const
{
    if (block >= BlockCount)
        return {};
    QByteArray out;
    out.reserve(BlockReplyLength);
    out.append(char(STX));
    out.append(char(m_address));
    putByte(out, ComGetFlash);
    putByte(out, block);
    uint8_t sum = ComGetFlash ^ block;
    for (int i = 0; i < 256; ++i) {
        // Block 28 starts at offset 7168. The flash has to hold 16384 bytes for the last block;
        // main() refuses a flash file of another size.
        const uint8_t b = uint8_t(m_flash[block * 256 + i]);
        putByte(out, b);
        sum ^= b;
    }
    putByte(out, sum);
    out.append(char(ETX));
    out.append(char(ReplyTrailer));
    return out;
}

QByteArray ZavDevice::shortRead(uint8_t command, uint8_t index)
{
    switch (command) {
    case ComParam:
        return index < ParamCount ? shortReply(command, index, m_params[index]) : QByteArray();
    case ComMeasure:
        // A negative reading travels as two's complement: -5.0 is -50 tenths, sent as 0xFFCE.
        return index <= 3 ? shortReply(command, index, uint16_t(measurement(index))) : QByteArray();
    case ComTimePC:
        return index < DeviceClock::FieldCount ? shortReply(command, index, m_clock.fieldBcd(index))
                                               : QByteArray();
    default:
        return {};
    }
}

QByteArray ZavDevice::shortWrite(uint8_t command, uint8_t index, uint16_t value)
{
    switch (command) {
    case ComParam:
        if (index >= ParamCount)
            return {};
        // The reply carries the value now held, so the sender can see a clamped or refused write.
        return shortReply(command, index, writeParam(index, value));
    case ComTimePC:
        if (index >= DeviceClock::FieldCount)
            return {};
        // The BCD byte is the low byte; a rejected field answers what it holds.
        if (value <= 0xFF)
            m_clock.writeFieldBcd(index, uint8_t(value));
        return shortReply(command, index, m_clock.fieldBcd(index));
    case ComMeasure:
        // Readings cannot be written: the reply carries the reading.
        return shortRead(command, index);
    default:
        return {};
    }
}

QByteArray ZavDevice::blockWrite(uint8_t block, const QByteArray &request)
{
    if (block >= BlockCount)
        return {};
    for (int i = 0; i < 256; ++i)
        m_flash[block * 256 + i] = char(getByte(request, 6 + 2 * i));
    // Called after the whole block is stored, so a listener that saves the flash sees no
    // half-written block.
    if (flashWritten)
        flashWritten();
    return shortReply(ComPutFlash, block, 0);
}

} // namespace zavsim
