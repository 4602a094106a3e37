/*
 * Sets up, copies and takes down the tree box and connects its parts. The node store asks for
 * repaints, reveals and scroll resets through a back pointer to the box, which is set on
 * construction and copying and cleared in Destroy. Mouse, key, scroll bar and timer events of the
 * child controls are led to the box's own methods, while some, such as the loss of focus, are
 * fired again with the box as sender. The handlers are bound through events_, so one Detach cuts
 * them off before the members go. Images and dropped paths are collected one at a time.
 */
#include "views/TreeBox.h"

#include <QWidget>
#include <tuple>
#include <utility>

#include "base/ui/Pictures.h"

namespace {

constexpr int32_t kWhite = 0xFFFFFF;

// Assigns every member of a member list from another object's list.
template <class Dst, class Src, size_t... I>
void AssignMembers(Dst&& dst, const Src& src, std::index_sequence<I...>) {
    ((std::get<I>(dst) = std::get<I>(src)), ...);
}

}  // namespace

// ---- node store hooks ---------------------------------------------------------------------------

void TreeBoxNodes::Redraw(int32_t start) {
    // box_ is null in a store that no box has linked, and again after Destroy; a change in the
    // store then repaints nothing.
    if (box_) box_->Redraw(start);
}

void TreeBoxNodes::EnsureNodeVisible(int32_t n, const IntArray* record) {
    if (box_) box_->EnsureNodeVisible(n, record);
}

void TreeBoxNodes::ResetVerticalScroll() {
    if (box_) box_->ResetVerticalScroll();
}

rg_VarnixShuXingKuang* TreeBoxOf(TreeBoxData& nodes) {
    // The cast fails for a plain TreeBoxData, which gives null; a TreeBoxNodes without a box gives
    // null too.
    auto* own = dynamic_cast<TreeBoxNodes*>(&nodes);
    return own ? own->Box() : nullptr;
}

// ---- class ----------------------------------------------------------------------------------------

rg_VarnixShuXingKuang::rg_VarnixShuXingKuang() {
    LinkNodes();
    FileDrop.DropEvent.Bind(events_, [this](rg_VarnixWenJianTuoFangLei&, int32_t count, int32_t index,
                                            const Text& path, const Text&) {
        OnDropped(count, index, path);
        return 0;
    });
}

rg_VarnixShuXingKuang::rg_VarnixShuXingKuang(const rg_VarnixShuXingKuang& other) : ControlFrame(other) {
    // The initializer list copies just the base: the other members start with their defaults and
    // take other's values in AssignFields. The drop handler captures this, so the copy binds one
    // of its own.
    LinkNodes();
    AssignFields(other);
    FileDrop.DropEvent.Bind(events_, [this](rg_VarnixWenJianTuoFangLei&, int32_t count, int32_t index,
                                            const Text& path, const Text&) {
        OnDropped(count, index, path);
        return 0;
    });
}

rg_VarnixShuXingKuang& rg_VarnixShuXingKuang::operator=(const rg_VarnixShuXingKuang& other) {
    if (this == &other) return *this;
    ControlFrame::operator=(other);
    AssignFields(other);
    return *this;
}

rg_VarnixShuXingKuang::~rg_VarnixShuXingKuang() {
    Destroy();
}

void rg_VarnixShuXingKuang::AssignFields(const rg_VarnixShuXingKuang& other) {
    if (this == &other) return;
    auto dst = ZtFields();
    const auto src = other.ZtFields();
    AssignMembers(dst, src, std::make_index_sequence<std::tuple_size_v<decltype(dst)>>());
    Images = other.Images;
    TipTexts = other.TipTexts;
    LinkNodes();
}

void rg_VarnixShuXingKuang::Destroy() {
    if (flags & kBeingDestroyed) return;
    flags |= kBeingDestroyed;
    // First: no handler of the box runs while its members go.
    events_.Detach();
    Editing = 0;
    EditPending = 0;
    editNode_ = -1;
    EditTimer.TimerSetInterval(0);
    ResizeTimer.TimerSetInterval(0);
    // The index tasks stop while the store is still linked; then the link is cut, so a later hook
    // call finds null and not a box being destroyed.
    Nodes.StopIndexTasks();
    Nodes.box_ = nullptr;
}

void rg_VarnixShuXingKuang::InitChildren() {
    PrepareChildren();
    if (QWidget* w = Window()) w->setAutoFillBackground(false);
    VerticalBar.Orientation = 1;
    VerticalBar.ControlSetVisible(false);
    CreateChild(VerticalBar, 456, 16, 16, 320);
    VerticalBar.MeasureTrack();
    VerticalBar.Redraw(rg_VarnixGunDongTiao1::kNone, 0, rg_VarnixGunDongTiao1::kQueueWithoutPump);
    HorizontalBar.ControlSetVisible(false);
    CreateChild(HorizontalBar, 0, 312, 400, 16);
    HorizontalBackdrop.ControlSetVisible(false);
    CreateChild(HorizontalBackdrop, 23, 311, 416, 16);
    HorizontalBackdrop.CanvasSetBackColour(kWhite);
    VerticalBackdrop.ControlSetVisible(false);
    CreateChild(VerticalBackdrop, 439, 23, 16, 320);
    VerticalBackdrop.CanvasSetBackColour(kWhite);
    EditField.ControlSetVisible(false);
    // Starts wholly outside the client area: its right edge is -218 + 80 = -138 and its bottom
    // edge -282 + 24 = -258.
    CreateChild(EditField, -218, -282, 80, 24);
    BackBuffer.ControlSetVisible(false);
    BackBuffer.ControlSetFont(u"微软雅黑, 11, 0, 0, 0, 0, 0");
    CreateChild(BackBuffer, 249, 0, 166, 237);
    BackBuffer.CanvasSetBackColour(kWhite);
    VisibleCanvas.ControlSetFont(u"微软雅黑, 11, 0, 0, 0, 0, 0");
    VisibleCanvas.PaintBoxSetTabStop(true);
    CreateChild(VisibleCanvas, 0, 0, 226, 238);
    VisibleCanvas.CanvasSetBackColour(kWhite);
    // The timers have no windows; they keep their ids of the design.
    TakeChildId();
    TakeChildId();
    // The canvas was made last; the bars and their backdrops lie over it.
    for (Control* c : std::initializer_list<Control*>{&HorizontalBackdrop, &VerticalBackdrop, &VerticalBar,
                                                       &HorizontalBar, &EditField})
        if (QWidget* w = c->Window()) w->raise();
    FileDrop.EnableDrop(VisibleCanvas.Window());
    // Called directly, so the first layout does not wait for a Resized event.
    OnResized();
}

void rg_VarnixShuXingKuang::BindEvents() {
    Resized.Bind(events_, [this](LayoutContainer&, int32_t, int32_t) { return OnResized(), 0; });
    Shown.Bind(events_, [this](LayoutContainer&) {
        ShownFlag = 1;
        Redraw(-1);
        return 0;
    });
    // The box's own Hidden event shares its name with the container's; reach the container's through
    // the base class.
    LayoutContainer::Hidden.Bind(events_, [this](LayoutContainer&) {
        // Cleared before the event, so a handler of Hidden already finds the box marked as not
        // shown.
        ShownFlag = 0;
        Hidden.Fire(*this);
        return 0;
    });
    PaintBox& v = VisibleCanvas;
    v.LeftDown.Bind(events_, [this](Control&, int32_t x, int32_t y, int32_t) { return OnMouseDown(false, x, y), 0; });
    v.RightDown.Bind(events_, [this](Control&, int32_t x, int32_t y, int32_t) { return OnMouseDown(true, x, y), 0; });
    v.LeftUp.Bind(events_, [this](Control&, int32_t x, int32_t y, int32_t) { return OnMouseUp(x, y), 0; });
    v.LeftDoubleClick.Bind(events_, [this](Control&, int32_t x, int32_t y, int32_t) { return OnDoubleClick(x, y), 0; });
    v.MouseMove.Bind(events_, [this](Control&, int32_t x, int32_t y, int32_t) { return OnMouseMove(x, y), 0; });
    v.Wheel.Bind(events_, [this](Control&, int32_t notches, int32_t) { return OnWheel(notches), 1; });
    v.KeyDown.Bind(events_, [this](Control&, int32_t key, int32_t modifiers) {
        // OnKeyDown gets the key even when 0 is returned. The codes are virtual keys: 0x25 to 0x28
        // are left, up, right and down, and 0x71 is F2.
        OnKeyDown(key, modifiers);
        // Arrows and F2 are the box's own; others go on as usual.
        return (key >= 0x25 && key <= 0x28) || key == 0x71 ? 1 : 0;
    });
    v.FocusLost.Bind(events_, [this](Control&) { return FocusLost.Fire(*this); });
    VerticalBar.PositionChanged.Bind(events_, [this](rg_VarnixGunDongTiao1&, int32_t p) {
        return OnVerticalPosition(p), 0;
    });
    HorizontalBar.PositionChanged.Bind(events_, [this](rg_VarnixGunDongTiao1&, int32_t p) {
        return OnHorizontalPosition(p), 0;
    });
    VerticalBar.DragEnded.Bind(events_, [this](rg_VarnixGunDongTiao1&) {
        Redraw(-1);
        // StickToEnd is spent by one drag: it is cleared and the bar is put at its Maximum. The
        // lock covers the write of Position and is released before the bar is redrawn.
        if (StickToEnd) {
            StickToEnd = 0;
            {
                std::lock_guard<Mutex> lock(VerticalBar.PositionLock);
                VerticalBar.Position = VerticalBar.Maximum;
            }
            VerticalBar.Redraw(rg_VarnixGunDongTiao1::kNone, 0, rg_VarnixGunDongTiao1::kQueueWithoutPump);
        }
        return 0;
    });
    EditField.KeyDown.Bind(events_, [this](Control&, int32_t key, int32_t) {
        if (key == 0x0D) return CommitEdit(), 1;
        if (key == 0x1B) return CancelEdit(), 1;
        return 0;
    });
    // Leaving the field commits the edit as Enter does; Escape and the destruction of the box
    // cancel it instead.
    EditField.FocusLost.Bind(events_, [this](Control&) { return CommitEdit(), 0; });
    EditTimer.Tick.Bind(events_, [this](Timer&) { return OnEditTimer(), 0; });
    ResizeTimer.Tick.Bind(events_, [this](Timer&) { return OnResizeTimer(), 0; });
    Destroyed.Bind(events_, [this](LayoutContainer&) {
        CancelEdit();
        return 0;
    });
}

int32_t rg_VarnixShuXingKuang::AddImage(const QImage& image, bool noRedraw) {
    Images.push_back(image);
    // The last image added sets the size for the whole list, by its longer side: 16 by 24 gives
    // 24.
    ImageSize = image.isNull() ? 0 : std::max(image.width(), image.height());
    ImageDrawModes.push_back(-1);
    int32_t index = int32_t(Images.size()) - 1;
    // One null image empties the whole list, so indexes given out earlier no longer hold.
    // ImageDrawModes is cleared along with Images to keep one mode per image.
    if (ImageSize == 0) {
        Images.clear();
        ImageDrawModes.clear();
        index = -1;
    }
    if (!noRedraw && RedrawEnabled) Redraw(-1);
    return index;
}

int32_t rg_VarnixShuXingKuang::AddImage(const ByteBuffer& image, bool noRedraw) {
    return AddImage(image.empty() ? QImage() : BitmapFromImageBytes(image), noRedraw);
}

int32_t rg_VarnixShuXingKuang::RaiseRowColourEvent(int32_t node, int32_t colour) {
    return RowColour.Fire(*this, node, colour);
}

void rg_VarnixShuXingKuang::OnDropped(int32_t count, int32_t index, const Text& path) {
    // A drop arrives path by path. With count 3, index 0 starts a fresh list and index 2 (2 + 1 ==
    // 3) fires the event once with all three paths.
    if (index == 0) DroppedPaths.clear();
    DroppedPaths.push_back(path);
    if (index + 1 == count) FilesDropped.Fire(*this, DroppedPaths);
}
