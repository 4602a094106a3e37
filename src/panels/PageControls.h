// Small set-up steps the settings pages share for their custom-drawn buttons and check boxes.
#pragma once

#include "controls/CheckBox.h"

// A button with a picture from the program's resources drawn at width x height (96-dpi units); an
// empty caption leaves the caption alone. ReloadStateImages renders the picture once the button exists.
void SetUpPictureButton(rg_VarnixAnNiu1& button, int32_t resource, int32_t width, int32_t height,
                        const Text& caption);
// A custom button or check box in its normal state, or in its disabled state (3), in which it ignores
// clicks; redrawn when the state changes.
void SetButtonUsable(rg_VarnixAnNiu1& button, bool usable);
// A custom check box with its caption and check state (not in an option group).
void SetUpCheckBox(rg_VarnixXuanZhongKuang1& box, const Text& caption, bool checked);
