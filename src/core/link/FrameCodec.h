#pragma once

#include "link/FrameTypes.h"

#include <cstdint>

// Frames of the device protocol. Requests run SOH .. EOT, replies STX .. ETX;
// the address byte after the start byte travels raw, everything else as
// nibble characters (0x30 | nibble, high nibble first). The checksum is the
// XOR of the command, the index or block number and the value or data bytes;
// the address byte is not part of it.
//
// The builders overwrite the buffer from its first byte and return the frame
// length. The parsers read fixed positions and return a status code; they do
// not look at how many bytes were received, the caller checks that first.

constexpr uint8_t SOH = 0x01;
constexpr uint8_t STX = 0x02;
constexpr uint8_t ETX = 0x03;
constexpr uint8_t EOT = 0x04;

enum FrameStatus : uint8_t {
    FrameAccepted = 0,
    FrameNoEtx = 1,
    FrameBadChecksum = 2,
    FrameBadPage = 3,       // block reply: block number / 2 is 32 or more
    FrameBadEcho = 4,       // command echo, or index echo when checked
    FrameBadAddress = 5,
    FrameNoStx = 6,
    FrameBadLength = 7,     // set by the exchange when the byte count is wrong
};

constexpr int kShortRequestLength = 9;
constexpr int kShortValueRequestLength = 13;
constexpr int kShortReplyLength = 13;
constexpr int kBlockRequestLength = 9;
constexpr int kBlockDataRequestLength = 521;
constexpr int kBlockDataReplyLength = 521;

// One byte as two nibble characters at `out`.
inline void EncodeByte(uint8_t *out, uint8_t byte)
{
    out[0] = uint8_t(0x30 | (byte >> 4));
    out[1] = uint8_t(0x30 | (byte & 0x0F));
}

// Two characters back to a byte; only the low four bits of each count.
inline uint8_t DecodeByte(const uint8_t *in)
{
    return uint8_t(((in[0] & 0x0F) << 4) | (in[1] & 0x0F));
}

// The index or block number a reply names (positions 4 and 5).
inline uint8_t ReplyIndex(const FrameBuffer &frame)
{
    return DecodeByte(frame.data() + 4);
}

int BuildShortRequest(FrameBuffer &frame, uint8_t address, uint8_t command, uint8_t index, uint16_t value,
                      bool withValue);
[[nodiscard]] FrameStatus ParseShortReply(const FrameBuffer &frame, uint16_t &value, uint8_t address, uint8_t command, uint8_t index,
                    bool checkIndex);
int BuildBlockRequest(FrameBuffer &frame, const BlockBuffer &block, uint8_t blockNumber, uint8_t address,
                      uint8_t command, bool withData);
// page receives the block number halved once start, address and command
// passed; the half is dropped.
[[nodiscard]] FrameStatus ParseBlockReply(const FrameBuffer &frame, BlockBuffer &block, uint8_t &page, uint8_t address, uint8_t command,
                    bool withData);
