/*
 * Turns mouse, wheel and timer input into a Position and paints the bar from it. Handlers store a
 * raw Position and ask for a redraw; Draw clamps it, derives ThumbLength, UnitLength and
 * ThumbStart, and fires PositionChanged. The mouse handlers hit-test against those three values,
 * so they work from the geometry of the last drawing. Painting goes to the hidden DrawingBox and
 * is then copied to VisibleBox.
 */
#include "controls/ScrollBar.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "base/core/MessagePump.h"
#include "base/ui/Dpi.h"
#include "controls/ControlHelpers.h"

namespace {

constexpr int32_t kBackground = rg_VarnixGunDongTiao1::kBackgroundColour;
constexpr int32_t kBoxFill = rg_VarnixGunDongTiao1::kBoxFillColour;
constexpr int32_t kPenPressed = rg_VarnixGunDongTiao1::kPenPressedColour;
constexpr int32_t kPenNormal = rg_VarnixGunDongTiao1::kPenColour;

// The truncated quotient, plus 1 when it was not whole.
int32_t CeilQuotient(double a, double b) {
    // For positive operands this is the ceiling: 25 / 10 gives 3 and 20 / 10 gives 2. b must not
    // be 0; both callers return early when UnitLength is not positive.
    const double q = a / b;
    const double t = std::trunc(q);
    return int32_t(t) + (q != t ? 1 : 0);
}

// Packs both values little-endian so that two requests can be compared as plain bytes: part 3 with
// flag 1 becomes 03 00 00 00 01 00 00 00. RequestWord reads them back at offsets 0 and 4.
ByteBuffer RedrawRequest(int32_t pressedPart, int32_t pressedFlag) {
    ByteBuffer b(8, '\0');
    for (int i = 0; i < 4; ++i) {
        b[size_t(i)] = char((uint32_t(pressedPart) >> (8 * i)) & 0xFF);
        b[size_t(4 + i)] = char((uint32_t(pressedFlag) >> (8 * i)) & 0xFF);
    }
    return b;
}

// The little-endian word at offset; missing bytes read as 0.
int32_t RequestWord(const ByteBuffer& b, size_t offset) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        if (offset + i < b.size()) v |= uint32_t(uint8_t(b[offset + i])) << (8 * i);
    return int32_t(v);
}

}  // namespace

rg_VarnixGunDongTiao1::rg_VarnixGunDongTiao1() {
    MeasureTrack();
}

void rg_VarnixGunDongTiao1::InitChildren() {
    PrepareChildren();
    // Stays hidden because it serves as the back buffer; Draw copies the finished picture to
    // VisibleBox.
    DrawingBox.ControlSetVisible(false);
    DrawingBox.ControlSetTooltip(kScrollBarToolTip);
    CreateChild(DrawingBox, 0, 0, 500, 350);
    // The press timer is child 102 of the design; it has no window here.
    TakeChildId();
    VisibleBox.ControlSetTooltip(kScrollBarToolTip);
    CreateChild(VisibleBox, 0, 0, 500, 350);
    // The boxes take the bar's size now: a hidden bar hears of no resize until it is shown, and a
    // drawing before that would fill pictures of the design size.
    if (CoverClientArea(*this, DrawingBox, VisibleBox)) MeasureTrack();
}

void rg_VarnixGunDongTiao1::BindEvents() {
    Resized.Bind(events_, [this](LayoutContainer&, int32_t, int32_t) {
        if (CoverClientArea(*this, DrawingBox, VisibleBox)) {
            MeasureTrack();
            Redraw(kNone, 0);
        }
        return 0;
    });
    for (PaintBox* box : {&DrawingBox, &VisibleBox}) {
        box->LeftDown.Bind(events_, [this](Control&, int32_t x, int32_t y, int32_t modifiers) {
            return OnLeftButtonDown(x, y, modifiers), 0;
        });
        box->RightDown.Bind(
            events_, [this](Control&, int32_t x, int32_t y, int32_t) { return OnRightButtonDown(x, y), 0; });
        box->RightUp.Bind(events_,
                          [this](Control&, int32_t, int32_t, int32_t) { return OnRightButtonUp(), 0; });
        box->Wheel.Bind(events_, [this](Control&, int32_t notches, int32_t) { return OnWheel(notches), 0; });
        box->LeftUp.Bind(events_, [this](Control&, int32_t x, int32_t y, int32_t modifiers) {
            Released.Fire(*this, x, y, modifiers);
            return 0;
        });
    }
    PressTimer.Tick.Bind(events_, [this](Timer&) { return OnTimerTick(), 0; });
}

// Stores the value unclamped and requests a redraw even when it is unchanged. The lock is released
// before Redraw, whose pump may run a handler that takes it again, such as OnWheel.
void rg_VarnixGunDongTiao1::SetPosition(int32_t position, bool pump) {
    {
        std::lock_guard<Mutex> lock(PositionLock);
        Position = position;
    }
    Redraw(kNone, 0, pump ? 0 : kQueueWithoutPump);
}

void rg_VarnixGunDongTiao1::SetTotalCount(int32_t count, bool pump) {
    if (count == TotalCount) return;
    TotalCount = count;
    Redraw(kNone, 0, pump ? 0 : kQueueWithoutPump);
}

void rg_VarnixGunDongTiao1::SetMaximum(int32_t maximum, bool pump) {
    if (maximum == Maximum) return;
    Maximum = maximum;
    Redraw(kNone, 0, pump ? 0 : kQueueWithoutPump);
}

void rg_VarnixGunDongTiao1::MeasureTrack() {
    const int32_t w = DrawingBox.ControlGetWidth(), h = DrawingBox.ControlGetHeight();
    BarLength = Orientation ? h : w;
    BoxSize = Orientation ? w : h;
}

void rg_VarnixGunDongTiao1::Redraw(int32_t pressedPart, int32_t pressedFlag, int32_t drawNow) {
    if (!RedrawEnabled) return;
    if (drawNow == 1) {
        Draw(pressedPart, pressedFlag);
        return;
    }
    // Pumping comes before the push, so requests made by handlers that run here are queued ahead
    // of this one.
    if (drawNow != kQueueWithoutPump) {
        // The pump may run a handler that destroys this bar; its receiver state outlives it.
        const std::shared_ptr<EventTargetState> alive = events_.State();
        ProcessPendingMessages();
        if (!alive->Alive()) return;
    }
    RedrawQueue.push_back(RedrawRequest(pressedPart, pressedFlag));
    // When a drawing is under way the request just stays queued, and the loop in
    // ProcessRedrawQueue picks it up.
    if (!QueueBusy) ProcessRedrawQueue();
}

void rg_VarnixGunDongTiao1::ProcessRedrawQueue() {
    // A position-changed handler may destroy the bar while a request is drawn.
    const std::shared_ptr<EventTargetState> alive = events_.State();
    while (!RedrawQueue.empty()) {
        ByteBuffer request;
        {
            std::lock_guard<Mutex> lock(QueueLock);
            // Another drawing is under way (it drains the queue itself).
            if (QueueBusy) return;
            if (RedrawQueue.empty()) return;
            QueueBusy = 1;
            request = RedrawQueue.front();
            // The front request stays queued while it is drawn, and its later duplicates go: A B A
            // becomes A B. Walking backwards keeps the remaining indices valid after each erase.
            for (size_t i = RedrawQueue.size() - 1; i >= 1; --i)
                if (RedrawQueue[i] == request) RedrawQueue.erase(RedrawQueue.begin() + std::ptrdiff_t(i));
        }
        // Drawn without the lock, since Draw can run a PositionChanged handler. If RedrawEnabled
        // was cleared meanwhile, Redraw returns at once and the request is dropped undrawn.
        Redraw(RequestWord(request, 0), RequestWord(request, 4), 1);
        if (!alive->Alive()) return;
        std::lock_guard<Mutex> lock(QueueLock);
        if (!RedrawQueue.empty()) RedrawQueue.erase(RedrawQueue.begin());
        QueueBusy = 0;
    }
}

// Works in bar coordinates and swaps the axes for a vertical bar. With BoxSize 20, along 30,
// length 40 and inset 0, the corners are (30, 0) and (70, 20) when horizontal, (0, 30) and (20,
// 70) when vertical.
void rg_VarnixGunDongTiao1::DrawInsetBox(int32_t along, int32_t length, int32_t inset, bool rounded) {
    const int32_t a = BoxSize;
    int32_t left = along + inset, top = inset, right = along + length - inset, bottom = a - inset;
    if (Orientation) {
        std::swap(left, top);
        std::swap(right, bottom);
    }
    if (rounded)
        DrawingBox.CanvasRoundRectangle(left, top, right, bottom, 5, 5);
    else
        DrawingBox.CanvasRectangle(left, top, right, bottom);
}

void rg_VarnixGunDongTiao1::DrawGripLine(int32_t along) {
    if (Orientation)
        DrawingBox.CanvasDrawLine(0, along, BoxSize, along);
    else
        DrawingBox.CanvasDrawLine(along, 0, along, BoxSize);
}

void rg_VarnixGunDongTiao1::Draw(int32_t pressedPart, int32_t pressedFlag) {
    ++drawCount_;
    const int32_t a = BoxSize, l = BarLength;
    PaintBox& box = DrawingBox;
    box.CanvasClear();
    box.CanvasSetBackColour(kBackground);
    box.CanvasSetBrushColour(kBoxFill);
    box.CanvasSetBrushStyle(kBrushSolid);
    box.CanvasSetPenStyle(kPenSolid);

    for (int32_t k : {kFirstBox, kSecondBox}) {
        const int32_t along = k == kFirstBox ? 0 : l - a;
        box.CanvasSetPenColour(pressedPart == k ? kPenPressed : kPenNormal);
        DrawInsetBox(along, a, 0, false);
        // A pressed box gets three nested squares, a normal one a single square: for a = 16 the
        // insets are 2, 4 and 6 against 3.
        if (pressedPart == k && pressedFlag) {
            DrawInsetBox(along, a, a / 8, false);
            DrawInsetBox(along, a, a / 4, false);
            DrawInsetBox(along, a, int32_t(a / 2.66), false);
        } else {
            DrawInsetBox(along, a, int32_t(a / 5.33), false);
        }
    }

    // Leaves out both boxes and one pixel beside each: l = 300 and a = 20 give 258, running from
    // 21 up to 279.
    const int32_t track = l - 2 * a - 2;
    if (Maximum <= 1) {
        // One position: the thumb fills the track and cannot move.
        ThumbLength = track;
        UnitLength = 0;
    } else {
        if (TotalCount > Maximum) {
            // The thumb takes the share (TotalCount - Maximum) / TotalCount of the track: 258
            // pixels, a count of 200 and a maximum of 101 give 127.
            ThumbLength = int32_t(double(track) / TotalCount * (TotalCount - Maximum));
        } else {
            const double g = std::max(1.0, DpiFactor());
            // Each position takes MinimumStep scaled pixels off the thumb: track 258, maximum 10
            // and step 5 at factor 1 give 208.
            ThumbLength = track - Maximum * int32_t(MinimumStep * g);
        }
        if (ThumbLength < a) ThumbLength = a;
        // The last position puts the thumb's end at the track's end: (258 - 208) / 9 is about
        // 5.56, so position 10 starts at 50 + 21 = 71 and ends at 279. A track shorter than the
        // thumb makes this negative, which the mouse code treats as immovable.
        UnitLength = double(track - ThumbLength) / double(Maximum - 1);
    }
    // The lower bound is applied last, so a Maximum of 0 or less still yields position 1.
    if (Position > Maximum) Position = Maximum;
    if (Position < 1) Position = 1;

    box.CanvasSetPenColour(pressedPart == kThumb ? kPenPressed : kPenNormal);
    ThumbStart = int32_t(std::round((Position - 1) * UnitLength)) + a + 1;  // half away from zero
    DrawInsetBox(ThumbStart, ThumbLength, 0, true);
    const int32_t mid = ThumbStart + ThumbLength / 2;
    if (ThumbLength > 10) {
        for (int32_t d : {-4, -2, 0, 2, 4}) DrawGripLine(mid + d);
    } else {
        DrawGripLine(mid - 1);
        DrawGripLine(mid);
    }
    box.CanvasCopyTo(VisibleBox);

    // LastReported is updated before the event so that a redraw from the handler does not report
    // the same value twice. The event comes last because the handler may destroy the bar.
    // LastReported starts at 0 and Position is at least 1 here, so the first drawing reports.
    if (Position != LastReported) {
        LastReported = Position;
        PositionChanged.Fire(*this, Position);
    }
}

// Screen coordinates suffice because OnTimerTick uses the difference from PressCoordinate, in
// which the bar's own origin cancels out.
int32_t rg_VarnixGunDongTiao1::CursorAlong() const {
    const ScreenPoint cursor = CursorScreenPosition();
    return Orientation ? cursor.y : cursor.x;
}

int32_t rg_VarnixGunDongTiao1::TrackPosition(int32_t c, int32_t before) const {
    // With one position there is nowhere to go.
    if (UnitLength <= 0) return 1;
    // With UnitLength 5.56 and before = 21, a click at 50 gives 29 / 5.56, rounded up to 6, and
    // the thumb then starts at 49. Past the thumb, `before` includes ThumbLength, so the thumb's
    // far end moves to the click instead.
    return CeilQuotient(c - before, UnitLength);
}

void rg_VarnixGunDongTiao1::StartPressTracking() {
    PressCoordinate = CursorAlong();
    PositionAtPress = Position;
    ButtonHeld = 1;
    PressTimer.TimerSetInterval(0);
    PressTimer.TimerSetInterval(kPressTickMs);
}

// Splits the bar into first box, track before the thumb, thumb, track after it and second box.
// Stepping may leave Position out of range until Draw clamps it. Holding a box does not repeat the
// step, as OnTimerTick moves the position for the thumb alone.
void rg_VarnixGunDongTiao1::OnLeftButtonDown(int32_t x, int32_t y, int32_t modifiers) {
    const int32_t c = Orientation ? y : x;
    const int32_t a = BoxSize, l = BarLength;
    if (c < a || c > l - a) {
        const bool first = c < a;
        PressedPart = first ? kFirstBox : kSecondBox;
        Position += first ? -Step : Step;
        Redraw(PressedPart, 1);
        StartPressTracking();
    } else if (c < ThumbStart) {
        PressedPart = kNone;
        Position = TrackPosition(c, a + 1);
        Redraw(kNone, 0);
    } else if (c <= ThumbStart + ThumbLength) {
        PressedPart = kThumb;
        DragFlag = 1;
        StartPressTracking();
    } else {
        PressedPart = kNone;
        Position = TrackPosition(c, a + ThumbLength + 1);
        Redraw(kNone, 0);
    }
    Pressed.Fire(*this, x, y, modifiers);
}

void rg_VarnixGunDongTiao1::OnTimerTick() {
    // Release is found by polling, since the LeftUp handler merely forwards Released. This also
    // redraws a pressed end box as normal.
    if (!IsLeftMouseButtonDown()) {
        PressTimer.TimerSetInterval(0);
        ButtonHeld = 0;
        if (DragFlag) {
            DragFlag = 0;
            DragEnded.Fire(*this);
        }
        PressedPart = kNone;
        Redraw(kNone, 0);
        return;
    }
    if (!ButtonHeld || PressedPart != kThumb || UnitLength <= 0) return;
    const int32_t c = CursorAlong();
    LastCursor = c;
    const int32_t d = c - PressCoordinate;
    const int32_t k = CeilQuotient(std::abs(d), UnitLength);
    // The target is measured from the press, not the previous tick, so rounding does not build up.
    // From position 3 with a unit of 5.56, moving 12 pixels forward gives 6, and 12 back gives 0,
    // clamped to 1. The inner max keeps the bounds ordered, as std::clamp requires.
    const int32_t target = std::clamp(PositionAtPress + (d > 0 ? k : -k), 1, std::max(1, Maximum));
    DragTarget = target;
    if (target != Position) {
        Position = target;
        Redraw(kThumb, 1);
    }
}

// The first box jumps to position 1 and the second to Maximum; a press between them leaves
// Position alone and just redraws.
void rg_VarnixGunDongTiao1::OnRightButtonDown(int32_t x, int32_t y) {
    const int32_t c = Orientation ? y : x;
    if (c < BoxSize) {
        PressedPart = kFirstBox;
        Position = 1;
    } else if (c > BarLength - BoxSize) {
        PressedPart = kSecondBox;
        Position = Maximum;
    }
    Redraw(PressedPart, 1);
}

void rg_VarnixGunDongTiao1::OnRightButtonUp() {
    PressedPart = kNone;
    Redraw(kNone, 0);
}

void rg_VarnixGunDongTiao1::OnWheel(int32_t notches) {
    {
        std::lock_guard<Mutex> lock(PositionLock);
        // Positive notches lower the position, by one each regardless of Step. Position 2 with 3
        // notches becomes -1, which Draw raises to 1.
        Position -= notches;
    }
    Redraw(kNone, 0);
}
