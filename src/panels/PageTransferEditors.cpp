// The combo box and code edit box side of the page transfer. Those controls are not in this build
// yet: the rows that name them load and read nothing.
#include "panels/PageTransfer.h"

void LoadComboText(rg_VarnixZuGeKuang1&, const Text&) {}
Text ComboText(const rg_VarnixZuGeKuang1&) {
    return Text();
}
void LoadComboIndex(rg_VarnixZuGeKuang1&, int32_t) {}
int32_t ComboChoice(const rg_VarnixZuGeKuang1&) {
    return -1;
}
int32_t ComboItemCount(const rg_VarnixZuGeKuang1&) {
    return 0;
}
void LoadCodeText(rg_VarnixHuoHuaBianJiKuang1&, const Text&) {}
Text CodeText(const rg_VarnixHuoHuaBianJiKuang1&) {
    return Text();
}
