/*
 * Spoils finished replies on purpose, driven by the options and a seeded generator, so the same
 * seed and calls give the same faults. apply can combine several faults in one reply, while
 * echoIndex changes only the index and draws nothing at random.
 */
#include "FaultInjector.h"

#include "ZavWire.h"

namespace zavsim {

FaultInjector::FaultInjector(const FaultOptions &options, uint32_t seed)
    : m_options(options), m_random(seed)
{
}

bool FaultInjector::chance(double rate)
{
    // A fault that is switched off draws no number, so it does not shift the random sequence of
    // the others.
    if (rate <= 0)
        return false;
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_random) < rate;
}

QByteArray FaultInjector::apply(const QByteArray &reply)
{
    if (reply.isEmpty() || m_options.silent)
        return {};
    if (m_ignored < m_options.absentRequests) {
        ++m_ignored;
        return {};
    }
    QByteArray out = reply;
    const int n = out.size();
    // Every reply ends in checksum (two characters), ETX and the trailer.
    const int sumPos = n - 4;
    if (chance(m_options.wrongAddressRate))
        out[1] = char(uint8_t(out[1]) ^ 0x80);
    if (chance(m_options.wrongEchoRate)) {
        // Flipping the same bit in the command and in the checksum keeps the two consistent, so
        // only the echo is wrong.
        const uint8_t command = getByte(out, 2) ^ 0x01;
        const uint8_t sum = getByte(out, sumPos) ^ 0x01;
        QByteArray chars;
        putByte(chars, command);
        out.replace(2, 2, chars);
        chars.clear();
        putByte(chars, sum);
        out.replace(sumPos, 2, chars);
    }
    if (chance(m_options.corruptRate)) {
        QByteArray chars;
        putByte(chars, getByte(out, sumPos) ^ 0x5A);
        out.replace(sumPos, 2, chars);
    }
    // Cutting comes last, since the steps above need the checksum at its place. At least one byte
    // stays and at least one goes.
    if (chance(m_options.truncateRate))
        out.truncate(std::uniform_int_distribution<int>(1, n - 1)(m_random));
    return out;
}

QByteArray FaultInjector::echoIndex(const QByteArray &request, const QByteArray &reply) const
{
    if (reply.size() != ShortReplyLength)
        return reply;
    const uint8_t index = getByte(reply, 4);
    uint8_t echo = index;
    if (m_options.ackIndexZero && getByte(reply, 2) == ComPutFlash && request.size() == BlockWriteRequestLength)
        echo = 0;
    else if (m_options.readIndexOther && request.size() == ShortRequestLength)
        echo = index ^ 0x40;
    if (echo == index)
        return reply;
    QByteArray out = reply;
    const int sumPos = ShortReplyLength - 4;
    QByteArray chars;
    putByte(chars, echo);
    out.replace(4, 2, chars);
    chars.clear();
    // XOR takes the old index out of the checksum and puts the new one in: 0x05 echoed as 0x45
    // changes it by 0x40.
    putByte(chars, getByte(out, sumPos) ^ index ^ echo);
    out.replace(sumPos, 2, chars);
    return out;
}

} // namespace zavsim
