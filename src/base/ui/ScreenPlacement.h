// Where top-level windows go on the screen: inside the available area of their screen, or centred
// over the window that opened them.
#pragma once

#include <QRect>
#include <QSize>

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
