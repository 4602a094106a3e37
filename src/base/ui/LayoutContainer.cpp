/*
 * Manages a window that holds child controls, and the top-level form built on it. Creating the
 * window restarts the child ids, runs InitChildren and then fires Created; later size, move and
 * visibility events are passed on to event bindings. FormShowModal shows the form, waits in a
 * nested event loop until the window hides or is destroyed, and returns what FormEndModal stored.
 * Closing deletes the window, while the border style and topmost flag stay in the form for the
 * next one.
 */
#include "base/ui/LayoutContainer.h"

#include <QCloseEvent>
#include <QEvent>
#include <QEventLoop>
#include <QMoveEvent>
#include <QPointer>
#include <QResizeEvent>

#include "base/ui/Dpi.h"
#include "base/ui/ScreenPlacement.h"

void LayoutContainer::ContainerSetMargins(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (QWidget* w = Window()) w->setContentsMargins(left, top, right, bottom);
}

void LayoutContainer::PrepareChildren() {
    ContainerSetOption(0x8000);
    const int32_t margin = ScaleDesignValue(3);
    ContainerSetMargins(margin, margin, margin, margin);
    BindEvents();
}

bool LayoutContainer::CreateChild(Control& child, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!HasWindow()) return false;
    // An id is used up even when ControlCreate fails. At factor 1.25 an x of 10 becomes 13 pixels
    // (12.5 + 0.5).
    return child.ControlCreate(ChildArea(), ScaleDesignValue(x), ScaleDesignValue(y), ScaleDesignValue(width),
                               ScaleDesignValue(height), nextChildId_++);
}

void LayoutContainer::OnWindowCreated() {
    nextChildId_ = kFirstChildId;
    InitChildren();
    // Created is skipped if InitChildren left the container without a window.
    if (HasWindow()) Created.Fire(*this);
}

void LayoutContainer::OnWindowDestroyed() {
    Destroyed.Fire(*this);
}

bool LayoutContainer::HandleWindowEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize: {
            // Passed on in pixels as Qt reports them, not turned back into 96-dpi design units.
            const QSize size = static_cast<QResizeEvent*>(event)->size();
            Resized.Fire(*this, size.width(), size.height());
            return false;
        }
        case QEvent::Move: {
            const QPoint pos = static_cast<QMoveEvent*>(event)->pos();
            Moved.Fire(*this, pos.x(), pos.y());
            return false;
        }
        case QEvent::Show:
            Shown.Fire(*this);
            return false;
        case QEvent::Hide:
            Hidden.Fire(*this);
            return false;
        default:
            return Control::HandleWindowEvent(event);
    }
}

// ---- Form ------------------------------------------------------------------------------------------

namespace {

// The event loop of a running modal form ends when its window hides or goes away.
class ModalLoop : public QObject {
  public:
    explicit ModalLoop(QWidget* window) : window_(window) { window->installEventFilter(this); }
    void Run() {
        if (!window_) return;
        connect(window_, &QObject::destroyed, &loop_, &QEventLoop::quit);
        // A window that is already hidden sends no further Hide event, so a loop started then
        // could wait forever.
        if (window_->isVisible()) loop_.exec(QEventLoop::DialogExec);
    }

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide) loop_.quit();
        return false;
    }

  private:
    QPointer<QWidget> window_;
    QEventLoop loop_;
};

}  // namespace

QWidget* Form::MakeWindow(QWidget* parent) {
    auto* w = new QWidget(parent, Qt::Window);
    // Closing destroys the window, as the form's users expect; FormCreate makes a new one.
    w->setAttribute(Qt::WA_DeleteOnClose);
    return w;
}

bool Form::FormCreate(QWidget* owner, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!ControlCreate(owner, x, y, width, height, 0)) return false;
    ApplyBorderStyle();
    return true;
}

void Form::FormSetBorderStyle(int32_t style) {
    borderStyle_ = style;
    ApplyBorderStyle();
}

void Form::FormSetTopMost(bool topMost) {
    topMost_ = topMost;
    ApplyBorderStyle();
}

void Form::ApplyBorderStyle() {
    QWidget* w = Window();
    // Before the window exists the style is only remembered; FormCreate applies it afterwards.
    if (!w) return;
    Qt::WindowFlags flags =
        Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    bool fixed = false;
    switch (borderStyle_) {
        case kBorderNone:
            flags = Qt::Window | Qt::FramelessWindowHint;
            break;
        case kBorderToolResizable:
        case kBorderToolFixed:
            flags = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
            fixed = borderStyle_ == kBorderToolFixed;
            break;
        case kBorderFixedDialog:
        case kBorderClientEdgeFixed:
            flags |= Qt::Dialog;
            fixed = true;
            break;
        default:  // resizable frames
            flags |= Qt::WindowMinMaxButtonsHint;
            break;
    }
    if (topMost_) flags |= Qt::WindowStaysOnTopHint;
    // setWindowFlags hides the widget, so its visibility is read first and restored at the end.
    const bool shown = w->isVisible();
    w->setWindowFlags(flags);
    if (fixed) {
        w->setFixedSize(w->size());
    } else {
        // Lifts the size limits that an earlier fixed style left on the window.
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    if (shown) w->show();
}

void Form::FormShow() {
    if (QWidget* w = Window()) {
        // A window designed larger than the screen (a high DPI factor) still shows whole; once shown,
        // its frame counts too.
        KeepInsideScreen(w);
        w->show();
        KeepInsideScreen(w);
        w->raise();
        w->activateWindow();
    }
}

int32_t Form::FormShowModal(QWidget* owner) {
    // A second call while the form already runs modally returns 0 and leaves the running loop
    // alone.
    if (modalDepth_ > 0) return 0;
    if (!HasWindow() && !FormCreate(owner, 0, 0, DesignWidth(), DesignHeight())) return 0;
    QPointer<QWidget> w = Window();
    w->setWindowModality(Qt::ApplicationModal);
    // Closing by other means than FormEndModal leaves this 0 as the answer.
    modalResult_ = 0;
    ++modalDepth_;
    FormShow();
    // Copied before the loop: the shared flag outlives the form, so it can still be read after the
    // form's members are gone.
    const std::shared_ptr<bool> alive = liveness_.alive;
    ModalLoop loop(w);
    loop.Run();
    if (!*alive) return 0;  // the form went away while shown (its owner closed): touch nothing of it
    --modalDepth_;
    if (w) w->setWindowModality(Qt::NonModal);
    return modalResult_;
}

void Form::FormEndModal(int32_t result) {
    // Stored before closing, since the close ends the modal loop whose caller gets it. If a
    // CloseRequest handler refuses the close, the loop keeps running.
    modalResult_ = result;
    FormClose();
}

bool Form::FormClose() {
    QPointer<QWidget> w = Window();
    return !w || w->close();
}

bool Form::HandleWindowEvent(QEvent* event) {
    if (event->type() == QEvent::Close) {
        // A handler result of 1 keeps the window open: the ignored event makes QWidget::close
        // return false, and FormClose with it. Other results let the close go on.
        if (CloseRequest.Fire(*this) == 1) {
            event->ignore();
            return true;
        }
        return false;
    }
    return LayoutContainer::HandleWindowEvent(event);
}
