// The main() of a window test program: a QApplication on the offscreen platform with the window
// layer started, and message boxes answered without showing (a test that wants the real box calls
// RunQtMessageBox itself).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "base/core/MessageBox.h"
#include "base/core/PlatformHooks.h"
#include "base/ui/WindowLayer.h"
#include "support/TempFolder.h"

inline int RunQtTests(int argc, char** argv) {
    // Without XDG_RUNTIME_DIR Qt makes a runtime folder in the temporary folder and leaves it there:
    // the tests (and the programs they start) get one of their own, removed at the end.
    std::unique_ptr<TempFolder> runtime;
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        runtime = std::make_unique<TempFolder>();
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime->path.string()));
    }
    PrepareQtPlatform(true);
    QApplication app(argc, argv);
    StartWindowLayer();
    PlatformHooks hooks = *CurrentPlatformHooks();
    hooks.messageBox = [](const Text& text, int32_t typeFlags, const Text& caption, void*) {
        ADD_FAILURE() << "unexpected message box: " << ToUtf8(caption) << ": " << ToUtf8(text);
        return MessageBoxDismissAnswer(typeFlags);
    };
    // A summary with its list goes to the test's message box, unless a test answers the list itself.
    hooks.reportBox = nullptr;
    InstallPlatformHooks(std::move(hooks));
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    StopWindowLayer();
    return result;
}
