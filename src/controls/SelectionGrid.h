// rg_VarnixXuanZeGa3: a tab strip of check-mode buttons (one row, or several wrapped rows) made from a
// text of captions separated by "|". Exactly one cell is the selected one and shows checked. Each cell
// index may have a page (any control); the grid shows the selected cell's page below the strip, creates
// it the first time its cell is selected (with the caption "载入.." while it is made) and hides the
// other pages. The main window's function type selector and the keyword groups use it.
//
// Pages are held as guarded references: once a page has a window, the grid notices when that window is
// destroyed and drops the page. A page that never had a window must outlive the grid or be detached
// with SetPage(index, nullptr). Page references are streamed as 0 and never restored.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "base/core/Events.h"
#include "base/ui/PaintBox.h"
#include "base/ui/StandardControls.h"
#include "controls/Button.h"
#include "controls/ComboBox.h"
#include "controls/ControlFrame.h"
#include "controls/PictureGroup.h"

// A page of the grid: the control and, once it has a window, a guard on that window.
class GridPageRef {
  public:
    GridPageRef() = default;
    explicit GridPageRef(Control* page) { Set(page); }
    void Set(Control* page);
    // The page, or null when none was set or its window has been destroyed since the grid saw it.
    Control* Get();
    bool operator==(const GridPageRef& o) const { return page_ == o.page_; }

  private:
    Control* page_ = nullptr;  // not owned
    QPointer<QWidget> window_;
    bool hadWindow_ = false;
};
void StreamWrite(BinaryStream& s, const GridPageRef& ref);
void StreamRead(BinaryStream& s, GridPageRef& ref);

// The page of each cell index below 100; streamed as 100 words of 0.
struct GridPageTable {
    std::array<GridPageRef, 100> pages;
    GridPageRef& operator[](int32_t i) { return pages[size_t(i)]; }
    bool operator==(const GridPageTable&) const = default;
};
void StreamWrite(BinaryStream& s, const GridPageTable& table);
void StreamRead(BinaryStream& s, GridPageTable& table);

// The cell layout as a pure function of the sizes: natural cell widths in, places out.
struct GridLayoutParams {
    int32_t clientWidth = 0;
    double dpi = 1.0;         // the DPI factor, at least 1
    int32_t rowHeight = 45;   // 96-dpi units
    int32_t leftMargin = 5;   // 96-dpi units
    int32_t wrap = 0;
    int32_t columnLimit = 0;  // above 0: n + 1 cells a row at most before cells are narrowed; 0 no limit
    int32_t cellMargin = 5;   // as stored (not scaled)
};
struct GridCellPlace {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool narrowed = false;  // cut by the column limit: the tool tip carries the full caption
};
// Places one cell of natural width at the cursor and moves the cursor on (index 0 never wraps).
GridCellPlace PlaceGridCell(const GridLayoutParams& params, int32_t index, int32_t width, int32_t& cursorX,
                            int32_t& cursorY);
// Places the cells; every width is at least 1, whatever the client width.
std::vector<GridCellPlace> LayoutGridCells(const GridLayoutParams& params, const std::vector<int32_t>& widths);
// A cell's natural width from its caption width (e), its picture width (0 for none) and the options.
int32_t GridCellWidth(int32_t captionWidth, int32_t pictureWidth, int32_t cellGap, int32_t extraPadding,
                      double dpi);
// The caption width estimated from its GBK byte count (CJK characters count 2) and the font size.
int32_t EstimateCaptionWidth(const Text& caption, int32_t fontSize, double dpi);

class rg_VarnixXuanZeGa3 : public ControlFrame<rg_VarnixXuanZeGa3> {
  public:
    static constexpr int32_t kDesignWidth = 600;
    static constexpr int32_t kDesignHeight = 420;
    static constexpr int32_t kPageSlots = 100;
    static constexpr int32_t kStripColour = 0xB99D7F;

    rg_VarnixXuanZeGa3() = default;
    rg_VarnixXuanZeGa3(const rg_VarnixXuanZeGa3& other) = default;
    rg_VarnixXuanZeGa3& operator=(const rg_VarnixXuanZeGa3& other) = default;
    ~rg_VarnixXuanZeGa3() override;

    Label StripLine;
    PaintBox MeasuringBox;
    Label FrameBottomLine;
    Label FrameLeftLine;
    Label FrameRightLine;
    ObjectArray<rg_VarnixAnNiu1> Cells;  // cell i has tag i
    int32_t SelectedIndex = 0;           // owners may write it, then call RelayoutAndSelect(nullptr, 0)
    int32_t RowHeight = 45;              // 96-dpi units
    GridPageTable PageTable;
    rg_VarnixTuPianZu Pictures;
    int32_t LineHeight = 0;
    int32_t PictureWidth = 0;  // 96-dpi units; 0 in either: the line height
    int32_t PictureHeight = 0;
    Text CellsText;
    std::map<int32_t, int32_t> CellStyles;
    TextArray ToolTips;
    int32_t Wrap = 0;
    int32_t Spare = 0;
    int32_t LeftMargin = 5;  // 96-dpi units
    int32_t PageArea = 0;    // 1: keep the height and show pages below the strip; 0: shrink to the strip
    int32_t LayoutEnabled = 1;
    rg_VarnixAnNiu1 SpareButton;
    rg_VarnixZuGeKuang1 SpareCombo;
    int32_t LayingOut = 0;
    int32_t ReportedStripBottom = 0;
    int32_t StripBottom = 0;
    int32_t FrameLines = 0;
    int32_t SkipNextResize = 0;
    int32_t CellTransparentColour = 0xFFFFFF;
    int32_t CellHoverBrightness = 30;
    Text FontText = u"微软雅黑, 13, 0, 0, 0, 0, 0";
    int32_t CellMargin = 5;
    int32_t CellCentred = 1;
    int32_t FontSize = 13;
    int32_t ExtraPadding = 0;  // 96-dpi units, both sides of every caption
    int32_t StyleForAll = -1;
    int32_t CursorX = 0;
    int32_t CursorY = 0;
    int32_t LastRowTop = 0;
    int32_t FallbackPicture = 0;
    int32_t SharedToolTip = 0;
    int32_t ExactWidths = 0;
    int32_t KeepCellPictures = 0;
    int32_t ColumnLimit = 0;
    GridPageRef CurrentPage;
    std::vector<GridPageRef> AttachedPages;
    int32_t SelectBeforeClick = 1;
    int32_t SelectBeforeRightClick = 1;
    int32_t IndexInProgress = -1;
    int32_t ShownOnce = 0;

    // Events: the grid, then the index.
    EventBinding<rg_VarnixXuanZeGa3&, int32_t> CellClicked, CellSelected, CellRightClicked,
        SelectedByRightClick, DoubleClicked, PageShown;
    EventBinding<rg_VarnixXuanZeGa3&> StripHeightChanged, FrameLineFocusGained, FrameLineFocusLost;

    void SetCellsText(const Text& text);
    void SetCaptionsFromLines(const Text& text);
    Text GetCellCaption(int32_t index) const;
    int32_t CellCount() const { return Cells.Count(); }
    // Attaches a page to a cell index (below 100); null detaches. Takes effect at the next layout.
    void SetPage(int32_t index, Control* page);
    Control* GetPage(int32_t index);
    // cell: one of the grid's cells or null. indexOnly 1 with a cell: that cell's index at once.
    // Otherwise selects the cell, lays everything out and returns the selected index (-1 beyond the
    // last cell); 0 without doing anything while layout is off, before the first shown event or
    // without a window.
    int32_t RelayoutAndSelect(rg_VarnixAnNiu1* cell, int32_t indexOnly);
    void RebuildCells(Text text, bool noRelayout);
    void InitCell(rg_VarnixAnNiu1& cell, const Text& caption);
    int32_t FillCell(rg_VarnixAnNiu1& cell, int32_t index);
    void ApplyFontText(const Text& fontText);
    Text GetFontText() const { return FontText; }
    void OnCellClicked(rg_VarnixAnNiu1& cell);
    void OnCellRightClicked(rg_VarnixAnNiu1& cell);

    int32_t RaiseCellClicked(int32_t index) { return CellClicked.Fire(*this, index); }
    int32_t RaiseCellSelected(int32_t index) { return CellSelected.Fire(*this, index); }
    int32_t RaiseSelectedByRightClick(int32_t index) { return SelectedByRightClick.Fire(*this, index); }
    int32_t RaiseCellRightClicked(int32_t index) { return CellRightClicked.Fire(*this, index); }
    int32_t RaiseDoubleClicked(int32_t index) { return DoubleClicked.Fire(*this, index); }

    void InitChildren() override;
    void BindEvents() override;

    ZT_OBJECT(rg_VarnixMingLingJi_ChuangKouZuJian, rg_VarnixXuanZeGa3, StripLine, MeasuringBox, FrameBottomLine,
              FrameLeftLine, FrameRightLine, Cells, SelectedIndex, RowHeight, PageTable, Pictures, LineHeight,
              PictureWidth, PictureHeight, CellsText, CellStyles, ToolTips, Wrap, Spare, LeftMargin, PageArea,
              LayoutEnabled, SpareButton, SpareCombo, LayingOut, ReportedStripBottom, StripBottom, FrameLines,
              SkipNextResize, CellTransparentColour, CellHoverBrightness, FontText, CellMargin, CellCentred,
              FontSize, ExtraPadding, StyleForAll, CursorX, CursorY, LastRowTop, FallbackPicture,
              SharedToolTip, ExactWidths, KeepCellPictures, ColumnLimit, CurrentPage, AttachedPages,
              SelectBeforeClick, SelectBeforeRightClick, IndexInProgress, ShownOnce)

  private:
    void OnCreated();
    void OnResized();
    void ApplyCellStyle(rg_VarnixAnNiu1& cell, int32_t style);
    int32_t IndexOf(const rg_VarnixAnNiu1& cell) const;

    EventTargetRef events_;
};
