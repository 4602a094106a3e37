// rg_VarnixYiRuYiChuShiJianLei: entered and left events for controls, made from their mouse-move
// events. Owners forward mouse moves to TrackMouseEnter; the source raises entered for the control
// under the cursor and then checks every 50 ms whether the cursor is still inside that control's
// window, raising left when it is not. The inside test needs no mouse capture: the cursor's place in
// the control is derived from its movement on the screen since the last accepted mouse move.
#pragma once

#include <cstdint>

#include "base/core/Events.h"
#include "base/ui/Control.h"
#include "services/Clocks.h"

class rg_VarnixYiRuYiChuShiJianLei : public Object<rg_VarnixYiRuYiChuShiJianLei> {
  public:
    static constexpr int32_t kTickMs = 50;

    rg_VarnixYiRuYiChuShiJianLei();
    // A copy takes the fields (the clock's interval but no running timer) and binds its own clock.
    rg_VarnixYiRuYiChuShiJianLei(const rg_VarnixYiRuYiChuShiJianLei& other);
    rg_VarnixYiRuYiChuShiJianLei& operator=(const rg_VarnixYiRuYiChuShiJianLei& other) = default;
    ~rg_VarnixYiRuYiChuShiJianLei() override;

    int32_t X = 0, Y = 0;              // mouse in the tracked control at the last accepted call
    int32_t CursorX = 0, CursorY = 0;  // cursor on the screen at that moment
    rg_VarnixShiZhongLei Clock;
    Control* Tracked = nullptr;  // not owned
    int32_t Value = 0;
    int32_t ExtraHeight = 0;
    int32_t ExtraWidth = 0;
    int32_t ControlLeft = 0, ControlTop = 0;
    int32_t Tracking = 0;
    int32_t Busy = 0;

    // Sender, the control twice, the value.
    EventBinding<rg_VarnixYiRuYiChuShiJianLei&, Control&, Control&, int32_t> Entered, Left;

    // From a mouse-move handler: the control that got the move and the mouse in it. 1 when tracking
    // of the control began (entered was raised, after left for the control tracked before).
    int32_t TrackMouseEnter(Control& control, int32_t x, int32_t y);
    void OnClockTick();

    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixYiRuYiChuShiJianLei, X, Y, CursorX, CursorY, Clock, Tracked,
              Value, ExtraHeight, ExtraWidth, ControlLeft, ControlTop, Tracking, Busy)

  private:
    void StoreCursor();
    EventTargetRef events_;
};
