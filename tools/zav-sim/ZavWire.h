#pragma once

#include <QByteArray>
#include <cstdint>

// The device's side of the wire: requests arrive as SOH .. EOT, replies leave
// as STX .. ETX followed by one carriage return. Numbers travel as nibble
// characters (0x30 OR nibble, high nibble first); the address byte is raw.
namespace zavsim {

constexpr uint8_t SOH = 0x01;
constexpr uint8_t STX = 0x02;
constexpr uint8_t ETX = 0x03;
constexpr uint8_t EOT = 0x04;
constexpr uint8_t ReplyTrailer = 0x0D;

constexpr uint8_t ComParam = 0;
constexpr uint8_t ComMeasure = 48;
constexpr uint8_t ComTimePC = 80;
constexpr uint8_t ComGetFlash = 241;
constexpr uint8_t ComPutFlash = 242;

constexpr uint8_t DefaultAddressMask = 0xE0;

// Request lengths: short read / block read, short write, block write.
constexpr int ShortRequestLength = 9;
constexpr int ShortWriteRequestLength = 13;
constexpr int BlockWriteRequestLength = 521;
// Reply lengths on the wire, the trailing carriage return included.
constexpr int ShortReplyLength = 14;
constexpr int BlockReplyLength = 522;

// Appends a byte as two nibble characters.
inline void putByte(QByteArray &out, uint8_t b)
{
    out.append(char(0x30 | (b >> 4)));
    out.append(char(0x30 | (b & 0x0F)));
}

inline void putWord(QByteArray &out, uint16_t w)
{
    putByte(out, uint8_t(w >> 8));
    putByte(out, uint8_t(w & 0xFF));
}

// Only the low four bits of a nibble character count.
inline uint8_t getByte(const QByteArray &in, int pos)
{
    return uint8_t(((uint8_t(in[pos]) & 0x0F) << 4) | (uint8_t(in[pos + 1]) & 0x0F));
}

inline uint16_t getWord(const QByteArray &in, int pos)
{
    return uint16_t((getByte(in, pos) << 8) | getByte(in, pos + 2));
}

} // namespace zavsim
