/*
 * Saves and restores the state of windows and controls through a key-value configuration. The
 * SaveOrLoad methods share one pattern: ResolveKey builds the entry's key, then saveMode 1 writes
 * the control's state and any other mode reads it back. When reading, the controls pass their
 * present value as the fallback. Window positions take a longer path, in which the stored text is
 * parsed, checked against the screens and fitted to one before the window is moved.
 * ControlStateConfiguration supplies the one shared instance.
 */
#include "windows/ControlStateConfig.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdio>

#include "base/core/KeyState.h"
#include "base/ui/Dpi.h"
#include "base/ui/LayoutContainer.h"
#include "base/ui/ScreenPlacement.h"
#include "base/ui/StandardControls.h"
#include "controls/CheckBox.h"
#include "controls/ComboBox.h"
#include "controls/SelectionGrid.h"
#include "views/ProgramCodeEditBox.h"

// Makes the scale factor part of a key, so that each factor has its own window position. The
// format drops trailing zeros: 1.0 becomes "1" and 1.25 stays "1.25".
Text DpiFactorKeyText(double factor) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15G", factor);
    return ToText(std::string(buffer));
}

// Reads left, top, width, height and state. Missing numbers stay 0 and extra pieces are ignored:
// "100,50,800" gives 100, 50, 800, 0, 0. Only a text without pieces fails, and then place is
// unchanged.
bool ParseWindowPlace(const Text& stored, StoredWindowPlace& place) {
    const TextList pieces = TextSplit(stored, u",", true, true);
    if (pieces.empty()) return false;
    int32_t values[5] = {0, 0, 0, 0, 0};
    for (size_t i = 0; i < pieces.size() && i < 5; ++i) values[i] = TextToInt(pieces[i]);
    place = {values[0], values[1], values[2], values[3], values[4]};
    return true;
}

QRect PlaceOnAScreen(const QRect& outer, const std::vector<QRect>& screens, const QRect& primary) {
    // The screen that shows most of the window keeps it; a window on none goes to the primary screen.
    QRect screen;
    int64_t shown = 0;
    for (const QRect& s : screens) {
        const QRect common = s.intersected(outer);
        // Widened to 64 bits before multiplying, so a large area can't overflow.
        const int64_t area = int64_t(common.width()) * common.height();
        // With equal areas the earlier screen stays, and an area of 0 never selects one. A window
        // 800 wide with 200 pixels on the first screen and 600 on the second, at equal height,
        // goes to the second.
        if (area > shown) {
            shown = area;
            screen = s;
        }
    }
    if (screen.isEmpty()) {
        // With no primary screen to fall back on, the rectangle is returned unchanged.
        if (primary.isEmpty()) return outer;
        screen = primary;
    }
    // The whole window within that screen's available area: shrunk when larger, moved when it sticks out.
    QRect placed = outer;
    // A window that was on no screen starts from the chosen screen's corner; one that was partly
    // visible is adjusted from where it stood.
    if (shown == 0) placed.moveTopLeft(screen.topLeft());
    return FitInArea(placed, screen);
}

// The rectangle must touch a screen and reach the minimum size. The minimum is capped by the
// widest and highest screen, so a required width of 400 becomes 300 when no screen is wider than
// 300. An empty screen list gives false.
bool StoredPlaceUsable(const QRect& outer, const std::vector<QRect>& screens, const QSize& minimum) {
    int32_t widest = 0, highest = 0;
    bool shown = false;
    for (const QRect& s : screens) {
        widest = std::max(widest, s.width());
        highest = std::max(highest, s.height());
        shown = shown || s.intersects(outer);
    }
    return shown && outer.width() >= std::min(minimum.width(), widest) &&
           outer.height() >= std::min(minimum.height(), highest);
}

namespace {

// Gives a top-level window the outer size it was restored with once its frame is known: before the
// first show the frame has no width, so the size given then is the client size.
class OuterSizeFixer : public QObject {
  public:
    // The window becomes the parent, so the fixer is destroyed with it if it is never activated.
    OuterSizeFixer(QWidget* window, QSize outer) : QObject(window), window_(window), outer_(outer) {
        window->installEventFilter(this);
    }
    // Acts on the first activation only and then removes itself, whether it resized or not.
    // Returning false lets the event go on to the window.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::WindowActivate) {
            const QSize frame = window_->frameGeometry().size() - window_->geometry().size();
            // Resizes only if the client area still has exactly the size given before showing, so
            // a size changed in the meantime is respected. An outer size of 800 x 600 with a frame
            // of 16 x 39 leaves a client area of 784 x 561.
            if (!window_->isMaximized() && !frame.isEmpty() && window_->size() == outer_)
                window_->resize(outer_ - frame);
            // Deletion is deferred because the object is still running its own event filter.
            deleteLater();
        }
        return false;
    }

  private:
    QPointer<QWidget> window_;
    QSize outer_;
};

void RestoreWindowPlace(QWidget* w, const StoredWindowPlace& place, const QSize& minimum) {
    // State 3 is maximized. A window not yet visible only gets the state flag, since showMaximized
    // would show it at once.
    if (place.state == 3) {
        if (w->isVisible())
            w->showMaximized();
        else
            w->setWindowState(w->windowState() | Qt::WindowMaximized);
        return;
    }
    // State 2 is minimized: the stored place is not used and the window stays as it was made.
    if (place.state == 2) return;
    std::vector<QRect> screens;
    for (QScreen* s : QGuiApplication::screens()) screens.push_back(AvailableArea(s));
    // A place too small to see (a strip, a sliver) or on a screen that is gone: the window keeps the
    // default size, centred, that it was made with.
    const QRect stored(place.left, place.top, place.width, place.height);
    if (!StoredPlaceUsable(stored, screens, minimum)) return;
    const QRect outer = PlaceOnAScreen(stored, screens, AvailableArea(QGuiApplication::primaryScreen()));
    // Stored sizes include the frame but resize sets the client size, so the frame is subtracted.
    // Before the first show it measures nothing, which is why a hidden top-level window also gets
    // an OuterSizeFixer.
    const QSize frame = w->frameGeometry().size() - w->geometry().size();
    w->move(outer.topLeft());
    w->resize(outer.size() - frame);
    if (!w->isVisible() && w->isWindow()) new OuterSizeFixer(w, outer.size());
}

}  // namespace

// An explicit key wins and is not cached. Otherwise the key is built from the control's name or
// caption at first use and remembered by the control's address, so a caption that changes later
// still leads to the same entry.
Text rg_VarnixMFCZuJianPeiZhiLei::ResolveKey(const void* control, const Text& prefix, const Text& key,
                                             const Text& nameNow) {
    if (!key.empty()) return prefix + key;
    Text& cached = controlKeyCache[control];
    if (cached.empty()) cached = prefix + nameNow;
    return cached;
}

// Saving without a window writes five zeros, which StoredPlaceUsable rejects on loading, so the
// window then keeps its default place.
void rg_VarnixMFCZuJianPeiZhiLei::SaveOrLoadWindowPosition(Form& window, const Text& key) {
    QWidget* w = window.Window();
    const Text prefix = Text(kWindowPositionPrefix) + DpiFactorKeyText(DpiFactor()) + u">";
    const Text fullKey = ResolveKey(&window, prefix, key, window.ControlGetText());
    if (saveMode == 1) {
        int32_t left = 0, top = 0, width = 0, height = 0, state = 0;
        if (w) {
            const QRect outer = w->frameGeometry();
            left = outer.x();
            top = outer.y();
            width = outer.width();
            height = outer.height();
            if (w->isMinimized())
                state = 2;
            else if (w->isMaximized())
                state = 3;
            // A maximized window keeps the place it had before, so that it comes back there.
            if (state == 3) {
                // normalGeometry leaves out the frame, so the frame's size is added to store an
                // outer size as in the other states.
                const QRect normal = w->normalGeometry();
                const QSize frame = outer.size() - w->geometry().size();
                left = normal.x();
                top = normal.y();
                width = normal.width() + frame.width();
                height = normal.height() + frame.height();
            }
        }
        WriteText(fullKey, IntToText(left) + u"," + IntToText(top) + u"," + IntToText(width) + u"," +
                               IntToText(height) + u"," + IntToText(state));
        return;
    }
    // Holding Ctrl while the position is loaded skips the stored place, and the window opens where
    // it was made.
    if (IsKeyDown(kKeyControl)) return;
    StoredWindowPlace place;
    if (!ParseWindowPlace(ReadText(fullKey, Text()), place) || !w) return;
    // Usable: at least a third of the window's design size each way.
    RestoreWindowPlace(w, place, QSize(window.DesignWidth() / 3, window.DesignHeight() / 3));
}

void rg_VarnixMFCZuJianPeiZhiLei::SaveOrLoadEditBox(EditBox& box, const Text& key) {
    const Text fullKey = ResolveKey(&box, kEditBoxPrefix, key, box.Name);
    if (saveMode == 1) {
        WriteText(fullKey, box.ControlGetText());
        return;
    }
    box.ControlSetText(ReadText(fullKey, box.ControlGetText()));
}

void rg_VarnixMFCZuJianPeiZhiLei::SaveOrLoadCheckBox(rg_VarnixXuanZhongKuang1& box, const Text& key) {
    const Text fullKey = ResolveKey(&box, kCheckBoxPrefix, key, box.GetCaption());
    if (saveMode == 1) {
        WriteBool(fullKey, box.Checked != 0);
        return;
    }
    // The box is redrawn only when the stored value differs from the present one.
    const bool checked = ReadBool(fullKey, box.Checked != 0);
    if (checked != (box.Checked != 0)) {
        box.Checked = checked ? 1 : 0;
        box.Redraw();
    }
}

// The entry's key comes from the caption, but the value saved and restored is the button's Name.
void rg_VarnixMFCZuJianPeiZhiLei::SaveOrLoadButton(rg_VarnixAnNiu1& button, const Text& key) {
    const Text fullKey = ResolveKey(&button, kButtonPrefix, key, button.GetCaption());
    if (saveMode == 1) {
        WriteText(fullKey, button.Name);
        return;
    }
    button.Name = ReadText(fullKey, button.Name);
}

// The instance is created and installed as the global configuration on the first call; later calls
// return the same object.
rg_VarnixMFCZuJianPeiZhiLei& ControlStateConfiguration() {
    static rg_VarnixMFCZuJianPeiZhiLei* config = [] {
        // Lives to process exit, as the configuration it replaces does; never written at exit.
        auto* c = new rg_VarnixMFCZuJianPeiZhiLei();
        InstallGlobalConfiguration(c);
        return c;
    }();
    return *config;
}


// Returns false when a long text could not be written; loading returns the result of setting the
// text. Use the same longText for saving and loading, as each form has its own pair of calls.
bool rg_VarnixMFCZuJianPeiZhiLei::SaveOrLoadCodeEditBox(rg_VarnixHuoHuaBianJiKuang1& box, const Text& key,
                                                        bool longText, bool edited) {
    const Text fullKey = ResolveKey(&box, kCodeEditPrefix, key, box.Name);
    if (saveMode == 1) {
        if (longText) {
            // Straight from the editor: a text of hundreds of megabytes is not copied out whole.
            FileResult written = WriteLongText(fullKey, box.CodeEditTextPieces(), saveBatch, edited, saveBatch != nullptr);
            if (written) return true;
            // A result tests true on success, so only the first failure replaces it and later ones
            // don't overwrite that cause.
            if (longTextFailure) longTextFailure = std::move(written);
            return false;
        } else
            WriteText(fullKey, box.CodeEditGetText());
        return true;
    }
    const Text present = box.CodeEditGetText();
    return box.CodeEditSetText(longText ? ReadLongText(fullKey, present) : ReadText(fullKey, present));
}

// content 1 handles the text. content 0 handles the colour when ColourMode is above 0, else the
// selected index; other values do nothing. Text and colour add their own suffix to the key, so the
// entries of one box don't collide.
void rg_VarnixMFCZuJianPeiZhiLei::SaveOrLoadComboBox(rg_VarnixZuGeKuang1& combo, const Text& key, int32_t content) {
    const Text title = combo.GetTitle();
    const Text fullKey = ResolveKey(&combo, kComboBoxPrefix, key, title.empty() ? combo.Name : title);
    if (content == 1) {
        const Text textKey = fullKey + u".内容";
        if (saveMode == 1)
            WriteText(textKey, combo.GetText());
        else
            combo.SelectText(ReadText(textKey, combo.GetText()));
        return;
    }
    if (content != 0) return;
    if (combo.ColourMode > 0) {
        const Text colourKey = fullKey + u".颜色";
        if (saveMode == 1)
            WriteInt(colourKey, combo.GetColourValue());
        else
            combo.SetColourValue(ReadInt(colourKey, combo.GetColourValue()));
        return;
    }
    int32_t index = combo.GetSelectedIndex();
    // An index past the last item is treated as no selection: 7 in a list of 5 items is saved as
    // -1, and is also the fallback when loading.
    if (index >= combo.ItemCount()) index = -1;
    if (saveMode == 1) {
        WriteInt(fullKey, index);
        return;
    }
    combo.SelectIndex(ReadInt(fullKey, index));
}

void rg_VarnixMFCZuJianPeiZhiLei::SaveOrLoadTabSelector(rg_VarnixXuanZeGa3& tabs, const Text& key) {
    const Text fullKey = ResolveKey(&tabs, kTabSelectorPrefix, key, tabs.Name);
    int32_t index = tabs.SelectedIndex;
    if (index >= tabs.CellCount()) index = -1;
    if (saveMode == 1) {
        WriteInt(fullKey, index);
        return;
    }
    // Assigning the index only changes the field, so a selector that has a window is laid out
    // again to show it.
    tabs.SelectedIndex = ReadInt(fullKey, index);
    if (tabs.HasWindow()) tabs.RelayoutAndSelect(nullptr, 0);
}
