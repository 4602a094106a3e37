#include "windows/MainWindow.h"

#include <QString>

#include "base/ui/Dpi.h"

rg_ZhuChuangKouLei::rg_ZhuChuangKouLei() : QWidget(nullptr, Qt::Window) {
    const Text caption = InitialCaption();
    setWindowTitle(QString::fromUtf16(caption.data(), static_cast<qsizetype>(caption.size())));
    // Sizable frame with title bar, system menu, minimize and maximize buttons.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    resize(DesignWidth(), DesignHeight());
}

rg_ZhuChuangKouLei::~rg_ZhuChuangKouLei() {
    // First, so that no handler of this window runs while its parts are taken down.
    eventTarget_.Detach();
}

Text rg_ZhuChuangKouLei::InitialCaption() {
    return T(
        "Varnix·Zeltrac v[版本名称] - 支持拖放文件或文件夹到批量处理按钮 "
        "；拖放文件到【预览原文】获取路径列表，"
        "按住Ctrl键拖放可以获取文件名列表");
}

int rg_ZhuChuangKouLei::DesignWidth() const {
    return ScaleDesignValue(kDesignWidth);
}
int rg_ZhuChuangKouLei::DesignHeight() const {
    return ScaleDesignValue(kDesignHeight);
}
