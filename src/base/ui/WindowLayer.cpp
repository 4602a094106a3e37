#include "base/ui/WindowLayer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>

#include "base/core/MessagePump.h"
#include "base/ui/Dpi.h"
#include "base/ui/Fonts.h"
#include "base/ui/MessageBoxes.h"
#include "base/ui/ThreadTimers.h"

void PrepareQtPlatform(bool forTests) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", forTests ? "offscreen" : "xcb");
}

void StartWindowLayer() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        SetDpiFactor(DpiFactorForLogicalDpi(screen->logicalDotsPerInchY()));
    }
    InstallFontSubstitutions();
    SetMessagePumpHook([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
    InstallQtMessageBox();
    InstallQtThreadTimers();
}
