// Whether a page control is enabled, one question for every kind of control.
#pragma once

#include "base/ui/StandardControls.h"
#include "controls/ComboBox.h"
#include "panels/PageSetup.h"

inline bool IsEnabled(const rg_VarnixAnNiu1& b) {
    return ButtonEnabled(b);
}
inline bool IsEnabled(const rg_VarnixZuGeKuang1& c) {
    return c.Disabled == 0 && c.ControlIsEnabled();
}
inline bool IsEnabled(const Control& c) {
    return c.ControlIsEnabled();
}
