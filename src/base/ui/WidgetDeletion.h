// Deleting a widget that may be in the middle of an event.
#pragma once

class QWidget;

// Deletes w now, or, while an event of it or of a widget inside it is being delivered, hides it and
// deletes it once those events are over.
void DeleteWidgetAfterItsEvents(QWidget* w);
