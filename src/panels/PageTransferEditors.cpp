// The combo box and code edit box side of the page transfer.
#include "controls/ComboBox.h"
#include "panels/PageTransfer.h"
#include "views/ProgramCodeEditBox.h"

void LoadComboText(rg_VarnixZuGeKuang1& combo, const Text& value) {
    combo.SelectText(value);
}

// A drop list that was given a text none of its rows holds (a hand-edited file, a scheme) selects
// nothing and keeps that text, so it is written back unchanged rather than as an empty text.
Text ComboText(const rg_VarnixZuGeKuang1& combo) {
    if (combo.Style == rg_VarnixZuGeKuang1::kStyleDropList && combo.GetSelectedIndex() < 0)
        return combo.EditPart.ControlGetText();
    return combo.GetText();
}

// An index outside the rows selects nothing; the box then reads back as -1.
void LoadComboIndex(rg_VarnixZuGeKuang1& combo, int32_t index) {
    combo.SelectIndex(index);
}

int32_t ComboChoice(const rg_VarnixZuGeKuang1& combo) {
    return combo.GetSelectedIndex();
}

int32_t ComboItemCount(const rg_VarnixZuGeKuang1& combo) {
    return combo.ItemCount();
}

void LoadCodeText(rg_VarnixHuoHuaBianJiKuang1& box, const Text& value) {
    box.CodeEditSetText(value);
}

Text CodeText(const rg_VarnixHuoHuaBianJiKuang1& box) {
    return box.CodeEditGetText();
}
