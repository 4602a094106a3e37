// Window "subclassing": a function put in front of a widget's own event handling, as an event filter.
// It answers true for an event it has handled (the widget then does not see it), false to let the
// event go on.
#pragma once

class QEvent;
class QWidget;

using WindowProc = bool (*)(QWidget* window, QEvent* event);

// Puts proc in front of the window's events and returns the function that was there before (null
// for the widget's own handling, and for a null window, which is left alone).
WindowProc SubclassWindowProc(QWidget* window, WindowProc proc);
// Passes an event on to the function that was in front before (false, to the widget, when none).
bool CallPreviousWindowProc(WindowProc previous, QWidget* window, QEvent* event);
