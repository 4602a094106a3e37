/*
 * Small set-up helpers that put controls and list texts into a known starting state. They only set
 * values on the controls passed in and keep nothing themselves.
 */
#include "panels/PageSetup.h"

namespace {

constexpr char16_t kIconFont[] = u"微软雅黑, 9, 0, 0, 0, 0, 0";

}  // namespace

void SetUpPageCombo(rg_VarnixZuGeKuang1& combo, const Text& title, const Text& listText, int32_t selected,
                    int32_t style) {
    // The list goes in before the index, because the index refers to its rows.
    combo.SetTitle(title);
    combo.Style = style;
    combo.SetListText(listText);
    combo.SelectIndex(selected);
}

void SetUpPageBox(rg_VarnixXuanZhongKuang1& box, const Text& caption, bool checked) {
    box.SetCaption(caption);
    box.Checked = checked ? 1 : 0;
}

void SetUpIconButton(rg_VarnixAnNiu1& button, int32_t resource, int32_t size, bool white, bool noMargin) {
    SetUpIconButton(button, resource, size, Text());
    button.SetFontText(kIconFont);
    if (white) button.BackNormal = button.BorderNormal = 0xFFFFFF;
    if (noMargin) button.Margin = 0;
}

bool ButtonEnabled(const rg_VarnixAnNiu1& button) {
    return button.State != rg_VarnixAnNiu1::kDisabled;
}

Text ListLines(std::initializer_list<const char16_t*> lines) {
    Text t;
    for (const char16_t* line : lines) {
        // The break goes in only once there is text: "a", "b" gives "a", CR LF, "b", while empty
        // lines at the start leave no trace.
        if (!t.empty()) t += u"\r\n";
        t += line;
    }
    return t;
}
