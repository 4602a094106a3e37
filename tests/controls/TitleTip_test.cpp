/*
 * Checks how a tip message and an optional waiting time are appended to the main window's caption,
 * and what is reported when no window is set. The window pointer and the title saved by the first
 * call outlive a single call, so the tests share them and the fixture resets them. The window
 * needs its caption before the first SetTitleTip, because later tips are built from the saved
 * title.
 */
#include "controls/TitleTip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlHost.h"

namespace {

// Forgets the saved title on both sides, so no test starts from another's caption.
struct TitleTipFixture {
    TitleTipFixture() { ForgetTitleTipTitle(); }
    ~TitleTipFixture() {
        SetTitleTipMainWindow(nullptr);
        ForgetTitleTipTitle();
    }
};

TEST(TitleTip, TipsFollowTheTitleTakenOnce) {
    TitleTipFixture fixture;
    ControlHost host;
    Control& main = host.form();
    main.ControlSetText(u"排版工具");
    SetTitleTipMainWindow(&main);

    SetTitleTip(u"", u"");
    EXPECT_EQ(main.ControlGetText(), u"排版工具") << "the first call saves the caption and sets it again";
    // The seconds text is pasted in as it stands once it counts as a positive number: " 3秒" keeps
    // its blank and unit, while "0", "-1", "abc" and "0x10" give no waiting part.
    const struct {
        const char16_t* message;
        const char16_t* seconds;
        const char16_t* title;
    } steps[] = {
        {u"正在转换 1/3", u"", u"排版工具 - 正在转换 1/3"},
        {u"正在转换 2/3", u"0", u"排版工具 - 正在转换 2/3"},
        {u"重试", u"5", u"排版工具 - 等待 5 秒后，重试"},
        {u"重试", u"2.5", u"排版工具 - 等待 2.5 秒后，重试"},
        {u"重试", u" 3秒", u"排版工具 - 等待  3秒 秒后，重试"},
        {u"重试", u"-1", u"排版工具 - 重试"},
        {u"重试", u"abc", u"排版工具 - 重试"},
        {u"重试", u"0x10", u"排版工具 - 重试"},
        {u"", u"5", u"排版工具"},
    };
    for (const auto& s : steps) {
        SetTitleTip(s.message, s.seconds);
        EXPECT_EQ(main.ControlGetText(), s.title) << ToUtf8(s.message) << " / " << ToUtf8(s.seconds);
    }
    // The saved title is not refreshed: the window's own new title is overwritten.
    main.ControlSetText(u"新标题");
    SetTitleTip(u"完成", u"");
    EXPECT_EQ(main.ControlGetText(), u"排版工具 - 完成");
    SetTitleTip(u"", u"");
    EXPECT_EQ(main.ControlGetText(), u"排版工具");
}

TEST(TitleTip, WithoutAMainWindowItSaysSoEveryTime) {
    TitleTipFixture fixture;
    std::vector<std::string> boxes;
    ScopedPlatformHooks hooks([&](PlatformHooks& h) {
        h.messageBox = [&](const Text& text, int32_t flags, const Text& caption, void*) {
            boxes.push_back(ToUtf8(caption) + " " + ToUtf8(text) + " " + std::to_string(flags));
            return 1;
        };
    });
    SetTitleTip(u"正在读取", u"");
    // Clearing a tip needs the window too, so this call reports as well.
    SetTitleTip(u"", u"");
    const std::string expected = "信息: 还没有设置主窗口指针，无法设置标题提示 64";
    EXPECT_EQ(boxes, (std::vector<std::string>{expected, expected}));
}

}  // namespace
