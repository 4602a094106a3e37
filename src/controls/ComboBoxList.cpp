// The combo box's drawing, its drop-down list (placing, opening, scrolling, choosing, closing) and the
// colour picker seam of colour mode.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include "base/core/MessagePump.h"
#include "base/core/KeyState.h"
#include "base/ui/Dpi.h"
#include "base/ui/WidgetDeletion.h"
#include "controls/ComboBox.h"
#include "controls/ComboDateTime.h"
#include "controls/ControlHelpers.h"

namespace {

// The picker is a function-local static, built on first use, so it can be set from start-up code
// in any order. Being returned by reference, it is one picker shared by all combo boxes.
ComboColourPicker& ColourPicker() {
    static ComboColourPicker picker;
    return picker;
}

// Closes the list when the user works elsewhere: a press on any window outside the control, or the
// top-level window losing the focus, moving or being resized.
class OpenListWatcher : public QObject {
  public:
    // The watcher is a child of the control's window and goes with it. Filtering on the
    // application object is what lets it see presses on widgets that are not related to the
    // control.
    OpenListWatcher(QWidget* control, QWidget* topLevel, std::function<void()> close)
        : QObject(control), control_(control), topLevel_(topLevel), close_(std::move(close)) {
        qApp->installEventFilter(this);
    }

  protected:
    // The result is false throughout, so nothing is swallowed: the click that closes the list
    // still reaches the widget under it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick: {
                auto* widget = qobject_cast<QWidget*>(watched);
                // The face, the edit part and the scroll bar are descendants of the control, so a
                // press on them leaves the list open. Events delivered to objects that are not
                // widgets fail the cast and are skipped.
                if (widget && control_ && widget != control_ && !control_->isAncestorOf(widget)) Close();
                break;
            }
            case QEvent::WindowDeactivate:
            case QEvent::Move:
            case QEvent::Resize:
                // Only the top-level window counts here. Opening the list moves and resizes the
                // control itself, and reacting to that would close the list at once.
                if (watched == topLevel_ && topLevel_) Close();
                break;
            default:
                break;
        }
        return false;
    }

  private:
    // Later, not inside the event that is being delivered.
    void Close() {
        // One close is queued per watcher, and pending_ is not reset because each opening makes a
        // new watcher. With the watcher as context object, the queued call is dropped if the
        // watcher is deleted first.
        if (!pending_) {
            pending_ = true;
            QMetaObject::invokeMethod(this, [this] { close_(); }, Qt::QueuedConnection);
        }
    }
    QPointer<QWidget> control_;
    QPointer<QWidget> topLevel_;
    std::function<void()> close_;
    bool pending_ = false;
};

int32_t SystemFaceColour(int32_t colour) {
    return colour == kButtonFaceColour ? kButtonFaceRgb : colour;
}

}  // namespace

void SetComboColourPicker(ComboColourPicker picker) {
    ColourPicker() = std::move(picker);
}

// ---- geometry ----------------------------------------------------------------------------------------

int32_t rg_VarnixZuGeKuang1::RowHeight() const {
    // The taller of the picture and the text line sets the height, plus one spacing. At 96 dpi, a
    // 16-pixel picture, a 20-pixel line and a spacing of 5 give 25.
    return std::max(Pictures.LargestHeight, LineHeight) + ScaleByDpi(RowSpacing);
}

// Counts whole rows from ListHeight, so ComputeListHeight must have run for the current opening.
// With rows of 25 and a spacing of 5, a list of 105 gives (105 - 2) / 25 = 4 rows, and one cut to
// 90 gives 3. A row height of 0 gives 0 instead of dividing by it.
int32_t rg_VarnixZuGeKuang1::VisibleRowCount() const {
    const int32_t rowHeight = RowHeight();
    return rowHeight > 0 ? (ListHeight - ScaleByDpi(RowSpacing) / 2) / rowHeight : 0;
}

// Left edge of the drop button's squares, which are FaceHeight / 4 wide with a margin of
// FaceHeight / 8 on the right: width 200 and face 32 give 188. With the button hidden, the value
// lies past the surface so that UpdateEditPart, which subtracts FaceHeight / 8 again, ends the
// field one pixel before the right edge.
int32_t rg_VarnixZuGeKuang1::ButtonAreaLeft() const {
    const int32_t w = DrawingSurface.HasWindow() ? DrawingSurface.ControlClientWidth() : 0;
    if (DropButtonHidden) return w + FaceHeight / 8 - 1;
    return w - FaceHeight / 8 - FaceHeight / 4;
}

// Sets ListAbove as well as ListHeight. The order of preference is below in full, below but cut
// when that side has more room, then above. In a parent 400 high with a face of 30, a 205 list at
// top 100 fits below; a 305 list there is cut to 270; at top 300 it goes above with min(305, 300)
// = 300. The top must be in the coordinates of the current parent, whose height is used.
int32_t rg_VarnixZuGeKuang1::ComputeListHeight(int32_t top) {
    if (top == kCurrentTop) top = ControlGetTop();
    QWidget* parent = HasWindow() ? Window()->parentWidget() : nullptr;
    const int32_t parentHeight = parent ? parent->height() : 0;
    const int32_t n = Rows.Count() * RowHeight() + ScaleByDpi(RowSpacing);
    const int32_t m = FaceHeight;
    int32_t height;
    if (parentHeight - top >= n + m) {
        ListAbove = 0;
        height = n;
    } else if (top + m < parentHeight - top) {
        ListAbove = 0;
        height = parentHeight - top - m;
    } else {
        ListAbove = 1;
        height = std::min(n, top);
    }
    // With a negative top the cut heights can fall below zero, so the result is held at 0.
    ListHeight = std::max(0, height);
    return ListHeight;
}

// Left edge of the edit part: the picture column has a spacing on both sides, so a title after it
// needs only one more, while a title alone needs two. With a spacing of 5 and a title of 40,
// pictures 16 wide give 26 + 40 + 5 = 71, and no pictures give 50.
int32_t rg_VarnixZuGeKuang1::EditLeft() const {
    const int32_t spacing = ScaleByDpi(RowSpacing);
    const int32_t c = Pictures.LargestWidth >= 1 ? Pictures.LargestWidth + 2 * spacing : 0;
    if (TitleWidth == 0) return c;
    return c + TitleWidth + spacing * (Pictures.LargestWidth >= 1 ? 1 : 2);
}

// The bar may be asked for before this control has a window. The object is then made alone, and a
// later call gives it its window and handlers, so callers must not assume that the returned bar
// has a window.
rg_VarnixGunDongTiao1& rg_VarnixZuGeKuang1::GetScrollBar() {
    if (ScrollBar.bar && ScrollBar.bar->HasWindow()) return *ScrollBar.bar;
    if (!ScrollBar.bar) ScrollBar.bar = std::make_unique<rg_VarnixGunDongTiao1>();
    rg_VarnixGunDongTiao1& bar = *ScrollBar.bar;
    bar.Orientation = 1;
    bar.ControlSetVisible(false);
    if (HasWindow()) {
        const double f = DpiFactor();
        bar.ControlCreate(*this, int32_t(326 * f), int32_t(32 * f), int32_t(19 * f), int32_t(166 * f), 0xFFFF);
        bar.PositionChanged.Bind(events_, [this](rg_VarnixGunDongTiao1& b, int32_t position) {
            // Bar positions start at 1, rows at 0. A change while the bar is hidden only stores
            // the row and does not draw.
            FirstVisibleRow = position - 1;
            if (b.ControlIsVisible()) Redraw();
            return 0;
        });
        bar.Pressed.Bind(events_, [this](rg_VarnixGunDongTiao1&, int32_t, int32_t, int32_t) {
            // The comma expression sets the flag and hands 0 back as the handler's result.
            // PressedInside stays set from the press on the bar until its release.
            return PressedInside = 1, 0;
        });
        bar.Released.Bind(events_, [this](rg_VarnixGunDongTiao1&, int32_t, int32_t, int32_t) {
            return PressedInside = 0, 0;
        });
        if (bar.Window()) bar.Window()->raise();
    }
    return bar;
}

int32_t rg_VarnixZuGeKuang1::FireColourChosen() {
    return ColourChosen.Fire(*this);
}

// ---- placing the list ------------------------------------------------------------------------------

void rg_VarnixZuGeKuang1::PlaceList() {
    // The widget is looked up at each use: moving and showing it runs handlers that may destroy it.
    const auto raise = [this] {
        if (QWidget* window = Window()) window->raise();
    };
    // Work is done only on a change between PreviousOpen and Open. Redraw calls this on each
    // drawing, and LocateSelection calls it ahead of that, so a repeated call must not move the
    // control again.
    const bool becameOpen = Open && !PreviousOpen;
    const bool becameClosed = !Open && PreviousOpen;
    if (!HostWindow) {
        if (becameOpen) {
            ComputeListHeight(kCurrentTop);
            if (ListAbove) {
                IgnoreNextResize = 1;
                // The control moves up by the list's height so that the face stays where it was:
                // at top 300 with a list of 200 it goes to 100. Closing adds the same ListHeight
                // back, so the value must not be recomputed while the list is open.
                // IgnoreNextResize marks the size change as the control's own.
                ControlMove(ControlGetLeft(), ControlGetTop() - ListHeight, -1, FaceHeight + ListHeight);
                IgnoreNextResize = 0;
            }
        } else if (becameClosed && ListAbove) {
            IgnoreNextResize = 1;
            ControlMove(ControlGetLeft(), ControlGetTop() + ListHeight, -1, FaceHeight);
            IgnoreNextResize = 0;
        }
        if (Open) raise();
    } else {
        if (becameOpen) {
            // The place is saved before the parent changes, while the coordinates still belong to
            // the home parent. The offset turns them into host coordinates: a home parent at y 50
            // in the host puts a control at 300 to 350.
            SavedRect = Rect{ControlGetLeft(), ControlGetTop(), ControlGetLeft() + ControlGetWidth(),
                             ControlGetTop() + ControlGetHeight()};
            const QPoint offset = HomeParent ? HomeParent->mapTo(HostWindow.data(), QPoint(0, 0)) : QPoint();
            ReparentKeepingFocus(HostWindow.data());
            raise();
            // This must follow the reparenting, because the available height is read from the
            // current parent, which now has to be the host window.
            ComputeListHeight(SavedRect.top + offset.y());
            IgnoreNextResize = 1;
            ControlMove(SavedRect.left + offset.x(),
                        ListAbove ? SavedRect.top + offset.y() - ListHeight : SavedRect.top + offset.y(), -1,
                        FaceHeight + ListHeight);
            IgnoreNextResize = 0;
        } else if (becameClosed) {
            if (HomeParent) {
                ReparentKeepingFocus(HomeParent.data());
                IgnoreNextResize = 1;
                ControlMove(SavedRect.left, SavedRect.top, -1, FaceHeight);
                IgnoreNextResize = 0;
            }
            // PreviousOpen is updated before the event, since a ListClosed handler that redraws
            // comes back here and would otherwise see the closing a second time.
            PreviousOpen = Open;
            ListClosed.Fire(*this);
        }
    }
    PreviousOpen = Open;
    // Open is read again here because a ListClosed handler may have changed it.
    if (becameOpen || becameClosed) WatchWhileOpen(Open != 0);
}

// Moving a window to another parent takes the focus from it; the face keeps it here, as the list is
// still the same control.
void rg_VarnixZuGeKuang1::ReparentKeepingFocus(QWidget* parent) {
    QWidget* window = Window();
    // The focus is noted before setParent, which would take it away. reparenting_ stays set until
    // the focus is back, so handlers running in between can tell this move from a real loss of
    // focus.
    const bool faceHadFocus = Face.Window() && Face.Window()->hasFocus();
    reparenting_ = true;
    window->setParent(parent);
    // Qt hides a widget when its parent changes, so it has to be shown again.
    window->show();
    if (QWidget* face = Face.Window(); face && faceHadFocus) face->setFocus();  // showing ran handlers
    reparenting_ = false;
}

void rg_VarnixZuGeKuang1::WatchWhileOpen(bool open) {
    if (openWatcher_.filter) {
        // Closing can be running inside the old watcher's own callback, so the watcher is deleted
        // later, not on the spot.
        openWatcher_.filter->deleteLater();
        openWatcher_.filter = nullptr;
    }
    if (!open || !HasWindow()) return;
    // PlaceList calls this after any reparenting, so the top-level window found here is the one
    // the open list really sits in.
    QWidget* topLevel = Window()->window();
    openWatcher_.filter = new OpenListWatcher(Window(), topLevel, [this] { CloseListWithoutChoice(); });
    // When the home parent goes while the list lives in the host window, the list goes with it.
    if (HomeParent && HostWindow) {
        // Not under an event of the list itself (a choice whose handler closed the page): then later.
        const QPointer<QWidget> control = Window();
        // The watcher is the connection's context object. Once the list closes and the watcher is
        // deleted, the end of the home parent no longer touches the control through this
        // connection.
        QObject::connect(HomeParent.data(), &QObject::destroyed, openWatcher_.filter.data(),
                         [control] { DeleteWidgetAfterItsEvents(control); });
    }
}

// Unlike TogglePopup, this bypasses ChooseHoveredRow, so a hovered row is not taken. Open is
// cleared before the focus moves and before drawing, which makes a nested call return early. The
// control shrinks and goes back to its home parent only through Redraw.
void rg_VarnixZuGeKuang1::CloseListWithoutChoice() {
    CloseTimer.TimerSetInterval(0);
    if (!Open) return;
    Open = 0;
    if (FaceFocused) Face.ControlSetFocus();
    Redraw();
}

// ---- drawing -----------------------------------------------------------------------------------------

void rg_VarnixZuGeKuang1::UpdateEditPart() {
    // A drop list returns before MakeEditPart, so drawing it does not create a field.
    if (Style == kStyleDropList) {
        EditPart.ControlSetVisible(false);
        return;
    }
    // The field sits one pixel inside the face, below the list when that is above. With e = 71, a
    // surface 200 wide and a face of 32, it starts at 72 and is 188 - 4 - 71 - 1 = 112 wide,
    // ending at 184, four pixels before the button.
    const int32_t e = EditLeft();
    const int32_t t = Open && ListAbove ? ListHeight : 0;
    MakeEditPart();
    EditPart.ControlSetVisible(true);
    EditPart.ControlMove(e + 1, t + 1, std::max(1, ButtonAreaLeft() - FaceHeight / 8 - e - 1),
                         std::max(1, FaceHeight - 2));
    // The field was made before the face and the drawing surface: it goes over them.
    if (QWidget* field = EditPart.Window()) field->raise();
}

int32_t rg_VarnixZuGeKuang1::Redraw() {
    if (!IsShown || !RedrawEnabled || !HasWindow()) return 0;
    // PlaceList comes first because it settles ListHeight and ListAbove, on which the edit part,
    // the control's height and the number of visible rows depend.
    PlaceList();
    UpdateEditPart();
    const int32_t s = ScaleByDpi(RowSpacing);
    const int32_t rowHeight = RowHeight();
    if (Open) {
        IgnoreNextResize = 1;
        ControlSetHeight(FaceHeight + ListHeight);
        IgnoreNextResize = 0;
        // The surface follows the control's size at once (the resize event may come later when hidden).
        CoverClientArea(*this, DrawingSurface, Face);
    } else if (FaceHeight != 0 && FaceHeight != DrawingSurface.ControlGetHeight()) {
        // Reached when the surface still has another height, as after the list has closed: the
        // control goes back to the bare face.
        IgnoreNextResize = 1;
        ControlSetHeight(FaceHeight);
        IgnoreNextResize = 0;
        CoverClientArea(*this, DrawingSurface, Face);
    }
    const int32_t surfaceWidth = DrawingSurface.ControlClientWidth();
    const int32_t surfaceHeight = DrawingSurface.ControlClientHeight();
    const int32_t clientWidth = ControlClientWidth();
    const int32_t visibleRows = VisibleRowCount();
    DrawingSurface.CanvasSetBackColour(SystemFaceColour(FaceColour));
    DrawingSurface.CanvasSetBrushStyle(kBrushSolid);
    DrawingSurface.CanvasSetTextBackColour(kNoColour);
    bool rowHovered = false;
    if (Open) {
        rg_VarnixGunDongTiao1* bar = ScrollBar.bar.get();
        if (Rows.Count() > visibleRows) {
            bar = &GetScrollBar();
            bar->SetTotalCount(Rows.Count());
            // The maximum is the position at which the last row is fully shown: 20 rows with 8
            // visible give 13, which makes row 12 the first and row 19 the last.
            bar->SetMaximum(Rows.Count() - visibleRows + 1);
            bar->ControlMove(clientWidth - bar->ControlGetWidth() - 1, ListAbove ? 0 : FaceHeight, -1,
                             ControlClientHeight() - FaceHeight);
            bar->ControlSetVisible(true);
            if (bar->Window()) bar->Window()->raise();
        } else if (bar) {
            bar->ControlSetVisible(false);
        }
        DrawingSurface.CanvasSetPenColour(0xC0C0C0);
        DrawingSurface.CanvasSetBrushColour(0xFFFFFF);
        if (ListAbove)
            DrawingSurface.CanvasRectangle(0, 0, clientWidth, surfaceHeight - FaceHeight);
        else
            DrawingSurface.CanvasRectangle(0, FaceHeight, clientWidth, surfaceHeight);
        DrawY = (ListAbove ? 0 : FaceHeight) + s;
        // Starts one lower because the loop counts up before painting each row that is not a
        // separator. The first such row thus gets the number RowNumberFrom returned.
        int32_t number = Numbering ? RowNumberFrom(separatorRows_, FirstVisibleRow) - 1 : 0;
        // One row more than fits is painted, to fill the rest of a cut list. With the list above,
        // that row can run into the face's area, so the face has to be painted after the rows.
        for (int32_t i = std::max(0, FirstVisibleRow); i < FirstVisibleRow + visibleRows + 1 && i < Rows.Count();
             ++i) {
            DrawX = s;
            const rg_VarnixXiangMu& row = Rows[i];
            if (Numbering && !row.IsSeparator()) ++number;
            rowHovered = rowHovered || i == HoverRow;
            PaintRow(&row, rowHeight, i == HoverRow, i == SelectedIndex, false, 0, false, number);
            DrawY += rowHeight;
        }
    } else if (ScrollBar.bar) {
        ScrollBar.bar->ControlSetVisible(false);
    }
    // PaintRow gives the face a tip for a hovered row. When no painted row is hovered, the
    // control's own tip is put back.
    if (!rowHovered) Face.ControlSetTooltip(SavedToolTip);
    DrawY = Open && ListAbove ? ListHeight : 0;
    DrawingSurface.CanvasSetPenColour(MouseInside ? HoverBorderColour : BorderColour);
    DrawingSurface.CanvasSetBrushColour(SystemFaceColour(FaceColour));
    DrawingSurface.CanvasRectangle(0, DrawY, clientWidth, DrawY + FaceHeight);
    if (Style != kStyleDropList) {
        const int32_t e = EditLeft();
        if (Pictures.LargestWidth > 0 || TitleWidth > 0) DrawingSurface.CanvasDrawLine(e, DrawY, e, DrawY + FaceHeight);
        // Read from the field as UpdateEditPart has just placed it, so the dividing line follows
        // the field's real right edge.
        const int32_t right = EditPart.ControlGetLeft() + EditPart.ControlGetWidth();
        DrawingSurface.CanvasDrawLine(right, DrawY, right, DrawY + FaceHeight);
    }
    DrawX = s;
    const int32_t selected = GetSelectedIndex();
    if (selected >= 0) {
        // In the editable style only the picture and title are painted here, since the field shows
        // the text. The width passed is the strip kept free for the drop button, which limits the
        // swatch in colour mode.
        PaintRow(&Rows[selected], FaceHeight, false, false, Style != kStyleDropList,
                 surfaceWidth - ButtonAreaLeft(), true, 0);
    } else {
        // Without a selection the missing row counts as picture index 0, so the first picture, if
        // there is one, and the title are still drawn, but no text.
        PaintRow(nullptr, FaceHeight, false, false, true, 0, true, 0);
    }
    if (!DropButtonHidden) {
        // Three squares are stacked and centred. A face of 32 gives a side of 8, a gap of 1 and a
        // first top of (32 - 24 - 2) / 2 = 3, so the last ends at 29. Faces lower than 4 get no
        // squares.
        const int32_t l = FaceHeight / 4;
        if (l != 0) {
            const int32_t gap = l / 6;
            const bool lit = OverDropButton || Open;
            DrawingSurface.CanvasSetPenColour(lit ? 0xF9B7B7 : 0xAD9EB1);
            DrawingSurface.CanvasSetBrushColour(lit ? 0x1981F4 : 0xFFF2FA);
            const int32_t x = ButtonAreaLeft();
            int32_t y = DrawY + (FaceHeight - 3 * l - 2 * gap) / 2;
            for (int k = 0; k < 3; ++k, y += l + gap) DrawingSurface.CanvasRectangle(x, y, x + l, y + l);
        }
    }
    // The face receives the finished picture in one copy, so the steps in between are not seen.
    DrawingSurface.CanvasCopyTo(Face);
    return 1;
}

// Paints at DrawX and DrawY, which the caller must set. DrawX moves right past the picture column
// and the title, while DrawY stays, so the caller advances it from row to row.
void rg_VarnixZuGeKuang1::PaintRow(const rg_VarnixXiangMu* row, int32_t h, bool hovered, bool selected,
                                   bool editableFace, int32_t width, bool face, int32_t number) {
    PaintBox& box = DrawingSurface;
    const int32_t s = ScaleByDpi(RowSpacing);
    const int32_t surfaceWidth = box.ControlClientWidth();
    rg_VarnixGunDongTiao1* bar = ScrollBar.bar.get();
    const int32_t visibleBarWidth = bar && bar->HasWindow() && bar->ControlIsVisible() ? bar->ControlGetWidth() : 0;
    if (row && row->IsSeparator()) {
        box.CanvasSetPenColour(0xC0C0C0);
        box.CanvasDrawLine(2 * s, DrawY + h / 2, surfaceWidth - 2 * s - visibleBarWidth, DrawY + h / 2);
        return;
    }
    const int32_t imageIndex = row ? row->ImageIndex : 0;
    if (Pictures.LargestWidth > 0) {
        if (imageIndex >= 0 && imageIndex < Pictures.Count()) {
            // Marks may be shorter than the picture list; a missing entry counts as 0. Marks 0 and
            // -1 mean a plain copy, and any other is negated to give the drawing mode, so -5
            // becomes 5.
            const int32_t mark = imageIndex < int32_t(Pictures.Marks.size()) ? Pictures.Marks[size_t(imageIndex)] : 0;
            const int32_t mode = mark == 0 || mark == -1 ? kBitmapCopy : -mark;
            const int32_t hh = h != 0 ? h : Pictures.LargestHeight;
            box.CanvasDrawBitmap(Pictures.GetBitmap(imageIndex),
                                 DrawX + (Pictures.LargestWidth - Pictures.GetWidth(imageIndex)) / 2 + 1,
                                 DrawY + (hh - Pictures.GetHeight(imageIndex)) / 2 + 1,
                                 ImageDrawWidth == 0 ? -1 : ImageDrawWidth, ImageDrawHeight == 0 ? -1 : ImageDrawHeight,
                                 mode);
        }
        // The column is skipped even when the index has no picture, which keeps the texts of all
        // rows aligned.
        DrawX += s + Pictures.LargestWidth;
    }
    // FontRecord is shared by all rows, so the weight is set on each call; a bold selected row
    // would otherwise carry over to the next.
    FontRecord.Bold = selected ? 1 : 0;
    box.ControlSetFont(FontRecord.ToFontText());
    if (face && TitleWidth > 0) {
        box.CanvasSetTextColour(TitleColour);
        const int32_t th = TitleHeight != 0 ? TitleHeight + 2 : LineHeight;
        box.CanvasDrawText(DrawX, DrawY + (h - th) / 2, Title, kTextTransparent);
        DrawX += s + TitleWidth;
    }
    if (editableFace) return;
    // A disabled control greys every row, then state 1 greys its own row. A state of 2 or more is
    // itself the text colour and outranks hovering. Colours hold red in the low byte, so the hover
    // colour 0x0000FF is red.
    const int32_t state = row ? row->State : 0;
    int32_t colour = 0;
    if (Disabled || state == 1)
        colour = 0x808080;
    else if (state >= 2)
        colour = state;
    else if (hovered)
        colour = 0x0000FF;
    if (hovered && !face) {
        // A hovered row that does not fit shows its whole text as the face's tool tip.
        Text fontText = FontRecord.ToFontText();
        const bool fits = DrawX + MeasureTextWidth(box, row ? row->ItemText : Text(), fontText) <=
                          surfaceWidth - visibleBarWidth;
        // A row that fits, or that cannot be chosen, sets an empty tip, which also clears the one
        // left by the row hovered before.
        Face.ControlSetTooltip(state == 0 && !Disabled && !fits && row ? row->ItemText : Text());
    }
    if (!row) return;
    box.CanvasSetTextColour(colour);
    if (ColourMode <= 0) {
        if (face && FaceColourHook) box.CanvasSetTextColour(FaceTextColour.Fire(*this, colour));
        const Text prefix = Numbering ? NumberPrefix(number, NumberedRowCount, ZeroPaddedNumbers != 0) : Text();
        box.CanvasDrawText(DrawX, DrawY + (h - LineHeight) / 2, prefix + row->ItemText, kTextTransparent);
        return;
    }
    int32_t c = row->Value;
    if (c == kColourCurrent) c = CurrentColour;
    else if (c == kColourNone) c = 0xFFFFFF;
    c = SystemFaceColour(c);
    box.CanvasSetPenColour(0x999999);
    box.CanvasSetBrushColour(c);
    // The face passes its own strip width. List rows pass 0 and leave room for the scroll bar if
    // one has been made, even while it is hidden.
    const int32_t w = width != 0 ? width : (bar ? bar->ControlGetWidth() : 0);
    const int32_t top = DrawY + (h - LineHeight) / 2;
    const int32_t g = hovered ? ScaleByDpi(3) : 0;
    box.CanvasRectangle(DrawX - g, top - g, ControlClientWidth() - w - ScaleByDpi(5) + g, top + LineHeight + g);
    // Weighted brightness picks a readable text colour: pure red gives 0.299 * 255 = 76 and white
    // text, pure green gives about 150 and black text.
    const double luminance = 0.587 * ((c >> 8) & 0xFF) + 0.299 * (c & 0xFF) + 0.114 * ((c >> 16) & 0xFF);
    box.CanvasSetTextColour(luminance >= 128 ? 0 : 0xFFFFFF);
    box.CanvasDrawText(DrawX + ScaleByDpi(3), top, row->ItemText, kTextTransparent);
}

// ---- opening and choosing ------------------------------------------------------------------------------

void rg_VarnixZuGeKuang1::TogglePopup() {
    // The window pointer turns null if a handler destroys the control. hadWindow tells that case
    // from a control that had no window to begin with, which may carry on.
    const QPointer<QWidget> self = Window();
    const bool hadWindow = self != nullptr;
    // Open is flipped before either branch, so the drawing and handlers they run already see the
    // new state. Closing this way means taking the hovered row.
    Open = Open ? 0 : 1;
    if (Open)
        OpenList();
    else
        ChooseHoveredRow();
    if (hadWindow && !self) return;  // gone while the chosen row's handler or the colour picker ran
    if (FaceFocused && !Open) Face.ControlSetFocus();
}

void rg_VarnixZuGeKuang1::OpenList() {
    if (ListOpening.Fire(*this) != 0) return;
    // Colour mode opens at the top, where the picker row is, unless Ctrl is held.
    // OpeningScrollRule counts only when ColourMode is 0.
    int32_t rule = 0;  // 1 locate, 2 top, 0 neither
    if (ColourMode > 0)
        rule = IsKeyDown(kKeyControl) ? 1 : 2;
    else if (ColourMode == 0)
        rule = OpeningScrollRule == 1 ? 1 : OpeningScrollRule == 2 ? 2 : 0;
    if (rule == 1)
        LocateSelection();
    else if (rule == 2)
        ScrollToTop();
    Redraw();
}

void rg_VarnixZuGeKuang1::LocateSelection() {
    if (Style != kStyleDropList) {
        // The typed text may differ from the selected row, so the first row with exactly this text
        // is selected first. Without a match the earlier selection is kept.
        const Text text = GetText();
        for (int32_t i = 0; i < Rows.Count(); ++i)
            if (Rows[i].ItemText == text) {
                if (i != SelectedIndex) SelectIndex(i);
                break;
            }
    }
    const int32_t selected = GetSelectedIndex();
    if (selected < 0) return;
    // The list must be placed now, because VisibleRowCount needs the ListHeight of this opening.
    // The PlaceList inside the later Redraw then finds nothing changed.
    PlaceList();
    const int32_t v = FirstVisibleRow, r = VisibleRowCount();
    if (Rows.Count() <= r) {
        FirstVisibleRow = 0;
        return;
    }
    rg_VarnixGunDongTiao1& bar = GetScrollBar();
    bar.SetTotalCount(Rows.Count());
    bar.SetMaximum(Rows.Count() - r + 1);
    // Scrolls as little as possible, in positions from 1; -1 means the row is already in view.
    // With 8 visible rows from row 0, selecting row 10 gives 10 - 8 + 2 = 4, so rows 3 to 10 show.
    // Selecting row 2 when row 5 is first gives 3, which puts row 2 on top.
    int32_t position = -1;
    if (selected < v)
        position = selected + 1;
    else if (selected > v + r - 1 && selected - r + 2 != v + 1)
        position = selected - r + 2;
    if (position >= 0) {
        bar.SetPosition(std::clamp(position, 1, std::max(1, bar.Maximum)));
        FirstVisibleRow = std::clamp(position, 1, std::max(1, bar.Maximum)) - 1;
    }
}

void rg_VarnixZuGeKuang1::ScrollToTop() {
    if (ScrollBar.bar) ScrollBar.bar->SetPosition(1);
    FirstVisibleRow = 0;
}

void rg_VarnixZuGeKuang1::ChooseHoveredRow() {
    // The index is copied because the handlers called below may change HoverRow.
    const int32_t h = HoverRow;
    const rg_VarnixXiangMu* row = Rows.At(h);
    // Open is already 0 here, so Redraw alone closes the list, and the selection stays as it was.
    if (!row || row->IsSeparator() || row->State != 0) {
        Redraw();
        return;
    }
    if (ItemChoosing.Fire(*this, h) != 0) {
        Redraw();
        return;
    }
    SelectIndex(h);
    if (ColourMode > 0) {
        if (GetSelectedIndex() != 0) {
            CurrentColour = GetItemValue(GetSelectedIndex());
            // Waiting events run first, so the window can catch up with the closed list before a
            // handler that may take long.
            ProcessPendingMessages();
            FireColourChosen();
        } else {
            PickCustomColour();
        }
    } else if (Style != kStyleEditable) {
        ProcessPendingMessages();
        FireSelectionChanged();
    } else {
        // A chosen row has replaced the text, so the date and time logic works out afresh which
        // number to select.
        if (DateTimeMode) OnDateTimeKey(kDateTimeSelectNumber);
        EditItemChosen.Fire(*this);
    }
}

void rg_VarnixZuGeKuang1::PickCustomColour() {
    const ComboColourPicker& picker = ColourPicker();
    // The picker waits while other windows work: this box may go away meanwhile (its page closed).
    const QPointer<QWidget> self = Window();
    const bool hadWindow = self != nullptr;
    const int32_t colour = picker ? picker(Window(), GetColourValue()) : -1;
    if (hadWindow && !self) return;
    // Choosing row 0 has already selected the picker row. On cancel the current colour is set
    // again, and ColourChosen is not raised.
    if (colour == -1) {
        SetColourValue(CurrentColour);
        return;
    }
    SetColourValue(colour);
    ProcessPendingMessages();
    FireColourChosen();
}

// ---- date and time -----------------------------------------------------------------------------------------

int32_t rg_VarnixZuGeKuang1::OnDateTimeKey(int32_t key) {
    // A missing or multi-line field gives null here. The key step then still runs on the text, but
    // only TypedDigits is kept and nothing is written back.
    auto* edit = qobject_cast<QLineEdit*>(EditPart.Window());
    DateTimeEditState state;
    state.text = EditPart.ControlGetText();
    if (edit) {
        // QLineEdit reports -1 as the selection start when nothing is selected, so the cursor
        // position stands in as an empty selection.
        state.selectionStart = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        state.selectionEnd = state.selectionStart + int32_t(edit->selectedText().size());
    }
    // TypedDigits carries the count from one key to the next; the step reads it and may change it.
    state.typedDigits = TypedDigits;
    const int32_t result = DateTimeKeyStep(state, key, CurrentLocalYear());
    TypedDigits = state.typedDigits;
    if (edit) {
        // The text is written only when it changed, and before the selection, because setting a
        // line edit's text drops its selection. setSelection takes a length, so the end is turned
        // into one: 5 to 7 becomes 5 and 2.
        if (state.text != EditPart.ControlGetText()) EditPart.ControlSetText(state.text);
        edit->setSelection(state.selectionStart, state.selectionEnd - state.selectionStart);
    }
    return result;
}
