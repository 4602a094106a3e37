// Set-up steps the settings pages share beside PageControls.h: a combo box from its title, list text
// and first row; a check box from its caption and state; an icon button in the small font; whether a
// custom-drawn button is usable; a list text from its lines.
#pragma once

#include <initializer_list>

#include "controls/Button.h"
#include "controls/CheckBox.h"
#include "controls/ComboBox.h"
#include "panels/PageControls.h"

void SetUpPageCombo(rg_VarnixZuGeKuang1& combo, const Text& title, const Text& listText, int32_t selected,
                    int32_t style);
void SetUpPageBox(rg_VarnixXuanZhongKuang1& box, const Text& caption, bool checked = false);
// No caption, the picture of the resource (drawn at size x size units; 0: at the line height), the
// small font; a white normal-state background and frame when asked, inner margin 0 when asked.
void SetUpIconButton(rg_VarnixAnNiu1& button, int32_t resource, int32_t size, bool white, bool noMargin);
// Whether a custom button or check box is usable (SetButtonUsable).
bool ButtonEnabled(const rg_VarnixAnNiu1& button);
// The lines joined by CR LF.
Text ListLines(std::initializer_list<const char16_t*> lines);
