/*
 * Paints a glyph into an image dot by dot, reading each dot's state from the page copy.
 */
#include "editors/GlyphPainting.h"

#include <QImage>
#include <QPainter>

namespace glyph {

void drawDot(QImage &image, Dot dot, int dotSize, bool lit)
{
    const QRect square = dotRect(dot, dotSize);
    QPainter painter(&image);
    painter.fillRect(square, Qt::black);
    // The black square stays whole for a lit dot and remains as a one-pixel outline around an
    // unlit one.
    if (!lit)
        painter.fillRect(square.adjusted(1, 1, -1, -1), Qt::white);
}

void drawGlyph(QImage &image, const PageBuffer &page, int glyphIndex, int dotSize)
{
    for (int column = 0; column < kColumns; ++column)
        for (int row = 0; row < kRows; ++row) {
            const Dot dot{column, row};
            drawDot(image, dot, dotSize, dotLit(page, glyphIndex, dot));
        }
}

} // namespace glyph
