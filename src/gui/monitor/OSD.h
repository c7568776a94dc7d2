#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>

class QTimer;
class OsdWindow;

// On-screen display: a few lines of text drawn straight onto the desktop,
// above all other windows, without frame or background, letting mouse
// clicks through and never taking the focus. Knows nothing of the device:
// it shows a text with a font, a colour and a screen placement.
//
// Lines of the text are separated by carriage returns. The window's size
// always equals the measured size of the text block.
class TOSD : public QObject {
    Q_OBJECT

public:
    enum Placement { TopLeft = 0, TopRight, DownLeft, DownRight, Center, Exact };
    enum TextAlignment { AlignLeft = 0, AlignRight, AlignCenter };
    static constexpr int kMargin = 40;
    static constexpr int kOutline = 2;

    explicit TOSD(QObject *parent = nullptr);
    ~TOSD() override;

    // Shows the text for the given time; a new call before the time has
    // passed restarts it.
    void ShowText(const QString &text, int milliseconds);
    void SetText(const QString &text);
    // The given font's face, size and style, or the built-in default
    // (Verdana 18 points bold) when none is given; always drawn without
    // antialiasing.
    void SetFont(const QFont *font);
    void SetColor(const QColor &color);
    void SetPosition(int position);
    void SetExactLeft(int x);
    void SetExactTop(int y);
    void SetAlignment(int alignment);
    // A ring of kOutline pixels around every letter, black around light
    // text and white around dark, so the text reads on any desktop.
    void SetOutline(bool outline);
    // Sizes and places the window for the current text.
    void UpdateBounds();
    // The screen size changed: place the block again.
    void DisplayChange();

    const QString &Text() const { return m_text; }
    const QFont &Font() const { return m_font; }
    const QColor &Color() const { return m_color; }
    int Position() const { return m_position; }
    int ExactLeft() const { return m_exactLeft; }
    int ExactTop() const { return m_exactTop; }
    int Alignment() const { return m_alignment; }
    bool Outline() const { return m_outline; }
    // The ring's colour for the current text colour.
    QColor OutlineColor() const;
    // The display's window; null when it could not be created.
    QWidget *Window() const;
    bool IsShowing() const;

    // The desktop the display is placed on; the whole primary screen unless
    // replaced.
    std::function<QRect()> DesktopRect;

    // Where a text block of the given size goes on the desktop.
    static QPoint Origin(int position, const QRect &desktop, const QSize &block, int exactLeft, int exactTop);
    // Qt alignment and wrapping flags for an alignment 0 to 2.
    static int TextFlags(int alignment);
    // The text with its carriage returns as Qt line breaks, without the
    // break that ends the last line.
    static QString LayoutText(const QString &text);

    static QFont DefaultFont();

private:
    friend class OsdWindow;
    void paint(QWidget &window);
    void hideWindow();
    void keepOnTop();
    void updateMask();
    // Draws the text block into rect, with the ring when it is on; the ring
    // in ringColor, the letters in textColor.
    void drawBlock(QPainter &painter, const QRect &rect, const QColor &ringColor, const QColor &textColor) const;
    int ringWidth() const { return m_outline ? kOutline : 0; }
    QPoint currentOrigin() const;

    QPointer<OsdWindow> m_window;
    QString m_text;
    QFont m_font;
    QColor m_color{0, 255, 0};
    int m_position = TopLeft;
    int m_exactLeft = 0;
    int m_exactTop = 0;
    int m_alignment = AlignLeft;
    bool m_outline = false;
    QTimer *m_hideTimer = nullptr;
    QTimer *m_keepOnTopTimer = nullptr;
};
