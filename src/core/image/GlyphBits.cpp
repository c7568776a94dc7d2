/*
 * Maps the dots of a glyph to bits of the character set page and to pixels of its picture. Single
 * dots go through byteOffset() and rowMask(), and the whole-glyph tools build on these: dots()
 * unpacks a glyph, inverted() and shiftedBy() return changed grids, and setDots() packs a grid
 * back into the page.
 */
#include "image/GlyphBits.h"

#include <QStringList>

#include <algorithm>

namespace glyph {

int byteOffset(int glyphIndex, int column)
{
    // Columns are stored right to left: column 0 of glyph 1 is at 5 + 4 = 9, column 4 at 5.
    return kGlyphBytes * glyphIndex + (kColumns - 1 - column);
}

uint8_t rowMask(int row)
{
    return uint8_t(0x40 >> row);
}

bool dotLit(const PageBuffer &page, int glyphIndex, Dot dot)
{
    return (page[byteOffset(glyphIndex, dot.column)] & rowMask(dot.row)) != 0;
}

void setDot(PageBuffer &page, int glyphIndex, Dot dot, bool lit)
{
    uint8_t &byte = page[byteOffset(glyphIndex, dot.column)];
    if (lit)
        byte |= rowMask(dot.row);
    else
        byte &= uint8_t(~rowMask(dot.row));
}

// With a dot size of 10, pixels 0 to 10 give column 0 and pixel 11 gives column 1.
Dot dotAt(QPoint pixel, int dotSize)
{
    // Pixel 0 lies before the first square and still counts as its dot.
    const int column = std::max(pixel.x() - 1, 0) / dotSize;
    const int row = std::max(pixel.y() - 1, 0) / dotSize;
    // Pixels past the last square count as the last dot, so the result is a valid index.
    return Dot{std::min(column, kColumns - 1), std::min(row, kRows - 1)};
}

QRect dotRect(Dot dot, int dotSize)
{
    // Both corners belong to the rectangle: dot 0 at size 10 covers pixels 1 to 8, leaving 9 and
    // 10 as the gap.
    return QRect(QPoint(dot.column * dotSize + 1, dot.row * dotSize + 1),
                 QPoint((dot.column + 1) * dotSize - 2, (dot.row + 1) * dotSize - 2));
}

Dots dots(const PageBuffer &page, int glyphIndex)
{
    Dots result{};
    for (int column = 0; column < kColumns; ++column)
        for (int row = 0; row < kRows; ++row)
            result[size_t(column)][size_t(row)] = dotLit(page, glyphIndex, Dot{column, row});
    return result;
}

void setDots(PageBuffer &page, int glyphIndex, const Dots &dots)
{
    for (int column = 0; column < kColumns; ++column)
        for (int row = 0; row < kRows; ++row)
            setDot(page, glyphIndex, Dot{column, row}, dots[size_t(column)][size_t(row)]);
}

Dots inverted(const Dots &dots)
{
    Dots result = dots;
    for (auto &column : result)
        for (bool &dot : column)
            dot = !dot;
    return result;
}

Dots shiftedBy(const Dots &dots, int dx, int dy)
{
    Dots result{};
    for (int column = 0; column < kColumns; ++column)
        for (int row = 0; row < kRows; ++row) {
            // Each target dot looks up its source: with dx = 1, column 1 takes old column 0, and
            // column 0 finds no source and stays dark.
            const int from = column - dx;
            const int fromRow = row - dy;
            if (from >= 0 && from < kColumns && fromRow >= 0 && fromRow < kRows)
                result[size_t(column)][size_t(row)] = dots[size_t(from)][size_t(fromRow)];
        }
    return result;
}

QString bytesText(const PageBuffer &page, int glyphIndex)
{
    QStringList bytes;
    for (int j = 0; j < kGlyphBytes; ++j)
        bytes << QStringLiteral("%1").arg(page[size_t(kGlyphBytes * glyphIndex + j)], 2, 16, QLatin1Char('0')).toUpper();
    return bytes.join(QLatin1Char(' '));
}

QChar character(int glyphIndex)
{
    return QChar(kFirstCode + glyphIndex);
}

QString description(int glyphIndex)
{
    const int code = kFirstCode + glyphIndex;
    return QString(character(glyphIndex)) + QLatin1Char(':') + QString::number(code) + QStringLiteral(":$")
        + QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace glyph
