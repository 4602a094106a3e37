// rg_VarnixXuanZhongKuang1: the check box, a button in check mode with its mark before the caption;
// rg_VarnixXuanZhongKuangChanXuanLei1: an option group, a list of buttons of which one is checked.
#pragma once

#include <cstdint>
#include <vector>

#include "controls/Button.h"

class rg_VarnixXuanZhongKuang1 : public ControlFrame<rg_VarnixXuanZhongKuang1, rg_VarnixAnNiu1> {
  public:
    rg_VarnixXuanZhongKuang1();

    // Binds the owner's mouse-move handler (x, y, modifier bits).
    void ConnectMouseMove(const EventTargetRef& receiver,
                          std::function<int(rg_VarnixAnNiu1&, int32_t, int32_t, int32_t)> handler);

    ZT_OBJECT(rg_VarnixMingLingJi_ChuangKouZuJian, rg_VarnixXuanZhongKuang1)
};

class rg_VarnixXuanZhongKuangChanXuanLei1 : public Object<rg_VarnixXuanZhongKuangChanXuanLei1> {
  public:
    std::vector<rg_VarnixAnNiu1*> Members;  // not owned

    // A radio-style member was clicked: the group, the member and its index (-1 when not a member).
    EventBinding<rg_VarnixXuanZhongKuangChanXuanLei1&, rg_VarnixAnNiu1&, int32_t> SelectionChanged;

    // Appends the button and makes this its group.
    void AddMember(rg_VarnixAnNiu1& button);
    // Every member's Checked becomes (member is button); changed members are redrawn. Null: nothing.
    // No event.
    void SelectButton(rg_VarnixAnNiu1* button);
    // SelectButton of the member at index; nothing for an empty group or an index outside it.
    void SelectIndex(int32_t index);
    // The first checked member's index; 0 when none is checked.
    int32_t GetSelectedIndex() const;
    int32_t IndexOf(const rg_VarnixAnNiu1* button) const;

    ZT_OBJECT(rg_VarnixMingLingJi_ChuangKouZuJian, rg_VarnixXuanZhongKuangChanXuanLei1, Members)
};
