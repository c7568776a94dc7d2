#pragma once

#include "image/GlyphBits.h"
#include "link/FrameTypes.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

// What differs between the display's copy of a page and the image's: for
// the character set page the glyphs, for the display program page the
// texts and the program fields, for both the bytes outside them (unused
// bytes, the changed marker, the checksum). Values are given as the
// operator reads them.
namespace pagecompare {

struct GlyphDiff {
    int glyphIndex;                               // 0 to 95, code - 32
    std::array<uint8_t, glyph::kGlyphBytes> display;     // the glyph's bytes, byte 0 first
    std::array<uint8_t, glyph::kGlyphBytes> image;
};

struct FieldDiff {
    QString field;      // "User 1", "Program 3 Duration", "Byte 511 (checksum)"
    QString display;
    QString image;
};

struct PageDiff {
    bool equal = true;
    QList<GlyphDiff> glyphs;    // character set page only, by glyph index
    QList<FieldDiff> fields;    // in page order
};

PageDiff compareCharset(const uint8_t *display, const uint8_t *image);
PageDiff compareProgram(const uint8_t *display, const uint8_t *image);

// A text slot's bytes for reading: codes 32 to 126 as they are, any other
// as \xNN, in double quotes.
QString quotedText(const QByteArray &bytes);

// What the display held in each page when it was last read from it or
// written to it during this run; nothing for a page not seen yet.
// Compare before write: writing `image` over the display's page `now`
// would overwrite a change made on the display since it held `seen`: the
// page is neither what was seen nor what would be written.
bool displayChangedSince(const uint8_t *seen, const uint8_t *now, const uint8_t *image);

class DisplayPages {
public:
    void remember(int page, const uint8_t *bytes);
    void forget(int page);
    const std::optional<PageBuffer> &known(int page) const { return m_pages[size_t(page)]; }

private:
    std::array<std::optional<PageBuffer>, kPageCount> m_pages;
};

} // namespace pagecompare
