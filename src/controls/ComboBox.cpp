/*
 * Runs a drop-down box whose face and open list are handled on one paint box, with an edit field
 * on top in every style but kStyleDropList. Events of the face and the edit field change the
 * hover, open or selection state, and Redraw then shows it. SelectIndex and SelectText carry a
 * row's text into the edit field, while GetText reads it from the row or the field, depending on
 * the style. Code that changes Rows has to call RowsChanged afterwards, as the separator indexes
 * and the row count are kept beside it.
 */
#include "controls/ComboBox.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QUrl>

#include "base/core/MessagePump.h"
#include "base/core/PlatformHooks.h"
#include "base/ui/QtText.h"
#include "base/ui/PasteText.h"
#include "controls/ComboDateTime.h"
#include "controls/ControlHelpers.h"

// The scroll bar itself is not stored; a zero keeps its place in the stream.
void StreamWrite(BinaryStream& s, const ComboScrollBarSlot&) {
    StreamWrite(s, int32_t(0));
}

void StreamRead(BinaryStream& s, ComboScrollBarSlot&) {
    // Read and thrown away, only to move the stream past the number written for the slot. The slot
    // keeps the bar it has.
    int32_t placeholder = 0;
    StreamRead(s, placeholder);
}

void StreamWrite(BinaryStream& s, const Rect& r) {
    // The order left, top, right, bottom has to match the reading overload below.
    for (int32_t v : {r.left, r.top, r.right, r.bottom}) StreamWrite(s, v);
}

void StreamRead(BinaryStream& s, Rect& r) {
    for (int32_t* v : {&r.left, &r.top, &r.right, &r.bottom}) StreamRead(s, *v);
}

rg_VarnixZuGeKuang1::rg_VarnixZuGeKuang1() {
    // MeasureTitle copies this record, so it needs a usable font even if no font text is ever set.
    FontRecord.ParseFontText(kDefaultFontText);
    Bind();
}

rg_VarnixZuGeKuang1::~rg_VarnixZuGeKuang1() {
    events_.Detach();
    WatchWhileOpen(false);
    // The scroll bar goes first; the list is this control's own window, which goes with it.
    ScrollBar.bar.reset();
}

void rg_VarnixZuGeKuang1::Bind() {
    // The comma form runs the method and then returns 0. These two bindings need no window, so
    // they are made at construction; those of the children are in BindEvents.
    HoverSource.Left.Bind(events_, [this](rg_VarnixYiRuYiChuShiJianLei&, Control&, Control&, int32_t) {
        return OnMouseLeft(), 0;
    });
    RedrawQueue.QueueEvent.Bind(events_, [this](rg_VarnixDuiLieLei&) { return Redraw(); });
}

void rg_VarnixZuGeKuang1::InitChildren() {
    PrepareChildren();
    EditPart.ControlSetFont(kDefaultFontText);
    EditPart.ControlSetVisible(false);
    // Reserved in every style, also when no edit field is made. The ids of the later children then
    // don't depend on the style, and MakeEditPart can still use this one afterwards.
    editPartId_ = TakeChildId();
    if (Style != kStyleDropList)
        MakeEditPart();
    else if (!EditPart.ControlGetText().empty())
        EditPart.TextChanged.Fire(EditPart);  // as a field made with the text set before would
    DrawingSurface.ControlSetVisible(false);
    DrawingSurface.ControlSetFont(kDefaultFontText);
    CreateChild(DrawingSurface, 96, 77, 96, 80);
    Face.ControlSetFont(kDefaultFontText);
    CreateChild(Face, 211, 70, 96, 80);
    TakeChildId();  // the close timer has no window
}

void rg_VarnixZuGeKuang1::MakeEditPart() {
    // Needs this control's window and makes the edit field once only; a further call changes
    // nothing.
    if (!HasWindow() || EditPart.HasWindow()) return;
    EditPart.ControlCreate(ChildArea(), ScaleDesignValue(90), ScaleDesignValue(173), ScaleDesignValue(102),
                           ScaleDesignValue(26), editPartId_);
    // The field is either a single-line or a multi-line widget, so one of the two casts gives null
    // and its line is passed over.
    if (auto* edit = qobject_cast<QLineEdit*>(EditPart.Window())) edit->setFrame(false);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(EditPart.Window())) edit->setFrameShape(QFrame::NoFrame);
}

void rg_VarnixZuGeKuang1::SetEditPartText(const Text& text) {
    // Without a window the field has no widget to report a change, so the event is fired by hand.
    // The comparison has to be made before the new text is set.
    const bool told = HasWindow() && !EditPart.HasWindow() && EditPart.ControlGetText() != text;
    EditPart.ControlSetText(text);
    if (told) EditPart.TextChanged.Fire(EditPart);
}

void rg_VarnixZuGeKuang1::BindEvents() {
    Created.Bind(events_, [this](LayoutContainer&) { return OnCreated(), 0; });
    Resized.Bind(events_, [this](LayoutContainer&, int32_t, int32_t) { return OnResized(), 0; });
    Shown.Bind(events_, [this](LayoutContainer&) {
        // Only the first showing draws here; later ones find the flag set.
        if (!IsShown) {
            IsShown = 1;
            Redraw();
        }
        return 0;
    });
    Face.MouseMove.Bind(events_, [this](Control&, int32_t x, int32_t y, int32_t modifiers) {
        if (!Disabled) OnFaceMouseMove(x, y, modifiers);
        return 0;
    });
    Face.LeftDown.Bind(events_, [this](Control&, int32_t x, int32_t y, int32_t modifiers) {
        if (!Disabled) OnFaceLeftDown(x, y, modifiers);
        return 0;
    });
    Face.LeftUp.Bind(events_, [this](Control&, int32_t x, int32_t y, int32_t) {
        if (!Disabled) OnFaceLeftUp(x, y);
        return 0;
    });
    Face.LeftDoubleClick.Bind(events_, [this](Control&, int32_t, int32_t, int32_t) {
        if (!Disabled) OnFaceDoubleClick();
        return 0;
    });
    Face.RightUp.Bind(events_, [this](Control&, int32_t, int32_t, int32_t) {
        if (!Disabled) OnFaceRightUp();
        return 0;
    });
    Face.FocusGained.Bind(events_, [this](Control&) {
        // While reparenting_ is set, the focus moves only because the window changes its parent.
        // Treating that as a real loss would close the list and tell the owner about a focus
        // change the user never made.
        if (reparenting_) return 0;
        FaceFocused = 1;
        FaceFocusGained.Fire(*this);
        return 0;
    });
    Face.FocusLost.Bind(events_, [this](Control&) {
        if (reparenting_) return 0;
        FaceFocused = 0;
        Open = 0;
        Redraw();
        FaceFocusLost.Fire(*this);
        return 0;
    });
    Face.Wheel.Bind(events_, [this](Control&, int32_t notches, int32_t) {
        if (!Disabled) OnWheel(notches);
        return 0;
    });
    // Marks the press as the box's own, so that OnCloseTimer does not take it for a click outside
    // and close the list.
    EditPart.LeftDown.Bind(events_, [this](Control&, int32_t, int32_t, int32_t) { return PressedInside = 1, 0; });
    EditPart.LeftUp.Bind(events_, [this](Control&, int32_t, int32_t, int32_t) {
        PressedInside = 0;
        if (DateTimeMode) OnDateTimeKey(kDateTimeSelectNumber);
        return 0;
    });
    EditPart.LeftDoubleClick.Bind(events_, [this](Control&, int32_t, int32_t, int32_t) {
        if (Style == kStyleEditable && ColourMode == 0) EditDoubleClicked.Fire(*this);
        return 0;
    });
    EditPart.KeyDown.Bind(events_, [this](Control&, int32_t key, int32_t modifiers) {
        KeyDown.Fire(*this, key, modifiers);
        // In date and time mode the result of OnDateTimeKey decides whether the field still gets
        // the key.
        return DateTimeMode ? OnDateTimeKey(key) : 0;
    });
    EditPart.KeyUp.Bind(events_, [this](Control&, int32_t key, int32_t modifiers) {
        KeyUp.Fire(*this, key, modifiers);
        return 0;
    });
    EditPart.TextEdited.Bind(events_, [this](EditBox&) {
        if (Style == kStyleEditable) EditTextChanged.Fire(*this);
        return 0;
    });
    EditPart.FocusLost.Bind(events_, [this](Control&) {
        if (!Disabled) EditFocusLost.Fire(EditPart);
        return 0;
    });
    EditPart.FocusGained.Bind(events_, [this](Control&) {
        if (!Disabled) EditFocusGained.Fire(EditPart);
        return 0;
    });
    // No context menu in date and time mode.
    EditPart.RightDown.Bind(events_, [this](Control&, int32_t, int32_t, int32_t) { return DateTimeMode ? 1 : 0; });
    EditPart.RightUp.Bind(events_, [this](Control&, int32_t, int32_t, int32_t) { return DateTimeMode ? 1 : 0; });
    EditPart.Wheel.Bind(events_, [this](Control&, int32_t notches, int32_t) {
        // In date and time mode the wheel acts as the arrow keys: 38 is Up for a turn away from
        // the user, 40 is Down.
        if (DateTimeMode) return OnDateTimeKey(notches <= 0 ? 40 : 38), 1;
        // Several lines scroll under the wheel; the selection stays.
        if (!Disabled && !EditIsMultiLine()) OnWheel(notches);
        return 0;
    });
    CloseTimer.Tick.Bind(events_, [this](Timer&) { return OnCloseTimer(), 0; });
}

void rg_VarnixZuGeKuang1::OnCreated() {
    Face.PaintBoxSetTabStop(NoTabStop == 0);
    HomeParent = Window()->parentWidget();
    HostWindow = HomeParent ? HomeParent->window() : nullptr;
    // Null when the parent is itself the top-level window, so a HostWindow that is set always
    // differs from HomeParent.
    if (HostWindow == HomeParent) HostWindow = nullptr;
    if (ColourMode > 0) SetToolTip(Text());
    // Forced, so that pictures set before the window existed are rendered now, and without a
    // redraw.
    ApplyFontText(FontText, true, true);
}

void rg_VarnixZuGeKuang1::OnResized() {
    if (ControlClientWidth() > 0 && ControlClientHeight() > 0) {
        CoverClientArea(*this, DrawingSurface, Face);
        // Taken only while closed, when the surface is just the face; with the list open its
        // height includes the list as well.
        if (!Open) FaceHeight = DrawingSurface.ControlGetHeight();
    }
    // Skips the redraw for a single resize and then clears itself.
    if (IgnoreNextResize) {
        IgnoreNextResize = 0;
        return;
    }
    Redraw();
}

// ---- rows -------------------------------------------------------------------------------------------

void rg_VarnixZuGeKuang1::RowsChanged() {
    separatorRows_ = SeparatorRowIndexes(Rows);
    // With ten rows of which two are separators this gives 8.
    NumberedRowCount = Rows.Count() - int32_t(separatorRows_.size());
}

void rg_VarnixZuGeKuang1::SetListText(const Text& listText) {
    // The last index asked for, even if the old list was too short for it. After SelectIndex(3) on
    // an empty list, setting five rows selects row 3. An editable box that has its window is left
    // alone, so its text survives a new list.
    SavedIndex = LastRequestedIndex;
    ParseListText(NeedsLinePairJoin(listText) ? JoinLinePairs(listText) : listText);
    const int32_t current = SelectedIndex >= 0 && SelectedIndex < Rows.Count() ? SelectedIndex : -1;
    if (current != SavedIndex && (!HasWindow() || Style != kStyleEditable)) SelectIndex(SavedIndex);
}

void rg_VarnixZuGeKuang1::ParseListText(const Text& listText) {
    Categories.clear();
    ::ParseListText(listText, FieldSeparator, EmptyImageOption, Rows);
    RowsChanged();
}

Text rg_VarnixZuGeKuang1::JoinLinePairs(const Text& text) const {
    return ::JoinLinePairs(text, FieldSeparator);
}

void rg_VarnixZuGeKuang1::AddItem(const Text& text, int32_t imageIndex, const Text& category) {
    auto row = std::make_unique<rg_VarnixXiangMu>();
    row->ItemText = text;
    row->ImageIndex = imageIndex;
    row->Extra = -1;
    // Here Value is the index of the category; in colour mode the same member holds the row's
    // colour.
    row->Value = CategoryIndex(Categories, category);
    Rows.InsertOwned(0, std::move(row));
    RowsChanged();
    Redraw();
}

void rg_VarnixZuGeKuang1::RemoveItem(int32_t index) {
    Rows.Remove(index);
    RowsChanged();
    Redraw();
}

int32_t rg_VarnixZuGeKuang1::FindSeparatorItem() const {
    return FindSeparatorRow(Rows);
}

Text rg_VarnixZuGeKuang1::GetItemText(int32_t index) const {
    // An index outside the list gives no row, and so an empty text.
    const rg_VarnixXiangMu* row = Rows.At(index);
    return row ? row->ItemText : Text();
}

int32_t rg_VarnixZuGeKuang1::GetItemValue(int32_t index) const {
    const rg_VarnixXiangMu* row = Rows.At(index);
    return row ? row->Value : 0;
}

// ---- selection ----------------------------------------------------------------------------------------

int32_t rg_VarnixZuGeKuang1::SelectIndex(int32_t index) {
    // Stored before the range check, so that SetListText can try again once the list is long
    // enough.
    LastRequestedIndex = index;
    if (index < 0 || index >= Rows.Count()) {
        SelectedIndex = -1;
        SetEditPartText(Text());
    } else {
        SelectedIndex = index;
        const Text& rowText = Rows[index].ItemText;
        // The owner is asked only if the text would change. Any answer but 0 keeps the edit field
        // as it is, though the row is already selected by then.
        if (EditPart.ControlGetText() != rowText && ItemSelected.Fire(*this, rowText) == 0)
            SetEditPartText(rowText);
    }
    return Redraw();
}

int32_t rg_VarnixZuGeKuang1::GetSelectedIndex() const {
    // Checked at every call because removing rows or setting a shorter list can leave
    // SelectedIndex past the end.
    return SelectedIndex >= 0 && SelectedIndex < Rows.Count() ? SelectedIndex : -1;
}

void rg_VarnixZuGeKuang1::SelectText(const Text& text) {
    for (int32_t i = 0; i < Rows.Count(); ++i)
        if (Rows[i].ItemText == text) {
            // With duplicate texts the first row wins. The text is set once more after it, as an
            // ItemSelected handler may have kept SelectIndex from doing so.
            SelectIndex(i);
            SetEditPartText(text);
            return;
        }
    SelectedIndex = -1;
    LastRequestedIndex = -1;
    // Emptied before the new text goes in below, so a text equal to the old one still counts as a
    // change.
    SetEditPartText(Text());
    Redraw();
    SetEditPartText(text);
}

Text rg_VarnixZuGeKuang1::GetText() const {
    // This style has no edit field to type in, so the selected row decides, and no selection gives
    // an empty text.
    if (Style == kStyleDropList) return GetItemText(GetSelectedIndex());
    return EditPart.ControlGetText();
}

int32_t rg_VarnixZuGeKuang1::FireSelectionChanged() {
    return SelectionChanged.Fire(*this);
}

// ---- options and looks -----------------------------------------------------------------------------

void rg_VarnixZuGeKuang1::SetTitle(const Text& text) {
    Title = text;
    if (HasWindow()) {
        MeasureTitle();
        Redraw();
    }
}

int32_t rg_VarnixZuGeKuang1::GetColourValue() const {
    const int32_t selected = GetSelectedIndex();
    if (selected < 0) return 0;
    // Row 0 stands for a colour that is not in the list, and its value is kept in CurrentColour.
    return selected == 0 ? CurrentColour : Rows[selected].Value;
}

void rg_VarnixZuGeKuang1::SetColourValue(int32_t colour) {
    CurrentColour = colour;
    if (ColourMode <= 0) return;
    // The search starts at row 1, so a colour found nowhere ends at row 0, from which
    // GetColourValue returns it unchanged.
    int32_t found = 0;
    for (int32_t i = 1; i < Rows.Count(); ++i)
        if (Rows[i].Value == colour) {
            found = i;
            break;
        }
    SelectedIndex = found;
    Redraw();
}

void rg_VarnixZuGeKuang1::SetToolTip(const Text& text) {
    ToolTip = text;
    Text colourHint;
    if (ColourMode > 0) colourHint = Text(text.empty() ? u"" : u"。") + u"如果需要定位上次颜色，按住Ctrl键再弹出列表";
    Text addressHint;
    if (UrlMode != 0) addressHint = text.empty() ? Text(u"右击可以打开网址") : Text(u"（右击可以打开网址）");
    // Kept, so that it comes back after a hovered row showed its own text.
    SavedToolTip = text + addressHint + colourHint;
    Face.ControlSetTooltip(SavedToolTip);
}

void rg_VarnixZuGeKuang1::SetFontText(const Text& fontText) {
    FontText = fontText;
    if (HasWindow()) ApplyFontText(fontText, false, false);
}

void rg_VarnixZuGeKuang1::ApplyFontText(const Text& fontText, bool noRedraw, bool forced) {
    if (!fontText.empty()) {
        DrawingSurface.ControlSetFont(fontText);
        EditPart.ControlSetFont(fontText);
        FontRecord.ParseFontText(fontText);
    }
    // Measured before the pictures, which take this height when no image size has been set.
    LineHeight = MeasureTextHeight(DrawingSurface, kMeasureSample, FontText.empty() ? kDefaultFontText : FontText);
    MeasureTitle();
    // Pictures of a fixed size don't depend on the font and are rendered again only when forced.
    if (HasWindow() && (ItemImageWidth == 0 || ItemImageHeight == 0 || forced)) {
        if (ItemImageWidth != 0 && ItemImageHeight != 0)
            Pictures.RenderAll(ItemImageWidth, ItemImageHeight, false);
        else
            Pictures.RenderAll(LineHeight, LineHeight, true);
    }
    if (!noRedraw) Redraw();
}

void rg_VarnixZuGeKuang1::MeasureTitle() {
    if (Title.empty()) {
        TitleWidth = 0;
        return;
    }
    // Measured in the font the face draws it with: the control's font, never bold.
    rg_VarnixZiTiLei1 faceFont = FontRecord;
    faceFont.Bold = 0;
    Text fontText = faceFont.ToFontText();
    DrawingSurface.ControlSetFont(fontText);
    if (!EditIsMultiLine()) {
        TitleWidth = MeasureTextWidth(DrawingSurface, Title, fontText);
        TitleHeight = 0;
        return;
    }
    TextArray lines;
    IntArray widths, heights;
    TitleWidth = MeasureTextLines(DrawingSurface, fontText, lines, widths, heights, TitleHeight, 2, Title);
}

void rg_VarnixZuGeKuang1::UseSmallItemImages() {
    ItemImageWidth = 15;
    // A height that is already set is kept: with 20 the pictures become 15 by 20.
    if (ItemImageHeight == 0) ItemImageHeight = 15;
    if (HasWindow()) Pictures.RenderAll(15, ItemImageHeight, false);
    Redraw();
}

void rg_VarnixZuGeKuang1::SetItemImage(int32_t resourceId, int32_t index) {
    // Without a window there is no size to render for yet, so -1 is passed; OnCreated renders all
    // pictures later through ApplyFontText.
    if (!HasWindow())
        Pictures.SetImage(index, resourceId, {}, -1, -1, false, false);
    else if (ItemImageWidth != 0 && ItemImageHeight != 0)
        Pictures.SetImage(index, resourceId, {}, ItemImageWidth, ItemImageHeight, false, false);
    else
        Pictures.SetImage(index, resourceId, {}, LineHeight, LineHeight, true, false);
    Redraw();
}

void rg_VarnixZuGeKuang1::SetDisabled(int32_t flag) {
    Disabled = flag;
    ControlSetEnabled(flag == 0);
    EditPart.ControlSetEnabled(flag == 0);
    Redraw();
}

void rg_VarnixZuGeKuang1::UseMultiLineEdit(bool verticalScrollBar) {
    EditPart.EditSetMultiLine(true);
    EditPart.EditSetVerticalScrollBar(verticalScrollBar);
}

void rg_VarnixZuGeKuang1::ConnectMouseMove(
    const EventTargetRef& receiver, std::function<int(rg_VarnixZuGeKuang1&, int32_t, int32_t, int32_t)> handler) {
    MouseMoved.Bind(receiver, std::move(handler));
}

// ---- the face's mouse ----------------------------------------------------------------------------------

void rg_VarnixZuGeKuang1::OnFaceMouseMove(int32_t x, int32_t y, int32_t modifiers) {
    const bool firstMove = Entered == 0;
    Entered = 1;
    bool redraw = false;
    // The distance from the top of the first row. With the list below, the face comes first and
    // its height is taken off; with the list above, the rows start at the top.
    const int32_t v = y - ScaleByDpi(RowSpacing) / 2 - (ListAbove ? 0 : FaceHeight);
    const int32_t rowHeight = RowHeight();
    // With a face of 26, half a spacing of 2 and rows of 20, y = 70 gives v = 42, so 42 / 20 = 2,
    // plus a first visible row of 3 makes row 5. The test for v >= 0 is needed because integer
    // division would turn -5 / 20 into 0, the first row.
    HoverRow = Open && v >= 0 && (!ListAbove || v <= ListHeight) && rowHeight > 0 ? v / rowHeight + FirstVisibleRow : -1;
    if (HoverRow != PreviousHoverRow) {
        PreviousHoverRow = HoverRow;
        redraw = true;
    }
    if (HoverSource.TrackMouseEnter(*this, x, y) == 1) {
        MouseInside = 1;
        // The mouse is back, so the wait for a press outside ends.
        CloseTimer.TimerSetInterval(0);
        redraw = true;
    }
    const int32_t over =
        x >= ButtonAreaLeft() && (ListAbove ? y > ControlClientHeight() - FaceHeight : y < FaceHeight) ? 1 : 0;
    if (over != OverDropButton) {
        OverDropButton = over;
        Redraw();
    } else if (redraw) {
        Redraw();
    }
    // The owner is told last, when all the hover state is already up to date.
    if (firstMove) MouseEntered.Fire(*this);
    MouseMoved.Fire(*this, x, y, modifiers);
}

void rg_VarnixZuGeKuang1::OnMouseLeft() {
    Entered = 0;
    MouseInside = 0;
    OverDropButton = 0;
    HoverRow = PreviousHoverRow = -1;
    Redraw();
    // With the mouse outside, the control gets no event for a press elsewhere, so the timer starts
    // polling the button.
    if (Open) CloseTimer.TimerSetInterval(kCloseTickMs);
    MouseLeft.Fire(*this);
}

void rg_VarnixZuGeKuang1::OnFaceLeftDown(int32_t x, int32_t y, int32_t modifiers) {
    FaceMouseDown.Fire(*this, x, y, modifiers);
    PressedInside = 1;
    // A release counts as a click only if the press began on the face; PressedInside, set above,
    // serves the close timer.
    PressOnFace = 1;
}

void rg_VarnixZuGeKuang1::OnFaceLeftUp(int32_t x, int32_t) {
    PressedInside = 0;
    if (!PressOnFace) return;
    PressOnFace = 0;
    if (Open) {
        TogglePopup();
    } else if (x >= ButtonAreaLeft() - ScaleByDpi(RowSpacing)) {
        TogglePopup();
    } else {
        // A handler that returns 1 has dealt with the click itself, and the list stays closed.
        if (FaceClicked.Fire(*this) == 1) return;
        if (OpenWhenEmpty || Rows.Count() > 0) {
            TogglePopup();
        } else if (PasteWhenEmpty) {
            // A clipboard without text leaves the box as it was, and says why.
            if (std::optional<Text> text = TextToPaste(Window())) SelectText(*text);
        }
    }
}

void rg_VarnixZuGeKuang1::OnFaceDoubleClick() {
    if (Open) {
        // Closing the list can run the owner's handlers, which may destroy this control. The
        // pointer is then null, and no member may be touched any more.
        const QPointer<QWidget> self = Window();
        TogglePopup();
        if (!self) return;
    }
    FaceDoubleClicked.Fire(*this);
}

void rg_VarnixZuGeKuang1::OnFaceRightUp() {
    if (Open) {
        const QPointer<QWidget> self = Window();
        TogglePopup();
        if (!self) return;
    }
    const auto hooks = CurrentPlatformHooks();
    if (Style != kStyleDropList) {
        // In the styles with an edit field a right click pastes the clipboard text; only the drop
        // list style goes on to open an address.
        if (std::optional<Text> text = TextToPaste(Window())) SelectText(*text);
    } else if (UrlMode != 0 && GetSelectedIndex() >= 0) {
        const Text address = AddressForRow(Rows[GetSelectedIndex()].ItemText, UrlMode);
        if (!address.empty() && hooks->openInShell) hooks->openInShell(address);
    }
    FaceRightClicked.Fire(*this);
}

Text rg_VarnixZuGeKuang1::AddressForRow(const Text& rowText, int32_t urlMode) {
    const TextList pieces = TextSplit(rowText, u" ", true, true);
    // A row is either an address alone or a name and an address parted by a space, and the last
    // piece is taken. With three or more pieces nothing is opened.
    if (pieces.empty() || pieces.size() > 2) return Text();
    Text address = pieces.back();
    if (!TextStartsWith(address, u"http", true)) {
        // Any other scheme ("file:", "javascript:" …) opens nothing; "host:port" is no scheme.
        static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(?![0-9])"));
        if (scheme.match(ToQString(address)).hasMatch()) return Text();
        if (urlMode == 2 && TextFind(address, u"www.", 0, true) < 0) address = u"www." + address;
        address = u"http://" + address;
    }
    // The earlier test looks only at the first four letters, so "httpfoo" passes it. The parsed
    // scheme and host decide here, and an empty text tells the caller to open nothing.
    const QUrl url(ToQString(address), QUrl::StrictMode);
    const QString urlScheme = url.scheme().toLower();
    if (!url.isValid() || (urlScheme != QStringLiteral("http") && urlScheme != QStringLiteral("https")) ||
        url.host().isEmpty())
        return Text();
    return address;
}

void rg_VarnixZuGeKuang1::OnWheel(int32_t notches) {
    const int32_t step = notches > 0 ? -1 : 1;  // away from the user: up the list
    for (int32_t n = notches > 0 ? notches : -notches; n > 0; --n) {
        // Fetched again for each notch, as handlers run by the step before may have changed the
        // list.
        rg_VarnixGunDongTiao1* bar = ScrollBar.bar.get();
        if (bar && bar->HasWindow() && bar->ControlIsVisible()) {
            bar->SetPosition(bar->Position + step);
        } else if (MouseInside) {
            // The next row a click could choose, round the ends: separators and rows whose state is
            // not 0 are passed over.
            const int32_t count = Rows.Count();
            int32_t next = GetSelectedIndex();
            // At most one round through the list, so it ends even if no row can be chosen. In a
            // list of five, a step down from row 4 goes to 0; a step up with no selection goes
            // from -1 to -2 and so to row 4.
            for (int32_t tried = 0; tried < count; ++tried) {
                next += step;
                if (next < 0) next = count - 1;
                if (next >= count) next = 0;
                const rg_VarnixXiangMu* row = Rows.At(next);
                if (row && !row->IsSeparator() && row->State == 0) {
                    SelectIndex(next);
                    // SelectIndex does not report a changed selection itself, so this is done
                    // here, once for every row moved.
                    FireSelectionChanged();
                    break;
                }
            }
        }
    }
}

void rg_VarnixZuGeKuang1::OnCloseTimer() {
    if (IsLeftMouseButtonDown()) {
        // The press began in this box, perhaps as a drag that has left it, so the list stays open.
        if (PressedInside) return;
        CloseTimer.TimerSetInterval(0);
        if (Open) CloseListWithoutChoice();
    } else {
        // Also covers a release that never reached the control: the next press is judged afresh.
        PressedInside = 0;
    }
}
