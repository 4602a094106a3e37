// The frame every custom-drawn control shares: its class record, copies, stream form and equality come
// from its member list (base part first); it reports its design size in 96-dpi units scaled by the DPI
// factor; its InitChildren starts with PrepareChildren (container option, margins, BindEvents) and
// makes its children with CreateChild, which numbers them from 101.
//
//     class rg_Foo : public ControlFrame<rg_Foo> {
//       public:
//         static constexpr int32_t kDesignWidth = 500, kDesignHeight = 350;
//         PaintBox canvas, display;
//         void InitChildren() override {
//             PrepareChildren();
//             CreateChild(canvas, 0, 0, 500, 350);
//             CreateChild(display, 0, 0, 500, 350);
//         }
//         ZT_OBJECT(rg_VarnixMingLingJi_ChuangKouZuJian, rg_Foo, canvas, display)
//     };
//
// Controls compare by identity (a control equals only itself), and copies share the widget. A control
// that binds handlers keeps an EventTargetRef as a member and detaches it first in its destructor, so
// that no handler runs while its children are taken down.
#pragma once

#include "base/ui/Dpi.h"
#include "base/ui/LayoutContainer.h"

template <class Derived, class Base = LayoutContainer>
class ControlFrame : public Object<Derived, Base> {
  public:
    int32_t DesignWidth() const override { return ScaleDesignValue(Derived::kDesignWidth); }
    int32_t DesignHeight() const override { return ScaleDesignValue(Derived::kDesignHeight); }
};
