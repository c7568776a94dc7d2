/*
 * Copies blocks and whole pages between the flash image and the callers' buffers, and computes
 * page checksums in place.
 */
#include "image/ConfigImage.h"

#include <algorithm>

void ConfigImage::CopyBlockFromImage(BlockBuffer &block, int pageNumber, int offset) const
{
    // The offset counts bytes; offset + kBlockSize must not exceed kPageSize, or the block runs
    // into the next page.
    const uint8_t *from = page(pageNumber) + offset;
    std::copy(from, from + kBlockSize, block.begin());
}

void ConfigImage::CopyBlockToImage(const BlockBuffer &block, int pageNumber, int offset)
{
    std::copy(block.begin(), block.end(), page(pageNumber) + offset);
}

void ConfigImage::ReadImagePage(int pageNumber, PageBuffer &destination) const
{
    std::copy(page(pageNumber), page(pageNumber) + kPageSize, destination.begin());
}

void ConfigImage::WriteImagePage(int pageNumber, const PageBuffer &source)
{
    std::copy(source.begin(), source.end(), page(pageNumber));
}

void ConfigImage::PageChecksum(int pageNumber, int start, int end)
{
    uint8_t *bytes = page(pageNumber);
    uint8_t x = 0;
    // The old checksum at end stays out of the sum, so repeating the call gives the same byte.
    for (int i = start; i < end; ++i)
        x ^= bytes[i];
    bytes[end] = x;
}

void ConfigImage::Fill(uint8_t value)
{
    EEBuffer.fill(value);
}
