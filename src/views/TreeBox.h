// rg_VarnixShuXingKuang: the custom-drawn tree box. Its nodes live in a TreeBoxData (the node buffer,
// index tables and structure queries of views/core); the box draws the rows that fit on a back-buffer
// canvas, copies it to the visible canvas, runs its own scroll bars and handles the mouse, the keys
// and the in-place editing of a node's text.
//
// The data is an object of its own, so the box holds it (Nodes) instead of deriving from it; the node
// operations are offered on the box by forwarding, and the data's repaint, reveal and scroll hooks
// come back to the box. The data's fields that owners set or read directly (NodeCount, SelectedNode,
// RedrawEnabled, …) are references into Nodes under the same names.
//
// Both canvases are the size of the box's client area, never the width of the content: horizontal
// scrolling is an offset (CanvasLeft, 0 or negative) applied while the rows are drawn, and the per-row
// tables keep content coordinates.
//
// Painting, scrolling and revealing never handle pending messages themselves; the scroll bars of the
// box are told not to either.
#pragma once

#include <QImage>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/core/Containers.h"
#include "base/core/Events.h"
#include "base/core/Sync.h"
#include "base/ui/FileDrop.h"
#include "base/ui/PaintBox.h"
#include "base/ui/StandardControls.h"
#include "controls/ControlFrame.h"
#include "controls/ScrollBar.h"
#include "services/Queues.h"
#include "views/core/TreeBoxData.h"

class rg_VarnixShuXingKuang;

// The box's node store: a TreeBoxData whose repaint, reveal and scroll-reset hooks reach the box.
class TreeBoxNodes : public TreeBoxData {
  public:
    TreeBoxNodes() = default;
    // Copies keep their own box.
    TreeBoxNodes(const TreeBoxNodes& other) : TreeBoxData(other) {}
    TreeBoxNodes& operator=(const TreeBoxNodes& other) {
        TreeBoxData::operator=(other);
        return *this;
    }

    rg_VarnixShuXingKuang* Box() const { return box_; }

    void Redraw(int32_t start) override;
    void EnsureNodeVisible(int32_t n, const IntArray* record) override;

  protected:
    void ResetVerticalScroll() override;

  private:
    friend class rg_VarnixShuXingKuang;
    rg_VarnixShuXingKuang* box_ = nullptr;
};

// The box of a SelectionChanged or NodeAppended handler (those events come from the node store);
// null for a store that belongs to no box.
rg_VarnixShuXingKuang* TreeBoxOf(TreeBoxData& nodes);

// The arithmetic of one paint, without pixels: sizes from the DPI factor, the settings and the text
// height, then each row's columns.
struct TreeRowMetrics {
    int32_t glyph = 0;       // g: expander side (odd)
    int32_t textHeight = 0;  // h
    int32_t rowHeight = 0;   // H
    int32_t check = 0;       // c: check side, 0 without check boxes
    int32_t rows = 0;        // N: rows that fit (the last one may be cut)
};

struct TreeRowSettings {
    double dpiFactor = 1;
    int32_t rowHeightSetting = -1;  // RowHeight
    int32_t imageSize = 0;
    int32_t checkBoxes = 0;
    int32_t rowMargin = 6;
    int32_t rowGap = 3;
    int32_t levelIndent = 0;
    int32_t firstLevelIndent = 0;
    int32_t noCheckBoxLevel = -1;
};

struct TreeRowColumns {
    int32_t x = 0;           // left of the expander
    int32_t checkX = 0;      // left of the check box
    int32_t textX = 0;       // left of the text
    int32_t imageX = 0;      // left of the image cell
};

TreeRowMetrics ComputeTreeRowMetrics(const TreeRowSettings& s, int32_t textHeight, int32_t clientHeight);
TreeRowColumns ComputeTreeRowColumns(const TreeRowSettings& s, const TreeRowMetrics& m, int32_t level);
// The row's display text: CR and LF removed, cut to 1000 units + "..", then " (count)" when count > 0.
Text TreeRowDisplayText(const Text& nodeText, int32_t childCount);
// The row under y, or -1 when it is not one of the drawn rows.
int32_t TreeRowAt(int32_t y, int32_t rowMargin, int32_t rowGap, int32_t rowHeight, int32_t drawnRows);

class rg_VarnixShuXingKuang : public ControlFrame<rg_VarnixShuXingKuang> {
  public:
    static constexpr int32_t kDesignWidth = 500;
    static constexpr int32_t kDesignHeight = 350;
    static constexpr int32_t kNoColumn = 0x7FFFFFFF;
    static constexpr int32_t kSelectionColour = 0xC06000;
    static constexpr int32_t kDisabledCanvasColour = 0xECECEC;
    static constexpr int32_t kMaxDisplayText = 1000;
    static constexpr int32_t kEditDelayMs = 200;
    static constexpr int32_t kResizeDelayMs = 50;

    rg_VarnixShuXingKuang();
    rg_VarnixShuXingKuang(const rg_VarnixShuXingKuang& other);
    rg_VarnixShuXingKuang& operator=(const rg_VarnixShuXingKuang& other);
    ~rg_VarnixShuXingKuang() override;

    // ---- members, in declaration order --------------------------------------------------------
    rg_VarnixWenJianTuoFangLei FileDrop;
    TextArray DroppedPaths;
    int32_t LevelIndent = 0, FirstLevelIndent = 0;
    rg_VarnixDuiLieWeiYiLei PaintGuard;
    int32_t UseThreadPool = 0;  // the index builds run on the node store's own threads
    int32_t NoCheckBoxLevel = -1, ChildCountLevel = -1;
    int32_t IndexTasksOff = 0, RowColourEventOn = 0, SelectedColourEventOn = 0, RowTextEventOn = 0, ColourMode = 0;
    int32_t HighlightTextColour = -1, DimTextColour = 0x808080;
    int32_t StickToEnd = 0;
    int32_t NoHorizontalScrollBar = 0;
    int32_t DisabledLook = 0;
    rg_VarnixGunDongTiao1 VerticalBar, HorizontalBar;
    PaintBox HorizontalBackdrop, VerticalBackdrop;
    EditBox EditField;
    PaintBox BackBuffer, VisibleCanvas;
    Timer EditTimer, ResizeTimer;
    TreeBoxNodes Nodes;
    int32_t EditOnClick = 0;
    int32_t LastDrawnRows = 0;  // shown rows of the last paint
    int32_t DefaultTextColour = 0, DefaultBackColour = -1, CanvasColour = 0xFFFFFF;
    int32_t LastRowHeight = 0, LastGlyphSize = 0, LastCheckSize = 0;
    int32_t ImageSize = 0;
    int32_t LastTextHeight = 0;
    std::vector<QImage> Images;
    IntArray ImageDrawModes;
    int32_t VerticalBarShown = 0, HorizontalBarShown = 0;
    int32_t HoverNode = -1;
    int32_t HoverRow = 0, LastHoverNode = 0;
    IntArray RowNodes, RowExpanderX, RowCheckX, RowHitStart, RowHitEnd;
    IntArray FirstRowRecord;
    int32_t FullRowSelect = 0;
    int32_t ClickEmptyClearsSelection = 0;
    int32_t RowHeight = -1;
    Text FontName;
    int32_t FontSize = 11;
    int32_t RowMargin = 6, RowGap = 3;
    int32_t HoverUnderline = 0, TreeLines = 1, CheckBoxes = 0;
    int32_t ShownFlag = 0;
    int32_t KeyNavigationFree = 1;
    Mutex KeyNavigationLock;
    std::unordered_map<int32_t, Text> TipTexts;  // row number to its whole display text
    int32_t MouseBusy = 0;
    int32_t SelectionEventOnReclick = 0;
    int32_t EditPending = 0, Editing = 0, EditRow = 0;
    // The visible canvas's left offset: 0, or negative while scrolled to the right.
    int32_t CanvasLeft = 0;
    // Width of the content (widest text right + RowMargin) at the last paint, at most 0xFFFF.
    int32_t ContentWidth = 0;

    // The node store's fields under the names the box's users know.
    ByteBuffer& NodeBuffer = Nodes.NodeBuffer;
    ByteBuffer& Marker = Nodes.Marker;
    int32_t& MarkerLength = Nodes.MarkerLength;
    int32_t& HeaderLength = Nodes.HeaderLength;
    int32_t& NodeCount = Nodes.NodeCount;
    int32_t& RedrawEnabled = Nodes.RedrawEnabled;
    int32_t& FirstShownNode = Nodes.FirstShownNode;
    int32_t& CheckStateCount = Nodes.CheckStateCount;
    int32_t& SelectionCause = Nodes.SelectionCause;
    int32_t& NoColours = Nodes.NoColours;
    int32_t& SelectedNode = Nodes.SelectedNode;
    int32_t& ShownRowStamp = Nodes.ShownRowStamp;
    int32_t& ShownRowCount = Nodes.ShownRowCount;

    // ---- events (handlers get the box first) --------------------------------------------------
    using Box = rg_VarnixShuXingKuang;
    EventBinding<Box&> FocusLost;
    EventBinding<Box&, const TextArray&> FilesDropped;
    EventBinding<Box&, int32_t, int32_t> RowColour;          // (node, colour) -> colour
    EventBinding<Box&, int32_t, int32_t> SelectedRowColour;  // (node, 0xC06000) -> background
    EventBinding<Box&, int32_t, Text&> RowText;              // (node, display text to replace)
    EventBinding<Box&> RightClicked;
    EventBinding<Box&, int32_t, const Text&, const Text&> RowEdited;  // (node, old, new) -> veto
    EventBinding<Box&, int32_t, Text&> EditStarting;                  // (node, text) -> veto
    // SelectionChanged and NodeAppended come from the node store (sender: Nodes; TreeBoxOf gives
    // the box).
    EventBinding<TreeBoxData&, int32_t, int32_t, int32_t>& SelectionChanged = Nodes.SelectionChanged;
    EventBinding<Box&, int32_t> HoverChanged;
    EventBinding<Box&, int32_t, int32_t> KeyDown;  // (key code, modifier bits)
    EventBinding<Box&, int32_t> ExpandQuery;       // (node) -> veto
    EventBinding<Box&, int32_t> ExpandToggled;
    EventBinding<Box&, int32_t> CheckQuery;  // (node) -> veto
    EventBinding<Box&, int32_t> CheckChanged;
    EventBinding<Box&, int32_t> Clicked;  // (node or -1)
    EventBinding<TreeBoxData&, const Text&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t>&
        NodeAppended = Nodes.NodeAppended;
    EventBinding<Box&> Hidden;

    // ---- class ----------------------------------------------------------------------------------
    void InitChildren() override;
    void BindEvents() override;
    // Copies every member of other except the event bindings and the receiver.
    void AssignFields(const rg_VarnixShuXingKuang& other);
    // The destructor's body: no handler of the box runs afterwards; the index builds are stopped.
    void Destroy();
    // Appends a decoded image (empty bytes or undecodable: the list is cleared and -1 returned).
    int32_t AddImage(const ByteBuffer& image, bool noRedraw = false);
    int32_t AddImage(const QImage& image, bool noRedraw = false);
    int32_t RaiseRowColourEvent(int32_t node, int32_t colour);
    int32_t RaiseSelectionChangedEvent(int32_t node, int32_t cause, int32_t reclick) {
        return Nodes.RaiseSelectionChangedEvent(node, cause, reclick);
    }

    // ---- painting and reveal --------------------------------------------------------------------
    // start >= 0 makes node start the first shown node; negative keeps it.
    void Redraw(int32_t start);
    void EnsureNodeVisible(int32_t n, const IntArray* record = nullptr);

    // ---- interaction ----------------------------------------------------------------------------
    int32_t BeginEditNode(int32_t node, int32_t row);
    // Commits the open edit (once): RowEdited decides whether the text is stored.
    void CommitEdit();
    // Closes the open edit without storing anything.
    void CancelEdit();
    void OnMouseDown(bool right, int32_t x, int32_t y);
    void OnMouseUp(int32_t x, int32_t y);
    void OnDoubleClick(int32_t x, int32_t y);
    void OnMouseMove(int32_t x, int32_t y);
    void OnWheel(int32_t notches);
    void OnKeyDown(int32_t key, int32_t modifiers);
    // The drawn row that shows node, -1 when none.
    int32_t DrawnRowOf(int32_t node) const;
    // The node being edited (-1 when no edit is open).
    int32_t EditedNode() const { return Editing ? editNode_ : -1; }

    // ---- node store, forwarded ------------------------------------------------------------------
    int32_t LocateNode(int32_t n, IntArray* record, int32_t hintIndex) const { return Nodes.LocateNode(n, record, hintIndex); }
    Text GetNodeText(int32_t n, IntArray* record = nullptr) const { return Nodes.GetNodeText(n, record); }
    int32_t GetNodeLevel(int32_t n, IntArray* record = nullptr) const { return Nodes.GetNodeLevel(n, record); }
    int32_t GetNodeTag(int32_t n, IntArray* record = nullptr) const { return Nodes.GetNodeTag(n, record); }
    int32_t GetNodeExtra(int32_t n, IntArray* record = nullptr) const { return Nodes.GetNodeExtra(n, record); }
    uint8_t GetNodeExpandState(int32_t n, IntArray* record = nullptr) const { return Nodes.GetNodeExpandState(n, record); }
    uint8_t GetNodeCheckState(int32_t n, IntArray* record = nullptr) const { return Nodes.GetNodeCheckState(n, record); }
    int32_t GetNodeColour(int32_t n, IntArray* record = nullptr) const { return Nodes.GetNodeColour(n, record); }
    Text ReadTextAt(int32_t textStart) const { return Nodes.ReadTextAt(textStart); }
    void MakePositionRecord(int32_t textStart, IntArray* record) const { Nodes.MakePositionRecord(textStart, record); }
    int32_t InsertNode(int32_t parent, const Text& text, int32_t tag, int32_t selectedImage, int32_t extra,
                       uint8_t checkState, IntArray* record = nullptr, bool noRedraw = false) {
        return Nodes.InsertNode(parent, text, tag, selectedImage, extra, checkState, record, noRedraw);
    }
    int32_t InsertNodeAt(int32_t n, const Text& text, int32_t tag, uint8_t checkState, IntArray* record = nullptr) {
        return Nodes.InsertNodeAt(n, text, tag, checkState, record);
    }
    void AppendNode(const Text& text, int32_t tag, int32_t extra, uint8_t expandState, int32_t level) {
        Nodes.AppendNode(text, tag, extra, expandState, level);
    }
    void EncodeNode(ByteBuffer& out, const Text& text, int32_t tag, int32_t selectedImage, int32_t level) const {
        Nodes.EncodeNode(out, text, tag, selectedImage, level);
    }
    int32_t ReplaceNodes(int32_t n, int32_t mode, const ByteBuffer& bytes, int32_t countDelta, IntArray* record = nullptr) {
        return Nodes.ReplaceNodes(n, mode, bytes, countDelta, record);
    }
    bool SwapNodes(int32_t a, int32_t b, bool withDescendants) { return Nodes.SwapNodes(a, b, withDescendants); }
    void ClearNodes() { Nodes.ClearNodes(); }
    bool SetNodeTextAndStates(int32_t n, const Text* text, int32_t expandState, uint8_t checkState,
                              IntArray* record = nullptr, bool noRedraw = false) {
        return Nodes.SetNodeTextAndStates(n, text, expandState, checkState, record, noRedraw);
    }
    bool SetNodeText(int32_t n, const Text& text, IntArray* record = nullptr, bool noRedraw = false) {
        return Nodes.SetNodeText(n, text, record, noRedraw);
    }
    bool SetNodeCheckState(int32_t n, uint8_t state, bool cycle, IntArray* record = nullptr, bool noRedraw = false) {
        return Nodes.SetNodeCheckState(n, state, cycle, record, noRedraw);
    }
    bool ExpandNode(int32_t n, bool expand, bool toggle, IntArray* record = nullptr) {
        return Nodes.ExpandNode(n, expand, toggle, record);
    }
    int32_t GetSelectedNode() { return Nodes.GetSelectedNode(); }
    int32_t SelectNode(int32_t n) { return Nodes.SelectNode(n); }
    int32_t StartIndexTasks() { return Nodes.StartIndexTasks(); }
    int32_t RunIndexTask(int32_t taskId) { return Nodes.RunIndexTask(taskId); }
    void StopIndexTasks() { Nodes.StopIndexTasks(); }
    int32_t BuildRows(int32_t start, const IntArray* record, IntArray* out) { return Nodes.BuildRows(start, record, out); }
    void RefreshShownRowTable() { Nodes.RefreshShownRowTable(); }
    int32_t GetNodeAtRow(int32_t row) const { return Nodes.GetNodeAtRow(row); }
    int32_t FindRowEntry(int32_t node) const { return Nodes.FindRowEntry(node); }
    int32_t GetRowOfNode(int32_t node) const { return Nodes.GetRowOfNode(node); }
    int32_t GetSubtreeRange(int32_t n, IntArray* record, IntArray* outSpan, bool includeSelf) const {
        return Nodes.GetSubtreeRange(n, record, outSpan, includeSelf);
    }
    int32_t CountChildNodes(int32_t n, IntArray* record = nullptr) const { return Nodes.CountChildNodes(n, record); }
    int32_t CountNodesInSpan(const IntArray& span) const { return Nodes.CountNodesInSpan(span); }
    int32_t GetParentNode(int32_t n, IntArray* record = nullptr, IntArray* outRecord = nullptr,
                          IntBox* outMarker = nullptr) const {
        return Nodes.GetParentNode(n, record, outRecord, outMarker);
    }
    int32_t GetPreviousSibling(int32_t n, IntArray* record = nullptr, IntArray* outRecord = nullptr,
                               IntBox* outMarker = nullptr) const {
        return Nodes.GetPreviousSibling(n, record, outRecord, outMarker);
    }
    int32_t GetNextSibling(int32_t n, IntArray* record = nullptr, IntArray* outRecord = nullptr,
                           IntBox* outMarker = nullptr) const {
        return Nodes.GetNextSibling(n, record, outRecord, outMarker);
    }
    int32_t FindParentMarker(int32_t n, IntArray* record = nullptr) const { return Nodes.FindParentMarker(n, record); }
    int32_t GetTopLevelAncestor(int32_t n, IntArray* record = nullptr) const { return Nodes.GetTopLevelAncestor(n, record); }
    bool HasChildNodes(int32_t n, IntArray* record = nullptr) const { return Nodes.HasChildNodes(n, record); }
    int32_t ListNodesAtLevel(int32_t level, IntArray& outIndexes, IntArray& outStarts, int32_t parent = -1) const {
        return Nodes.ListNodesAtLevel(level, outIndexes, outStarts, parent);
    }
    int32_t ListCheckedNodes(IntArray& outIndexes, TextArray* outTexts, IntArray* outExtras, IntArray* outStarts) const {
        return Nodes.ListCheckedNodes(outIndexes, outTexts, outExtras, outStarts);
    }
    int32_t FindTag2Root() const { return Nodes.FindTag2Root(); }
    // Sets NoColours and the header length that goes with it (before nodes are added).
    void SetNoColours(bool on) { Nodes.SetNoColours(on); }

    ZT_OBJECT(rg_VarnixMingLingJi_ChuangKouZuJian, rg_VarnixShuXingKuang, FileDrop, DroppedPaths, LevelIndent,
              FirstLevelIndent, PaintGuard, UseThreadPool, NoCheckBoxLevel, ChildCountLevel, IndexTasksOff,
              RowColourEventOn, SelectedColourEventOn, RowTextEventOn, ColourMode, HighlightTextColour,
              DimTextColour, StickToEnd, NoHorizontalScrollBar, DisabledLook, VerticalBar, HorizontalBar,
              HorizontalBackdrop, VerticalBackdrop, EditField, BackBuffer, VisibleCanvas, EditTimer, ResizeTimer,
              Nodes, EditOnClick, LastDrawnRows, DefaultTextColour, DefaultBackColour, CanvasColour,
              LastRowHeight, LastGlyphSize, LastCheckSize, ImageSize, LastTextHeight, ImageDrawModes,
              VerticalBarShown, HorizontalBarShown, HoverNode, HoverRow, LastHoverNode, RowNodes, RowExpanderX,
              RowCheckX, RowHitStart, RowHitEnd, FirstRowRecord, FullRowSelect, ClickEmptyClearsSelection,
              RowHeight, FontName, FontSize, RowMargin, RowGap, HoverUnderline, TreeLines, CheckBoxes,
              ShownFlag, KeyNavigationFree, MouseBusy, SelectionEventOnReclick, EditPending, Editing,
              EditRow)

  private:
    friend class TreeBoxNodes;
    void PaintPasses(int32_t start);
    // One pass; false when it was abandoned for a new one.
    bool PaintPass(int32_t& start);
    // True when the paint must start again at node 0 (no vertical bar, first shown node not 0).
    bool PlaceScrollBars(int32_t rows, bool verticalNeeded, int32_t clientWidth, int32_t clientHeight,
                         int32_t textHeight);
    TreeRowSettings RowSettings() const;
    // Moves the vertical bar to position without handling pending messages, and shows that row.
    void ScrollToRow(int32_t position);
    void DrawExpander(Canvas& c, int32_t x, int32_t y, int32_t s, uint8_t expandState);
    void DrawCheckBox(Canvas& c, int32_t x, int32_t y, int32_t s, uint8_t state);
    void DrawLines(Canvas& c, int32_t drawn);
    void ResetVerticalScroll();
    void OnVerticalPosition(int32_t position);
    void OnHorizontalPosition(int32_t position);
    void OnResized();
    void OnEditTimer();
    void OnResizeTimer();
    void OnDropped(int32_t count, int32_t index, const Text& path);
    bool IsDrawnRow(int32_t row) const { return row >= 0 && row < LastDrawnRows && row < int32_t(RowNodes.size()); }
    void LinkNodes() { Nodes.box_ = this; }

    EventTargetRef events_;
    // A scroll position that arrived while a paint ran: the next pass starts from this node.
    int32_t pendingFirstShown_ = -1;
    Text paintFontText_;
    QFont rowFont_, boldFont_, underlineFont_, boldUnderlineFont_;
    // Per drawn row, besides the public tables: level, text left and right, display text.
    IntArray rowLevels_, rowTextX_, rowTextRight_;
    TextArray rowTexts_;
    int32_t editNode_ = -1;
    Text editNodeText_;  // the node's stored text when the edit began
    Text editStartText_;
    bool committing_ = false;
};
