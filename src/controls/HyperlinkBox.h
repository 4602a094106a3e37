// HyperlinkBox: a one-line link caption. A left-button press raises LeftDown; a URL link then opens
// its target (http and https only, through the shell hook) and shows its visited colour. The colour
// follows the pointer (hover) and the visited state.
#pragma once

#include <cstdint>

#include "base/ui/Control.h"

class HyperlinkBox : public Object<HyperlinkBox, Control> {
  public:
    Text Caption;
    Text Target;          // the address a URL link opens; empty: none
    int32_t UrlLink = 0;  // 1: a press opens Target
    int32_t NormalColour = 0xFF0000, VisitedColour = 0x800080, HoverColour = 0x0000FF;  // 0xBBGGRR
    int32_t BackColour = 0xFFFFFF;
    int32_t Visited = 0;
    int32_t Hover = 0;

    void SetCaption(const Text& caption);
    void SetColours(int32_t normal, int32_t visited, int32_t hover);
    void SetBackColour(int32_t colour);
    void SetTarget(const Text& target, bool urlLink);

    ZT_OBJECT(, HyperlinkBox, Caption, Target, UrlLink, NormalColour, VisitedColour, HoverColour, BackColour, Visited)

  protected:
    QWidget* MakeWindow(QWidget* parent) override;
    void OnWindowCreated() override;
    bool HandleWindowEvent(QEvent* event) override;

  private:
    void ApplyLook();
};
