// The main() of a test program that needs Qt's event loop but no windows: a QCoreApplication whose
// events the core's message pump handles. The ThreadSanitizer build runs the notice tests this way,
// without building the window layer.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include "base/core/PlatformHooks.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    PlatformHooks hooks;
    hooks.pumpMessages = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
    InstallPlatformHooks(std::move(hooks));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
