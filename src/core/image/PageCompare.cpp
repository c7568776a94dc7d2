/*
 * Compares the display's copy of a page with the image's and turns each differing place into text
 * for the operator. Both comparisons test the whole page first and return early when it is equal;
 * otherwise they walk it by rising offset and leave the bytes after the known fields to
 * compareBytes. DisplayPages keeps copies of pages seen earlier, and displayChangedSince weighs
 * such an earlier state against the present page and the one about to be written.
 */
#include "image/PageCompare.h"

#include "image/ProgramPageLayout.h"

#include <algorithm>

namespace pagecompare {

namespace {

using glyph::kGlyphBytes;
using glyph::kGlyphCount;
// The 96 glyphs of 5 bytes fill bytes 0 to 479, so byte 480 is the first that compareCharset
// reports by number.
constexpr int kGlyphsEnd = kGlyphCount * kGlyphBytes;     // 480
constexpr int kChecksumByte = kPageSize - 1;

QString hex(uint8_t value)
{
    // Padding gives one-digit values a leading zero: 10 becomes "a", then "0a", then "0A".
    return QString::number(value, 16).rightJustified(2, QLatin1Char('0')).toUpper();
}

QString byteText(uint8_t value)
{
    return QStringLiteral("$%1 (%2)").arg(hex(value)).arg(value);
}

// Bytes that the tool does not read as fields, named by their place in the
// page; `marker` is the program page's changed marker (-1 for none).
void compareBytes(PageDiff &diff, const uint8_t *display, const uint8_t *image, int from, int to, int marker)
{
    // `to` is exclusive. A marker of -1 equals no index, so no byte of the character set page is
    // called the changed marker.
    for (int i = from; i < to; ++i) {
        if (display[i] == image[i])
            continue;
        QString field = QStringLiteral("Byte %1").arg(i);
        if (i == kChecksumByte)
            field += QStringLiteral(" (checksum)");
        else if (i == marker)
            field += QStringLiteral(" (changed marker)");
        diff.fields << FieldDiff{field, byteText(display[i]), byteText(image[i])};
    }
}

// A program record byte as the program row shows it: the item it selects,
// or the number.
QString fieldValue(int byte, uint8_t value)
{
    // Enable has no item list and must be caught before the lookup. Any nonzero byte counts as on:
    // 255 reads "255 (on)".
    if (byte == 0)
        return value == 0 ? QStringLiteral("0 (off)") : QStringLiteral("%1 (on)").arg(value);
    const QStringList items = programpage::RecordFieldItems(byte);
    if (items.isEmpty())
        return QString::number(value);
    // The size test keeps an unlisted byte from indexing past the list: for the string field 6
    // gives "User 1", 12 gives "12 (none)".
    return value < items.size() ? items[value] : QStringLiteral("%1 (none)").arg(value);
}

} // namespace

PageDiff compareCharset(const uint8_t *display, const uint8_t *image)
{
    PageDiff diff;
    diff.equal = std::equal(display, display + kPageSize, image);
    if (diff.equal)
        return diff;
    for (int n = 0; n < kGlyphCount; ++n) {
        const int at = n * kGlyphBytes;
        if (std::equal(display + at, display + at + kGlyphBytes, image + at))
            continue;
        // One differing byte is enough to record the whole glyph from both sides.
        GlyphDiff glyph{n, {}, {}};
        std::copy(display + at, display + at + kGlyphBytes, glyph.display.begin());
        std::copy(image + at, image + at + kGlyphBytes, glyph.image.begin());
        diff.glyphs << glyph;
    }
    compareBytes(diff, display, image, kGlyphsEnd, kPageSize, -1);
    return diff;
}

PageDiff compareProgram(const uint8_t *display, const uint8_t *image)
{
    using namespace programpage;
    PageDiff diff;
    diff.equal = std::equal(display, display + kPageSize, image);
    if (diff.equal)
        return diff;
    PageBuffer displayPage{};
    PageBuffer imagePage{};
    std::copy(display, display + kPageSize, displayPage.begin());
    std::copy(image, image + kPageSize, imagePage.begin());
    for (const TextSlot &slot : kTextSlots) {
        // The whole slot counts, the bytes after a zero byte included: they
        // are written to the display all the same.
        if (std::equal(display + slot.offset, display + slot.offset + slot.width + 1, image + slot.offset))
            continue;
        diff.fields << FieldDiff{QString::fromLatin1(slot.label).trimmed(), quotedText(ReadSlot(displayPage, slot)),
                                 quotedText(ReadSlot(imagePage, slot))};
    }
    for (int p = 0; p < kProgramCount; ++p) {
        const int at = kProgramBase + kRecordSize * p;
        for (int byte = 0; byte < kRecordSize; ++byte) {
            if (display[at + byte] == image[at + byte])
                continue;
            diff.fields << FieldDiff{QStringLiteral("Program %1 %2").arg(p + 1).arg(QLatin1String(kRecordFieldLabels[size_t(byte)])),
                                     fieldValue(byte, display[at + byte]), fieldValue(byte, image[at + byte])};
        }
    }
    // The text slots end at byte 389 and the twelve records at 509, so what remains is the changed
    // marker and the checksum.
    compareBytes(diff, display, image, kChangedMarker, kPageSize, kChangedMarker);
    return diff;
}

QString quotedText(const QByteArray &bytes)
{
    QString text = QStringLiteral("\"");
    for (char c : bytes) {
        const auto code = uint8_t(c);
        if (code >= 32 && code <= 126)
            text += QLatin1Char(c);
        else
            text += QStringLiteral("\\x") + hex(code);
    }
    return text + QLatin1Char('"');
}

void DisplayPages::remember(int page, const uint8_t *bytes)
{
    PageBuffer copy{};
    std::copy(bytes, bytes + kPageSize, copy.begin());
    // The page is held by value, so the caller's buffer may change afterwards. The index is not
    // checked and must be below kPageCount.
    m_pages[size_t(page)] = copy;
}

void DisplayPages::forget(int page)
{
    m_pages[size_t(page)].reset();
}

bool displayChangedSince(const uint8_t *seen, const uint8_t *now, const uint8_t *image)
{
    // When `now` already equals `image`, writing loses nothing, so the result is false even if the
    // page has changed since `seen`.
    return !std::equal(seen, seen + kPageSize, now) && !std::equal(now, now + kPageSize, image);
}

} // namespace pagecompare
