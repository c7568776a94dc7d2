#pragma once

#include "image/GlyphBits.h"

class QImage;

namespace glyph {

// Draws one dot (black outline, black or white filling) or a whole glyph.
void drawDot(QImage &image, Dot dot, int dotSize, bool lit);
void drawGlyph(QImage &image, const PageBuffer &page, int glyphIndex, int dotSize);

} // namespace glyph
