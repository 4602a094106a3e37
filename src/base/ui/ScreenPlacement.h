// Where top-level windows go on the screen: inside the available area of their screen, or centred
// over the window that opened them.
#pragma once

#include <QRect>
#include <QSize>
#include <QtGlobal>

class QScreen;
class QScrollArea;
class QWidget;

// The window shrunk to the area's size where larger, then moved so that it lies wholly inside the
// area. An empty area changes nothing.
QRect FitInArea(const QRect& window, const QRect& area);

// A window of the given size centred over the owner's rectangle, then fitted into the area.
QRect CentredOver(const QRect& owner, const QSize& size, const QRect& area);

// Where a panel of the given size opens beside an anchor (the button that shows it) inside an area,
// all in one coordinate system: below the anchor with their right edges level; else above it; else
// to its right, then to its left, level with its top; each moved across or down as far as the area
// needs. A panel taller or wider than the area is cut to it first; where none of these places lies
// wholly inside the area, the panel goes below the anchor, moved up into the area (over the
// anchor). An empty area changes nothing: below, right edges level.
QRect PlaceBesideAnchor(const QRect& anchor, const QSize& size, const QRect& area);

// What of an available area lies on the screen's device pixels: Qt gives the area in
// logical pixels, its size rounded to the nearest one, which at a fractional scale (1.5) can end half a
// device pixel past the screen's edge, so that a window fitted to it sticks out by a pixel. At such a
// scale the area loses its last logical pixel across and down.
QRect WholePixelArea(const QRect& area, qreal ratio);
// The available area (without task bars) of a screen, as WholePixelArea gives it; empty without one.
QRect AvailableArea(const QScreen* screen);
// The available area of the screen that holds the widget's centre, else of the widget's own screen,
// else of the primary screen; empty without screens.
QRect AvailableScreenArea(const QWidget* widget);

// Moves and, where needed, shrinks a top-level widget so that it lies inside the available area of
// its screen.
void KeepInsideScreen(QWidget* window);
// The same inside the given area; a fixed-size window stays fixed, at the size that fits.
void KeepInsideArea(QWidget* window, const QRect& area);
// Once the window is first activated (the window manager has framed it by then), keeps it inside
// its screen's available area as KeepInsideScreen does.
void KeepInsideScreenWhenFramed(QWidget* window);
// A dialog about to be shown, over the window `owner` (or none): its size hint cut to the available
// area of the owner's screen, less the owner's frame (the same window manager frames both), and kept
// inside that screen once framed.
void FitDialogToScreen(QWidget* dialog, const QWidget* owner);

// A window whose controls lie in a content widget of its design size at least, inside a scroll area
// that fills the window: where the window is smaller than its design (a small screen, a large
// scale), the controls scroll into view instead of being cut off. Scroll area and content leave
// the background to the window. Returns the content; `scroller` gets the scroll area.
QWidget* MakeDesignScroller(QWidget* window, const QSize& design, QScrollArea*& scroller);
// Lays the scroll area over the window's client: scroll bars only where the client is smaller than
// the design size (a bar takes room from the other direction, which may then need its own), the
// content as large as the room shown and never smaller than the design. Returns the content's size.
QSize LayOutDesignScroller(QWidget* window, QScrollArea* scroller, QWidget* content, const QSize& design);
