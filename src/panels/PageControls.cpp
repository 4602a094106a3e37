#include "panels/PageControls.h"

#include "base/ui/Pictures.h"

void SetUpPictureButton(rg_VarnixAnNiu1& button, int32_t resource, int32_t width, int32_t height,
                        const Text& caption) {
    button.SourceNormal = LoadResourceData(resource);
    button.PictureWidth = width;
    button.PictureHeight = height;
    if (!caption.empty()) button.SetCaption(caption);
}

void SetButtonUsable(rg_VarnixAnNiu1& button, bool usable) {
    const int32_t state = usable ? rg_VarnixAnNiu1::kNormal : rg_VarnixAnNiu1::kDisabled;
    if (button.State == state) return;
    button.State = state;
    button.Redraw();
}

void SetUpCheckBox(rg_VarnixXuanZhongKuang1& box, const Text& caption, bool checked) {
    box.SetCaption(caption);
    box.Checked = checked ? 1 : 0;
}
