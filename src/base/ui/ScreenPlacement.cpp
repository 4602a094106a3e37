/*
 * Computes where top-level windows go and applies it to them. The rectangle functions at the top
 * only calculate, and all work in global logical pixels; FitInArea is the base that centring and
 * KeepInsideArea rest on. A window's frame is known only once it is shown, so FitDialogToScreen
 * first sizes a dialog by its owner's frame and then leaves an event filter to correct it at its
 * first activation. The last two functions lay out a scroll area for windows smaller than their
 * design.
 */
#include "base/ui/ScreenPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>
#include <algorithm>

QRect FitInArea(const QRect& window, const QRect& area) {
    if (area.isEmpty()) return window;
    // The size is cut before the position is clamped: a window wider than the area would make the
    // clamp's upper bound smaller than its lower one, which std::clamp does not allow.
    QRect placed(window.topLeft(),
                 QSize(std::min(window.width(), area.width()), std::min(window.height(), area.height())));
    // With an area from 0 to 1920, a window 400 wide at 1800 moves to 1520, and one at -50 moves
    // to 0.
    placed.moveLeft(std::clamp(placed.left(), area.left(), area.left() + area.width() - placed.width()));
    placed.moveTop(std::clamp(placed.top(), area.top(), area.top() + area.height() - placed.height()));
    return placed;
}

QRect CentredOver(const QRect& owner, const QSize& size, const QRect& area) {
    const QRect centred(owner.left() + (owner.width() - size.width()) / 2,
                        owner.top() + (owner.height() - size.height()) / 2, size.width(), size.height());
    return FitInArea(centred, area);
}

QRect PlaceBesideAnchor(const QRect& anchor, const QSize& size, const QRect& area) {
    // Top plus height, because QRect::bottom() is one less than the edge where the next rectangle
    // starts.
    const int below = anchor.top() + anchor.height();
    if (area.isEmpty()) return QRect(QPoint(anchor.left() + anchor.width() - size.width(), below), size);
    const QSize cut = size.boundedTo(area.size());
    const auto across = [&](int x) { return std::clamp(x, area.left(), area.left() + area.width() - cut.width()); };
    const auto down = [&](int y) { return std::clamp(y, area.top(), area.top() + area.height() - cut.height()); };
    const int left = anchor.left() + anchor.width() - cut.width();  // right edges level
    // In order of preference; the first that fits wins. In an area of 1920 by 1040, an anchor at
    // 100, 980 of 80 by 30 and a panel of 300 by 200: below would end at 1210, so the panel goes
    // above at 780, its left edge moved from -120 to 0.
    const QRect places[] = {
        QRect(QPoint(across(left), below), cut),
        QRect(QPoint(across(left), anchor.top() - cut.height()), cut),
        QRect(QPoint(anchor.left() + anchor.width(), down(anchor.top())), cut),
        QRect(QPoint(anchor.left() - cut.width(), down(anchor.top())), cut),
    };
    for (const QRect& place : places)
        if (area.contains(place)) return place;
    return QRect(QPoint(across(left), down(below)), cut);
}

QRect WholePixelArea(const QRect& area, qreal ratio) {
    // A whole ratio such as 1 or 2 puts logical pixels exactly on device pixels. At 1.5 an area of
    // 1280 by 693 becomes 1279 by 692.
    if (area.isEmpty() || ratio == qreal(qRound(ratio))) return area;
    return area.adjusted(0, 0, -1, -1);
}

QRect AvailableArea(const QScreen* screen) {
    return screen ? WholePixelArea(screen->availableGeometry(), screen->devicePixelRatio()) : QRect();
}

QRect AvailableScreenArea(const QWidget* widget) {
    QScreen* screen = nullptr;
    if (widget) {
        // A child's own geometry is relative to its parent, so its corner is mapped to global
        // coordinates, which the search for a screen needs.
        const QRect frame = widget->isWindow() ? widget->frameGeometry()
                                               : QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        screen = QGuiApplication::screenAt(frame.center());
        // The centre can lie on no screen, as when a window is dragged mostly out of view.
        if (!screen) screen = widget->screen();
    }
    if (!screen) screen = QGuiApplication::primaryScreen();
    return AvailableArea(screen);
}

void KeepInsideScreen(QWidget* window) {
    if (!window || !window->isWindow()) return;
    KeepInsideArea(window, AvailableScreenArea(window));
}

void KeepInsideArea(QWidget* window, const QRect& area) {
    if (!window || !window->isWindow() || area.isEmpty()) return;
    // The frame (title bar and borders) counts too once the window manager has given it one.
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    const int extraWidth = std::max(0, frame.width() - inner.width());
    const int extraHeight = std::max(0, frame.height() - inner.height());
    const QRect fitted = FitInArea(frame, area);
    if (fitted == frame) return;
    // FitInArea measured the whole frame, but resize() sets the inner size. With a frame of 1016
    // by 1069 around 1000 by 1030 and an area 1040 high, the frame's extra 39 leaves an inner
    // height of 1001.
    const QSize size(fitted.width() - extraWidth, fitted.height() - extraHeight);
    if (size != inner.size()) {
        // A fixed-size window stays fixed, at the size that fits.
        const bool fixed = window->minimumSize() == window->maximumSize();
        // The minimum has to come down before the resize, which would otherwise stop at it and
        // leave the window too large.
        window->setMinimumSize(window->minimumSize().boundedTo(size));
        if (fixed) window->setMaximumSize(size);
        window->resize(size);
    }
    // For a window, move() places the frame's corner, so the fitted frame's position is used as it
    // is.
    window->move(fitted.topLeft());
}

namespace {

// Keeps a window inside its screen at its first activation, then leaves it alone.
class KeepInsideWhenFramed : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate) {
            KeepInsideScreen(static_cast<QWidget*>(watched));
            // Deleted later because the filter is still running; its destruction also removes it
            // from the window, which ends the watching.
            deleteLater();
        }
        // The event goes on to the window, which still has to handle its activation.
        return false;
    }
};

}  // namespace

void KeepInsideScreenWhenFramed(QWidget* window) {
    // The window is the filter's parent, so a window that is never activated still frees it.
    if (window && window->isWindow()) window->installEventFilter(new KeepInsideWhenFramed(window));
}

void FitDialogToScreen(QWidget* dialog, const QWidget* owner) {
    if (!dialog) return;
    const QWidget* ownerWindow = owner ? owner->window() : nullptr;
    const QRect area = AvailableScreenArea(ownerWindow);
    if (area.isEmpty()) return;
    const QSize frame = ownerWindow ? (ownerWindow->frameGeometry().size() - ownerWindow->size()).expandedTo(QSize(0, 0))
                                    : QSize(0, 0);
    // At least one pixel each way, so that a frame larger than the area cannot give a negative
    // size.
    const QSize room = (area.size() - frame).expandedTo(QSize(1, 1));
    const QSize wanted = dialog->sizeHint().isValid() ? dialog->sizeHint() : dialog->size();
    // A layout that cannot shrink so far gives way: its controls within reach, if closer together.
    const QSize least = dialog->minimumSizeHint();
    if (least.width() > room.width() || least.height() > room.height())
        dialog->setMinimumSize(least.boundedTo(room));
    dialog->resize(wanted.boundedTo(room));
    KeepInsideScreenWhenFramed(dialog);
}

QWidget* MakeDesignScroller(QWidget* window, const QSize& design, QScrollArea*& scroller) {
    scroller = new QScrollArea(window);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(false);
    // Both bars stay off until LayOutDesignScroller has compared the window with the design.
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->resize(design);
    scroller->setWidget(content);
    scroller->setAutoFillBackground(false);
    scroller->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);  // setWidget turned it on
    scroller->setGeometry(window->rect());
    scroller->show();
    return content;
}

QSize LayOutDesignScroller(QWidget* window, QScrollArea* scroller, QWidget* content, const QSize& design) {
    if (!window || !scroller || !content) return QSize();
    const QSize client = window->size();
    const int bar = scroller->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroller);
    bool across = client.width() < design.width(), down = client.height() < design.height();
    // One bar can force the other. With a design of 800 by 600, a bar of 16 and a client of 790 by
    // 610, the width needs a bar, which leaves 594 of the height, so that needs one too. The room
    // shown is 774 by 594 and the content stays 800 by 600.
    if (across && !down) down = client.height() - bar < design.height();
    if (down && !across) across = client.width() - bar < design.width();
    scroller->setHorizontalScrollBarPolicy(across ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(down ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    scroller->setGeometry(0, 0, client.width(), client.height());
    const QSize shown(client.width() - (down ? bar : 0), client.height() - (across ? bar : 0));
    const QSize size = shown.expandedTo(design);
    content->resize(size);
    return size;
}
