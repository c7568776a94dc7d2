/*
 * Builds two fixed pages by formula, so that every run gets the same bytes. The checksum goes in
 * last, since it covers every byte before it.
 */
#include "TestPages.h"

#include "image/ProgramPageLayout.h"

using namespace programpage;

namespace testpages {
namespace {
void setChecksum(PageBuffer &page)
{
    // With the checksum included, the XOR over the whole page comes out as 0.
    uint8_t x = 0;
    for (int i = 0; i < kPageSize - 1; ++i)
        x ^= page[size_t(i)];
    page[kPageSize - 1] = x;
}
} // namespace

PageBuffer programPage()
{
    PageBuffer page{};
    const char *const texts[kTextCount] = {"VARTO",  "",         "T",        "T ERR",       "RH",
                                           "RH ERR", "EMC",      "EMC ERR",  "KILN 1 DRYING", "OPEN DOOR",
                                           "PINE",   "OAK 32MM", "CALL 555", "SERVICE DUE"};
    for (int i = 0; i < kTextCount; ++i)
        StoreFixedText(page, kTextSlots[size_t(i)], texts[i], kTextSlots[size_t(i)].width);
    for (int p = 0; p < kProgramCount; ++p) {
        ProgramRecord record;
        record.Enable = uint8_t(p % 3 != 2);
        // Shifted by three so that program and text numbers differ: p = 0 takes text 3, p = 9
        // wraps to text 0.
        record.StringIndex = uint8_t((p + 3) % 12);
        record.EffectIn = uint8_t(p % 6);
        record.EffectOut = uint8_t((p * 5 + 1) % 6);
        record.Duration = uint8_t(4 + 7 * p);
        record.Condition = uint8_t(p % 7);
        record.Cond = {uint8_t(20 + p), uint8_t(p * 4), uint8_t(90 - p), uint8_t(p)};
        SetProgram(page, p, record);
    }
    page[kChangedMarker] = 255;
    setChecksum(page);
    return page;
}

PageBuffer charsetPage()
{
    PageBuffer page{};
    // Without i / 5 the second 256 bytes would repeat the first; with it byte 0 is 0 and byte 256
    // is 51.
    for (int i = 0; i < kPageSize - 1; ++i)
        page[size_t(i)] = uint8_t((i * 37 + i / 5) % 256);
    setChecksum(page);
    return page;
}

QByteArray bytes(const PageBuffer &page)
{
    return bytes(page.data());
}

QByteArray bytes(const uint8_t *page)
{
    return QByteArray(reinterpret_cast<const char *>(page), kPageSize);
}

} // namespace testpages
