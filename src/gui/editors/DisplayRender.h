#pragma once

#include "image/ProgramPageLayout.h"
#include "link/FrameTypes.h"

#include <QByteArray>
#include <QColor>
#include <QImage>

#include <vector>

// Text as the display draws it: every character a 5 x 7 glyph of the
// character set page, one dark column between characters, no margin.
// A frame holds one brightness per dot, 0 dark to 1 fully lit, so that
// fades and scrolls are frames like any other.
namespace display {

constexpr int kCharPitch = 6;       // five glyph columns and a dark one

struct DotFrame {
    int width = 0;
    int height = 0;
    std::vector<float> level;       // row by row

    DotFrame() = default;
    DotFrame(int w, int h) : width(w), height(h), level(size_t(w) * size_t(h), 0.0f) {}
    float at(int x, int y) const { return level[size_t(y) * size_t(width) + size_t(x)]; }
    float &at(int x, int y) { return level[size_t(y) * size_t(width) + size_t(x)]; }
};

// The codes the character set holds.
bool drawable(uint8_t code);
// The dots of a text; a character outside the set draws dark.
DotFrame textFrame(const uint8_t *charsetPage, const QByteArray &text);

// Each dot an N x N square, lit black and dark white (a null image for
// an empty frame, as ledImage).
QImage plainImage(const DotFrame &frame, int dotSize);
// Each dot a round LED on a dark panel: lit in `lit`, dark dots dim.
QImage ledImage(const DotFrame &frame, int pitch, const QColor &lit);
// The colour of the display's LEDs.
QColor ledColour();

// Effects of a display program, by their index in the effect list.
enum Effect { OnOff = 0, FadeIn, FadeOut, ScrollUp, ScrollLeft, End };

// The text during an effect, at progress t from 0 (start) to 1 (end):
// incoming effects bring the text in, outgoing ones take it away.
DotFrame effectFrame(const DotFrame &text, int effect, bool incoming, double t);

// One showing of a program: the incoming effect, the text standing, the
// outgoing effect, in `durationSeconds` (at least one second).
int showingMs(int durationSeconds);
DotFrame programFrame(const DotFrame &text, int effectIn, int effectOut, int durationSeconds, int elapsedMs);

// What a program shows: its text, a sample time or date, or the fixed
// text of a measurement followed by a sample reading. Trailing blanks,
// dark on the display, are left out.
QByteArray programText(const PageBuffer &programPage, int stringIndex);

} // namespace display
