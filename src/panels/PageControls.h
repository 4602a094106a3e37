// Small pieces the settings pages share: icon buttons, the custom controls' usable look, and the
// clipboard's text for the paste buttons.
#pragma once

#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "base/core/PlatformHooks.h"
#include "base/core/Text.h"
#include "base/ui/PasteText.h"
#include "base/ui/Pictures.h"
#include "controls/Button.h"
#include "controls/CheckBox.h"

// The font of the pages' edit boxes and lists, the font of their small notes, the paste buttons'
// icon, and the colour of the choices that leave the text alone.
inline constexpr char16_t kPageEditFont[] = u"微软雅黑, 11, 0, 0, 0, 0, 0";
inline constexpr char16_t kPageSmallFont[] = u"微软雅黑, 9, 0, 0, 0, 0, 0";
inline constexpr int32_t kPasteIcon = 505;
inline constexpr int32_t kLeaveAloneColour = 0xC06000;

// An icon button without caption: the icon of a resource at size x size design units.
inline void SetUpIconButton(rg_VarnixAnNiu1& b, int32_t resource, int32_t size, const Text& toolTip) {
    b.SourceNormal = LoadResourceData(resource);
    b.PictureWidth = size;
    b.PictureHeight = size;
    if (!toolTip.empty()) b.SetToolTip(toolTip);
}

// A custom button or check box drawn usable (state 0) or disabled (state 3: clicks are ignored and its
// check state stays as it is).
inline void SetButtonUsable(rg_VarnixAnNiu1& b, bool usable) {
    const int32_t state = usable ? rg_VarnixAnNiu1::kNormal : rg_VarnixAnNiu1::kDisabled;
    if (b.State == state) return;
    b.State = state;
    b.Redraw();
}

// The clipboard's text for a 粘贴 button's box, or nothing: a clipboard without text leaves the box
// as it was, and a notice under the button says why.
inline std::optional<Text> PageTextToPaste(Control& button) {
    return TextToPaste(button.Window());
}

// A custom check box (not in an option group) with its caption and check state.
inline void SetUpCheckBox(rg_VarnixXuanZhongKuang1& box, const Text& caption, bool checked) {
    box.SetCaption(caption);
    box.Checked = checked ? 1 : 0;
}

// A row of check boxes whose design rectangles reach over their right neighbours' boxes: each goes
// above the one on its left (and above what was made after them), so that every box shows.
inline void StackLeftToRight(std::initializer_list<Control*> controls) {
    std::vector<Control*> row(controls);
    std::stable_sort(row.begin(), row.end(),
                     [](Control* a, Control* b) { return a->ControlGetLeft() < b->ControlGetLeft(); });
    for (Control* c : row)
        if (QWidget* w = c->Window()) w->raise();
}
