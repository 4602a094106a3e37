#include "base/ui/ProgramApplication.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "base/core/MessageBox.h"
#include "base/core/PlatformHooks.h"

namespace {

// In the death test's own process: a handler run by the event loop throws `error`; the settings'
// save step and the message box note themselves on standard error; the loop's code ends the process.
template <class Error>
[[noreturn]] void HandlerThrows(Error error) {
    ScopedPlatformHooks boxes([](PlatformHooks& h) {
        h.messageBox = [](const Text& text, int32_t, const Text& caption, void*) {
            std::fprintf(stderr, "box %s: %s\n", ToUtf8(caption).c_str(), ToUtf8(text).c_str());
            return IDOK;
        };
    });
    SetSaveOnUnhandledException([] { std::fputs("saved\n", stderr); });
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [error] {
        DeliverGuarded([&]() -> bool { throw error; });
    });
    std::exit(loop.exec());
}

}  // namespace

TEST(ProgramApplication, AnExceptionOutOfAHandlerSavesReportsAndEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(HandlerThrows(std::bad_alloc()), testing::ExitedWithCode(255), "saved\nzeltrac: out of memory\n");
    EXPECT_EXIT(HandlerThrows(std::runtime_error("坏了")), testing::ExitedWithCode(1),
                "saved\nzeltrac: 坏了\nbox 运行时异常: 程序在运行时抛出了未被管理的异常\n");
}
