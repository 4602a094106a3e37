/*
 * Keeps one event filter per widget, as its child, and swaps the function inside it on later
 * calls; a replaced function then runs only if its successor calls it, as through
 * CallPreviousWindowProc.
 */
#include "base/ui/WindowSubclass.h"

#include <QEvent>
#include <QWidget>

namespace {

class SubclassFilter : public QObject {
  public:
    SubclassFilter(QWidget* window, WindowProc proc) : QObject(window), proc(proc) {
        setObjectName(QStringLiteral("zt_window_proc"));
        window->installEventFilter(this);
    }
    WindowProc proc;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // With a null proc the event goes on, so putting back a null previous function restores
        // the widget's own handling.
        return watched == parent() && proc && proc(static_cast<QWidget*>(watched), event);
    }
};

}  // namespace

WindowProc SubclassWindowProc(QWidget* window, WindowProc proc) {
    if (!window) return nullptr;
    for (QObject* child : window->children()) {
        if (auto* filter = dynamic_cast<SubclassFilter*>(child)) {
            const WindowProc previous = filter->proc;
            filter->proc = proc;
            return previous;
        }
    }
    // The window, as parent, deletes the filter.
    new SubclassFilter(window, proc);
    return nullptr;
}

bool CallPreviousWindowProc(WindowProc previous, QWidget* window, QEvent* event) {
    return previous && previous(window, event);
}
