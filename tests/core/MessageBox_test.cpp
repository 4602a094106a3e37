#include "base/core/MessageBox.h"
#include "base/core/PlatformHooks.h"

#include <gtest/gtest.h>

// Without a window layer nothing is shown and the answer agrees to nothing.
TEST(MessageBox, WithoutHandlerAnswersLikeADismissedBox) {
    const struct {
        int32_t flags;
        int32_t expected;
    } cases[] = {
        {MB_OK | MB_ICONINFORMATION, IDOK},
        {MB_OKCANCEL, IDCANCEL},
        {MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONWARNING, IDNO},
    };
    ScopedPlatformHooks noWindowLayer(PlatformHooks{});
    for (const auto& c : cases)
        EXPECT_EQ(ShowMessageBox(T("正文"), c.flags, T("信息:")), c.expected) << c.flags;
}
