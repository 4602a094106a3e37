// The tree box's painting: the rows that fit, from the first shown node, onto the back buffer, then the
// connecting lines, the scroll bars and one copy onto the visible canvas; and the reveal of a node.
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "base/ui/Dpi.h"
#include "base/ui/Fonts.h"
#include "controls/ControlHelpers.h"
#include "views/TreeBox.h"

namespace {

// Paints the tree and decides which part of it shows. Redraw is the way in: it takes PaintGuard
// and repeats PaintPass until a pass completes and no new request came in. A pass draws rows on
// the back buffer and fills the per-row tables, which DrawLines and the mouse handlers then read.
// Those tables hold content coordinates, and CanvasLeft is added only when drawing.
// EnsureNodeVisible and ScrollToRow set the vertical bar's position and reach Redraw through
// OnVerticalPosition.
constexpr int32_t kLineColour = 0xC0C0C0;
constexpr int32_t kExpanderPen = 0xFF8080;
constexpr int32_t kCheckPen = 0xFF0000;
constexpr int32_t kCheckFill = 0x0000FF;
constexpr int32_t kDisabledText = 0x808080;
constexpr int32_t kMaxCanvasWidth = 0xFFFF;

// To the nearest integer, halves away from zero.
int32_t RoundHalfAway(double v) {
    return int32_t(std::round(v));
}

double FactorNow() {
    // A factor below 1 is raised to 1, so glyphs and insets never shrink below their base size.
    return std::max(1.0, DpiFactor());
}

}  // namespace

// ---- layout arithmetic ----------------------------------------------------------------------------

TreeRowMetrics ComputeTreeRowMetrics(const TreeRowSettings& s, int32_t textHeight, int32_t clientHeight) {
    TreeRowMetrics m;
    const double f = std::max(1.0, s.dpiFactor);
    m.glyph = int32_t(15 * f);
    // An odd size gives the expander a true centre pixel for its cross: factor 1 keeps 15, and
    // factor 1.5 gives 22, raised to 23.
    if (m.glyph % 2 == 0) ++m.glyph;
    m.textHeight = textHeight;
    int32_t h = s.rowHeightSetting > 0 ? int32_t(s.rowHeightSetting * f) : textHeight;
    // The setting is only a lower bound: a row is never lower than its glyph, its text or its
    // image.
    h = std::max({h, m.glyph, textHeight, s.imageSize});
    m.rowHeight = h;
    m.check = s.checkBoxes ? m.glyph : 0;
    const int32_t pitch = m.rowHeight + s.rowGap;
    // Rounded up, so a partly visible last row counts: height 100 and pitch 22 give 5. No height
    // or no pitch gives no rows.
    m.rows = pitch > 0 && clientHeight > 0 ? (clientHeight + pitch - 1) / pitch : 0;
    return m;
}

TreeRowColumns ComputeTreeRowColumns(const TreeRowSettings& s, const TreeRowMetrics& m, int32_t level) {
    const double f = std::max(1.0, s.dpiFactor);
    TreeRowColumns c;
    const int32_t g = m.glyph;
    // Each level moves right by one margin and one glyph: margin 5 and glyph 15 put level 2 at 45,
    // before the indents.
    c.x = s.rowMargin + level * (s.rowMargin + g) + int32_t(s.levelIndent * f);
    // Applies to level 1 alone; deeper levels do not inherit it.
    if (level == 1) c.x += int32_t(s.firstLevelIndent * f);
    const int32_t afterGlyph = g > 0 ? int32_t(0.8 * s.rowMargin) : 0;
    c.checkX = c.x + g + afterGlyph;
    const bool checkRoom = level != s.noCheckBoxLevel;
    // Continuing with x 45, glyph 15 and a gap of 4: a check box with its margin adds 20, and a 16
    // pixel image with its margin adds 21, so the text starts at 105. Parts that are switched off
    // take no room.
    c.textX = c.x + g + afterGlyph + (checkRoom ? m.check : 0) + (m.check > 0 && checkRoom ? s.rowMargin : 0) +
              (s.imageSize > 0 ? s.imageSize + s.rowMargin : 0);
    c.imageX = c.textX - s.imageSize - s.rowMargin;
    return c;
}

Text TreeRowDisplayText(const Text& nodeText, int32_t childCount) {
    Text out;
    out.reserve(std::min<size_t>(nodeText.size(), rg_VarnixShuXingKuang::kMaxDisplayText + 2));
    for (char16_t ch : nodeText) {
        // Line breaks are dropped, not replaced by a space, and do not count towards the limit.
        if (ch == u'\r' || ch == u'\n') continue;
        // Tested before a character is added, so a text of exactly the maximum length gets no
        // dots.
        if (out.size() == size_t(rg_VarnixShuXingKuang::kMaxDisplayText)) {
            out += u"..";
            break;
        }
        out.push_back(ch);
    }
    // Added after the cut, so the count stays readable behind a shortened text.
    if (childCount > 0) out += u" (" + IntToText(childCount) + u")";
    return out;
}

int32_t TreeRowAt(int32_t y, int32_t rowMargin, int32_t rowGap, int32_t rowHeight, int32_t drawnRows) {
    const int32_t pitch = rowGap + rowHeight;
    // A y above the margin needs its own test, because integer division truncates towards zero: y
    // 0 with margin 5 would give -5 / 22 = 0, the first row.
    if (pitch <= 0 || y < rowMargin) return -1;
    // The gap below a row belongs to that row: with margin 5 and pitch 22, y 48 still gives row 1
    // and y 49 gives row 2.
    const int32_t row = (y - rowMargin) / pitch;
    return row >= 0 && row < drawnRows ? row : -1;
}

// ---- painting -------------------------------------------------------------------------------------

void rg_VarnixShuXingKuang::Redraw(int32_t start) {
    if (!RedrawEnabled || !ShownFlag || !BackBuffer.HasWindow() || (flags & kBeingDestroyed)) return;
    // A call made while a paint is running, for example from an event handler, returns here and
    // its start is not kept. OnVerticalPosition therefore stores pendingFirstShown_ during a
    // paint.
    if (!PaintGuard.TryBegin()) return;
    PaintPasses(start);
    // An edit whose row went away (its parent collapsed, the nodes changed) ends here, after the paint.
    if (Editing && DrawnRowOf(editNode_) < 0) CommitEdit();
}

void rg_VarnixShuXingKuang::PaintPasses(int32_t start) {
    for (;;) {
        // A pass takes start by reference and resets it to -1 once used, so a repeat keeps the
        // first shown node unless the pass asks for another.
        if (!PaintPass(start)) continue;
        if (!PaintGuard.FinishOrRepeat()) return;
    }
}

bool rg_VarnixShuXingKuang::PaintPass(int32_t& start) {
    if (!IndexTasksOff) Nodes.StartIndexTasks();
    Canvas* canvas = BackBuffer.GetCanvas();
    // Must report a finished pass: false would make PaintPasses loop forever without a canvas.
    if (!canvas) return true;
    Canvas& c = *canvas;
    const int32_t background = DisabledLook ? kDisabledCanvasColour : CanvasColour;
    // Filled in only while it is still -1, so the background of that first pass stays the default
    // behind the text.
    if (DefaultBackColour == -1) DefaultBackColour = background;
    // A start given by the caller wins over the pending node, and the pending one is dropped in
    // either case.
    if (pendingFirstShown_ >= 0 && start < 0) start = pendingFirstShown_;
    pendingFirstShown_ = -1;
    if (start >= 0) {
        // FirstRowRecord caches the position of the first shown node, so it is worthless for
        // another one.
        if (start != FirstShownNode) FirstRowRecord.clear();
        FirstShownNode = start;
        start = -1;
    }

    const int32_t clientWidth = ControlClientWidth(), clientHeight = ControlClientHeight();
    if (c.Width() != clientWidth || c.Height() != clientHeight) {
        BackBuffer.ControlMove(0, 0, clientWidth, clientHeight);
        c.SetSize(std::max(1, clientWidth), std::max(1, clientHeight));
    }
    const Text fontText = FontName + u", " + IntToText(FontSize) + u", 0, 0, 0, 0, 0";
    // The fonts are rebuilt only when the name or size changes, not on each paint.
    if (fontText != paintFontText_) {
        paintFontText_ = fontText;
        rowFont_ = ControlFontFromText(fontText);
        boldFont_ = rowFont_;
        boldFont_.setBold(true);
        underlineFont_ = rowFont_;
        underlineFont_.setUnderline(true);
        boldUnderlineFont_ = boldFont_;
        boldUnderlineFont_.setUnderline(true);
    }
    c.SetFont(rowFont_);
    const int32_t h = c.MeasureText(u"A").height;
    const TreeRowSettings settings = RowSettings();
    const TreeRowMetrics m = ComputeTreeRowMetrics(settings, h, clientHeight);
    const int32_t g = m.glyph, H = m.rowHeight;
    // These Last values are what hit testing, DrawLines and the edit field use later, so they must
    // match the rows drawn below.
    LastGlyphSize = g;
    LastTextHeight = h;
    LastRowHeight = H;
    LastCheckSize = m.check;

    c.SetBackColour(background);
    c.Clear();
    // The row tables are rebuilt from empty; entry r in each of them describes drawn row r.
    RowNodes.clear();
    RowExpanderX.clear();
    RowCheckX.clear();
    RowHitStart.clear();
    RowHitEnd.clear();
    TipTexts.clear();
    rowLevels_.clear();
    rowTextX_.clear();
    rowTextRight_.clear();
    // The table must be current before FindRowEntry below is asked, and the cached record may
    // point to an old position.
    if (!Nodes.IsShownRowTableCurrent()) {
        Nodes.RefreshShownRowTable();
        FirstRowRecord.clear();
    }
    // A first shown node that went away starts the rows at node 0; one that a collapse hid starts
    // them at its shown ancestor.
    if (FirstShownNode != 0 && Nodes.FindRowEntry(FirstShownNode) < 0) {
        int32_t shown = FirstShownNode < NodeCount ? Nodes.GetParentNode(FirstShownNode) : -1;
        while (shown >= 0 && Nodes.FindRowEntry(shown) < 0) shown = Nodes.GetParentNode(shown);
        FirstShownNode = std::max(0, shown);
        FirstRowRecord.clear();
    }

    const int32_t selected = Nodes.GetSelectedNode();
    const int32_t selectedParent = selected >= 0 ? Nodes.GetParentNode(selected) : -1;
    const int32_t selectedTop = selected >= 0 ? std::max(selected, Nodes.GetTopLevelAncestor(selected)) : -1;
    const int32_t ox = CanvasLeft;
    int32_t widest = 0;
    IntArray record;
    int32_t u = FirstShownNode;
    int32_t previous = -1;
    bool located = false;  // record already holds u's position
    LastDrawnRows = 0;
    for (int32_t i = 0; i < m.rows; ++i) {
        if (i == 0) {
            // The first row reuses the cached record and looks the node up only if that record is
            // empty or too short. Later rows move the same record on from the previous node, and
            // the loop ends when there is no next node.
            record = FirstRowRecord;
            if (record.size() < 3 && !Nodes.LocateNode(u, &record, -1)) break;
            FirstRowRecord = record;
        } else if (!located && (record.size() < 3 || !Nodes.LocateNode(u, &record, previous))) {
            break;
        }
        located = false;
        // A request made meanwhile makes this pass outdated. It can be given up at any row,
        // because the visible canvas is only written at the end.
        if (PaintGuard.TakeAgain()) return false;
        const int32_t y = i * (H + RowGap) + RowMargin;
        const int32_t level = Nodes.GetNodeLevel(u, &record);
        const TreeRowColumns col = ComputeTreeRowColumns(settings, m, level);
        const int32_t x = col.x;
        // The band is painted before the row's other parts, so that they lie on top of it, and
        // reaches half a gap above and below the row.
        if (FullRowSelect && u == selected) {
            c.SetBrushColour(kSelectionColour);
            c.SetBrushStyle(kBrushSolid);
            c.SetPenColour(background);
            c.Rectangle(0, y - RowGap / 2, clientWidth, y + H + RowGap / 2);
        }
        const uint8_t expandState = Nodes.GetNodeExpandState(u, &record);
        const uint8_t checkState = Nodes.GetNodeCheckState(u, &record);
        const int32_t count = level == ChildCountLevel ? Nodes.CountChildNodes(u, &record) : 0;
        Text text = TreeRowDisplayText(Nodes.GetNodeText(u, &record), count);
        // Fired before the text is measured, so what a handler makes of it also sets the hit range
        // and the tooltip.
        if (RowTextEventOn) RowText.Fire(*this, u, text);
        const bool bold = (expandState & 1) != 0;
        const bool underline = u == HoverNode && u != selected && HoverUnderline;
        c.SetFont(bold ? (underline ? boldUnderlineFont_ : boldFont_) : (underline ? underlineFont_ : rowFont_));
        const int32_t textX = col.textX;
        const int32_t textRight = textX + c.MeasureText(text).width;
        widest = std::max(widest, textRight);
        const bool hasChildren = g > 0 && Nodes.HasChildNodes(u, &record);
        if (hasChildren) DrawExpander(c, x + ox, y + RoundHalfAway((H - g) / 2.0), g, expandState);
        // A state above 2 means the node has no box; its column is then recorded as kNoColumn, so
        // clicks there hit nothing.
        const bool checkDrawn = m.check >= 1 && checkState <= 2;
        if (checkDrawn) DrawCheckBox(c, col.checkX + ox, y + RoundHalfAway((H - g) / 2.0), g, checkState);
        if (ImageSize > 0) {
            // The node's tag serves as its index into Images. The selected node may have an image
            // of its own, with -1 falling back to the tag; an index out of range draws nothing but
            // keeps the room.
            int32_t image = Nodes.GetNodeTag(u, &record);
            if (u == selected) {
                const int32_t selectedImage = Nodes.GetNodeSelectedImage(u, &record);
                if (selectedImage != -1) image = selectedImage;
            }
            if (image >= 0 && image < int32_t(Images.size())) {
                const QImage& bitmap = Images[size_t(image)];
                // The image is centred in its square: a 10 pixel wide one in a square of 16 moves
                // 3 to the right.
                c.DrawBitmap(bitmap, textX - ImageSize - RowMargin + ox + (ImageSize - bitmap.width()) / 2,
                             y + RoundHalfAway((H - ImageSize) / 2.0) + (ImageSize - bitmap.height()) / 2);
            }
        }
        int32_t hitStart = textX - (ImageSize > 0 ? ImageSize + RowMargin : 0), hitEnd = textRight;
        if (FullRowSelect) hitStart = 0, hitEnd = clientWidth;

        int32_t textColour, textBack;
        // The disabled look comes first and overrides the selection, node and event colours.
        if (DisabledLook) {
            textColour = kDisabledText;
            textBack = kNoColour;
        } else if (u == selected) {
            // With FullRowSelect the band is already there; otherwise only the text gets a box, 2
            // pixels wider on each side.
            if (!FullRowSelect) {
                c.SetBrushColour(kSelectionColour);
                c.SetBrushStyle(kBrushSolid);
                c.SetPenColour(background);
                c.Rectangle(textX - 2 + ox, y - RowGap / 2, textRight + 2 + ox, y + H + RowGap / 2);
            }
            textColour = 0xFFFFFF;
            textBack = SelectedColourEventOn ? SelectedRowColour.Fire(*this, u, kSelectionColour) : kSelectionColour;
        } else {
            textColour = -1;
            if (ColourMode == 0) {
                textColour = Nodes.GetNodeColour(u, &record);
                if (RowColourEventOn) textColour = RaiseRowColourEvent(u, textColour);
            } else {
                bool highlight = false;
                // With selected node 5 under parent 3, this highlights node 3 and its children. If
                // the selected node has no parent, its own children are highlighted instead.
                if (ColourMode == 2) {
                    const int32_t parent = Nodes.GetParentNode(u);
                    highlight = selected >= 0 && ((selectedParent >= 0 ? parent == selectedParent : parent == selected) ||
                                                  u == selectedParent);
                } else if (ColourMode == 3) {
                    const int32_t top = std::max(u, Nodes.GetTopLevelAncestor(u));
                    highlight = selected >= 0 && top == selectedTop;
                }
                textColour = highlight ? HighlightTextColour : DimTextColour;
                // Only highlighted rows ask the event in these modes, and an answer of -1 falls
                // back to the node's own colour.
                if (RowColourEventOn && textColour == HighlightTextColour) {
                    textColour = RaiseRowColourEvent(u, textColour);
                    if (textColour == -1) textColour = Nodes.GetNodeColour(u, &record);
                }
            }
            // -1 means that no colour is set, for the text here and for the background below.
            if (textColour == -1) textColour = DefaultTextColour;
            textBack = NoColours ? -1 : Nodes.GetNodeBackColour(u, &record);
            if (textBack == -1) textBack = DefaultBackColour;
        }
        c.SetTextColour(textColour);
        c.SetTextBackColour(textBack);
        c.DrawText(textX + ox, y + RoundHalfAway((H - h) / 2.0), text);

        RowNodes.push_back(u);
        // Stored without CanvasLeft, which the mouse handlers subtract from their x, so the tables
        // do not depend on the scroll offset.
        RowExpanderX.push_back(hasChildren ? x : kNoColumn);
        RowCheckX.push_back(checkDrawn ? col.checkX : kNoColumn);
        RowHitStart.push_back(hitStart);
        RowHitEnd.push_back(hitEnd);
        rowLevels_.push_back(level);
        rowTextX_.push_back(textX);
        rowTextRight_.push_back(textRight);
        rowTexts_.resize(RowNodes.size());
        rowTexts_.back() = std::move(text);
        // Raised only after the row's table entries exist, so it never counts a row that cannot be
        // looked up.
        LastDrawnRows = i + 1;

        // The next node: after the subtree of a collapsed one.
        previous = u;
        // The nodes of a subtree follow their parent in index order, so a collapsed node is passed
        // by adding its subtree's size, itself included: node 4 with a total of 6 leads to node
        // 10.
        if (expandState < 2 && hasChildren) {
            IntArray span;
            const int32_t total = Nodes.GetSubtreeRange(u, &record, &span, true);
            if (total < 1 || span.size() < 2 || span[1] < 0) break;
            u += total;
            record.clear();
            // The record is built directly for the position after the subtree, and located tells
            // the next turn not to move it again. Fewer than 3 entries mean that nothing follows.
            Nodes.MakePositionRecord(span[1] + 1, &record);
            if (record.size() < 3) break;
            located = true;
        } else {
            // A leaf or an expanded node is simply followed by the next index, which for an
            // expanded one is its first child.
            ++u;
        }
    }

    // The lines join whole rows, so they need the tables of all drawn rows.
    if (TreeLines && LastDrawnRows > 0) {
        DrawLines(c, LastDrawnRows);
        if (PaintGuard.TakeAgain()) return false;
    }

    // Scroll bars and the content width.
    const bool verticalNeeded = m.rows - 1 < Nodes.ShownRowCount;
    const int32_t w = verticalNeeded ? VerticalBar.ControlGetWidth() + 1 : 0;
    // At least the visible width, so a narrow tree needs no horizontal scrolling, and at most
    // kMaxCanvasWidth.
    ContentWidth = std::min(kMaxCanvasWidth, std::max(widest + RowMargin, clientWidth - w));
    const int32_t minLeft = std::min(0, clientWidth - w - ContentWidth);
    // The rows were drawn with an offset that no longer fits the content, so it is corrected and
    // the pass repeated. With client 300, bar 18 and content 400, the lowest offset is -118.
    if (CanvasLeft < minLeft || CanvasLeft > 0) {
        CanvasLeft = std::clamp(CanvasLeft, minLeft, 0);
        return false;
    }
    const int32_t v = clientWidth - (verticalNeeded ? VerticalBar.ControlGetWidth() : 0);
    // A row gets a tooltip when its text is cut off on either side. The key is the row, not the
    // node, which is how OnMouseMove looks it up.
    for (size_t r = 0; r < RowNodes.size(); ++r)
        if (v < CanvasLeft + rowTextRight_[r] || rowTextX_[r] < -CanvasLeft) TipTexts[int32_t(r)] = rowTexts_[r];
    const bool restartAtTop = PlaceScrollBars(m.rows, verticalNeeded, clientWidth, clientHeight, h);
    BackBuffer.CanvasCopyTo(VisibleCanvas);
    // The finished picture is copied first; then another pass starts from node 0.
    if (restartAtTop) {
        start = 0;
        return false;
    }
    return true;
}

// Sizes, fills and shows or hides both bars for the pass just drawn. Returns true when all rows
// fit but the first shown node is not 0, in which case the caller has to paint again from the top.
bool rg_VarnixShuXingKuang::PlaceScrollBars(int32_t rows, bool verticalNeeded, int32_t clientWidth,
                                            int32_t clientHeight, int32_t textHeight) {
    using Bar = rg_VarnixGunDongTiao1;
    const int32_t w = verticalNeeded ? VerticalBar.ControlGetWidth() + 1 : 0;
    // While VerticalBar.DragFlag is set no horizontal bar is wanted, and the vertical one takes
    // the full height.
    const bool horizontalNeeded = !NoHorizontalScrollBar && ContentWidth > clientWidth - w && !VerticalBar.DragFlag;
    const int32_t vWidth = VerticalBar.ControlGetWidth(), hHeight = HorizontalBar.ControlGetHeight();
    if (horizontalNeeded)
        MoveControlIfChanged(HorizontalBar, 1, clientHeight - hHeight - 1,
                                 clientWidth - (verticalNeeded ? vWidth : 0) - 2, hHeight);
    if (verticalNeeded)
        MoveControlIfChanged(VerticalBar, clientWidth - vWidth - 1, 1, vWidth,
                                 clientHeight - (horizontalNeeded ? hHeight : 0) - 2);
    if (horizontalNeeded) {
        const int32_t th = std::max(1, textHeight);
        const int32_t span = ContentWidth + w - clientWidth;
        // The hidden width in text heights, rounded up, plus 1 because positions start at 1:
        // content 400, bar 18 and client 300 leave 118, which at height 16 gives 8 steps and a
        // maximum of 9.
        const int32_t maximum = (span + th - 1) / th + 1;
        if (maximum != HorizontalBar.Maximum) HorizontalBar.SetMaximum(maximum, false);
    } else if (HorizontalBar.Position != 1) {
        HorizontalBar.SetPosition(1, false);
    }
    bool restartAtTop = false;
    if (verticalNeeded) {
        // The row count may include a cut-off last row, so the end lies one step further: 50 shown
        // rows with 10 on screen give 42. The horizontal bar covers about one more row and adds
        // another step.
        const int32_t maximum = Nodes.ShownRowCount - rows + 2 + (horizontalNeeded ? 1 : 0);
        if (maximum != VerticalBar.Maximum) {
            // Must be worked out before SetMaximum, since it compares the position with the old
            // maximum.
            StickToEnd = horizontalNeeded && VerticalBar.Position == VerticalBar.Maximum ? 1 : 0;
            VerticalBar.TotalCount = Nodes.ShownRowCount;
            VerticalBar.SetMaximum(maximum, false);
        } else {
            VerticalBar.SetTotalCount(Nodes.ShownRowCount, false);
        }
        // The bar follows the first shown row (rows above it may have opened or closed).
        if (!VerticalBar.DragFlag) {
            // Left alone during a drag, when the user holds the position. A first node without a
            // row entry counts as row 1.
            const int32_t row = Nodes.FindRowEntry(FirstShownNode) >= 0 ? Nodes.GetRowOfNode(FirstShownNode) : 1;
            const int32_t position = std::clamp(row, 1, std::max(1, VerticalBar.Maximum));
            if (VerticalBar.Position != position) {
                {
                    // Position and LastReported change together under the lock, as they do in
                    // ScrollToRow.
                    std::lock_guard<Mutex> lock(VerticalBar.PositionLock);
                    VerticalBar.Position = position;
                    VerticalBar.LastReported = position;
                }
                VerticalBar.Redraw(Bar::kNone, 0, Bar::kQueueWithoutPump);
            }
        }
    } else {
        if (VerticalBar.Position != 1) {
            std::lock_guard<Mutex> lock(VerticalBar.PositionLock);
            VerticalBar.Position = 1;
            VerticalBar.LastReported = 1;
        }
        // Everything fits, so rows above the first shown node would be out of reach without a bar.
        if (FirstShownNode != 0) restartAtTop = true;
    }
    // OnWheel, the arrow keys and the next reveal read these flags to know whether there is a bar
    // to move.
    VerticalBarShown = verticalNeeded;
    HorizontalBarShown = horizontalNeeded;
    // The backdrops take their place from the bars, so the bars have to be moved first.
    if (verticalNeeded)
        MoveControlIfChanged(VerticalBackdrop, VerticalBar.ControlGetLeft(), VerticalBar.ControlGetTop(),
                                 vWidth + 1, clientHeight);
    if (horizontalNeeded)
        MoveControlIfChanged(HorizontalBackdrop, HorizontalBar.ControlGetLeft(), HorizontalBar.ControlGetTop(),
                                 clientWidth, hHeight + 1);
    const auto show = [](Control& control, bool on) {
        // Visibility is set only when it differs, so a normal repaint does not touch the controls.
        if (control.ControlIsVisible() != on) control.ControlSetVisible(on);
    };
    show(VerticalBackdrop, verticalNeeded);
    show(HorizontalBackdrop, horizontalNeeded);
    show(VerticalBar, verticalNeeded);
    show(HorizontalBar, horizontalNeeded);
    return restartAtTop;
}

void rg_VarnixShuXingKuang::DrawExpander(Canvas& c, int32_t x, int32_t y, int32_t s, uint8_t expandState) {
    c.SetPenStyle(kPenSolid);
    c.SetBrushStyle(kBrushSolid);
    c.SetPenColour(kExpanderPen);
    c.SetBrushColour(0xFFFFFF);
    c.Rectangle(x + 2, y + 2, x + s - 2, y + s - 2);
    c.SetPenColour(0);
    // For size 15 this is 7, the centre pixel. The horizontal stroke is always drawn; the vertical
    // one turns the minus into a plus for a collapsed node.
    const int32_t mid = (s - 4) / 2 + 2;
    c.DrawLine(x + 4, y + mid, x + s - 4, y + mid);
    if (expandState < 2) c.DrawLine(x + mid, y + 4, x + mid, y + s - 4);
}

void rg_VarnixShuXingKuang::DrawCheckBox(Canvas& c, int32_t x, int32_t y, int32_t s, uint8_t state) {
    if (state > 2) return;
    const int32_t d = int32_t(2 * FactorNow());
    const int32_t background = DisabledLook ? kDisabledCanvasColour : CanvasColour;
    c.SetPenStyle(kPenSolid);
    c.SetBrushStyle(kBrushSolid);
    c.SetPenColour(kCheckPen);
    c.SetBrushColour(0xFFFFFF);
    c.Rectangle(x, y, x + s, y + s);
    c.SetBrushColour(kCheckFill);
    c.SetPenColour(background);
    // State 0 leaves the box empty, 1 fills an inner square and 2 a triangle in its lower left
    // half. The inset d is 2 pixels at factor 1.
    if (state == 1) c.Rectangle(x + d, y + d, x + s - d, y + s - d);
    if (state == 2)
        c.Polygon({Point{x + d, y + d - 1}, Point{x + d, y + s - d - 1}, Point{x + s - d, y + s - d - 1}});
}

void rg_VarnixShuXingKuang::DrawLines(Canvas& c, int32_t drawn) {
    const int32_t g = LastGlyphSize, H = LastRowHeight;
    const int32_t ox = CanvasLeft;
    const int32_t canvasHeight = c.Height();
    // Node indexes grow down the tree, so comparing a sibling with the first and last drawn node
    // tells whether it lies above or below the view.
    const int32_t firstShown = RowNodes.empty() ? 0 : RowNodes.front();
    const int32_t lastShown = RowNodes.empty() ? 0 : RowNodes[size_t(drawn - 1)];
    c.SetPenStyle(kPenSolid);
    c.SetPenColour(kLineColour);
    const auto rowY = [&](int32_t r) { return r * (H + RowGap) + RowMargin; };
    const auto middle = [&](int32_t r) { return rowY(r) + H / 2; };
    const auto rowX = [&](int32_t r) {
        // Rebuilt from the Last values, so the columns are the ones PaintPass used; the row count
        // plays no part in them and is passed as 0.
        return ComputeTreeRowColumns(RowSettings(), TreeRowMetrics{g, LastTextHeight, H, LastCheckSize, 0},
                                     rowLevels_[size_t(r)])
            .x;
    };
    const auto horizontal = [&](int32_t r) {
        const int32_t x = rowX(r), column = x - RowMargin;
        // The stroke stops at the expander's left edge, or runs on over the empty glyph space when
        // there is none.
        const int32_t end = x + (RowExpanderX[size_t(r)] == kNoColumn ? g : 0);
        c.DrawLine(column + ox, middle(r), end + ox, middle(r));
    };
    // Maps a level to the last drawn row at that level, which is the upper end for the next
    // vertical line.
    std::map<int32_t, int32_t> lastAtLevel;
    for (int32_t r = 0; r < drawn; ++r) {
        const int32_t level = rowLevels_[size_t(r)];
        // A shallower row ends the branches below it. For levels 1, 2, 1, 2 the second level 2 row
        // must not be joined to the first, as they have different parents.
        for (auto it = lastAtLevel.upper_bound(level); it != lastAtLevel.end();) it = lastAtLevel.erase(it);
        if (level >= 1) {
            const int32_t column = rowX(r) - RowMargin;
            auto found = lastAtLevel.find(level);
            if (found != lastAtLevel.end()) {
                c.DrawLine(column + ox, middle(found->second), column + ox, middle(r));
                horizontal(r);
                horizontal(found->second);
            } else {
                const int32_t prev = Nodes.GetPreviousSibling(RowNodes[size_t(r)]);
                // The previous sibling is above the view, so the line enters from the top edge.
                if (prev >= 0 && prev < firstShown) {
                    c.DrawLine(column + ox, 0, column + ox, middle(r));
                    horizontal(r);
                }
            }
            lastAtLevel[level] = r;
            const int32_t next = Nodes.GetNextSibling(RowNodes[size_t(r)]);
            // The next sibling is below the view, so the line runs out at the bottom edge.
            if (next >= 0 && next > lastShown) {
                c.DrawLine(column + ox, middle(r), column + ox, canvasHeight);
                horizontal(r);
            }
        } else {
            lastAtLevel[level] = r;
        }
    }
    // Ancestors of the first row whose later siblings lie below the drawn rows: full-height lines.
    if (Nodes.IsParentTableCurrent() && Nodes.AreSiblingTablesCurrent()) {
        // These ancestors have no drawn row of their own, so the loop above could not draw their
        // lines.
        for (int32_t a = Nodes.GetParentNode(firstShown); a >= 0; a = Nodes.GetParentNode(a)) {
            const int32_t level = Nodes.GetNodeLevel(a);
            if (level < 1) break;
            const int32_t next = Nodes.GetNextSibling(a);
            if (next >= 0 && next > lastShown) {
                const int32_t x = level * (g + RowMargin);
                c.DrawLine(x + ox, 0, x + ox, canvasHeight);
            }
        }
    }
}

// Gathers the layout inputs in one place, so that PaintPass and DrawLines compute the same
// columns.
TreeRowSettings rg_VarnixShuXingKuang::RowSettings() const {
    TreeRowSettings s;
    s.dpiFactor = FactorNow();
    s.rowHeightSetting = RowHeight;
    s.imageSize = ImageSize;
    s.checkBoxes = CheckBoxes;
    s.rowMargin = RowMargin;
    s.rowGap = RowGap;
    s.levelIndent = LevelIndent;
    s.firstLevelIndent = FirstLevelIndent;
    s.noCheckBoxLevel = NoCheckBoxLevel;
    return s;
}

// Searches the rows of the last paint, and returns -1 for a node that is hidden, scrolled away or
// negative.
int32_t rg_VarnixShuXingKuang::DrawnRowOf(int32_t node) const {
    if (node < 0) return -1;
    for (int32_t r = 0; r < LastDrawnRows && r < int32_t(RowNodes.size()); ++r)
        if (RowNodes[size_t(r)] == node) return r;
    return -1;
}

// ---- reveal ---------------------------------------------------------------------------------------

void rg_VarnixShuXingKuang::EnsureNodeVisible(int32_t n, const IntArray* record) {
    if (n < 0 || n >= NodeCount) {
        Redraw(-1);
        return;
    }
    // Collapsed ancestors, top-level first.
    std::vector<std::pair<int32_t, IntArray>> closed;
    // Without a record from the caller the walk starts with an empty one; after that each step
    // hands the parent's record on.
    IntArray current = record ? *record : IntArray();
    int32_t node = n;
    for (;;) {
        IntArray parentRecord;
        const int32_t parent = Nodes.GetParentNode(node, &current, &parentRecord);
        if (parent < 0) break;
        if (Nodes.GetNodeExpandState(parent, &parentRecord) < 2) closed.emplace_back(parent, parentRecord);
        node = parent;
        current = parentRecord;
    }
    // The list was collected from the node upwards, so it is walked backwards to open the
    // outermost ancestor first.
    for (auto it = closed.rbegin(); it != closed.rend(); ++it)
        Nodes.SetNodeTextAndStates(it->first, nullptr, -2, 255, &it->second, true);

    const int32_t H = LastRowHeight;
    const int32_t b = HorizontalBarShown ? (HorizontalBar.HasWindow() ? HorizontalBar.ControlGetHeight() + 1 : 1) : 0;
    const int32_t pitch = std::max(1, H + RowGap);
    // Only whole rows above the horizontal bar count: height 220, bar 18 and pitch 22 give 9. A
    // node in the cut-off row is therefore still scrolled.
    const int32_t fullRows = (ControlClientHeight() - b) / pitch;
    const int32_t onScreen = std::min(fullRows, LastDrawnRows);
    for (int32_t r = 0; r < onScreen && r < int32_t(RowNodes.size()); ++r)
        if (RowNodes[size_t(r)] == n && closed.empty()) {
            Redraw(-1);
            return;
        }
    // Opening ancestors adds rows, so the table must be renewed before the node's entry is looked
    // up.
    if (!closed.empty() || !Nodes.IsShownRowTableCurrent()) Nodes.RefreshShownRowTable();
    const int32_t e = Nodes.FindRowEntry(n);
    // The entry is taken as six values per row, and the target puts the node on the last whole
    // row. Entry 174 is row 30; with 9 whole rows the result is 126 / 6 + 1 = 22, so rows 22 to 30
    // show.
    const int32_t t = e == -1 ? VerticalBar.Maximum : (e - 6 * fullRows + 6) / 6 + 1;
    const int32_t p = VerticalBar.Position;
    if (t != p && t > 0) {
        // ScrollToRow clamps to the bar's maximum, which may still date from before the ancestors
        // opened. A paint brings it up to date first.
        if (VerticalBar.Maximum < t || !VerticalBarShown) Redraw(-1);
        const bool horizontalBefore = HorizontalBarShown;
        ScrollToRow(t);
        // A horizontal bar that appeared during the scroll covers the last row, where the node is,
        // so one more step is needed.
        if (!horizontalBefore && HorizontalBarShown) ScrollToRow(t + 1);
        return;
    }
    // A target of 0 or less means the node lies within the first page, so the view goes to the
    // top.
    if (p != 1)
        ScrollToRow(1);
    else
        Redraw(-1);
}

void rg_VarnixShuXingKuang::ScrollToRow(int32_t position) {
    using Bar = rg_VarnixGunDongTiao1;
    // The inner max keeps the upper bound from falling below 1, which std::clamp does not allow.
    const int32_t clamped = std::clamp(position, 1, std::max(1, VerticalBar.Maximum));
    {
        // The lock ends before OnVerticalPosition is called, because the paint it starts takes the
        // same lock in PlaceScrollBars.
        std::lock_guard<Mutex> lock(VerticalBar.PositionLock);
        VerticalBar.Position = clamped;
        VerticalBar.LastReported = clamped;
    }
    VerticalBar.Redraw(Bar::kNone, 0, Bar::kQueueWithoutPump);
    OnVerticalPosition(clamped);
}

// Resets the bar only: nothing is repainted and FirstShownNode stays. Dropping the cached record
// makes the next paint locate its first node afresh.
void rg_VarnixShuXingKuang::ResetVerticalScroll() {
    std::lock_guard<Mutex> lock(VerticalBar.PositionLock);
    VerticalBar.Position = 1;
    VerticalBar.LastReported = 1;
    FirstRowRecord.clear();
}
