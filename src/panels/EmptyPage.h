// rg_MoMianBanLei: the page of type 13, which has no settings; it only says so.
#pragma once

#include "base/ui/StandardControls.h"
#include "panels/PageFrame.h"

class rg_MoMianBanLei : public Object<rg_MoMianBanLei, PageFrame> {
  public:
    static constexpr int32_t kType = kNoneType;

    Label notice;

    int32_t FunctionType() const override { return kType; }
    void InitChildren() override;

    ZT_OBJECT(, rg_MoMianBanLei, notice)

  protected:
    // It binds no events, so creating it loads nothing.
    bool HandlesCreated() const override { return false; }
};
