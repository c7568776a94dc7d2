/*
 * Paints a text as LED dots, still or animated. Each paint builds a fresh frame from the character
 * set page and, while playing, from the time elapsed on the clock; the timer merely asks for
 * repaints, so a late tick drops frames without slowing the effect.
 */
#include "editors/DisplayPreview.h"

#include "image/GlyphBits.h"

#include <QPainter>

#include <algorithm>

namespace {
constexpr int kFrameMs = 40;
constexpr int kMaxPitch = 8;
constexpr int kMinPitch = 2;
} // namespace

TDisplayPreview::TDisplayPreview(QWidget *parent)
    : QWidget(parent)
{
    m_timer.setInterval(kFrameMs);
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void TDisplayPreview::setText(const QByteArray &text)
{
    m_text = text;
    update();
}

void TDisplayPreview::play(int effectIn, int effectOut, int durationSeconds)
{
    m_effectIn = effectIn;
    m_effectOut = effectOut;
    m_duration = durationSeconds;
    m_playing = true;
    m_clock.start();
    // While hidden only the clock runs; showEvent starts the timer later and the picture joins the
    // showing at its current time.
    if (isVisible())
        m_timer.start();
    update();
}

void TDisplayPreview::stop()
{
    m_playing = false;
    m_timer.stop();
    update();
}

int TDisplayPreview::pitchFor(int dots) const
{
    // The largest whole pitch that fits both ways: 40 pixels over 7 rows and 449 over 77 dots both
    // give 5. Below kMinPitch the text is cut off at the right instead of shrinking further.
    const int byHeight = height() / glyph::kRows;
    const int byWidth = dots > 0 ? width() / dots : kMaxPitch;
    return std::clamp(std::min(byHeight, byWidth), kMinPitch, kMaxPitch);
}

QImage TDisplayPreview::picture() const
{
    if (!charsetPage)
        return QImage();
    const display::DotFrame text = display::textFrame(charsetPage(), m_text);
    const display::DotFrame frame = m_playing
        ? display::programFrame(text, m_effectIn, m_effectOut, m_duration,
                                int(m_clock.elapsed() % display::showingMs(m_duration)))
        : text;
    return display::ledImage(frame, pitchFor(frame.width), display::ledColour());
}

void TDisplayPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(24, 22, 22));
    const QImage image = picture();
    if (!image.isNull())
        painter.drawImage(QPoint(0, (height() - image.height()) / 2), image);
}

void TDisplayPreview::showEvent(QShowEvent *event)
{
    if (m_playing)
        m_timer.start();
    QWidget::showEvent(event);
}

void TDisplayPreview::hideEvent(QHideEvent *event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}
