// The tree box under the mouse and the keyboard: hit testing against the last paint's row tables,
// selection, expanding, check boxes, the in-place edit, scrolling, resizing.
#include <QWidget>
#include <algorithm>
#include <mutex>

#include "base/ui/Dpi.h"
#include "controls/ControlHelpers.h"
#include "views/TreeBox.h"

namespace {

// Turns mouse, keyboard, timer and scroll input into changes of the tree. A point becomes a row
// through TreeRowAt and the metrics of the last paint, and then a node through the per-row tables,
// so hits refer to what was last drawn. Query events run before a change, and a non-zero answer
// refuses it. Renaming by mouse takes three steps: the press sets EditPending, the release on the
// same row starts EditTimer, and the timer opens the edit, which CommitEdit or CancelEdit ends.
// Scroll handlers commit an open edit before they move the rows beneath it.
constexpr int32_t kKeyEnter = 0x0D;
constexpr int32_t kKeyLeft = 0x25, kKeyUp = 0x26, kKeyRight = 0x27, kKeyDown = 0x28, kKeyF2 = 0x71;

// Strictly between left and left + width; a row without the column (kNoColumn) has nothing there.
bool Inside(int32_t px, int32_t left, int32_t width) {
    // Both edges are excluded: left 10 and width 15 accept 11 to 24. The sum is widened to 64 bits
    // so that it cannot overflow.
    return left != rg_VarnixShuXingKuang::kNoColumn && left < px && int64_t(px) < int64_t(left) + width;
}

}  // namespace

void rg_VarnixShuXingKuang::OnMouseDown(bool right, int32_t x, int32_t y) {
    // The events fired below may run handlers that let another press in; that press is dropped
    // instead of nesting.
    if (MouseBusy) return;
    MouseBusy = 1;
    // Clears MouseBusy on every way out of the handler, including the early returns; a flag left
    // at 1 would block all later presses.
    struct Clear {
        int32_t& flag;
        ~Clear() { flag = 0; }
    } clear{MouseBusy};
    // Any new press calls off a rename still waiting for its timer. Only a click on the text of
    // the already selected node sets it again.
    EditPending = 0;
    // Hits are in content coordinates.
    const int32_t px = x - CanvasLeft;
    const int32_t g = LastGlyphSize;
    const int32_t row = TreeRowAt(y, RowMargin, RowGap, LastRowHeight, LastDrawnRows);
    // Kept for the later steps of a rename: OnMouseUp compares its row with this one, and
    // OnEditTimer opens the edit there.
    HoverRow = row;
    if (row >= 0 && row < int32_t(RowNodes.size())) {
        const int32_t node = RowNodes[size_t(row)];
        const int32_t expanderX = RowExpanderX[size_t(row)], checkX = RowCheckX[size_t(row)];
        // The expander and the check box are tested before the hit range, because with
        // FullRowSelect that range begins at 0 and covers them too. A right press skips both tests
        // and can still select the row.
        if (!right && Inside(px, expanderX, g)) {
            if (ExpandQuery.Fire(*this, node) == 0) {
                Nodes.ExpandNode(node, false, true);
                ExpandToggled.Fire(*this, node);
            }
            return;
        }
        if (!right && Inside(px, checkX, g)) {
            if (CheckQuery.Fire(*this, node) != 0) return;
            Nodes.SetNodeCheckState(node, 0, true);
            if (!RedrawEnabled) Redraw(-1);
            CheckChanged.Fire(*this, node);
            return;
        }
        const int32_t hitStart = RowHitStart[size_t(row)], hitEnd = RowHitEnd[size_t(row)];
        if (hitStart < px && px < hitEnd) {
            // Read before SelectedNode is overwritten, since it decides whether this is a reclick,
            // and only a reclick can start a rename.
            const int32_t previous = Nodes.GetSelectedNode();
            SelectedNode = node;
            Redraw(-1);
            if (node != previous || SelectionEventOnReclick)
                Nodes.RaiseSelectionChangedEvent(node, right ? 3 : 1, node == previous ? 1 : 0);
            if (!right) {
                // Renaming starts from a click on the text itself, also where the whole row takes clicks.
                if (node == previous && EditOnClick && rowTextX_[size_t(row)] < px && px < rowTextRight_[size_t(row)])
                    EditPending = 1;
                Clicked.Fire(*this, node);
            } else {
                RightClicked.Fire(*this);
            }
            return;
        }
    }
    // Reached when no row was hit, or when the press fell outside the row's hit range. Node -1
    // stands for empty space, and the selection stays unless ClickEmptyClearsSelection is set.
    Clicked.Fire(*this, -1);
    if (ClickEmptyClearsSelection) {
        SelectedNode = -1;
        Redraw(-1);
        Nodes.RaiseSelectionChangedEvent(-1, 1, 0);
    }
}

void rg_VarnixShuXingKuang::OnMouseUp(int32_t, int32_t y) {
    if (!EditPending) return;
    const int32_t row = TreeRowAt(y, RowMargin, RowGap, LastRowHeight, LastDrawnRows);
    // The release must land on the row that was pressed; dragging to another row or off the rows
    // gives up the rename.
    if (row < 0 || row != HoverRow) {
        EditPending = 0;
        return;
    }
    // The interval goes through 0 first so that the delay counts from this release, even if the
    // timer was already running.
    EditTimer.TimerSetInterval(0);
    EditTimer.TimerSetInterval(kEditDelayMs);
}

void rg_VarnixShuXingKuang::OnEditTimer() {
    // Makes the timer fire once per click. EditPending is checked afterwards because a new press
    // or a double click may have cleared it in the meantime.
    EditTimer.TimerSetInterval(0);
    if (!EditPending) return;
    EditPending = 0;
    // A repaint during the delay may have left fewer rows. Passing HoverRow instead of -1 opens
    // the edit where the row stands, without scrolling.
    if (IsDrawnRow(HoverRow)) BeginEditNode(Nodes.GetSelectedNode(), HoverRow);
}

void rg_VarnixShuXingKuang::OnDoubleClick(int32_t x, int32_t y) {
    if (Editing) return;
    const int32_t px = x - CanvasLeft;
    const int32_t row = TreeRowAt(y, RowMargin, RowGap, LastRowHeight, LastDrawnRows);
    HoverRow = row;
    if (!IsDrawnRow(row)) return;
    const int32_t g = LastGlyphSize;
    const int32_t expanderX = RowExpanderX[size_t(row)], checkX = RowCheckX[size_t(row)];
    // The expander and the box already react to each single press, so a double click there must
    // not act on the node again.
    if (Inside(px, expanderX, g) || Inside(px, checkX, g)) return;
    if (!(RowHitStart[size_t(row)] < px && px < RowHitEnd[size_t(row)])) return;
    // The first click of the pair may have armed a rename, which would otherwise open on top of
    // the double click's action.
    EditPending = 0;
    EditTimer.TimerSetInterval(0);
    const int32_t node = RowNodes[size_t(row)];
    if (ExpandQuery.Fire(*this, node) != 0) return;
    Nodes.SetNodeTextAndStates(node, nullptr, -2, 255);
}

void rg_VarnixShuXingKuang::OnMouseMove(int32_t x, int32_t y) {
    const int32_t px = x - CanvasLeft;
    const int32_t row = TreeRowAt(y, RowMargin, RowGap, LastRowHeight, LastDrawnRows);
    if (IsDrawnRow(row) && RowHitStart[size_t(row)] < px && px < RowHitEnd[size_t(row)]) {
        HoverNode = RowNodes[size_t(row)];
        // Moves within one node end here, so HoverChanged fires once per node entered and not once
        // per mouse move.
        if (HoverNode == LastHoverNode) return;
        LastHoverNode = HoverNode;
        if (HoverUnderline) Redraw(-1);
        HoverChanged.Fire(*this, HoverNode);
        // TipTexts is rebuilt by each paint and holds only rows whose text is cut off, so it is
        // looked up after the Redraw above. Other rows get an empty tooltip.
        const auto tip = TipTexts.find(row);
        VisibleCanvas.ControlSetTooltip(tip == TipTexts.end() ? Text() : tip->second);
        return;
    }
    HoverNode = -1;
    VisibleCanvas.ControlSetTooltip(Text());
    // Leaving the rows removes the underline but fires no HoverChanged.
    if (LastHoverNode != -1) {
        LastHoverNode = -1;
        if (HoverUnderline) Redraw(-1);
    }
}

void rg_VarnixShuXingKuang::OnWheel(int32_t notches) {
    if (!VerticalBarShown) return;
    // Positive notches move towards the top: position 10 with 3 notches gives 7. ScrollToRow
    // clamps the result.
    ScrollToRow(VerticalBar.Position - notches);
}

void rg_VarnixShuXingKuang::OnKeyDown(int32_t key, int32_t modifiers) {
    const bool altOnly = modifiers == kModifierAlt;
    if ((key == kKeyLeft || key == kKeyRight) && !altOnly) {
        const int32_t node = Nodes.GetSelectedNode();
        if (node >= 0 && ExpandQuery.Fire(*this, node) == 0) {
            const uint8_t state = Nodes.GetNodeExpandState(node);
            const bool bold = (state & 1) != 0;
            // Bit 0 of the state is bold and bit 1 is expanded, so the bold bit is carried over. A
            // bold collapsed node has 1; Right wants 3, while Left wants 1 and changes nothing.
            const int32_t wanted = key == kKeyRight ? (bold ? 3 : 2) : (bold ? 1 : 0);
            if (wanted != state) Nodes.ExpandNode(node, key == kKeyRight, false);
        }
    } else if ((key == kKeyLeft || key == kKeyRight) && altOnly) {
        if (HorizontalBarShown) {
            {
                std::lock_guard<Mutex> lock(HorizontalBar.PositionLock);
                HorizontalBar.Position += key == kKeyLeft ? -1 : 1;
            }
            HorizontalBar.Redraw(rg_VarnixGunDongTiao1::kNone, 0, rg_VarnixGunDongTiao1::kQueueWithoutPump);
        }
    } else if (key == kKeyUp || key == kKeyDown) {
        if (ShownRowCount <= 0) return;
        {
            // KeyNavigationFree is a token taken here and given back after SelectNode. The lock is
            // not held in between, so an arrow key arriving during the selection is dropped and
            // does not wait.
            std::lock_guard<Mutex> lock(KeyNavigationLock);
            if (!KeyNavigationFree) return;
            KeyNavigationFree = 0;
        }
        Nodes.RefreshShownRowTable();
        const int32_t selected = Nodes.GetSelectedNode();
        int32_t row = selected >= 0 && Nodes.FindRowEntry(selected) >= 0 ? Nodes.GetRowOfNode(selected) : 1;
        // With nothing selected, Up starts from the first row and so wraps to the last.
        if (selected < 0 && key == kKeyDown) row = 0;
        // Rows count from 1 and wrap at both ends: with 5 shown rows, Down from 5 gives 1 and Up
        // from 1 gives 5.
        row += key == kKeyUp ? -1 : 1;
        if (row < 1) row = ShownRowCount;
        if (row > ShownRowCount) row = 1;
        SelectionCause = 2;
        Nodes.SelectNode(Nodes.GetNodeAtRow(row));
        std::lock_guard<Mutex> lock(KeyNavigationLock);
        KeyNavigationFree = 1;
    } else if (key == kKeyF2) {
        const int32_t node = Nodes.GetSelectedNode();
        // Row -1 asks BeginEditNode to bring the node into view first.
        if (node >= 0) BeginEditNode(node, -1);
    }
    KeyDown.Fire(*this, key, modifiers);
}

// ---- in-place editing -------------------------------------------------------------------------------

int32_t rg_VarnixShuXingKuang::BeginEditNode(int32_t node, int32_t row) {
    if (node < 0 || node >= NodeCount || !EditField.HasWindow()) return 0;
    if (Editing) CommitEdit();
    Text text = Nodes.GetNodeText(node);
    // Keeps the node's own text whatever the EditStarting handlers do with the other copy;
    // CommitEdit compares the node against it.
    const Text stored = text;
    if (EditStarting.Fire(*this, node, text) != 0) return 0;
    if (row == -1) {
        if (node == Nodes.GetSelectedNode())
            EnsureNodeVisible(node, nullptr);
        else
            Nodes.SelectNode(node);
    }
    int32_t drawn = DrawnRowOf(Nodes.GetSelectedNode());
    if (drawn < 0) {
        if (row == -1) return 0;
        drawn = row;
    }
    if (!IsDrawnRow(drawn)) return 0;
    Editing = 1;
    EditRow = drawn;
    editNode_ = node;
    editNodeText_ = stored;
    EditField.ControlSetFont(FontName + u", " + IntToText(FontSize) + u", 0, 0, 0, 0, 0");
    const int32_t H = LastRowHeight;
    const int32_t hitStart = RowHitStart[size_t(drawn)], hitEnd = RowHitEnd[size_t(drawn)];
    // With images and without FullRowSelect, this lands one pixel left of the text: text at 61,
    // image 16 and margin 5 give hitStart 40 and x 60, plus CanvasLeft.
    const int32_t x = RowMargin + CanvasLeft + hitStart + ImageSize - 1;
    const int32_t y = drawn * (RowGap + H) + RowMargin;
    // At least three text heights wide, so a very short text still leaves room to type. The next
    // line cuts the field at the client edge, which can leave zero or less, hence the minimum of 1
    // in the move.
    int32_t width = std::max(hitEnd - hitStart - ImageSize - RowMargin + 6, 3 * LastTextHeight);
    if (x + width > ControlClientWidth()) width = ControlClientWidth() - x;
    EditField.ControlMove(x, y, std::max(1, width), H);
    EditField.ControlSetText(text);
    // Read back from the field, so RowEdited gets the old and the new text in the same form.
    editStartText_ = EditField.ControlGetText();
    EditField.tag = node;
    EditField.ControlSetVisible(true);
    if (QWidget* w = EditField.Window()) w->raise();
    EditField.EditSelectAll();
    EditField.ControlSetFocus();
    return 1;
}

void rg_VarnixShuXingKuang::CommitEdit() {
    if (!Editing || committing_) return;
    committing_ = true;
    const int32_t node = editNode_;
    const Text newText = EditField.ControlGetText();
    // The edit counts as over before the field is hidden and before RowEdited runs, so a repaint
    // in between finds no edit to commit.
    Editing = 0;
    editNode_ = -1;
    EditField.ControlSetVisible(false);
    EditField.ControlMove(-218, -282);
    // Nothing is written to a node that went away or changed meanwhile.
    const bool same = node >= 0 && node < NodeCount && Nodes.GetNodeText(node) == editNodeText_;
    // The node is checked again after RowEdited, because its handlers may themselves change the
    // nodes. A non-zero answer drops the new text.
    if (same && RowEdited.Fire(*this, node, editStartText_, newText) == 0 && node < NodeCount &&
        Nodes.GetNodeText(node) == editNodeText_)
        Nodes.SetNodeTextAndStates(node, &newText, -1, 255);
    committing_ = false;
    if (VisibleCanvas.HasWindow() && VisibleCanvas.Window()->isVisible()) VisibleCanvas.ControlSetFocus();
}

void rg_VarnixShuXingKuang::CancelEdit() {
    // Ends the edit without firing RowEdited and without touching the node.
    if (!Editing) return;
    Editing = 0;
    editNode_ = -1;
    committing_ = true;  // the field's focus loss must not commit
    EditField.ControlSetVisible(false);
    EditField.ControlMove(-218, -282);
    committing_ = false;
    if (!(flags & kBeingDestroyed) && VisibleCanvas.HasWindow() && VisibleCanvas.Window()->isVisible())
        VisibleCanvas.ControlSetFocus();
}

// ---- scrolling, resizing ----------------------------------------------------------------------------

void rg_VarnixShuXingKuang::OnVerticalPosition(int32_t position) {
    // The field sits at fixed pixels over its row, so it has to close before the rows move.
    if (Editing) CommitEdit();
    Nodes.RefreshShownRowTable();
    const int32_t node = Nodes.GetNodeAtRow(position);
    if (node < 0) return;
    if (PaintGuard.Busy) {
        // A paint is under way: it starts over from this node.
        pendingFirstShown_ = node;
        std::lock_guard<Mutex> lock(PaintGuard.Lock);
        PaintGuard.Again = 1;
        return;
    }
    Redraw(node);
}

void rg_VarnixShuXingKuang::OnHorizontalPosition(int32_t position) {
    if (Editing) CommitEdit();
    const int32_t w = VerticalBarShown ? VerticalBar.ControlGetWidth() + 1 : 0;
    const int32_t clientWidth = ControlClientWidth();
    int32_t left;
    // Position 1 is the left end and each step is one text height: with height 16, position 4
    // gives -48. The last position instead aligns the content's right edge with the visible one,
    // so the final step may be shorter.
    if (position >= HorizontalBar.Maximum)
        left = clientWidth - w - ContentWidth;
    else
        left = (1 - position) * std::max(1, LastTextHeight);
    left = std::min(0, left);
    if (left == CanvasLeft) return;
    CanvasLeft = left;
    Redraw(-1);
}

void rg_VarnixShuXingKuang::OnResized() {
    const int32_t width = ControlClientWidth(), height = ControlClientHeight();
    if (width <= 0 || height <= 0) return;
    VisibleCanvas.ControlMove(0, 0, width, height);
    BackBuffer.ControlMove(0, 0, width, height);
    // While the left button is down, as when a border is dragged, the repaint is left to
    // ResizeTimer.
    if (!IsLeftMouseButtonDown()) {
        Redraw(-1);
        return;
    }
    // A running timer is left alone, so a stream of resizes does not keep pushing it back.
    if (ResizeTimer.TimerInterval() == 0) ResizeTimer.TimerSetInterval(kResizeDelayMs);
}

void rg_VarnixShuXingKuang::OnResizeTimer() {
    // The timer keeps ticking until the button is up, then stops and paints once.
    if (IsLeftMouseButtonDown()) return;
    ResizeTimer.TimerSetInterval(0);
    Redraw(-1);
}
