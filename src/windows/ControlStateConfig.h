// rg_VarnixMFCZuJianPeiZhiLei: the configuration the program keeps its settings in, with one
// operation per kind of control that stores the control's state in the current section or restores
// the control from it. saveMode decides the direction for a whole series of calls.
//
// Keys: a given key K gives prefix + K; an empty key gives prefix + the control's name as it is at
// the first such call (caption, title or name), which is then kept for the control, so a later call
// finds the same key even after the caption changed.
#pragma once

#include <QRect>
#include <QSize>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "engine/Config.h"

class Control;
class Form;
class QWidget;
class EditBox;
class rg_VarnixAnNiu1;
class rg_VarnixXuanZhongKuang1;
class rg_VarnixZuGeKuang1;
class rg_VarnixHuoHuaBianJiKuang1;
class rg_VarnixXuanZeGa3;

// Key prefixes.
inline constexpr char16_t kWindowPositionPrefix[] = u"窗口位置<DPI";
inline constexpr char16_t kEditBoxPrefix[] = u"编辑框";
inline constexpr char16_t kCodeEditPrefix[] = u"Varnix火花编辑框";
inline constexpr char16_t kComboBoxPrefix[] = u"组合框";
inline constexpr char16_t kCheckBoxPrefix[] = u"Varnix选中框";
inline constexpr char16_t kButtonPrefix[] = u"Varnix按钮";
inline constexpr char16_t kTabSelectorPrefix[] = u"Varnix选择夹";

// The DPI factor as the window position keys write it ("%.15G": 1, 1.25, 1.5, 2).
Text DpiFactorKeyText(double factor);

// A stored window position "left,top,width,height,state": pieces trimmed, empty pieces dropped,
// padded with zeros or cut to five. False when there is no piece.
struct StoredWindowPlace {
    int32_t left = 0, top = 0, width = 0, height = 0, state = 0;
};
bool ParseWindowPlace(const Text& stored, StoredWindowPlace& place);
// The outer rectangle a restored window gets: inside the available area of the screen that shows most
// of it (shrunk and moved when needed), or, when it lies on no screen now, of the primary screen.
QRect PlaceOnAScreen(const QRect& outer, const std::vector<QRect>& screens, const QRect& primary);
// Whether a stored outer rectangle gives a window worth restoring: at least `minimum` in both directions
// (as far as the largest screen allows) and overlapping one of the screens' available areas. A window
// that is not keeps the default size and place it was made with.
bool StoredPlaceUsable(const QRect& outer, const std::vector<QRect>& screens, const QSize& minimum);

class rg_VarnixMFCZuJianPeiZhiLei : public Object<rg_VarnixMFCZuJianPeiZhiLei, rg_VarnixPeiZhiLei> {
  public:
    // 1: the operations write the controls' states; 0: they restore the controls.
    int32_t saveMode = 0;
    // Per control (its object's identity) the key found for it without a given key. Not part of the
    // stream form: identities mean nothing in another process.
    std::map<const void*, Text> controlKeyCache;
    // The first side file of a long text that could not be written (or staged) since the last
    // TakeWriteFailure.
    FileResult longTextFailure;
    // While set, the long texts that the SaveOrLoad operations save are staged into this batch (a
    // save of the settings file with its side files, placed Together), so that they land with the
    // settings file or not at all; else each is written to its side file at once.
    SafeWriteBatch* saveBatch = nullptr;

    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixMFCZuJianPeiZhiLei, saveMode)

    // The kept long-text failure (success when none), which is then forgotten.
    FileResult TakeWriteFailure() { return std::exchange(longTextFailure, FileResult::Success()); }

    void SaveOrLoadWindowPosition(Form& window, const Text& key);
    void SaveOrLoadEditBox(EditBox& box, const Text& key);
    void SaveOrLoadCheckBox(rg_VarnixXuanZhongKuang1& box, const Text& key);
    // The button's name text.
    void SaveOrLoadButton(rg_VarnixAnNiu1& button, const Text& key);
    // The box's text; longText: in the section's side file for long texts. Loading, false when the box
    // refused the text read (past its limits: it keeps its own). Saving, false when the side file
    // could not be written; `edited` as WriteLongText takes it.
    bool SaveOrLoadCodeEditBox(rg_VarnixHuoHuaBianJiKuang1& box, const Text& key, bool longText,
                               bool edited = false);
    // content 1: the current text (key + ".内容"); 0: the selected index (-1 beyond the last item), or
    // for a colour-choice combo its colour (key + ".颜色"). Other values: nothing.
    void SaveOrLoadComboBox(rg_VarnixZuGeKuang1& combo, const Text& key, int32_t content);
    // The selected cell (-1 beyond the last cell).
    void SaveOrLoadTabSelector(rg_VarnixXuanZeGa3& tabs, const Text& key);

    // The full key of a control (see the top of the file).
    Text ResolveKey(const void* control, const Text& prefix, const Text& key, const Text& nameNow);
};

// The global configuration of the program as this class: installed as GlobalConfiguration() by
// the first call (main() calls it before start-up loads the settings file).
rg_VarnixMFCZuJianPeiZhiLei& ControlStateConfiguration();
