/*
 * Lays out a strip of clickable cells, each of which can have a page control shown below the strip
 * while it is selected. RebuildCells makes cells from text, and RelayoutAndSelect runs FillCell
 * over them in index order, because each placement advances the shared CursorX and CursorY. It
 * then places the strip line, frame and current page, and fires the page and height events. Clicks
 * return to the same method to change SelectedIndex. Layout does nothing until the grid has a
 * window and has been shown once. The size arithmetic sits in free functions that read no grid
 * state.
 */
#include "controls/SelectionGrid.h"

#include <QFrame>
#include <QPalette>
#include <algorithm>

#include "base/core/Charset.h"
#include "base/ui/Dpi.h"
#include "controls/ControlHelpers.h"

namespace {

// A one-pixel line of the strip or the frame in a colour.
void SetLineColour(Label& line, int32_t colour) {
    QWidget* w = line.Window();
    // Without a window the colour is dropped, not remembered, so InitChildren creates each line
    // before colouring it.
    if (!w) return;
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(RgbFromColour(colour)));
    w->setPalette(palette);
    // Qt does not paint a plain child widget's background from its palette unless this is set.
    w->setAutoFillBackground(true);
}

// Index 0 of each array is the normal state, 1 hover and 2 pressed. With gridFont set the cell
// takes the grid's FontText.
struct CellStyle {
    bool gridFont;  // false: "微软雅黑, 13, 0, 0, 0, 0, 0"
    int32_t text[3], back[3], border[3];
    int32_t stripColour;  // -1 unchanged
};

// Styles run from 0 to 4. Any other number gives null, and ApplyCellStyle then leaves the cell as
// it is.
const CellStyle* FindCellStyle(int32_t style) {
    static const CellStyle styles[] = {
        {true, {0, 0xFF0090, 0x0000FF}, {0xFFF7FC, 0xFFF7FC, 0x80FFFF}, {0xFFA8DA, 0xFFA8DA, 0xC080FF}, -1},
        {false, {0xFFFFFF, 0x00FFFF, 0x00FFFF}, {0x241FAC, 0x241FAC, 0x0000FF}, {0x8FA1EF, 0x8FA1EF, 0x0000FF}, -1},
        {true, {0, 0xFF0090, 0}, {0xFAF5ED, 0xFAF5ED, 0x80FFFF}, {0xAD9EB1, 0xAD9EB1, 0xC080FF}, 0xAD9EB1},
        {true, {0, 0xFF0000, 0xFFFFFF}, {0xFFCD95, 0xFFCD95, 0xC06000}, {0xFFC1C1, 0xFF0000, 0xFFFFFF}, 0xB99D7F},
        {true, {0, 0xFF0000, 0x00FFFF}, {0xDBCDBD, 0xDBCDBD, 0xB99D7F}, {0xFFC1C1, 0xFF0000, 0xB99D7F}, 0xB99D7F},
    };
    return style >= 0 && style < int32_t(std::size(styles)) ? &styles[style] : nullptr;
}

// FillCell passes index + 1, so users see numbers from 1: the tip "No. [序号]" on the cell at index
// 2 reads "No. 3".
Text ReplaceSerial(Text tip, int32_t number) {
    TextReplace(tip, u"[序号]", IntToText(number));
    return tip;
}

}  // namespace

// ---- page references ---------------------------------------------------------------------------------

void GridPageRef::Set(Control* page) {
    page_ = page;
    window_ = page ? page->Window() : nullptr;
    // Separates a page whose window is not made yet from one whose window has been destroyed;
    // window_ is null in both cases.
    hadWindow_ = !window_.isNull();
}

// Tests the window before touching page_, which may dangle once its window is gone. A page that
// never had a window is returned on trust of its raw pointer, so the owner must keep it alive or
// clear the slot.
Control* GridPageRef::Get() {
    if (!page_) return nullptr;
    if (hadWindow_ && window_.isNull()) {
        // The page's window was destroyed: the page may be gone with it.
        page_ = nullptr;
        hadWindow_ = false;
        return nullptr;
    }
    // Notes a window made after Set, so that its later destruction can be noticed. FillCell calls
    // Get again after creating a page for this reason.
    if (!hadWindow_ && page_->HasWindow()) {
        window_ = page_->Window();
        hadWindow_ = true;
    }
    return page_;
}

// A pointer means nothing in a stream, so a 0 holds its place. Reading skips it and leaves the
// reference empty; pages have to be set again afterwards.
void StreamWrite(BinaryStream& s, const GridPageRef&) {
    StreamWrite(s, int32_t(0));
}

void StreamRead(BinaryStream& s, GridPageRef& ref) {
    int32_t placeholder = 0;
    StreamRead(s, placeholder);
    ref = GridPageRef();
}

void StreamWrite(BinaryStream& s, const GridPageTable& table) {
    // No count is written, so reader and writer must agree on the number of slots.
    for (const GridPageRef& ref : table.pages) StreamWrite(s, ref);
}

void StreamRead(BinaryStream& s, GridPageTable& table) {
    for (GridPageRef& ref : table.pages) StreamRead(s, ref);
}

// ---- the layout as arithmetic --------------------------------------------------------------------------

namespace {
// The caption's byte count in the ANSI code page. ASCII takes one byte and the CJK ideographs
// U+4E00-U+9FA5 (all in it) two, counted without the converter, whose tables take longer to make
// than a window takes to start; anything else goes through it.
size_t AnsiByteCount(const Text& caption) {
    size_t bytes = 0;
    for (const char16_t c : caption) {
        if (c < 0x80)
            bytes += 1;
        else if (c >= 0x4E00 && c <= 0x9FA5)
            bytes += 2;
        else
            return TextToAnsi(caption).size();
    }
    return bytes;
}
}  // namespace

// Two ideographs are 4 bytes; at size 13 and dpi 1 that is 31.2 + 8.4, truncated to 39. An empty
// caption gives 0, which GridCellWidth takes as having no caption.
int32_t EstimateCaptionWidth(const Text& caption, int32_t fontSize, double dpi) {
    const double bytes = double(AnsiByteCount(caption));
    return int32_t(fontSize * bytes * 0.6 * dpi + 0.6 * dpi * 3.5 * bytes);
}

// Caption 39, picture 16, gap 4 and no extra padding at dpi 1 give 15 + 4 + 16 + 39 = 74. The
// extra padding counts once per side, and the picture width is added unscaled because it is the
// bitmap's own.
int32_t GridCellWidth(int32_t captionWidth, int32_t pictureWidth, int32_t cellGap, int32_t extraPadding,
                      double dpi) {
    int32_t padding = captionWidth <= 0 ? int32_t(10 * dpi) : int32_t(15 * dpi);
    padding += 2 * int32_t(extraPadding * dpi);
    if (pictureWidth > 0) padding += int32_t(cellGap * dpi) + pictureWidth;
    return padding + captionWidth;
}

// Places one cell at the cursor and moves the cursor past it, so it must be called once per cell,
// in order. The incoming width is already scaled, whereas the row height is scaled here.
GridCellPlace PlaceGridCell(const GridLayoutParams& params, int32_t index, int32_t width, int32_t& cursorX,
                            int32_t& cursorY) {
    const double s = std::max(1.0, params.dpi);
    const int32_t rowHeight = params.rowHeight < 1 ? 45 : params.rowHeight;
    GridCellPlace place;
    int32_t w = width;
    const int32_t n = params.columnLimit;
    // A limit of n shares the row among n + 1 cells. With client width 400, margin 4 and n = 3, a
    // cell wider than 100 becomes (400 - 4 - 3 - 1) / 4 = 98. FillCell puts the caption of a
    // narrowed cell in its tool tip.
    if (n > 0 && params.clientWidth / (n + 1) < w) {
        w = (params.clientWidth - params.cellMargin - n - 1) / (n + 1);
        place.narrowed = true;
    }
    if (cursorX + w > params.clientWidth) {
        // The first cell never wraps, as there is no row above to leave. Later rows start 5 scaled
        // pixels in, whatever leftMargin is: at client width 200, a 100-wide cell at x = 126 moves
        // to x = 5, 46 pixels down for a row height of 45.
        if (index != 0 && params.wrap) {
            cursorY += int32_t((rowHeight + 1) * s);
            cursorX = int32_t(5 * s);
        }
        // Reached without wrapping, or when even a fresh row is too narrow; the cell is cut to the
        // space left, which can be zero or negative.
        if (cursorX + w > params.clientWidth) w = params.clientWidth - cursorX;
    }
    // However narrow the grid, a cell keeps a width of its own.
    w = std::max(1, w);
    place.x = cursorX;
    place.y = cursorY;
    place.width = w;
    place.height = int32_t(rowHeight * s);
    cursorX += int32_t(s) + w;
    return place;
}

std::vector<GridCellPlace> LayoutGridCells(const GridLayoutParams& params, const std::vector<int32_t>& widths) {
    const double s = std::max(1.0, params.dpi);
    int32_t cursorX = int32_t(params.leftMargin * s), cursorY = int32_t(s);
    std::vector<GridCellPlace> places;
    places.reserve(widths.size());
    for (size_t i = 0; i < widths.size(); ++i)
        places.push_back(PlaceGridCell(params, int32_t(i), widths[i], cursorX, cursorY));
    return places;
}

// ---- the grid ----------------------------------------------------------------------------------------------

rg_VarnixXuanZeGa3::~rg_VarnixXuanZeGa3() {
    // The bound lambdas capture this, so they are detached before the members they use are
    // destroyed.
    events_.Detach();
}

void rg_VarnixXuanZeGa3::InitChildren() {
    PrepareChildren();
    CreateChild(StripLine, 17, 90, 64, 1);
    SetLineColour(StripLine, kStripColour);
    // Never shown by this code; it lends its font to the text measurements.
    MeasuringBox.ControlSetVisible(false);
    MeasuringBox.ControlSetFont(u"微软雅黑, 13, 0, 0, 0, 0, 0");
    CreateChild(MeasuringBox, 499, 339, 96, 80);
    for (Label* line : {&FrameBottomLine, &FrameLeftLine, &FrameRightLine}) line->ControlSetVisible(false);
    CreateChild(FrameBottomLine, 147, 339, 64, 1);
    // Cells are created with NoTabStop set, so this line gives the grid a place for keyboard
    // focus. BindEvents passes its focus changes on as the grid's own events.
    if (FrameBottomLine.Window()) FrameBottomLine.Window()->setFocusPolicy(Qt::TabFocus);
    CreateChild(FrameLeftLine, 77, 262, 1, 72);
    CreateChild(FrameRightLine, 299, 261, 1, 72);
    for (Label* line : {&FrameBottomLine, &FrameLeftLine, &FrameRightLine}) SetLineColour(*line, kStripColour);
}

void rg_VarnixXuanZeGa3::BindEvents() {
    Created.Bind(events_, [this](LayoutContainer&) { return OnCreated(), 0; });
    Resized.Bind(events_, [this](LayoutContainer&, int32_t, int32_t) { return OnResized(), 0; });
    // Layout is held back until the first show; ShownOnce is set first because RelayoutAndSelect
    // returns early without it.
    Shown.Bind(events_, [this](LayoutContainer&) {
        if (!ShownOnce) {
            ShownOnce = 1;
            RelayoutAndSelect(nullptr, 0);
        }
        return 0;
    });
    LeftDoubleClick.Bind(events_, [this](Control&, int32_t, int32_t, int32_t) { return RaiseDoubleClicked(-1), 0; });
    RightDown.Bind(events_, [this](Control&, int32_t, int32_t, int32_t) { return RaiseCellRightClicked(-1), 0; });
    FrameBottomLine.FocusGained.Bind(events_, [this](Control&) { return FrameLineFocusGained.Fire(*this), 0; });
    FrameBottomLine.FocusLost.Bind(events_, [this](Control&) { return FrameLineFocusLost.Fire(*this), 0; });
}

void rg_VarnixXuanZeGa3::OnCreated() {
    // Turns text stored before the window existed into cells. Layout is skipped here, and the
    // cells come first so that ApplyFontText can reach them.
    if (!CellsText.empty()) RebuildCells(CellsText, true);
    ApplyFontText(FontText);
}

void rg_VarnixXuanZeGa3::OnResized() {
    // Swallows the resize that RelayoutAndSelect causes by fitting the grid's height, which would
    // otherwise start a second layout.
    if (SkipNextResize) {
        SkipNextResize = 0;
        return;
    }
    if (HasWindow() && ControlClientWidth() > 0 && ControlClientHeight() > 0) RelayoutAndSelect(nullptr, 0);
}

void rg_VarnixXuanZeGa3::SetCellsText(const Text& text) {
    if (HasWindow())
        RebuildCells(text, false);
    else
        CellsText = text;
}

void rg_VarnixXuanZeGa3::SetCaptionsFromLines(const Text& text) {
    Text lines = text;
    TextReplace(lines, u"\r\n", u"|");
    // The lines become tool tips, matched to cells by index; the cell captions do not change.
    ToolTips = TextSplitChars(lines, u"|");
    RelayoutAndSelect(nullptr, 0);
}

Text rg_VarnixXuanZeGa3::GetCellCaption(int32_t index) const {
    const rg_VarnixAnNiu1* cell = Cells.At(index);
    return cell ? cell->GetCaption() : Text();
}

void rg_VarnixXuanZeGa3::SetPage(int32_t index, Control* page) {
    if (index >= 0 && index < kPageSlots) PageTable[index].Set(page);
}

Control* rg_VarnixXuanZeGa3::GetPage(int32_t index) {
    return index >= 0 && index < kPageSlots ? PageTable[index].Get() : nullptr;
}

// Line breaks and bars both separate cells: "A\r\nB|C" makes three, and CellsText keeps "A|B|C".
// SelectedIndex is left alone, so it may lie past the new end; the code that reports it turns that
// into -1.
void rg_VarnixXuanZeGa3::RebuildCells(Text text, bool noRelayout) {
    TextReplace(text, u"\r\n", u"|");
    const TextList pieces = TextSplitChars(text, u"|");
    // Windows are destroyed while the cell objects still exist; Clear then drops the objects.
    for (auto& cell : Cells) cell->ControlDestroy();
    Cells.Clear();
    for (size_t i = 0; i < pieces.size(); ++i) {
        auto cell = std::make_unique<rg_VarnixAnNiu1>();
        // The tag is the cell's index and its key in CellStyles.
        cell->tag = int32_t(i);
        rg_VarnixAnNiu1& added = *cell;
        Cells.AddOwned(std::move(cell));
        InitCell(added, pieces[i]);
    }
    CellsText = text;
    if (!noRelayout) RelayoutAndSelect(nullptr, 0);
}

void rg_VarnixXuanZeGa3::ApplyCellStyle(rg_VarnixAnNiu1& cell, int32_t style) {
    const CellStyle* look = FindCellStyle(style);
    if (!look) return;
    cell.FontText = look->gridFont ? FontText : Text(u"微软雅黑, 13, 0, 0, 0, 0, 0");
    cell.TextNormal = look->text[0], cell.TextHover = look->text[1], cell.TextPressed = look->text[2];
    cell.BackNormal = look->back[0], cell.BackHover = look->back[1], cell.BackPressed = look->back[2];
    cell.BorderNormal = look->border[0], cell.BorderHover = look->border[1], cell.BorderPressed = look->border[2];
    // The strip line is shared by all cells, so the last styled cell that carries a strip colour
    // decides it.
    if (look->stripColour != -1) SetLineColour(StripLine, look->stripColour);
}

void rg_VarnixXuanZeGa3::InitCell(rg_VarnixAnNiu1& cell, const Text& caption) {
    cell.TransparentColour = CellTransparentColour;
    cell.Margin = CellMargin;
    cell.Centred = CellCentred;
    cell.HoverBrightness = CellHoverBrightness;
    if (!caption.empty()) cell.SetCaption(caption);
    cell.CheckMode = 1;
    int32_t style = StyleForAll;
    // With StyleForAll at -1 each cell has its own style; a tag without an entry gets style 0, and
    // the entry is added to the map.
    if (style == -1) style = CellStyles.try_emplace(cell.tag, 0).first->second;
    ApplyCellStyle(cell, style);
    // Runs after ApplyCellStyle because that may have just recoloured the strip, whose colour the
    // frame copies.
    if (FrameLines) {
        const QWidget* strip = StripLine.Window();
        const int32_t colour = strip ? ColourFromRgb(strip->palette().color(QPalette::Window).rgb()) : kStripColour;
        for (Label* line : {&FrameBottomLine, &FrameLeftLine, &FrameRightLine}) SetLineColour(*line, colour);
    }
    cell.NoTabStop = 1;
    // Keeps the cell from drawing at its provisional 50 x 20 size; FillCell enables drawing once
    // the cell is placed.
    cell.DrawingEnabled = 0;
    cell.ControlCreate(*this, 0, 0, 50, 20, 0xFFFF);
    cell.Clicked.Bind(events_, [this](rg_VarnixAnNiu1& sender) { return OnCellClicked(sender), 0; });
    cell.RightClicked.Bind(events_, [this](rg_VarnixAnNiu1& sender) { return OnCellRightClicked(sender), 0; });
    cell.DoubleClicked.Bind(events_, [this](rg_VarnixAnNiu1&) {
        // Reports the selected cell, not the sender, or -1 when the selection lies past the last
        // cell.
        return RaiseDoubleClicked(SelectedIndex <= CellCount() - 1 ? SelectedIndex : -1), 0;
    });
}

void rg_VarnixXuanZeGa3::ApplyFontText(const Text& fontText) {
    if (!fontText.empty()) {
        const TextList parts = TextSplit(fontText, u",");
        // The size is the second comma-separated field, or 0 when there is none.
        // EstimateCaptionWidth depends on it.
        FontSize = parts.size() > 1 ? TextToInt(parts[1]) : 0;
        MeasuringBox.ControlSetFont(fontText);
        for (auto& cell : Cells) {
            if (cell->HasWindow())
                cell->ApplyFontText(fontText, false, false);
            else
                cell->FontText = fontText;
        }
    }
    LineHeight = MeasureTextHeight(MeasuringBox, kMeasureSample, FontText);
    if (HasWindow()) {
        // A fixed picture size needs both dimensions; otherwise pictures are rendered to a square
        // of the line height, which is why LineHeight is measured first.
        if (PictureWidth != 0 && PictureHeight != 0)
            Pictures.RenderAll(PictureWidth, PictureHeight, false);
        else
            Pictures.RenderAll(LineHeight, LineHeight, true);
    }
}

int32_t rg_VarnixXuanZeGa3::IndexOf(const rg_VarnixAnNiu1& cell) const {
    for (int32_t i = 0; i < Cells.Count(); ++i)
        if (&Cells[i] == &cell) return i;
    return -1;
}

// With a cell, selects it and lays everything out; with indexOnly set, just looks up its index and
// changes no selection. With null, or a cell not in the list, it lays out with the present
// selection. Returns the selected index, -1 when that lies past the last cell, or 0 when layout
// cannot run yet.
int32_t rg_VarnixXuanZeGa3::RelayoutAndSelect(rg_VarnixAnNiu1* cell, int32_t indexOnly) {
    const double s = DpiFactor();
    CursorX = int32_t(LeftMargin * s);
    CursorY = int32_t(s);
    if (cell) {
        const int32_t index = IndexOf(*cell);
        if (index >= 0) {
            if (indexOnly) return index;
            SelectedIndex = index;
        }
    }
    // A new SelectedIndex is already stored at this point, so the first real layout will honour
    // it.
    if (!LayoutEnabled || !ShownOnce || !HasWindow()) return 0;
    CurrentPage = GridPageRef();
    LayingOut = 1;
    for (int32_t i = 0; i < Cells.Count(); ++i) {
        // A layout that ran inside this one (from a handler) has done the whole work.
        if (!LayingOut) return SelectedIndex;
        FillCell(Cells[i], i);
    }
    LayingOut = 0;
    const int32_t rowPixels = int32_t(RowHeight * s);
    const int32_t clientWidth = ControlClientWidth();
    // The strip line sits on the last pixel row of the last cell row: height 45 and LastRowTop 1
    // give y = 45, and the grid is then made 46 high.
    StripBottom = rowPixels + LastRowTop - 1;
    StripLine.ControlMove(0, StripBottom, clientWidth, 1);
    bool frame = PageArea != 0;
    if (ControlGetHeight() != StripBottom + 1 && !PageArea) {
        SkipNextResize = 1;
        ControlSetHeight(StripBottom + 1);
        // A hidden window gets its resize event later, or not at all when the size did not change.
        if (Window() && !Window()->isVisible()) SkipNextResize = 0;
    }
    // Read after the height change above, since the frame and the page are sized from it.
    const int32_t clientHeight = ControlClientHeight();
    if (frame) {
        if (FrameLines) {
            FrameBottomLine.ControlMove(0, clientHeight - 1, clientWidth, 1);
            FrameLeftLine.ControlMove(0, StripBottom, 1, std::max(0, clientHeight - StripBottom));
            FrameRightLine.ControlMove(clientWidth - 1, StripBottom, 1, std::max(0, clientHeight - StripBottom));
            if (!FrameBottomLine.ControlIsVisible())
                for (Label* line : {&FrameBottomLine, &FrameLeftLine, &FrameRightLine}) line->ControlSetVisible(true);
        } else {
            for (Label* line : {&FrameBottomLine, &FrameLeftLine, &FrameRightLine}) line->ControlSetVisible(false);
        }
    }
    Control* page = CurrentPage.Get();
    bool wasHidden = false;
    if (page) {
        const int32_t f = FrameLines ? 1 : 0;
        // The page fills the space below the strip, inside the frame if there is one. A 400 x 300
        // client with one 45-pixel row at y = 1 and frame lines gives position (1, 46) and size
        // 398 x 252.
        MoveControlIfChanged(*page, f, rowPixels + LastRowTop, std::max(0, clientWidth - 2 * f),
                             std::max(0, clientHeight - 2 * f - rowPixels - LastRowTop));
        if (auto* frameWidget = qobject_cast<QFrame*>(page->Window()); frameWidget && frameWidget->parentWidget())
            frameWidget->setFrameStyle(QFrame::NoFrame);
        // Read before the page is shown, so that PageShown fires when a page appears and not on
        // each relayout.
        wasHidden = !page->ControlIsVisible();
        page->ControlSetVisible(true);
    }
    for (GridPageRef& ref : AttachedPages) {
        Control* other = ref.Get();
        // The comparison matters when one page sits in several slots; without it the page just
        // shown would be hidden again.
        if (other && other != page) other->ControlSetVisible(false);
    }
    if (page && wasHidden) PageShown.Fire(*this, SelectedIndex);
    if (StripBottom != ReportedStripBottom) {
        // Updated before the event, so a relayout started by the handler does not announce the
        // same height again.
        ReportedStripBottom = StripBottom;
        StripHeightChanged.Fire(*this);
    }
    return SelectedIndex <= CellCount() - 1 ? SelectedIndex : -1;
}

// Gives one cell its picture, width, place, tool tip and page, with drawing off until all are set
// so that it is painted in its final state. Returns the cursor's x after the cell.
int32_t rg_VarnixXuanZeGa3::FillCell(rg_VarnixAnNiu1& cell, int32_t index) {
    const double s = std::max(1.0, DpiFactor());
    if (RowHeight < 1) RowHeight = 45;
    cell.DrawingEnabled = 0;
    bool hasPicture = false;
    auto takeCellSettings = [&] {
        if (cell.TransparentColour != CellTransparentColour) {
            cell.TransparentColour = CellTransparentColour;
        }
        cell.HoverBrightness = CellHoverBrightness;
    };
    // Picks the picture in order: the cell's own when KeepCellPictures is set, the one at its
    // index, then picture 0 if FallbackPicture allows it, else none. With three pictures, the cell
    // at index 5 gets picture 0 or nothing.
    if (KeepCellPictures) {
        takeCellSettings();
        hasPicture = !cell.PictureNormal.isNull();
    } else if (index < Pictures.Count()) {
        int32_t used = index;
        if (Pictures.GetBitmap(index).isNull() && FallbackPicture && !Pictures.GetBitmap(0).isNull()) used = 0;
        cell.PictureNormal = Pictures.GetBitmap(used);
        takeCellSettings();
        hasPicture = !cell.PictureNormal.isNull();
    } else if (FallbackPicture && Pictures.Count() > 0 && !Pictures.GetBitmap(0).isNull()) {
        cell.PictureNormal = Pictures.GetBitmap(0);
        hasPicture = true;
    } else {
        cell.PictureNormal = QImage();
    }
    const Text caption = cell.GetCaption();
    int32_t captionWidth;
    if (ExactWidths) {
        Text fontText = FontText;
        captionWidth = MeasureTextWidth(MeasuringBox, caption, fontText);
    } else {
        captionWidth = EstimateCaptionWidth(caption, FontSize, s);
    }
    const int32_t width =
        GridCellWidth(captionWidth, hasPicture ? cell.PictureNormal.width() : 0, cell.Gap, ExtraPadding, s);
    GridLayoutParams params;
    params.clientWidth = ControlClientWidth();
    params.dpi = s;
    params.rowHeight = RowHeight;
    params.leftMargin = LeftMargin;
    params.wrap = Wrap;
    params.columnLimit = ColumnLimit;
    params.cellMargin = CellMargin;
    const GridCellPlace place = PlaceGridCell(params, index, width, CursorX, CursorY);
    const Text narrowTip = place.narrowed ? caption : Text();
    cell.ControlMove(place.x, place.y, place.width, place.height);
    // After the last cell this holds the top of the last row, from which RelayoutAndSelect
    // computes StripBottom.
    LastRowTop = place.y;
    cell.Checked = index == SelectedIndex ? 1 : 0;
    Text tip = narrowTip;
    if (index < int32_t(ToolTips.size()))
        tip = ReplaceSerial(ToolTips[size_t(index)], index + 1) + narrowTip;
    else if (SharedToolTip && !ToolTips.empty())
        tip = ReplaceSerial(ToolTips[0], index + 1) + narrowTip;
    if (tip != cell.GetToolTip()) cell.SetToolTip(tip);
    // The first cell starts the list afresh, so after a full pass it holds the pages of the
    // present cells.
    if (index == 0) AttachedPages.clear();
    Control* page = index < kPageSlots ? PageTable[index].Get() : nullptr;
    cell.DrawingEnabled = 1;
    if (page) {
        // A page's window is created when its cell is first selected, not at start-up. The cell
        // shows a loading caption meanwhile, and its own caption is put back afterwards.
        if (index == SelectedIndex && !page->HasWindow()) {
            const Text kept = cell.GetCaption();
            cell.SetCaption(u"载入..");
            page->ControlCreate(*this, 0, 0, 500, 500, 0xFFFF);
            cell.SetCaption(kept);
        } else {
            cell.Redraw();
        }
        PageTable[index].Get();  // notes the page's window, made just now or before
        // Copied after the Get above, so the copy also knows the window and can notice its
        // destruction.
        AttachedPages.push_back(PageTable[index]);
        if (page->HasWindow()) {
            // Adopts a page whose window was made under another parent. Qt hides a widget when its
            // parent changes, so RelayoutAndSelect shows it again if it is the current one.
            if (page->Window()->parentWidget() != Window()) page->Window()->setParent(Window());
            if (index == SelectedIndex) CurrentPage = PageTable[index];
        }
    } else {
        cell.Redraw();
    }
    return CursorX;
}

void rg_VarnixXuanZeGa3::OnCellClicked(rg_VarnixAnNiu1& cell) {
    // Selects first and then reports, so the click handler's result is ignored in this mode.
    if (SelectBeforeClick) {
        const int32_t a = RelayoutAndSelect(&cell, 0);
        RaiseCellSelected(a);
        RaiseCellClicked(a);
        return;
    }
    const int32_t a = RelayoutAndSelect(&cell, 1);
    IndexInProgress = a;
    // A non-zero result from the click handler refuses the selection; the cell's check state is
    // then set to match SelectedIndex, which the handler may have changed. IndexInProgress holds
    // the clicked index while the handler runs.
    if (RaiseCellClicked(a) != 0) {
        const int32_t selected = SelectedIndex <= CellCount() - 1 ? SelectedIndex : -1;
        cell.SetChecked(selected == a ? 1 : 0);
    } else {
        RelayoutAndSelect(&cell, 0);
        RaiseCellSelected(a);
    }
    IndexInProgress = -1;
}

// Follows the same two orders as OnCellClicked, but reports the selection through
// RaiseSelectedByRightClick and leaves the check state alone when the handler refuses.
void rg_VarnixXuanZeGa3::OnCellRightClicked(rg_VarnixAnNiu1& cell) {
    if (SelectBeforeRightClick) {
        const int32_t a = RelayoutAndSelect(&cell, 0);
        RaiseSelectedByRightClick(a);
        RaiseCellRightClicked(a);
        return;
    }
    const int32_t a = RelayoutAndSelect(&cell, 1);
    IndexInProgress = a;
    if (RaiseCellRightClicked(a) == 0) {
        RelayoutAndSelect(&cell, 0);
        RaiseSelectedByRightClick(a);
    }
    IndexInProgress = -1;
}
