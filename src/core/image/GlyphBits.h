#pragma once

#include "link/FrameTypes.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <array>

// The character set page: 96 glyphs of 5 bytes for the codes 32 to 127.
// Each byte is one column of a 5 x 7 dot matrix, byte 4 the leftmost
// column; bit 6 is the top row, bit 0 the bottom row. Bit 7 carries no
// dot and is left as it is.
namespace glyph {

constexpr int kGlyphCount = 96;
constexpr int kFirstCode = 32;
constexpr int kGlyphBytes = 5;
constexpr int kColumns = 5;
constexpr int kRows = 7;
constexpr int kGridDotSize = 10;
constexpr int kEditDotSize = 30;

struct Dot {
    int column;     // 0 to 4 from the left
    int row;        // 0 to 6 from the top
};

// Page offset of the byte that holds a column of a glyph.
int byteOffset(int glyphIndex, int column);
uint8_t rowMask(int row);

bool dotLit(const PageBuffer &page, int glyphIndex, Dot dot);
void setDot(PageBuffer &page, int glyphIndex, Dot dot, bool lit);

// The dot under a pixel of a picture drawn with the given dot size; the
// pixels between squares belong to the dot above and to the left.
Dot dotAt(QPoint pixel, int dotSize);
// The square of a dot: its outline and filling, without the gap around it.
QRect dotRect(Dot dot, int dotSize);

// Glyph tools. They change the dots only; bit 7 of each byte stays.
using Dots = std::array<std::array<bool, kRows>, kColumns>;     // [column][row]
Dots dots(const PageBuffer &page, int glyphIndex);
void setDots(PageBuffer &page, int glyphIndex, const Dots &dots);
Dots inverted(const Dots &dots);
// Moved by (dx, dy) dots; dots moved out are lost, the ones moved in dark.
Dots shiftedBy(const Dots &dots, int dx, int dy);
// "7F 08 08 08 7F": the glyph's five bytes, byte 0 first.
QString bytesText(const PageBuffer &page, int glyphIndex);

QChar character(int glyphIndex);
// "A:65:$41": the character, its code in decimal and in hexadecimal.
QString description(int glyphIndex);

} // namespace glyph
