#include "common/ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {
QMargins marginsOf(const QWidget *window)
{
    if (!window || !window->windowHandle())
        return {};
    return window->windowHandle()->frameMargins();
}

QMargins largest(const QMargins &a, const QMargins &b)
{
    return QMargins(std::max(a.left(), b.left()), std::max(a.top(), b.top()), std::max(a.right(), b.right()),
                    std::max(a.bottom(), b.bottom()));
}

// The free area of the screen that holds the point (the primary screen
// where none does).
QRect availableAt(const QPoint &point)
{
    QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The window frame's width on each side: the window's own once it has
// one, else that of the window it belongs to.
QMargins frameMargins(const QWidget &window)
{
    const QWidget *owner = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    // A window not yet mapped may not know its frame: its owner's is the
    // same kind of frame.
    return largest(marginsOf(&window), marginsOf(owner));
}

// The window's frame rectangle moved, and shrunk no further than its
// minimum size, so that it lies inside the free area of its screen.
QRect fitted(const QRect &frame, const QSize &minimum, const QRect &available)
{
    if (available.isEmpty())
        return frame;
    QRect result(frame.topLeft(), frame.size().boundedTo(available.size()).expandedTo(minimum));
    result.moveLeft(std::max(available.left(), std::min(result.left(), available.right() + 1 - result.width())));
    result.moveTop(std::max(available.top(), std::min(result.top(), available.bottom() + 1 - result.height())));
    return result;
}

// Brings the window inside at every showing.
class OnScreenFilter : public QObject {
public:
    explicit OnScreenFilter(QWidget &window)
        : QObject(&window)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The show event comes before the window is mapped: what is set
        // here is where it first appears.
        if (event->type() == QEvent::Show && watched == parent())
            screenfit::moveInside(static_cast<QWidget &>(*watched));
        return false;
    }
};
} // namespace

namespace screenfit {

void keepOnScreen(QWidget &window)
{
    window.installEventFilter(new OnScreenFilter(window));
}

void moveInside(QWidget &window)
{
    const QMargins frame = frameMargins(window);
    const QRect outer = window.geometry().marginsAdded(frame);
    // The screen that holds the window's middle, or where its owner is.
    QPoint probe = outer.center();
    if (!QGuiApplication::screenAt(probe) && window.parentWidget())
        probe = window.parentWidget()->window()->geometry().center();
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QRect placed = fitted(outer, window.minimumSize() + frameSize, availableAt(probe));
    const QSize inner = placed.size() - frameSize;
    if (inner != window.size())
        window.resize(inner);
    // A window's position is that of its frame.
    if (placed.topLeft() != outer.topLeft())
        window.move(placed.topLeft());
}

} // namespace screenfit
