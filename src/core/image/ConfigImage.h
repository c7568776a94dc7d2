#pragma once

#include "link/FrameTypes.h"

// The in-memory copy of the device's 16 KB flash, 32 pages of 512 bytes,
// with the private page copies of the two editors. Page numbers are
// 0 to 31; callers keep that range, these routines do not check it.
struct ConfigImage {
    std::array<uint8_t, kImageSize> EEBuffer{};
    PageBuffer CharsPageCopy{};     // character set editor's copy
    PageBuffer ProgramPageCopy{};   // display program editor's copy

    uint8_t *page(int page) { return EEBuffer.data() + page * kPageSize; }
    const uint8_t *page(int page) const { return EEBuffer.data() + page * kPageSize; }

    void CopyBlockFromImage(BlockBuffer &block, int page, int offset) const;
    void CopyBlockToImage(const BlockBuffer &block, int page, int offset);
    void ReadImagePage(int page, PageBuffer &destination) const;
    void WriteImagePage(int page, const PageBuffer &source);
    // Stores at page byte `end` the XOR of page bytes start .. end-1.
    void PageChecksum(int page, int start, int end);
    // Sets every byte of the image, checksum bytes included.
    void Fill(uint8_t value);
};
