// rg_ZhuChuangKouLei: the program's main window. For now the top-level frame: caption, design size
// and the event target its bindings will point to.
#pragma once

#include <QWidget>

#include "base/core/Events.h"
#include "base/core/Text.h"

class rg_ZhuChuangKouLei : public QWidget {
  public:
    static constexpr int kDesignWidth = 1280;
    static constexpr int kDesignHeight = 720;

    rg_ZhuChuangKouLei();
    ~rg_ZhuChuangKouLei() override;

    // The caption set at construction; "[版本名称]" is filled in by the banner.
    static Text InitialCaption();

    // The design size times the DPI factor, plus 0.5, truncated.
    int DesignWidth() const;
    int DesignHeight() const;

    EventTargetRef& EventTarget() { return eventTarget_; }

  private:
    EventTargetRef eventTarget_;
};
