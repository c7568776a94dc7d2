#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// Top-level windows kept on the screen they open on: never larger than its
// free area (the desktop's panels left out) and placed inside it, frame
// included.
namespace screenfit {

// The free area of the screen that holds the point (the primary screen
// where none does).
QRect availableAt(const QPoint &point);

// The window frame's width on each side: the window's own once it has
// one, else that of the window it belongs to.
QMargins frameMargins(const QWidget &window);

// The window's frame rectangle moved, and shrunk no further than its
// minimum size, so that it lies inside the free area of its screen.
QRect fitted(const QRect &frame, const QSize &minimum, const QRect &available);

// Keeps the window inside the free area whenever it is shown: the size it
// opens at is cut to the screen and it is moved back inside, also after the
// tool placed it beside another window.
void keepOnScreen(QWidget &window);

// Moves and, if need be, shrinks a shown window back inside its screen,
// as after a change of its size.
void moveInside(QWidget &window);

} // namespace screenfit
