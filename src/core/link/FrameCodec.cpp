/*
 * Builds requests and decodes replies at fixed positions in the caller's buffer, for 16-bit values
 * and 256-byte blocks. The builders gather the checksum while writing and return the length to
 * send. The parsers check start, address and command before the payload, and return the first
 * mismatch found. No state is kept between calls.
 */
#include "link/FrameCodec.h"

namespace {
// The checks every reply starts with: STX, the device's address, the command's echo.
FrameStatus checkReplyStart(const FrameBuffer &frame, uint8_t address, uint8_t command)
{
    if (frame[0] != STX)
        return FrameNoStx;
    if (frame[1] != address)
        return FrameBadAddress;
    if (DecodeByte(&frame[2]) != command)
        return FrameBadEcho;
    return FrameAccepted;
}
} // namespace

int BuildShortRequest(FrameBuffer &frame, uint8_t address, uint8_t command, uint8_t index, uint16_t value,
                      bool withValue)
{
    frame[0] = SOH;
    frame[1] = address;
    EncodeByte(&frame[2], command);
    EncodeByte(&frame[4], index);
    uint8_t checksum = command ^ index;
    int at = 6;
    if (withValue) {
        // The value 0x1234 splits into 0x12 and 0x34 and travels as 0x31 0x32 0x33 0x34.
        const uint8_t high = uint8_t(value >> 8);
        const uint8_t low = uint8_t(value & 0xFF);
        EncodeByte(&frame[at], high);
        EncodeByte(&frame[at + 2], low);
        checksum ^= high ^ low;
        at += 4;
    }
    EncodeByte(&frame[at], checksum);
    frame[at + 2] = EOT;
    // 9 bytes without a value, 13 with one.
    return at + 3;
}

FrameStatus ParseShortReply(const FrameBuffer &frame, uint16_t &value, uint8_t address, uint8_t command, uint8_t index,
                    bool checkIndex)
{
    if (const FrameStatus result = checkReplyStart(frame, address, command); result != FrameAccepted)
        return result;
    const uint8_t echoedIndex = DecodeByte(&frame[4]);
    if (checkIndex && echoedIndex != index)
        return FrameBadEcho;
    const uint8_t high = DecodeByte(&frame[6]);
    const uint8_t low = DecodeByte(&frame[8]);
    // Stored before the checksum is tested, so the caller may use it only after FrameAccepted.
    value = uint16_t((high << 8) | low);
    // Uses the echoed index, not the requested one, so a reply with an unchecked index can still
    // pass.
    if ((command ^ echoedIndex ^ high ^ low ^ DecodeByte(&frame[10])) != 0)
        return FrameBadChecksum;
    return frame[12] == ETX ? FrameAccepted : FrameNoEtx;
}

int BuildBlockRequest(FrameBuffer &frame, const BlockBuffer &block, uint8_t blockNumber, uint8_t address,
                      uint8_t command, bool withData)
{
    frame[0] = SOH;
    frame[1] = address;
    EncodeByte(&frame[2], command);
    EncodeByte(&frame[4], blockNumber);
    uint8_t checksum = command ^ blockNumber;
    int at = 6;
    if (withData) {
        for (uint8_t byte : block) {
            EncodeByte(&frame[at], byte);
            checksum ^= byte;
            at += 2;
        }
    }
    EncodeByte(&frame[at], checksum);
    frame[at + 2] = EOT;
    // With data, 6 + 512 + 3 = 521 bytes.
    return at + 3;
}

FrameStatus ParseBlockReply(const FrameBuffer &frame, BlockBuffer &block, uint8_t &page, uint8_t address, uint8_t command,
                    bool withData)
{
    if (const FrameStatus result = checkReplyStart(frame, address, command); result != FrameAccepted)
        return result;
    const uint8_t blockNumber = DecodeByte(&frame[4]);
    // Two blocks make a page: block 5 is in page 2, block 63 in page 31, and block 64 is refused.
    page = uint8_t(blockNumber >> 1);
    if (page >= kPageCount)
        return FrameBadPage;
    uint8_t checksum = command ^ blockNumber;
    int at = 6;
    if (withData) {
        // The block is overwritten before its checksum is known; after a refusal its content must
        // not be used.
        for (uint8_t &byte : block) {
            byte = DecodeByte(&frame[at]);
            checksum ^= byte;
            at += 2;
        }
    }
    if ((checksum ^ DecodeByte(&frame[at])) != 0)
        return FrameBadChecksum;
    return frame[at + 2] == ETX ? FrameAccepted : FrameNoEtx;
}
