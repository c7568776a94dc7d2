/*
 * Turns text into frames of dot brightness and frames into images. textFrame reads the glyph bits,
 * effectFrame changes a whole frame for one moment of an effect, and programFrame chooses which
 * effect, if any, applies at a given time. plainImage and ledImage then draw whatever frame they
 * get, so they need no knowledge of effects. The functions keep no state between calls.
 */
#include "editors/DisplayRender.h"

#include "image/GlyphBits.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace display {

namespace {
constexpr int kEffectMs = 1000;     // longest incoming or outgoing effect

float clampLevel(double level)
{
    return float(std::clamp(level, 0.0, 1.0));
}

DotFrame scaled(const DotFrame &text, double factor)
{
    DotFrame frame = text;
    for (float &level : frame.level)
        level = clampLevel(level * factor);
    return frame;
}

// The text moved by (dx, dy) dots; dots moved out of the frame are lost.
DotFrame shifted(const DotFrame &text, int dx, int dy)
{
    // The new frame starts dark, so dots that nothing moves onto stay dark.
    DotFrame frame(text.width, text.height);
    for (int y = 0; y < text.height; ++y)
        for (int x = 0; x < text.width; ++x) {
            const int tx = x + dx;
            const int ty = y + dy;
            if (tx >= 0 && tx < text.width && ty >= 0 && ty < text.height)
                frame.at(tx, ty) = text.at(x, y);
        }
    return frame;
}

QByteArray withoutTrailingBlanks(QByteArray text)
{
    while (!text.isEmpty() && text.back() == ' ')
        text.chop(1);
    return text;
}
} // namespace

bool drawable(uint8_t code)
{
    // The lower bound is tested first because textFrame subtracts kFirstCode to get a glyph index;
    // a smaller code would give a negative one.
    return code >= glyph::kFirstCode && code < glyph::kFirstCode + glyph::kGlyphCount;
}

DotFrame textFrame(const uint8_t *charsetPage, const QByteArray &text)
{
    const int count = int(text.size());
    // The dark column after the last character is left off: two characters take 2 * 6 - 1 = 11
    // dots, the second starting at column 6. Empty text gets width 0, not -1.
    DotFrame frame(count == 0 ? 0 : count * kCharPitch - 1, glyph::kRows);
    for (int i = 0; i < count; ++i) {
        const auto code = uint8_t(text.at(i));
        if (!drawable(code))
            continue;
        const int glyphIndex = code - glyph::kFirstCode;
        for (int column = 0; column < glyph::kColumns; ++column) {
            // One byte holds a whole glyph column, and rowMask picks the bit of each row.
            const uint8_t bits = charsetPage[glyph::byteOffset(glyphIndex, column)];
            for (int row = 0; row < glyph::kRows; ++row)
                if (bits & glyph::rowMask(row))
                    frame.at(i * kCharPitch + column, row) = 1.0f;
        }
    }
    return frame;
}

QImage plainImage(const DotFrame &frame, int dotSize)
{
    // An empty frame gives a null image, on which a painter could not be opened, hence the return
    // before painting.
    QImage image(frame.width * dotSize, frame.height * dotSize, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (frame.at(x, y) >= 0.5f)
                painter.fillRect(x * dotSize, y * dotSize, dotSize, dotSize, Qt::black);
    return image;
}

QColor ledColour()
{
    return QColor(255, 64, 24);
}

QImage ledImage(const DotFrame &frame, int pitch, const QColor &lit)
{
    const QColor panel(24, 22, 22);
    // A fifth of the lit colour, but never darker than the panel in any channel: lit (255, 64, 24)
    // gives (51, 22, 22), so unlit LEDs stay faintly visible.
    const QColor dim(std::max(panel.red(), lit.red() / 5), std::max(panel.green(), lit.green() / 5),
                     std::max(panel.blue(), lit.blue() / 5));
    QImage image(frame.width * pitch, frame.height * pitch, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.fill(panel);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // At 0.42 of the pitch neighbouring LEDs keep a gap between them; the lower limit takes effect
    // at pitch 1, where 0.42 becomes 0.5.
    const double radius = std::max(0.5, pitch * 0.42);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const float level = frame.at(x, y);
            // Blends each channel from dim to lit: red at level 0.5 is 51 + 204 * 0.5 = 153.
            const auto mix = [level](int off, int on) { return int(std::lround(off + (on - off) * level)); };
            painter.setBrush(QColor(mix(dim.red(), lit.red()), mix(dim.green(), lit.green()),
                                    mix(dim.blue(), lit.blue())));
            painter.drawEllipse(QPointF((x + 0.5) * pitch, (y + 0.5) * pitch), radius, radius);
        }
    return image;
}

DotFrame effectFrame(const DotFrame &text, int effect, bool incoming, double t)
{
    // Clamping keeps the scroll offsets within one frame size. For 7 rows scrolling in at t =
    // 0.25, the text sits lround(5.25) = 5 rows below its place.
    t = std::clamp(t, 0.0, 1.0);
    switch (effect) {
    case FadeIn:
        return scaled(text, t);
    case FadeOut:
        return scaled(text, 1.0 - t);
    case ScrollUp:
        // In from below the bottom row, out above the top row.
        return incoming ? shifted(text, 0, int(std::lround(text.height * (1.0 - t))))
                        : shifted(text, 0, -int(std::lround(text.height * t)));
    case ScrollLeft:
        // In from past the right edge, out past the left edge.
        return incoming ? shifted(text, int(std::lround(text.width * (1.0 - t))), 0)
                        : shifted(text, -int(std::lround(text.width * t)), 0);
    case OnOff:
        // Switched on at once, switched off at the very end.
        return incoming || t < 1.0 ? text : scaled(text, 0.0);
    // End and unknown effect numbers leave the text standing.
    default:
        return text;
    }
}

int showingMs(int durationSeconds)
{
    // The lower limit also keeps the divisors in programFrame and the remainder taken by the
    // preview away from zero.
    return std::max(durationSeconds, 1) * 1000;
}

DotFrame programFrame(const DotFrame &text, int effectIn, int effectOut, int durationSeconds, int elapsedMs)
{
    const int total = showingMs(durationSeconds);
    // A third at most, so the two effects never overlap. Five seconds give 1000 ms in, 3000
    // standing and 1000 out; one second gives 333, 334 and 333.
    const int effectMs = std::min(kEffectMs, total / 3);
    const int elapsed = std::clamp(elapsedMs, 0, total);
    if (elapsed < effectMs)
        return effectFrame(text, effectIn, true, double(elapsed) / effectMs);
    if (elapsed < total - effectMs)
        return text;
    return effectFrame(text, effectOut, false, double(elapsed - (total - effectMs)) / effectMs);
}

QByteArray programText(const PageBuffer &programPage, int stringIndex)
{
    using namespace programpage;
    const auto slot = [&programPage](int i) { return ReadSlot(programPage, kTextSlots[size_t(i)]); };
    // Slots of the fixed texts shown with a reading: TEMP, RH %, EMC %.
    const auto reading = [&](int slotIndex, const char *value) {
        // The blanks go before the single separating one is added, so "TEMP   " becomes "TEMP
        // 21.5".
        return withoutTrailingBlanks(slot(slotIndex)) + ' ' + value;
    };
    switch (stringIndex) {
    case 0:
        return withoutTrailingBlanks(slot(0));
    case 1:
        return QByteArrayLiteral("12:34");
    case 2:
        return QByteArrayLiteral("15.12.26");
    case 3:
        return reading(2, "21.5");
    case 4:
        return reading(4, "45");
    case 5:
        return reading(6, "12.3");
    // Indexes 6 to 11 map to text slots 8 to 13, so 9 reads slot 11; other values give an empty
    // text.
    default:
        if (stringIndex >= 6 && stringIndex < 12)
            return withoutTrailingBlanks(slot(8 + stringIndex - 6));
        return QByteArray();
    }
}

} // namespace display
