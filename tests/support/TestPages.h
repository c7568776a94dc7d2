#pragma once

#include "link/FrameTypes.h"

#include <QByteArray>

// Flash pages for tests, with structure: no two texts, programs or glyphs
// alike, so that a byte in the wrong place shows.
namespace testpages {

// A display program page as the editor leaves it: fourteen different
// texts, twelve different programs (program 1 shows "Temp" for 4 s),
// byte 510 set and the checksum right.
PageBuffer programPage();
// A character set page with a different glyph for every code; bit 7 and
// the unused bytes 480 to 510 hold data too; the checksum right.
PageBuffer charsetPage();

QByteArray bytes(const PageBuffer &page);
QByteArray bytes(const uint8_t *page);

} // namespace testpages
