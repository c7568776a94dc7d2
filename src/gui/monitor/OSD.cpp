/*
 * Shows a block of text, optionally outlined, over the desktop for a given time. Changes to the
 * text, font or layout lead to UpdateBounds(), which measures the block, sizes and places the
 * window and then cuts its mask to the text pixels. Mask and visible picture both come from
 * drawBlock(), so their shapes agree. One timer hides the window, and another keeps raising it
 * while it is showing.
 */
#include "monitor/OSD.h"

#include <QBitmap>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {
constexpr int kKeepOnTopMs = 1000;
// Leaves the height open when measuring, so that the width alone decides where lines wrap.
constexpr int kUnboundedHeight = 100000;

QRect primaryDesktop()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}
} // namespace

// The display's top-level window: frameless, always on top, no task-bar
// entry, transparent for input, never focused; everything but the text
// pixels is see-through.
class OsdWindow : public QWidget {
public:
    // The window has no parent and paints through its owner, which therefore has to outlive it.
    explicit OsdWindow(TOSD &owner)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                               | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus
                               | Qt::NoDropShadowWindowHint)
        , m_owner(owner)
    {
        setObjectName(QStringLiteral("TOSDWindow"));
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override { m_owner.paint(*this); }

private:
    TOSD &m_owner;
};

TOSD::TOSD(QObject *parent)
    : QObject(parent)
    , DesktopRect(primaryDesktop)
    , m_font(DefaultFont())
{
    m_hideTimer = new QTimer(this);
    m_hideTimer->setSingleShot(true);
    connect(m_hideTimer, &QTimer::timeout, this, &TOSD::hideWindow);
    m_keepOnTopTimer = new QTimer(this);
    m_keepOnTopTimer->setInterval(kKeepOnTopMs);
    connect(m_keepOnTopTimer, &QTimer::timeout, this, &TOSD::keepOnTop);

    m_window = new OsdWindow(*this);
    m_window->setGeometry(kMargin, kMargin, 0, 0);
    m_window->hide();
    m_keepOnTopTimer->start();

    // A former primary screen stays connected; its changes merely cause the bounds to be worked
    // out again.
    const auto followScreen = [this](QScreen *screen) {
        if (screen)
            connect(screen, &QScreen::geometryChanged, this, &TOSD::DisplayChange);
    };
    followScreen(QGuiApplication::primaryScreen());
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, [this, followScreen](QScreen *screen) {
        followScreen(screen);
        DisplayChange();
    });
}

TOSD::~TOSD()
{
    // Without a parent the window is not deleted by Qt's object tree.
    delete m_window;
}

QFont TOSD::DefaultFont()
{
    QFont font(QStringLiteral("Verdana"));
    font.setPointSize(18);
    font.setWeight(QFont::Bold);
    // Hard-edged letters fit the one-bit window mask, which cannot hold half-transparent pixels.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

QWidget *TOSD::Window() const
{
    return m_window;
}

bool TOSD::IsShowing() const
{
    return m_window && m_window->isVisible();
}

void TOSD::ShowText(const QString &text, int milliseconds)
{
    m_hideTimer->stop();
    if (!m_window)
        return;
    // Restarting the single timer drops the countdown of an earlier text, so the new one gets its
    // full time.
    m_hideTimer->start(milliseconds);
    // Laid out before show(), so the window appears with its new size and place.
    SetText(text);
    m_window->show();
    m_window->update();
}

void TOSD::hideWindow()
{
    m_hideTimer->stop();
    if (m_window)
        m_window->hide();
}

void TOSD::keepOnTop()
{
    // Other always-on-top windows may have been raised over the display.
    if (IsShowing())
        m_window->raise();
}

void TOSD::SetText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    UpdateBounds();
}

void TOSD::SetFont(const QFont *font)
{
    if (font) {
        m_font = *font;
        m_font.setStyleStrategy(QFont::NoAntialias);
    } else {
        m_font = DefaultFont();
    }
    UpdateBounds();
}

void TOSD::SetColor(const QColor &color)
{
    if (color == m_color)
        return;
    // The mask does not depend on the colour, so a repaint is enough; paint() works out the
    // matching outline colour afresh.
    m_color = color;
    if (IsShowing())
        m_window->update();
}

void TOSD::SetPosition(int position)
{
    if (position == m_position)
        return;
    // Entering and leaving Exact both count, since either can change where the lines wrap.
    const bool exactChanged = position == Exact || m_position == Exact;
    m_position = position;
    if (!m_window)
        return;
    // The width limit differs only for the exact placement.
    if (exactChanged) {
        UpdateBounds();
    } else {
        m_window->move(currentOrigin());
        m_window->update();
    }
}

void TOSD::SetExactLeft(int x)
{
    if (x == m_exactLeft)
        return;
    // The left offset reduces the width available for wrapping, so moving the window would not be
    // enough.
    m_exactLeft = x;
    if (m_position == Exact)
        UpdateBounds();
}

void TOSD::SetExactTop(int y)
{
    if (y == m_exactTop)
        return;
    m_exactTop = y;
    if (m_position == Exact)
        UpdateBounds();
}

void TOSD::SetAlignment(int alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    UpdateBounds();
}

void TOSD::SetOutline(bool outline)
{
    if (outline == m_outline)
        return;
    m_outline = outline;
    UpdateBounds();
}

QColor TOSD::OutlineColor() const
{
    // This is HSL lightness: pure yellow and pure blue both have 0.5 and get a black ring, while a
    // dark blue of 0, 0, 128 has about 0.25 and gets a white one.
    return m_color.lightnessF() > 0.45 ? QColor(Qt::black) : QColor(Qt::white);
}

void TOSD::DisplayChange()
{
    UpdateBounds();
}

QPoint TOSD::Origin(int position, const QRect &desktop, const QSize &block, int exactLeft, int exactTop)
{
    // Places are worked out from the desktop's own corner, which is added at the end. A block of
    // 400 by 100 centred on a 1920 by 1080 desktop gets 760, 490; if that desktop starts at 1920,
    // 0, the result is 2680, 490. An unknown position number falls back to the top left.
    const int w = desktop.width();
    const int h = desktop.height();
    QPoint origin;
    switch (position) {
    case TopRight: origin = QPoint(w - block.width() - kMargin, kMargin); break;
    case DownLeft: origin = QPoint(kMargin, h - block.height() - kMargin); break;
    case DownRight: origin = QPoint(w - block.width() - kMargin, h - block.height() - kMargin); break;
    case Center: origin = QPoint((w - block.width()) / 2, (h - block.height()) / 2); break;
    case Exact: origin = QPoint(exactLeft, exactTop); break;
    default: origin = QPoint(kMargin, kMargin); break;
    }
    return desktop.topLeft() + origin;
}

int TOSD::TextFlags(int alignment)
{
    // Measuring and drawing share these flags; if they differed, lines could wrap differently from
    // the measured block.
    const int horizontal = alignment == AlignRight    ? Qt::AlignRight
                           : alignment == AlignCenter ? Qt::AlignHCenter
                                                      : Qt::AlignLeft;
    return horizontal | Qt::AlignTop | Qt::TextWordWrap;
}

QString TOSD::LayoutText(const QString &text)
{
    QString layout = text;
    // The pairs go first, otherwise each would turn into two breaks. "a\r\nb\r\n" ends up as
    // "a\nb".
    layout.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    layout.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // The refresh ends every line with a break; a last empty line would
    // only push the block away from the bottom margin.
    if (layout.endsWith(QLatin1Char('\n')))
        layout.chop(1);
    return layout;
}

QPoint TOSD::currentOrigin() const
{
    return Origin(m_position, DesktopRect(), m_window->size(), m_exactLeft, m_exactTop);
}

void TOSD::UpdateBounds()
{
    if (!m_window)
        return;
    // Empty text keeps the old size and place; only the mask is cleared below.
    if (!m_text.isEmpty()) {
        const QRect desktop = DesktopRect();
        QRect measuring(0, 0, desktop.width(), desktop.height());
        if (m_position == Exact)
            measuring.adjust(0, 0, -m_exactLeft, -m_exactTop);
        else
            measuring.adjust(0, 0, -2 * kMargin, -2 * kMargin);
        // At an exact left of 300 on a desktop 1920 wide, lines wrap at 1620. The lower limit of 1
        // covers an offset beyond the desktop's width.
        const QRect bounds(0, 0, qMax(1, measuring.width()), kUnboundedHeight);
        // The ring needs room on both sides: with a ring width of 2, letters measuring 200 by 30
        // need a window of 204 by 34.
        const int ring = 2 * ringWidth();
        const QSize size =
            QFontMetrics(m_font).boundingRect(bounds, TextFlags(m_alignment), LayoutText(m_text)).size()
            + QSize(ring, ring);
        if (size != m_window->size())
            m_window->resize(size);
        // Taken after the resize, because the right, bottom and centred places depend on the
        // window's new size.
        const QPoint origin = currentOrigin();
        if (origin != m_window->pos())
            m_window->move(origin);
    }
    updateMask();
    m_window->update();
}

void TOSD::updateMask()
{
    // Only the text pixels belong to the window: without a compositor the
    // see-through background would otherwise show up as a black box.
    if (m_text.isEmpty() || m_window->size().isEmpty()) {
        m_window->clearMask();
        return;
    }
    QImage image(m_window->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is read for the mask.
        QPainter painter(&image);
        drawBlock(painter, image.rect(), Qt::black, Qt::black);
    }
    const QRegion region(QBitmap::fromImage(image.createAlphaMask()));
    // Text made up of blanks draws no pixels and so gives an empty region.
    if (region.isEmpty())
        m_window->clearMask();
    else
        m_window->setMask(region);
}

void TOSD::paint(QWidget &window)
{
    if (m_text.isEmpty())
        return;
    QPainter painter(&window);
    drawBlock(painter, window.rect(), OutlineColor(), m_color);
}

void TOSD::drawBlock(QPainter &painter, const QRect &rect, const QColor &ringColor, const QColor &textColor) const
{
    const int ring = ringWidth();
    // Takes back the margin that UpdateBounds() added for the ring.
    const QRect letters = rect.adjusted(ring, ring, -ring, -ring);
    const QString text = LayoutText(m_text);
    painter.setFont(m_font);
    // The letters drawn shifted in every direction make the ring: no
    // blending, so it also works as the window's mask.
    painter.setPen(ringColor);
    // A ring width of 2 gives 5 by 5 shifts, of which the unshifted one is left out, so 24
    // drawings; a width of 0 gives none.
    for (int dx = -ring; dx <= ring; ++dx)
        for (int dy = -ring; dy <= ring; ++dy)
            if (dx || dy)
                painter.drawText(letters.translated(dx, dy), TextFlags(m_alignment), text);
    // The letters come last, since the shifted copies also cover their inside.
    painter.setPen(textColor);
    painter.drawText(letters, TextFlags(m_alignment), text);
}
