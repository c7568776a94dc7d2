#pragma once

class QWidget;

// Top-level windows kept on the screen they open on: never larger than its
// free area (the desktop's panels left out) and placed inside it, frame
// included.
namespace screenfit {

// Keeps the window inside the free area whenever it is shown: the size it
// opens at is cut to the screen and it is moved back inside, also after the
// tool placed it beside another window.
void keepOnScreen(QWidget &window);

// Moves and, if need be, shrinks a shown window back inside its screen,
// as after a change of its size.
void moveInside(QWidget &window);

} // namespace screenfit
