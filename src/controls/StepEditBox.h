// StepEditBox: a one-line edit field with two small step arrows at its right end, drawn like the
// scroll bar's end boxes. A click on an arrow steps the leading number of the text by one between a
// lowest and a highest value; held down, the arrow repeats. Typing stays free, so a typed "-1" or any
// other text stays as typed until an arrow is used.
#pragma once

#include "base/ui/StandardControls.h"

class StepEditBox : public Object<StepEditBox, EditBox> {
  public:
    static constexpr int32_t kRepeatDelayMs = 300;
    static constexpr int32_t kRepeatIntervalMs = 50;

    int32_t StepMinimum = 0;
    int32_t StepMaximum = 100;
    int32_t Centred = 1;      // the text centred, else left-aligned
    int32_t ArrowWidth = 12;  // 96-dpi units

    // The number of the text plus delta (up: 1, down: -1), kept inside the limits, as the new text.
    void Step(int32_t delta);

    ZT_OBJECT(, StepEditBox, StepMinimum, StepMaximum, Centred, ArrowWidth)

  protected:
    void OnWindowCreated() override;
};

// The text after a step: the leading number of text (0 without one) plus delta, kept inside low-high.
Text SteppedNumberText(const Text& text, int32_t delta, int32_t low, int32_t high);
