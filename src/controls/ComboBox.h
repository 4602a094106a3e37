// rg_VarnixZuGeKuang1: the custom-drawn combo box of the settings pages, the tool windows and the input
// box. Its face shows an optional image column and title, then the edit part (style 1, editable) or
// the chosen row (style 2, drop list), and the drop button. Its rows come from a list text
// (controls/ComboListText.h).
//
// The list is drawn by the control itself: while it is open the control grows by the list's height,
// below or above the face. When its parent is not a top-level window, the control's window is moved
// into the top-level window for that time (raised above its siblings) and put back when the list
// closes, so the list can reach beyond a page. A click outside the control, the top-level window
// losing the focus, moving or resizing, and the face losing the focus close the list without a choice.
//
// Options (style, colour mode, URL mode, date and time mode, numbering …) are fields that owners set
// before creating the control or followed by Redraw.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/core/Events.h"
#include "base/ui/PaintBox.h"
#include "base/ui/StandardControls.h"
#include "controls/ComboListText.h"
#include "controls/ControlFrame.h"
#include "controls/FontText.h"
#include "controls/HoverSource.h"
#include "controls/PictureGroup.h"
#include "controls/ScrollBar.h"
#include "services/Queues.h"

class QObject;

// The combo box's scroll bar, made on first use. Copies of a combo box never share it: a copy starts
// without one and assigning keeps the target's own. Streamed as a 4-byte placeholder.
class ComboScrollBarSlot {
  public:
    ComboScrollBarSlot() = default;
    ComboScrollBarSlot(const ComboScrollBarSlot&) {}
    ComboScrollBarSlot& operator=(const ComboScrollBarSlot&) { return *this; }
    bool operator==(const ComboScrollBarSlot& o) const { return bar.get() == o.bar.get(); }
    std::unique_ptr<rg_VarnixGunDongTiao1> bar;
};
void StreamWrite(BinaryStream& s, const ComboScrollBarSlot& slot);
void StreamRead(BinaryStream& s, ComboScrollBarSlot& slot);
void StreamWrite(BinaryStream& s, const Rect& r);
void StreamRead(BinaryStream& s, Rect& r);

// The colour picker the colour-mode row 0 opens: (window to place it near, start colour) → the chosen
// colour, or -1 when cancelled. Until a picker is set, every pick is cancelled.
using ComboColourPicker = std::function<int32_t(QWidget* near, int32_t startColour)>;
void SetComboColourPicker(ComboColourPicker picker);

class rg_VarnixZuGeKuang1 : public ControlFrame<rg_VarnixZuGeKuang1> {
  public:
    static constexpr int32_t kDesignWidth = 636;
    static constexpr int32_t kDesignHeight = 223;
    static constexpr int32_t kStyleEditable = 1;
    static constexpr int32_t kStyleDropList = 2;
    static constexpr int32_t kCloseTickMs = 50;
    // ComputeListHeight: measure from the control's current top.
    static constexpr int32_t kCurrentTop = int32_t(0x80000000u);
    // Row values of colour mode.
    static constexpr int32_t kColourCurrent = -2;
    static constexpr int32_t kColourNone = -1;

    rg_VarnixZuGeKuang1();
    // A copy binds its own hover source and redraw queue; event bindings are not copied.
    rg_VarnixZuGeKuang1(const rg_VarnixZuGeKuang1& other) : rg_VarnixZuGeKuang1() { *this = other; }
    rg_VarnixZuGeKuang1& operator=(const rg_VarnixZuGeKuang1& other) = default;
    ~rg_VarnixZuGeKuang1() override;

    int32_t ImageDrawWidth = 0;   // 0: the bitmap's own
    int32_t ImageDrawHeight = 0;  // 0: the bitmap's own
    int32_t NoTabStop = 0;
    Text Title;
    int32_t TitleWidth = 0;
    int32_t TitleHeight = 0;
    int32_t ColourMode = 0;  // above 0: rows are colour swatches, row 0 opens the colour picker
    int32_t CurrentColour = 0;
    EditBox EditPart;
    ComboScrollBarSlot ScrollBar;
    PaintBox DrawingSurface;  // hidden; everything is drawn here first
    PaintBox Face;            // shows the finished picture and takes the mouse
    Timer CloseTimer;
    ComboRows Rows;
    rg_VarnixTuPianZu Pictures;
    int32_t FaceHeight = 0;  // the control's height while the list is closed
    int32_t LineHeight = 0;
    int32_t RedrawEnabled = 1;
    int32_t IsShown = 0;
    rg_VarnixZiTiLei1 FontRecord;
    int32_t UrlMode = 0;  // 1: a right click opens the chosen row as an address; 2: also adds "www."
    Text ToolTip;
    Text FontText;
    int32_t Numbering = 0;
    int32_t EmptyImageOption = 1;
    int32_t ItemImageHeight = 0;
    int32_t ItemImageWidth = 0;
    int32_t SavedIndex = 0;
    Text FieldSeparator = u"|";
    int32_t SelectedIndex = -1;
    int32_t LastRequestedIndex = -1;
    int32_t DateTimeMode = 0;
    int32_t Open = 0;
    int32_t RowSpacing = 5;  // 96-dpi units
    int32_t BorderColour = 0xAD9EB1;
    int32_t HoverBorderColour = 0xFF8800;
    int32_t FaceColour = 0xECECEC;
    int32_t MouseInside = 0;
    int32_t OverDropButton = 0;
    rg_VarnixYiRuYiChuShiJianLei HoverSource;
    int32_t DrawX = 0;
    int32_t DrawY = 0;
    int32_t PreviousOpen = 0;
    int32_t FirstVisibleRow = 0;
    TextArray Categories;
    int32_t ZeroPaddedNumbers = 1;
    int32_t ListAbove = 0;
    int32_t ListHeight = 0;
    rg_VarnixDuiLieLei RedrawQueue;
    int32_t TitleColour = 0xC06000;
    Text SavedToolTip;
    int32_t FaceColourHook = 0;
    int32_t NumberedRowCount = 0;
    int32_t DropButtonHidden = 0;
    int32_t IgnoreNextResize = 0;
    int32_t PreviousHoverRow = -1;
    int32_t HoverRow = -1;
    int32_t Entered = 0;
    Rect SavedRect;  // the control's place in its home parent while the list lives in the host window
    int32_t Style = kStyleDropList;
    int32_t Disabled = 0;
    int32_t OpeningScrollRule = 1;  // 1 scroll to the selected row, 2 to the top, else keep
    int32_t PressedInside = 0;
    int32_t PressOnFace = 0;
    int32_t OpenWhenEmpty = 0;
    int32_t PasteWhenEmpty = 0;
    int32_t FaceFocused = 0;
    QPointer<QWidget> HomeParent;
    QPointer<QWidget> HostWindow;  // the top-level window the list moves into, or none
    int32_t TypedDigits = 0;

    // Events; the sender is the combo box unless noted.
    EventBinding<rg_VarnixZuGeKuang1&> SelectionChanged, EditDoubleClicked, ListOpening, ListClosed;
    EventBinding<rg_VarnixZuGeKuang1&, int32_t, int32_t> KeyDown, KeyUp;  // key code, modifier bits
    EventBinding<rg_VarnixZuGeKuang1&, int32_t> FaceTextColour;        // current colour → colour
    EventBinding<rg_VarnixZuGeKuang1&, int32_t, int32_t, int32_t> MouseMoved, FaceMouseDown;  // x, y, bits
    EventBinding<rg_VarnixZuGeKuang1&> MouseEntered, MouseLeft, FaceClicked;  // FaceClicked 1: handled
    EventBinding<rg_VarnixZuGeKuang1&, int32_t> ItemChoosing;            // row; non-zero drops the choice
    EventBinding<rg_VarnixZuGeKuang1&> EditItemChosen, ColourChosen;
    EventBinding<rg_VarnixZuGeKuang1&, const Text&> ItemSelected;  // row text; non-zero: edit part left alone
    EventBinding<rg_VarnixZuGeKuang1&> FaceFocusGained, FaceFocusLost, FaceRightClicked, FaceDoubleClicked;
    EventBinding<EditBox&> EditFocusLost, EditFocusGained;  // sender: the edit part
    // The user changed the edit part's text (editable style only); never raised when the program sets
    // it (SelectIndex, SelectText, a chosen row).
    EventBinding<rg_VarnixZuGeKuang1&> EditTextChanged;

    // Rows (the list text is described in controls/ComboListText.h).
    void SetListText(const Text& listText);
    void ParseListText(const Text& listText);
    Text JoinLinePairs(const Text& text) const;
    void AddItem(const Text& text, int32_t imageIndex, const Text& category);
    void RemoveItem(int32_t index);  // index must be inside the rows
    int32_t FindSeparatorItem() const;
    Text GetItemText(int32_t index) const;     // empty outside the rows
    int32_t GetItemValue(int32_t index) const;  // 0 outside the rows
    int32_t ItemCount() const { return Rows.Count(); }

    // Selection and text.
    int32_t SelectIndex(int32_t index);
    int32_t GetSelectedIndex() const;
    void SelectText(const Text& text);
    // Style 2: the selected row's text; else the edit part's.
    Text GetText() const;
    int32_t FireSelectionChanged();

    // Options and looks.
    Text GetTitle() const { return Title; }
    void SetTitle(const Text& text);
    int32_t GetColourValue() const;
    void SetColourValue(int32_t colour);
    void SetToolTip(const Text& text);
    void SetFontText(const Text& fontText);
    void ApplyFontText(const Text& fontText, bool noRedraw, bool forced);
    void MeasureTitle();
    void UseSmallItemImages();
    void SetItemImage(int32_t resourceId, int32_t index);
    void SetDisabled(int32_t flag);
    // Before creation: the edit part takes several lines (Enter starts a new one), laid out from the
    // top of the face, with a vertical scroll bar when asked. The title may then have several lines too.
    void UseMultiLineEdit(bool verticalScrollBar);
    bool EditIsMultiLine() const { return EditPart.EditIsMultiLine(); }
    void ConnectMouseMove(const EventTargetRef& receiver,
                          std::function<int(rg_VarnixZuGeKuang1&, int32_t, int32_t, int32_t)> handler);

    // Drawing and the list.
    int32_t Redraw();
    void TogglePopup();
    void PlaceList();
    int32_t ComputeListHeight(int32_t top);
    int32_t ButtonAreaLeft() const;
    int32_t RowHeight() const;
    int32_t VisibleRowCount() const;
    rg_VarnixGunDongTiao1& GetScrollBar();
    int32_t FireColourChosen();
    // Closes an open list without a choice (outside click, focus loss, the top-level window moved).
    void CloseListWithoutChoice();

    // Date and time mode: the edit part's key (-1 after a click or a choice); non-zero: consumed.
    int32_t OnDateTimeKey(int32_t key);

    // The reactions to the face's and edit part's input (public so that tests can drive them).
    void OnFaceMouseMove(int32_t x, int32_t y, int32_t modifiers);
    void OnFaceLeftDown(int32_t x, int32_t y, int32_t modifiers);
    void OnFaceLeftUp(int32_t x, int32_t y);
    void OnFaceRightUp();
    void OnFaceDoubleClick();
    void OnMouseLeft();
    // Whole wheel notches (positive away from the user; small turns add up to notches before this):
    // one selection step per notch, or one scroll step while the list's scroll bar shows.
    void OnWheel(int32_t notches);
    void OnCloseTimer();
    // The address a right click opens for a row text in URL mode; empty when it opens nothing.
    static Text AddressForRow(const Text& rowText, int32_t urlMode);

    void InitChildren() override;
    void BindEvents() override;

    ZT_OBJECT(rg_VarnixMingLingJi_ChuangKouZuJian, rg_VarnixZuGeKuang1, ImageDrawWidth, ImageDrawHeight,
              NoTabStop, Title, TitleWidth, TitleHeight, ColourMode, CurrentColour, EditPart, ScrollBar,
              DrawingSurface, Face, CloseTimer, Rows, Pictures, FaceHeight, LineHeight, RedrawEnabled,
              IsShown, FontRecord, UrlMode, ToolTip, FontText, Numbering, EmptyImageOption, ItemImageHeight,
              ItemImageWidth, SavedIndex, FieldSeparator, SelectedIndex, LastRequestedIndex, DateTimeMode,
              Open, RowSpacing, BorderColour, HoverBorderColour, FaceColour, MouseInside, OverDropButton,
              HoverSource, DrawX, DrawY, PreviousOpen, FirstVisibleRow, Categories, ZeroPaddedNumbers,
              ListAbove, ListHeight, RedrawQueue, TitleColour, SavedToolTip, FaceColourHook,
              NumberedRowCount, DropButtonHidden, IgnoreNextResize, PreviousHoverRow, HoverRow, Entered,
              SavedRect, Style, Disabled, OpeningScrollRule, PressedInside, PressOnFace, OpenWhenEmpty,
              PasteWhenEmpty, FaceFocused, HomeParent, HostWindow, TypedDigits)

  private:
    void Bind();
    void OnCreated();
    void OnResized();
    // The list's visible rows and the face into the drawing surface, then onto the face.
    void PaintRow(const rg_VarnixXiangMu* row, int32_t height, bool hovered, bool selected, bool editableFace,
                  int32_t width, bool face, int32_t number);
    int32_t EditLeft() const;
    void UpdateEditPart();
    // The edit part's field, made at its design place with the child id kept for it. A drop-down
    // list never shows the field, so it is made only when the style first asks for it.
    void MakeEditPart();
    // The edit part's text. Without its field the edit part tells a change as the field would
    // (TextChanged), once this control has its window, as before.
    void SetEditPartText(const Text& text);
    void ChooseHoveredRow();
    void OpenList();
    void LocateSelection();
    void ScrollToTop();
    void PickCustomColour();
    void WatchWhileOpen(bool open);
    void RowsChanged();
    void ReparentKeepingFocus(QWidget* parent);

    int32_t editPartId_ = 0;
    EventTargetRef events_;
    bool reparenting_ = false;
    std::vector<int32_t> separatorRows_;  // indexes of "[-]" rows, for numbering without a full pass
    // The event filter while the list is open; never part of a copy.
    struct Watcher {
        Watcher() = default;
        Watcher(const Watcher&) {}
        Watcher& operator=(const Watcher&) { return *this; }
        QPointer<QObject> filter;
    } openWatcher_;
};
