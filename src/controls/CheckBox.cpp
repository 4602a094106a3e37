/*
 * Presets a button as a check box and keeps a group of buttons to one checked member. The
 * constructor only sets fields that the button's drawing reads. The group and its buttons point at
 * each other, and selecting by index goes through SelectButton.
 */
#include "controls/CheckBox.h"

rg_VarnixXuanZhongKuang1::rg_VarnixXuanZhongKuang1() {
    // Background and border take the parent background, so the border does not show.
    CheckMode = 1;
    CheckStyle = 2;
    Centred = 0;
    Margin = 0;
    BackNormal = BackHover = BackPressed = BackDisabled = kButtonFaceColour;
    BorderNormal = BorderHover = BorderPressed = BorderDisabled = kButtonFaceColour;
}

void rg_VarnixXuanZhongKuang1::ConnectMouseMove(
    const EventTargetRef& receiver, std::function<int(rg_VarnixAnNiu1&, int32_t, int32_t, int32_t)> handler) {
    MouseMoved.Bind(receiver, std::move(handler));
}

// Only the address is kept, so the button must outlive its use by the group. A repeated button is
// added again.
void rg_VarnixXuanZhongKuangChanXuanLei1::AddMember(rg_VarnixAnNiu1& button) {
    Members.push_back(&button);
    button.Group = this;
}

// A button outside the group unchecks all members. Checked is compared as true or false, so a
// selected member already at 2 keeps that value.
void rg_VarnixXuanZhongKuangChanXuanLei1::SelectButton(rg_VarnixAnNiu1* button) {
    if (!button) return;
    for (rg_VarnixAnNiu1* member : Members) {
        if (!member) continue;
        const int32_t checked = member == button ? 1 : 0;
        if ((member->Checked != 0) != (checked != 0)) {
            member->Checked = checked;
            member->Redraw();
        }
    }
}

void rg_VarnixXuanZhongKuangChanXuanLei1::SelectIndex(int32_t index) {
    if (index < 0 || size_t(index) >= Members.size()) return;
    SelectButton(Members[size_t(index)]);
}

// A result of 0 can therefore also mean that nothing is checked.
int32_t rg_VarnixXuanZhongKuangChanXuanLei1::GetSelectedIndex() const {
    for (size_t i = 0; i < Members.size(); ++i)
        if (Members[i] && Members[i]->Checked) return int32_t(i);
    return 0;
}

int32_t rg_VarnixXuanZhongKuangChanXuanLei1::IndexOf(const rg_VarnixAnNiu1* button) const {
    for (size_t i = 0; i < Members.size(); ++i)
        if (Members[i] == button) return int32_t(i);
    return -1;
}
