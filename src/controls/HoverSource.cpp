/*
 * Follows one control at a time by turning cursor movement on the screen into a position inside
 * that control. TrackMouseEnter stores the reference point and starts the clock; OnClockTick
 * measures against it and, once the cursor is outside, stops the clock and raises left. Busy turns
 * both away while a left handler runs during a change of control.
 */
#include "controls/HoverSource.h"

#include "controls/ControlHelpers.h"

rg_VarnixYiRuYiChuShiJianLei::rg_VarnixYiRuYiChuShiJianLei() {
    Clock.TickEvent.Bind(events_, [this](rg_VarnixShiZhongLei&) { return OnClockTick(), 0; });
}

rg_VarnixYiRuYiChuShiJianLei::rg_VarnixYiRuYiChuShiJianLei(const rg_VarnixYiRuYiChuShiJianLei& other)
    : rg_VarnixYiRuYiChuShiJianLei() {
    *this = other;
}

rg_VarnixYiRuYiChuShiJianLei::~rg_VarnixYiRuYiChuShiJianLei() {
    // First, so that no tick reaches a source being taken down; the clock stops its timer itself.
    events_.Detach();
}

void rg_VarnixYiRuYiChuShiJianLei::StoreCursor() {
    const ScreenPoint cursor = CursorScreenPosition();
    CursorX = cursor.x;
    CursorY = cursor.y;
}

int32_t rg_VarnixYiRuYiChuShiJianLei::TrackMouseEnter(Control& control, int32_t x, int32_t y) {
    Tracking = 1;
    if (Busy) return 0;
    if (Clock.Interval != 0) {
        if (!Tracked) return 0;
        if (Tracked == &control) {
            // The same control: only a control that moved refreshes the reference of the inside test.
            if (control.ControlGetLeft() != ControlLeft || control.ControlGetTop() != ControlTop) {
                ControlLeft = control.ControlGetLeft();
                ControlTop = control.ControlGetTop();
                X = x;
                Y = y;
                StoreCursor();
            }
            return 0;
        }
    }
    // The old control's left event fires while Tracked still names it, with Busy set against
    // nested calls and ticks. Busy is cleared before Entered fires, so that handler may call back
    // in.
    if (Control* old = Tracked) {
        Busy = 1;
        StoreCursor();
        Left.Fire(*this, *old, *old, Value);
    } else {
        StoreCursor();
    }
    ControlLeft = control.ControlGetLeft();
    ControlTop = control.ControlGetTop();
    X = x;
    Y = y;
    Value = 0;
    Tracked = &control;
    Clock.SetInterval(kTickMs);
    Busy = 0;
    Entered.Fire(*this, control, control, 0);
    return 1;
}

void rg_VarnixYiRuYiChuShiJianLei::OnClockTick() {
    if (Busy || !Tracked) return;
    const ScreenPoint cursor = CursorScreenPosition();
    // With X 10 stored and the cursor moved from 300 to 325, x is 35.
    const int32_t x = X + (cursor.x - CursorX);
    const int32_t y = Y + (cursor.y - CursorY);
    const Rect window = GetWindowRectangle(Tracked->Window(), true, false);
    const int32_t width = window.Width();
    const int32_t height = Tracked->ControlGetHeight();
    if (x >= 0 && x <= width + ExtraWidth - 1 && y >= 0 && y <= height + ExtraHeight - 1) return;
    Tracking = 0;
    // Tracking is ended before the event fires, so a left handler may start tracking again without
    // this method undoing it.
    Clock.SetInterval(0);
    Control* old = Tracked;
    Tracked = nullptr;
    Left.Fire(*this, *old, *old, Value);
}
