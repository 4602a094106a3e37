#include "controls/InputBox.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>

namespace {

// Runs action once the box's loop is running; a later timer closes a box left open so a failing
// test cannot hang.
void WhileOpen(std::function<void(rg_VarnixShuRuKuangLei&)> action) {
    QTimer::singleShot(0, [action] { action(InputBoxInstance()); });
    QTimer::singleShot(5000, [] {
        if (InputBoxInstance().HasWindow()) InputBoxInstance().CloseWithoutResult();
    });
}

}  // namespace

TEST(InputBoxTest, ConfirmReturnsOneAndTheTextCancelReturnsZero) {
    Text value = u"旧的";
    WhileOpen([](rg_VarnixShuRuKuangLei& box) {
        ASSERT_TRUE(box.HasWindow());
        box.Content.RichEditSetText(u"新的\r\n第二行");
        box.OnButtonClicked(box.确定);
    });
    EXPECT_EQ(RunInputBox(u"旧的", u"请输入", Text(), &value, 0, Text(), Text(), Text()), 1);
    EXPECT_EQ(ToUtf8(value), ToUtf8(u"新的\r\n第二行"));
    EXPECT_FALSE(InputBoxInstance().HasWindow());

    WhileOpen([](rg_VarnixShuRuKuangLei& box) {
        box.Content.RichEditSetText(u"不要");
        box.OnButtonClicked(box.CloseButton);
    });
    EXPECT_EQ(RunInputBox(u"旧的", u"请输入", Text(), &value, 0, Text(), Text(), Text()), 0);
    EXPECT_EQ(ToUtf8(value), ToUtf8(u"新的\r\n第二行")) << "cancel leaves the caller's text";
}

TEST(InputBoxTest, ASecondRunWhileOpenReturnsZeroAtOnce) {
    Text value;
    int32_t second = -1;
    WhileOpen([&second](rg_VarnixShuRuKuangLei& box) {
        Text other = u"x";
        second = RunInputBox(u"", u"", Text(), &other, 0, Text(), Text(), Text());
        box.OnButtonClicked(box.确定);
    });
    EXPECT_EQ(RunInputBox(u"内容", u"", Text(), &value, 0, Text(), Text(), Text()), 1);
    EXPECT_EQ(second, 0);
}

TEST(InputBoxTest, OwnerDestroyedWhileOpenReturnsZero) {
    auto* owner = new QWidget;
    Text value = u"原样";
    WhileOpen([owner](rg_VarnixShuRuKuangLei& box) {
        box.Content.RichEditSetText(u"改了");
        delete owner;
    });
    EXPECT_EQ(RunInputBox(u"原样", u"", Text(), &value, 0, Text(), Text(), Text(), owner), 0);
    EXPECT_EQ(ToUtf8(value), ToUtf8(u"原样"));
    EXPECT_FALSE(InputBoxInstance().HasWindow());
}
