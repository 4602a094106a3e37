// The colour picker window: its children, the linked fields, the colour grid with its picture cache,
// pinning, the clipboard texts and the wait of PickColourNear.
#include <QEventLoop>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <map>
#include <mutex>

#include "base/core/KeyState.h"
#include "base/core/PlatformHooks.h"
#include "base/ui/Canvas.h"
#include "base/ui/Dpi.h"
#include "base/ui/ScreenPlacement.h"
#include "controls/ColourPicker.h"
#include "controls/ControlHelpers.h"
#include "text/TextHelpers.h"

using namespace colour_picker;

namespace {

constexpr char16_t kFieldFont[] = u"微软雅黑, 11, 0, 0, 0, 0, 0";
constexpr char16_t kStatusFont[] = u"微软雅黑, 9, 0, 0, 0, 0, 0";
constexpr int32_t kCellPen = 0x999999;
constexpr int32_t kSpinMaximum = 255;
constexpr int32_t kSpinArrowWidth = 9;  // 96-dpi units; the fields are narrow

// One picture of the finished grid per window size, for the life of the process.
std::map<int32_t, QImage>& GridCache() {
    // Built on first use and keyed by window size alone, with no saturation in the key. That is
    // why a grid drawn at another saturation has to be erased when the window ends.
    static std::map<int32_t, QImage> cache;
    return cache;
}

// Gives null while the field has no window, or when its widget is not a single-line edit, so
// callers test the result.
QLineEdit* LineEditOf(EditBox& field) {
    return qobject_cast<QLineEdit*>(field.Window());
}

}  // namespace

rg_VarnixYanSeXuanZeChuangKouLei::rg_VarnixYanSeXuanZeChuangKouLei() {
    FormSetBorderStyle(kBorderNone);
}

// Only the base part is copied. The members start as in a new object, so the copy has its own
// alive_ flag and its own event bindings.
rg_VarnixYanSeXuanZeChuangKouLei::rg_VarnixYanSeXuanZeChuangKouLei(const rg_VarnixYanSeXuanZeChuangKouLei& other)
    : Object<rg_VarnixYanSeXuanZeChuangKouLei, Form>(other) {}

rg_VarnixYanSeXuanZeChuangKouLei& rg_VarnixYanSeXuanZeChuangKouLei::operator=(
    const rg_VarnixYanSeXuanZeChuangKouLei& other) {
    Object<rg_VarnixYanSeXuanZeChuangKouLei, Form>::operator=(other);
    return *this;
}

// PickColourNear may still be waiting further up the call stack. It holds its own reference to
// this flag, so it can learn that the picker is gone without touching a member.
rg_VarnixYanSeXuanZeChuangKouLei::~rg_VarnixYanSeXuanZeChuangKouLei() {
    *alive_ = false;
    events_.Detach();
}

int32_t rg_VarnixYanSeXuanZeChuangKouLei::DesignWidth() const {
    return ScaleDesignValue(kDesignWidth);
}

int32_t rg_VarnixYanSeXuanZeChuangKouLei::DesignHeight() const {
    return ScaleDesignValue(kDesignHeight);
}

// These fields share one set of handlers in BindEvents; OnFieldEdited and CopyColourConstant then
// tell them apart by address.
std::array<EditBox*, 8> rg_VarnixYanSeXuanZeChuangKouLei::Fields() {
    return {&RedField, &HexField, &DecimalField, &BlueField, &GreenField, &HueField, &LuminanceField, &SaturationField};
}

std::array<Label*, 5> rg_VarnixYanSeXuanZeChuangKouLei::Labels() {
    return {&DecimalLabel, &RgbLabel, &StatusLine, &EslLabel, &HexLabel};
}

void rg_VarnixYanSeXuanZeChuangKouLei::InitChildren() {
    PrepareChildren();
    struct FieldLayout {
        EditBox& field;
        int32_t x, y, width;
        const char16_t* tip;
        bool spin;
    };
    struct LabelLayout {
        Label& label;
        int32_t x, y, width;
        const char16_t* caption;
        const char16_t* tip;
    };
    // Font, tooltip and step limits are set before the window exists; the validator can only be
    // attached after CreateChild has made the widget.
    const auto makeField = [this](const FieldLayout& f) {
        f.field.ControlSetFont(kFieldFont);
        f.field.ControlSetTooltip(f.tip);
        if (auto* spin = dynamic_cast<StepEditBox*>(&f.field)) {
            spin->StepMinimum = 0;
            spin->StepMaximum = kSpinMaximum;
            spin->ArrowWidth = kSpinArrowWidth;
        }
        // A step field keeps room for three digits; its arrows take room of the gap to its right.
        CreateChild(f.field, f.x, f.y, f.spin ? f.width + kSpinArrowWidth + 3 : f.width, 26);
        // The validator is owned by the line edit and deleted with it. It limits typing only, as
        // setText is not validated. Nine digits at most means the largest entry, 999999999, still
        // fits an int32_t.
        if (QLineEdit* edit = LineEditOf(f.field); edit && f.spin) {
            // Numbers only, and not clamped: 300 stays 300 and the colour takes its low byte.
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), edit));
        }
    };
    const auto makeLabel = [this](const LabelLayout& l) {
        l.label.ControlSetFont(kFieldFont);
        l.label.ControlSetText(l.caption);
        l.label.ControlSetTooltip(l.tip);
        CreateChild(l.label, l.x, l.y, l.width, 26);
        if (QWidget* w = l.label.Window()) w->setCursor(Qt::PointingHandCursor);
    };

    // With the spin flag the width of 32 becomes 32 + 9 + 3 = 44, so this field ends at 278, short
    // of the green one at 286.
    makeField({RedField, 234, 5, 32, u"R，红色分量，值范围 0-255。手动输入后回车即可完成设置", true});
    // Stays hidden: the grid is drawn here first and then copied to GridBox, the box the user sees
    // and clicks.
    GridCanvas.ControlSetVisible(false);
    CreateChild(GridCanvas, 205, 147, 557, 358);
    makeField({HexField, 73, 5, 90, u"颜色的十六进制。手动输入后回车即可完成设置", false});
    makeField({DecimalField, 73, 37, 90, u"颜色的十进制。手动输入后回车即可完成设置", false});
    makeLabel({DecimalLabel, 6, 37, 70, u"10进制：", u"点击粘贴10进制颜色值，右击则复制。"});
    makeLabel({RgbLabel, 186, 5, 51, u"RGB：", u"点击粘贴 RGB(128,128,128)，右击则复制。"});
    makeField({BlueField, 337, 5, 32, u"B，蓝色分量，值范围 0-255。手动输入后回车即可完成设置", true});
    makeField({GreenField, 286, 5, 32, u"G，绿色分量，值范围 0-255。手动输入后回车即可完成设置", true});
    CreateChild(GridBox, 6, 68, 570, 358);
    makeField({HueField, 234, 37, 32, u"E，色调，值范围 0-240。手动输入后回车即可完成设置", true});
    makeField({LuminanceField, 337, 37, 32, u"L，亮度，值范围 0-240。手动输入后回车即可完成设置", true});
    makeField({SaturationField, 286, 37, 32, u"S，饱和度，值范围 0-240。手动输入后回车即可完成设置", true});
    StatusLine.ControlSetFont(kStatusFont);
    StatusLine.ControlSetText(u"当前颜色");
    StatusLine.ControlSetTooltip(u"点击完成设置");
    CreateChild(StatusLine, 407, 37, 382, 26);
    if (auto* status = qobject_cast<QLabel*>(StatusLine.Window())) {
        status->setFrameStyle(QFrame::Box | QFrame::Plain);
        status->setLineWidth(1);
        status->setCursor(Qt::PointingHandCursor);
    }
    makeLabel({EslLabel, 186, 37, 51, u"ESL：", u"点击粘贴ESL (128,240,120)，右击则复制。"});
    makeLabel({HexLabel, 6, 5, 70, u"16进制：", u"点击粘贴16进制颜色值，右击则复制。"});
    SaturationSlider.Orientation = 0;
    SaturationSlider.Step = 10;
    {
        // The braces release the lock before the slider is created and redrawn below.
        std::lock_guard<Mutex> lock(SaturationSlider.PositionLock);
        SaturationSlider.Position = 1;
    }
    SaturationSlider.Maximum = 241;
    CreateChild(SaturationSlider, 407, 8, 382, 19);
    SaturationSlider.Redraw(0, 0, rg_VarnixGunDongTiao1::kQueueWithoutPump);
    // Uses up an id although the timer has no window, so the numbering of the children counts it.
    TakeChildId();  // the status timer
    SpareBox.ControlSetVisible(false);
    CreateChild(SpareBox, 237, 122, 557, 358);
    SpareBox.CanvasSetBackColour(0xFF8800);
}

void rg_VarnixYanSeXuanZeChuangKouLei::BindEvents() {
    // The arrays are empty until now. Handlers test for a size of 3, which is how reports that
    // arrive while the window is being built are ignored.
    Created.Bind(events_, [this](LayoutContainer&) {
        CurrentHsl = {0, 0, 0};
        HoverHsl = {0, 0, 0};
        return 0;
    });
    Destroyed.Bind(events_, [this](LayoutContainer&) {
        // The next window of this size would otherwise open with this window's paler grid, since
        // the key holds no saturation. CacheKey returns the stored key because the size can't be
        // read any more.
        if (GridSaturation != kFullSaturation) GridCache().erase(CacheKey());
        return 0;
    });
    Resized.Bind(events_, [this](LayoutContainer&, int32_t, int32_t) {
        OnResized();
        return 0;
    });
    for (EditBox* field : Fields()) {
        field->TextChanged.Bind(events_, [this](EditBox& sender) {
            OnFieldEdited(sender);
            return 0;
        });
        field->KeyDown.Bind(events_, [this](Control& sender, int32_t key, int32_t) {
            // Key numbers are Windows virtual key codes: 0x0D is Enter, 0x26 Up and 0x28 Down.
            // Returning 1 marks the key as handled.
            if (key == 0x0D) {
                FinishWithDecimalField();
                return 1;
            }
            // Up and Down step the number of a spin field within 0-255, as its arrows do.
            if (auto* spin = dynamic_cast<StepEditBox*>(&sender); spin && (key == 0x26 || key == 0x28)) {
                spin->Step(key == 0x26 ? 1 : -1);
                return 1;
            }
            return 0;
        });
        field->LeftDoubleClick.Bind(events_, [this](Control& sender, int32_t, int32_t, int32_t) {
            CopyColourConstant(static_cast<EditBox&>(sender));
            return 0;
        });
    }
    GridBox.MouseMove.Bind(events_, [this](Control&, int32_t x, int32_t y, int32_t) {
        HoverAt(x, y);
        return 0;
    });
    GridBox.LeftUp.Bind(events_, [this](Control&, int32_t, int32_t, int32_t) {
        ChooseHoveredCell();
        return 0;
    });
    GridBox.RightUp.Bind(events_, [this](Control&, int32_t x, int32_t y, int32_t) {
        PinAt(x, y);
        return 0;
    });
    // Every label gets all three handlers, and the methods sort out by address what applies. The
    // status line matches nothing in the paste and copy methods; it acts only on LeftUp, where it
    // finishes the pick.
    for (Label* label : Labels()) {
        label->LeftDown.Bind(events_, [this](Control& sender, int32_t, int32_t, int32_t) {
            ParsePastedColourText(static_cast<Label&>(sender));
            return 0;
        });
        label->RightUp.Bind(events_, [this](Control& sender, int32_t, int32_t, int32_t) {
            CopyColourText(static_cast<Label&>(sender));
            return 0;
        });
        label->LeftUp.Bind(events_, [this](Control& sender, int32_t, int32_t, int32_t) {
            if (&sender == &StatusLine) FinishWithDecimalField();
            return 0;
        });
    }
    SaturationSlider.PositionChanged.Bind(events_, [this](rg_VarnixGunDongTiao1&, int32_t position) {
        OnSaturationChanged(position);
        return 0;
    });
    StatusTimer.Tick.Bind(events_, [this](Timer&) {
        OnStatusTimerTick();
        return 0;
    });
}

bool rg_VarnixYanSeXuanZeChuangKouLei::HandleWindowEvent(QEvent* event) {
    // Another window became active: the picker closes without a choice.
    if (event->type() == QEvent::WindowDeactivate) CloseWindow();
    return Form::HandleWindowEvent(event);
}

void rg_VarnixYanSeXuanZeChuangKouLei::CloseWindow() {
    // The window is deleted later (it closes on close), so this is safe inside its own events.
    if (QWidget* w = Window(); w && w->isVisible()) w->close();
}

void rg_VarnixYanSeXuanZeChuangKouLei::ResetPickState() {
    // Has to run before the window is built. A ChosenColour left from an earlier pick would make
    // HoverAt return at once and leave the grid undrawn, and filled arrays would let the slider's
    // first report through to OnSaturationChanged.
    ChosenColour = -1;
    HoveredRow = HoveredColumn = LastHoveredRow = LastHoveredColumn = -1;
    CurrentHsl.clear();
    HoverHsl.clear();
    Gap = 0;
    Updating = 0;
    Pinned = 0;
    GridSaturation = kFullSaturation;
    StatusTimerText.clear();
    StatusTimer.TimerSetInterval(0);
    std::lock_guard<Mutex> lock(SaturationSlider.PositionLock);
    SaturationSlider.Position = 1;
}

// ---- the pick ---------------------------------------------------------------------------------------

int32_t rg_VarnixYanSeXuanZeChuangKouLei::PickColourNear(QWidget* anchor, int32_t startColour) {
    // Shows the window and runs a nested event loop until it is gone. Returns the colour with red
    // in the low byte, or -1 when nothing was chosen, the window could not be made, or the anchor
    // or this picker was destroyed meanwhile.
    if (HasWindow()) ControlDestroy();
    ResetPickState();
    // Turns null by itself when the anchor is destroyed, which the raw pointer can't show.
    const QPointer<QWidget> anchorWindow = anchor;
    if (!FormCreate(nullptr, 0, 0, DesignWidth(), DesignHeight())) return -1;
    const QPointer<QWidget> window = Window();
    const int32_t width = window->width(), height = window->height();
    // Building the window handles pending messages: the anchor may be gone already.
    const bool hadAnchor = anchor != nullptr;
    anchor = anchorWindow.data();
    if (hadAnchor && !anchor) {
        ControlDestroy();
        return -1;
    }

    // Beside the anchor, inside the available area of its screen.
    QScreen* screen = anchor && anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? AvailableArea(screen) : QRect(0, 0, width, height);
    // Right and bottom are computed because QRect::right() and bottom() are one less than left
    // plus width and top plus height. An area from 0 with width 1920 gives 1920 here, not 1919.
    const std::array<int32_t, 4> bounds{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    PlacedPoint place;
    if (anchor) {
        const Rect r = GetWindowRectangle(anchor, true, false);
        place = PlaceBeside({r.left, r.top, r.right, r.bottom}, width, height, bounds);
    } else {
        // Centred on the area: 1920 wide with a window of 800 gives an offset of 560. The maximum
        // with 0 keeps the top left corner inside the area when the window is larger than it.
        place = {area.left() + std::max(0, (area.width() - width) / 2),
                 area.top() + std::max(0, (area.height() - height) / 2)};
    }

    const int32_t start = ResolveStartColour(startColour, kButtonFaceRgb);
    // Stored here because SetColour, called below without an array, fills the fields but does not
    // change CurrentHsl.
    CurrentHsl = ColourToHsl240(start);
    ControlMove(place.x, place.y, width, height);
    // Lays out the children, sets the cache key and draws the grid before FormShow, so the window
    // appears complete.
    OnResized();
    SetColour(nullptr, start, kSkipNone);
    ShowStatusText();
    FormShow();

    // Waits until the window is gone: a choice, Enter, the window going inactive, the anchor
    // being destroyed (which closes it), or this picker going away.
    QEventLoop loop;
    // Tied to destroyed rather than to closing: the window is deleted some time after it closes,
    // and the wait has to last until then.
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (anchorWindow)
        QObject::connect(anchorWindow, &QObject::destroyed, &loop, [this] { CloseWindow(); });
    // This copy keeps the flag itself alive after the picker has been destroyed.
    const std::shared_ptr<bool> alive = alive_;
    if (hadAnchor && !anchorWindow) {
        // Gone while the window was set up. Destroyed here: a window closed before the wait would
        // be deleted only after it, by the caller's own loop.
        ControlDestroy();
        return -1;
    }
    // If the window has already gone, its destroyed signal will not come again and the loop would
    // have nothing to end it.
    if (window) loop.exec();
    // Must come before any use of a member, as the wait may have outlived this object. The tests
    // read locals only; ChosenColour is read last.
    if (!*alive) return -1;
    // A destroyed anchor voids the pick, even if a colour had been chosen by then.
    if (hadAnchor && !anchorWindow) return -1;
    return ChosenColour;
}

int32_t PickColourNear(QWidget* anchor, int32_t startColour) {
    // A new picker for each call; only the grid pictures outlive it, so a later window of the same
    // size opens without drawing the cells again.
    rg_VarnixYanSeXuanZeChuangKouLei picker;
    return picker.PickColourNear(anchor, startColour);
}

void rg_VarnixYanSeXuanZeChuangKouLei::ChooseHoveredCell() {
    // Takes HoverHsl and not CurrentHsl, so a click while a colour is pinned still returns the
    // cell under the mouse. A click in a gap between cells finds -1 and does nothing.
    if (HoveredRow == -1 || HoveredColumn == -1 || HoverHsl.size() != 3) return;
    ChosenColour = Hsl240ToColour(HoverHsl[0], HoverHsl[1], HoverHsl[2]);
    CloseWindow();
}

void rg_VarnixYanSeXuanZeChuangKouLei::FinishWithDecimalField() {
    // The decimal field stands for the whole window: SetColour carries an edit in any other field
    // into it, so reading this one text is enough. The colour is stored before closing because the
    // end of the window ends the wait.
    ChosenColour = ColourFromDecimalText(DecimalField.ControlGetText());
    CloseWindow();
}

// ---- fields -----------------------------------------------------------------------------------------

void rg_VarnixYanSeXuanZeChuangKouLei::SetColour(IntArray* hsl, int32_t colour, int32_t skip) {
    // Setting a field's text raises TextChanged, which comes back here through OnFieldEdited. The
    // flag stops that round, so one edit leads to one update. ParsePastedColourText sets the same
    // flag to hold updates back.
    if (Updating == 1) return;
    Updating = 1;
    IntArray own;
    if (colour == kFromHsl) {
        const IntArray& h = hsl ? *hsl : CurrentHsl;
        colour = h.size() == 3 ? Hsl240ToColour(h[0], h[1], h[2]) : 0;
        // The given numbers are kept instead of being worked out again from the colour. A grey,
        // for instance, has no hue of its own, so the way back would lose the one that was set.
        own = h;
    } else {
        colour = ResolveStartColour(colour, kButtonFaceRgb);
        own = ColourToHsl240(colour);
        if (hsl) *hsl = own;
    }
    // Red is the low byte: 0x0080FF splits into red 255, green 128 and blue 0.
    const int32_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
    if (skip != kSkipDecimal) DecimalField.ControlSetText(DecimalTextOf(colour));
    if (skip != kSkipHex) HexField.ControlSetText(ColourToHexText(colour));
    // The group being typed in is skipped, so its text is not rewritten under the cursor. With 300
    // typed in the red field the text stays 300 while the colour takes 300 & 255 = 44.
    if (skip != kSkipRgb) {
        RedField.ControlSetText(IntToText(red));
        GreenField.ControlSetText(IntToText(green));
        BlueField.ControlSetText(IntToText(blue));
    }
    if (skip != kSkipHsl && own.size() == 3) {
        HueField.ControlSetText(IntToText(own[0]));
        SaturationField.ControlSetText(IntToText(own[1]));
        LuminanceField.ControlSetText(IntToText(own[2]));
    }
    // The swapped colour only decides the text colour of the status line; its background is the
    // colour itself.
    const IntArray swapped = ColourToHsl240(SwapRedBlue(colour));
    StatusLine.LabelSetColours(ContrastColourHsl240(swapped[0], swapped[1], swapped[2]), colour);
    Updating = 0;
}

void rg_VarnixYanSeXuanZeChuangKouLei::OnFieldEdited(const EditBox& field) {
    const auto number = [](const EditBox& f) { return TextToInt(f.ControlGetText()); };
    // One field has changed, but a colour needs all three numbers, so the whole group is read
    // again.
    if (&field == &HueField || &field == &SaturationField || &field == &LuminanceField) {
        // Typed numbers stay in a local array. CurrentHsl keeps the last colour from the start
        // value, the slider or the grid, and the slider goes on from that one.
        IntArray hsl{number(HueField), number(SaturationField), number(LuminanceField)};
        SetColour(&hsl, kFromHsl, kSkipHsl);
    } else if (&field == &RedField || &field == &GreenField || &field == &BlueField) {
        SetColour(nullptr, ColourFromRgbNumbers(number(RedField), number(GreenField), number(BlueField)), kSkipRgb);
    } else if (&field == &DecimalField) {
        SetColour(nullptr, ColourFromDecimalText(DecimalField.ControlGetText()), kSkipDecimal);
    } else if (&field == &HexField) {
        SetColour(nullptr, HexTextToColour(HexField.ControlGetText()), kSkipHex);
    }
}

// ---- the grid ---------------------------------------------------------------------------------------

int32_t rg_VarnixYanSeXuanZeChuangKouLei::CacheKey() const {
    return cacheKey_;
}

size_t rg_VarnixYanSeXuanZeChuangKouLei::CachedGridCount() {
    return GridCache().size();
}

bool rg_VarnixYanSeXuanZeChuangKouLei::HasCachedGrid(int32_t width, int32_t height) {
    // Expects the real window size, as ControlGetWidth and ControlGetHeight report it to
    // OnResized, not design units.
    return GridCache().count(MakeLongFromLowWords(width, height)) != 0;
}

void rg_VarnixYanSeXuanZeChuangKouLei::OnResized() {
    if (!HasWindow()) return;
    const int32_t cw = ControlClientWidth(), ch = ControlClientHeight();
    if (cw <= 0 || ch <= 0) return;
    // Set first, as the hit test and the drawing both build on it. A client width of 800 gives 4;
    // 300 gives 1, which is raised to 2 so that half a gap is at least one pixel.
    Gap = std::max(2, cw / 200);
    // Kept for the window's end, when its size can no longer be read.
    cacheKey_ = MakeLongFromLowWords(ControlGetWidth(), ControlGetHeight());
    const int32_t gl = GridBox.ControlGetLeft(), gt = GridBox.ControlGetTop();
    // The left margin is repeated at the right and the bottom. With the box at 6, 68, a client
    // area of 582 by 432 leaves 570 by 358.
    GridCanvas.ControlMove(kKeepPosition, kKeepPosition, std::max(0, cw - 2 * gl), std::max(0, ch - gt - gl));
    GridBox.ControlMove(kKeepPosition, kKeepPosition, GridCanvas.ControlClientWidth(), GridCanvas.ControlClientHeight());
    // Ends at the right edge of the last cell, which lies half a gap inside the box. For a box at
    // 6, 570 wide, with a gap of 2 and the status line at 407, that is 6 + 570 - 1 - 407 = 168.
    const int32_t statusWidth = std::max(0, gl + GridBox.ControlGetWidth() - Gap / 2 - StatusLine.ControlGetLeft());
    StatusLine.ControlMove(kKeepPosition, kKeepPosition, statusWidth, -1);
    SaturationSlider.ControlMove(kKeepPosition, kKeepPosition, statusWidth, -1);
    SpareBox.ControlMove(0, 0, cw, ch);
    // Asks for the whole grid, which comes from the cache if this size has been drawn before.
    HoverAt(-1, -1);
}

void rg_VarnixYanSeXuanZeChuangKouLei::OnSaturationChanged(int32_t position) {
    // The slider's report while the window is built comes before the arrays exist.
    if (CurrentHsl.size() != 3) return;
    // The slider runs against the saturation: position 1 gives 240, 121 gives 120 and 241 gives 0.
    GridSaturation = 241 - position;
    CurrentHsl[1] = GridSaturation;
    SetColour(&CurrentHsl, kFromHsl, kSkipNone);
    ShowStatusText();
    // Must come before HoverAt, which would otherwise find the picture of the old saturation and
    // show that.
    GridCache().erase(CacheKey());
    HoverAt(-1, -1);
}

void rg_VarnixYanSeXuanZeChuangKouLei::HoverAt(int32_t x, int32_t y) {
    // After a choice, mouse moves that still arrive must not change the fields or the colour.
    if (ChosenColour != -1 || !GridCanvas.HasWindow()) return;
    const int32_t key = CacheKey();
    // An x of -1 is not a point but a request for the whole grid.
    if (x == -1) {
        if (const auto it = GridCache().find(key); it != GridCache().end()) {
            GridCanvas.CanvasDrawBitmap(it->second, 0, 0, it->second.width(), it->second.height(), kBitmapCopy);
            GridCanvas.CanvasCopyTo(GridBox);
            return;
        }
        GridCanvas.CanvasClear();
        // Cleared before drawing, so that the picture FinishDrawing puts into the cache has no
        // enlarged cell.
        HoveredRow = HoveredColumn = -1;
        // -2 means every cell; -1 could not be used, as it already stands for no previous cell.
        DrawCells(-2, -2);
        FinishDrawing();
        return;
    }
    // Hit test. Held Ctrl freezes the hover, so the mouse can leave the grid without changing it.
    const double cellWidth = double(GridCanvas.ControlClientWidth() - kGridSize * Gap) / kGridSize;
    const double cellHeight = double(GridCanvas.ControlClientHeight() - kGridSize * Gap) / kGridSize;
    int32_t row = -1, column = -1;
    for (int32_t r = 0; r < kGridSize; ++r) {
        if (IsKeyDown(kKeyControl)) return;
        const int32_t top = r * Gap + int32_t(r * cellHeight) + Gap / 2;
        for (int32_t c = 0; c < kGridSize; ++c) {
            const int32_t left = c * Gap + int32_t(c * cellWidth) + Gap / 2;
            if (left < x && x <= left + cellWidth && top <= y && y <= top + cellHeight) {
                row = r;
                column = c;
            }
        }
    }
    HoveredRow = row;
    HoveredColumn = column;
    // Most moves stay within one cell and end here without drawing.
    if (row == LastHoveredRow && column == LastHoveredColumn) return;
    // Saved before being overwritten, as DrawCells needs the old cell to shrink it back.
    const int32_t previousRow = LastHoveredRow, previousColumn = LastHoveredColumn;
    LastHoveredRow = row;
    LastHoveredColumn = column;
    DrawCells(previousRow, previousColumn);
    FinishDrawing();
}

// Besides drawing, this is where a hovered cell becomes a colour: HoverHsl follows the mouse in
// any case, CurrentHsl and the fields only while nothing is pinned. A call without a canvas
// changes nothing.
void rg_VarnixYanSeXuanZeChuangKouLei::DrawCells(int32_t previousRow, int32_t previousColumn) {
    Canvas* canvas = GridCanvas.GetCanvas();
    if (!canvas) return;
    const double cellWidth = double(canvas->Width() - kGridSize * Gap) / kGridSize;
    const double cellHeight = double(canvas->Height() - kGridSize * Gap) / kGridSize;
    const bool everyCell = previousRow == -2 && previousColumn == -2;
    for (int32_t r = 0; r < kGridSize; ++r) {
        const int32_t top = r * Gap + int32_t(r * cellHeight) + Gap / 2;
        for (int32_t c = 0; c < kGridSize; ++c) {
            const int32_t left = c * Gap + int32_t(c * cellWidth) + Gap / 2;
            const std::array<int32_t, 3> hsl = GridCellHsl(r, c, GridSaturation);
            const bool hovered = r == HoveredRow && c == HoveredColumn;
            const bool previous = r == previousRow && c == previousColumn;
            int32_t grow = 0;
            if (hovered) {
                HoverHsl = {hsl[0], hsl[1], hsl[2]};
                if (!Pinned) {
                    CurrentHsl = HoverHsl;
                    SetColour(&CurrentHsl, kFromHsl, kSkipNone);
                }
                // Half a gap on each side keeps the enlarged cell out of its neighbours: with a
                // gap of 4 it grows by 2 and leaves 2.
                grow = Gap / 2;
            }
            if (!everyCell) {
                if (previous) {
                    // The old enlarged cell goes: its grown area back to the background first.
                    const int32_t g = Gap / 2;
                    canvas->SetPenColour(kButtonFaceRgb);
                    canvas->SetBrushColour(kButtonFaceRgb);
                    canvas->SetBrushStyle(1);
                    canvas->Rectangle(left - g, top - g, left + int32_t(cellWidth) + g, top + int32_t(cellHeight) + g);
                } else if (!hovered) {
                    continue;
                }
            }
            canvas->SetPenColour(kCellPen);
            canvas->SetBrushColour(Hsl240ToColour(hsl[0], hsl[1], hsl[2]));
            canvas->SetBrushStyle(1);
            canvas->Rectangle(left - grow, top - grow, left + int32_t(cellWidth) + grow, top + int32_t(cellHeight) + grow);
        }
    }
    GridCanvas.Refresh();
}

void rg_VarnixYanSeXuanZeChuangKouLei::FinishDrawing() {
    GridCanvas.CanvasCopyTo(GridBox);
    const int32_t key = CacheKey();
    // Only the first picture of a size is kept. It has to be the full grid without a hovered cell,
    // which holds because a resize and a slider move both go through HoverAt(-1, -1) first. Later
    // calls carry an enlarged cell and must not replace it.
    if (!GridCache().count(key)) GridCache()[key] = GridCanvas.CanvasGetBitmap();
}

// ---- pinning, status line and clipboard texts -------------------------------------------------------

void rg_VarnixYanSeXuanZeChuangKouLei::PinAt(int32_t x, int32_t y) {
    if (LastHoveredRow == -1 || LastHoveredColumn == -1) return;
    // HoverHsl goes on following the mouse while pinned, so a difference means the user has moved
    // to another cell.
    if (Pinned && CurrentHsl != HoverHsl) {
        // Another colour under the mouse: pin that one instead.
        CurrentHsl = HoverHsl;
        SetColour(&CurrentHsl, kFromHsl, kSkipNone);
        return;
    }
    Pinned = Pinned ? 0 : 1;
    ShowStatusText();
    if (Pinned) return;
    // Forgets the last cell so that HoverAt sees a change even if the mouse has not moved;
    // otherwise it would return early and the colour under the mouse would not be taken over.
    LastHoveredRow = LastHoveredColumn = -1;
    HoverAt(x, y);
}

void rg_VarnixYanSeXuanZeChuangKouLei::ShowStatusText() {
    StatusLine.ControlSetText(StatusText(Pinned != 0, GridSaturation));
}

void rg_VarnixYanSeXuanZeChuangKouLei::ShowTemporaryStatus(const Text& text) {
    StatusTimerText = StatusLine.ControlGetText();
    StatusLine.ControlSetText(text);
    // Stopped and set again, so the second counts from this message even if the timer was already
    // running.
    StatusTimer.TimerSetInterval(0);
    StatusTimer.TimerSetInterval(1000);
}

void rg_VarnixYanSeXuanZeChuangKouLei::OnStatusTimerTick() {
    // Stopping at the first tick makes the timer fire once per message.
    StatusTimer.TimerSetInterval(0);
    if (HasWindow()) StatusLine.ControlSetText(StatusTimerText);
}

void rg_VarnixYanSeXuanZeChuangKouLei::SetClipboard(const Text& text) {
    // Either the hooks or this one function may be absent; the text is then dropped without a
    // message.
    const auto hooks = CurrentPlatformHooks();
    if (hooks && hooks->setClipboardText) hooks->setClipboardText(text);
}

Text rg_VarnixYanSeXuanZeChuangKouLei::ClipboardText() const {
    // The leading :: picks the free function; without it the method would call itself.
    return ::ClipboardText();
}

void rg_VarnixYanSeXuanZeChuangKouLei::ParsePastedColourText(const Label& label) {
    const Text clip = ClipboardText();
    const bool rgb = &label == &RgbLabel;
    if (rgb || &label == &EslLabel) {
        std::array<int32_t, 3> numbers{};
        if (!ParseColourTriple(clip, numbers)) {
            ShowTemporaryStatus(rgb ? u"你粘贴的RGB不合规，格式为 RGB (128,128,128)"
                                    : u"你粘贴的ESL不合规，格式为 ESL (128,240,120)");
            return;
        }
        EditBox& first = rgb ? RedField : HueField;
        EditBox& second = rgb ? GreenField : SaturationField;
        EditBox& last = rgb ? BlueField : LuminanceField;
        // The last field's change updates every other field from the three.
        Updating = 1;
        first.ControlSetText(IntToText(numbers[0]));
        second.ControlSetText(IntToText(numbers[1]));
        Updating = 0;
        last.ControlSetText(IntToText(numbers[2]));
        // Unchanged text raises no change: the colour is taken from the fields all the same.
        OnFieldEdited(last);
    } else if (&label == &DecimalLabel) {
        // No check here: the field's own change event passes the text to OnFieldEdited, as if it
        // had been typed.
        DecimalField.ControlSetText(clip);
    } else if (&label == &HexLabel) {
        HexField.ControlSetText(clip);
    }
}

void rg_VarnixYanSeXuanZeChuangKouLei::CopyColourText(const Label& label) {
    if (&label == &RgbLabel)
        SetClipboard(RgbClipText(RedField.ControlGetText(), GreenField.ControlGetText(), BlueField.ControlGetText()));
    else if (&label == &EslLabel)
        SetClipboard(EslClipText(HueField.ControlGetText(), SaturationField.ControlGetText(),
                                 LuminanceField.ControlGetText()));
    else if (&label == &HexLabel)
        SetClipboard(HexField.ControlGetText());
    else if (&label == &DecimalLabel)
        SetClipboard(DecimalField.ControlGetText());
    else
        return;
    ShowTemporaryStatus(u"已复制");
}

void rg_VarnixYanSeXuanZeChuangKouLei::CopyColourConstant(const EditBox& field) {
    if (&field == &DecimalField)
        SetClipboard(ConstantFromDecimalField(DecimalField.ControlGetText()));
    else if (&field == &HexField)
        SetClipboard(ConstantFromHexField(HexField.ControlGetText()));
    else
        return;
    // The clipboard is read back, so the message shows what it really holds after the copy.
    ShowTemporaryStatus(u"已复制颜色常量:" + ClipboardText());
}
