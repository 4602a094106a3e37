// rg_VarnixGunDongTiao1: the custom-drawn scroll bar, horizontal or vertical, with a square box at each
// end, a track and a rounded thumb. Its position runs from 1 to the maximum; writers may store any
// value, and the next draw clamps it and reports a change.
//
// Redraws are requests: each first handles pending messages, then joins a queue that is drawn one
// request at a time; a request made while one is drawn (by a position-changed handler, say) waits its
// turn, and identical pending requests collapse into one. A handler run by that pump may destroy the
// bar (closing its window): the request then ends without touching it. Owners that must not run other
// handlers while they set the bar up (a painting tree box) pass pump = false.
#pragma once

#include <cstdint>
#include <vector>

#include "base/core/Events.h"
#include "base/core/Sync.h"
#include "base/ui/PaintBox.h"
#include "base/ui/StandardControls.h"
#include "controls/ControlFrame.h"

class rg_VarnixGunDongTiao1 : public ControlFrame<rg_VarnixGunDongTiao1> {
  public:
    static constexpr int32_t kDesignWidth = 500;
    static constexpr int32_t kDesignHeight = 350;
    static constexpr int32_t kPressTickMs = 30;
    // The look of the end boxes, which other small arrow buttons share.
    static constexpr int32_t kBackgroundColour = 0xECECEC;
    static constexpr int32_t kBoxFillColour = 0xEEF5FF;
    static constexpr int32_t kPenColour = 0xB99D7F;
    static constexpr int32_t kPenPressedColour = 0x8050FF;

    // Pressed parts.
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kFirstBox = 1;
    static constexpr int32_t kSecondBox = 2;
    static constexpr int32_t kThumb = 3;

    rg_VarnixGunDongTiao1();
    rg_VarnixGunDongTiao1(const rg_VarnixGunDongTiao1& other) = default;
    rg_VarnixGunDongTiao1& operator=(const rg_VarnixGunDongTiao1& other) = default;
    ~rg_VarnixGunDongTiao1() override { events_.Detach(); }

    int32_t Step = 1;
    PaintBox DrawingBox;
    int32_t Orientation = 0;  // 0 horizontal, else vertical
    int32_t Maximum = 100;
    int32_t Position = 1;
    int32_t LastReported = 0;
    int32_t DragTarget = 0;
    Timer PressTimer;
    PaintBox VisibleBox;
    double UnitLength = 0;
    int32_t ButtonHeld = 0;
    int32_t PressCoordinate = 0;
    int32_t PositionAtPress = 0;
    int32_t ThumbLength = 0;
    int32_t ThumbStart = 0;
    int32_t PressedPart = kNone;
    int32_t BoxSize = 0;
    int32_t BarLength = 0;
    int32_t LastCursor = 0;
    int32_t DragFlag = 0;
    Mutex PositionLock;       // shared by copies
    int32_t MinimumStep = 5;  // 96-dpi units per position when the maximum alone sets the thumb
    int32_t TotalCount = 0;
    std::vector<ByteBuffer> RedrawQueue;  // 8 bytes each: pressed part, pressed flag
    int32_t QueueBusy = 0;
    Mutex QueueLock;  // shared by copies
    int32_t RedrawEnabled = 1;

    // Events; the sender is the bar, coordinates are the bar's client coordinates.
    EventBinding<rg_VarnixGunDongTiao1&, int32_t> PositionChanged;
    EventBinding<rg_VarnixGunDongTiao1&, int32_t, int32_t, int32_t> Pressed, Released;  // x, y, modifiers
    EventBinding<rg_VarnixGunDongTiao1&> DragEnded;

    void SetPosition(int32_t position, bool pump = true);
    void SetTotalCount(int32_t count, bool pump = true);
    void SetMaximum(int32_t maximum, bool pump = true);
    // Bar length and box size from the drawing box's window (0 without one).
    void MeasureTrack();
    // drawNow 0 queues a request after handling pending messages; 1 draws (the queue's own call);
    // kQueueWithoutPump queues it without handling pending messages.
    static constexpr int32_t kQueueWithoutPump = 2;
    void Redraw(int32_t pressedPart, int32_t pressedFlag, int32_t drawNow = 0);
    void ProcessRedrawQueue();
    // How many pictures the bar has drawn.
    int64_t DrawCount() const { return drawCount_; }

    void OnLeftButtonDown(int32_t x, int32_t y, int32_t modifiers);
    void OnTimerTick();
    void OnRightButtonDown(int32_t x, int32_t y);
    void OnRightButtonUp();
    void OnWheel(int32_t notches);

    void InitChildren() override;
    void BindEvents() override;

    ZT_OBJECT(rg_VarnixMingLingJi_ChuangKouZuJian, rg_VarnixGunDongTiao1, Step, DrawingBox, Orientation,
              Maximum, Position, LastReported, DragTarget, PressTimer, VisibleBox, UnitLength, ButtonHeld,
              PressCoordinate, PositionAtPress, ThumbLength, ThumbStart, PressedPart, BoxSize, BarLength,
              LastCursor, DragFlag, MinimumStep, TotalCount, RedrawQueue, QueueBusy, RedrawEnabled)

  private:
    void Draw(int32_t pressedPart, int32_t pressedFlag);
    void DrawInsetBox(int32_t along, int32_t length, int32_t inset, bool rounded);
    void DrawGripLine(int32_t along);
    void StartPressTracking();
    // The cursor's screen coordinate along the bar.
    int32_t CursorAlong() const;
    // The position of a click at c on the track after subtracting `before`.
    int32_t TrackPosition(int32_t c, int32_t before) const;

    EventTargetRef events_;
    int64_t drawCount_ = 0;
};

// The tool tip of both painters.
inline constexpr char16_t kScrollBarToolTip[] = u"单击空白处可以定位该位置，右击方框可以定位到开头或末尾";
