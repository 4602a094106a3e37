// Where top-level windows go on the screen: inside the available area of their screen, or centred
// over the window that opened them.
#pragma once

#include <QRect>
#include <QSize>

class QScrollArea;
class QWidget;

// The window shrunk to the area's size where larger, then moved so that it lies wholly inside the
// area. An empty area changes nothing.
QRect FitInArea(const QRect& window, const QRect& area);

// A window of the given size centred over the owner's rectangle, then fitted into the area.
QRect CentredOver(const QRect& owner, const QSize& size, const QRect& area);

// The available area (without task bars) of the screen that holds the widget's centre, else of the
// widget's own screen, else of the primary screen; empty without screens.
QRect AvailableScreenArea(const QWidget* widget);

// Moves and, where needed, shrinks a top-level widget so that it lies inside the available area of
// its screen.
void KeepInsideScreen(QWidget* window);
// The same inside the given area; a fixed-size window stays fixed, at the size that fits.
void KeepInsideArea(QWidget* window, const QRect& area);

// A window whose controls lie in a content widget of its design size at least, inside a scroll area
// that fills the window: where the window is smaller than its design (a small screen, a large
// scale), the controls scroll into view instead of being cut off. Scroll area and content leave
// the background to the window. Returns the content; `scroller` gets the scroll area.
QWidget* MakeDesignScroller(QWidget* window, const QSize& design, QScrollArea*& scroller);
// Lays the scroll area over the window's client: scroll bars only where the client is smaller than
// the design size (a bar takes room from the other direction, which may then need its own), the
// content as large as the room shown and never smaller than the design. Returns the content's size.
QSize LayOutDesignScroller(QWidget* window, QScrollArea* scroller, QWidget* content, const QSize& design);
