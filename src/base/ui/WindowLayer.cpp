#include "base/ui/WindowLayer.h"

#include <QtGlobal>

#include "base/core/PlatformHooks.h"
#include "base/ui/DesktopHooks.h"
#include "base/ui/Fonts.h"

void PrepareQtPlatform(bool forTests) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", forTests ? "offscreen" : "xcb");
}

void StartWindowLayer() {
    InstallFontSubstitutions();
    InstallPlatformHooks(DesktopHooks());
}
