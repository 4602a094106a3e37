#include "panels/ReplacePage.h"

#include <gtest/gtest.h>

#include <QTest>

#include "../controls/ControlHost.h"
#include "PageChecks.h"
#include "panels/ReplacePageData.h"
#include "support/EventWait.h"
#include "support/ScopedDpi.h"

namespace {

constexpr intptr_t kGotoPos = 2025;  // the editor's "move the caret" message

// The option column's names in placing order, as the visibility flags list them.
const char16_t* const kOptionNames[9] = {u"分隔符", u"替换次数", u"替换目标", u"替换组合", u"极速模式",
                                          u"空白用首个", u"忽略大小写", u"全局匹配", u"匹配多行"};

Text ShownOptions(rg_TiHuanMianBanLei& page) {
    Text out;
    const auto options = page.OptionControls();
    for (size_t i = 0; i < options.size(); ++i)
        if (options[i]->ControlIsVisible()) out += Text(kOptionNames[i]) + u" ";
    return out;
}

}  // namespace

TEST(ReplacePageTest, EveryFieldBoundOnceAndRoundTrip) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<rg_TiHuanMianBanLei>(kReplaceType);
    ExpectEveryFieldBoundOnce<rg_TiHuanGongNeng>(page.Bindings());
    ExpectRandomRoundTrip<rg_TiHuanGongNeng>(page, 0);
}

TEST(ReplacePageTest, EngineLayoutTable) {
    struct Case {
        int32_t engine;
        const char16_t* shown;
        bool oneBox;
    };
    const Case cases[] = {
        {0, u"分隔符 替换次数 极速模式 空白用首个 忽略大小写 ", false},
        {1, u"分隔符 替换目标 替换组合 ", false},
        {2, u"忽略大小写 全局匹配 匹配多行 ", false},
        {3, u"替换次数 匹配多行 ", false},
        {4, u"忽略大小写 ", false},
        {5, u"替换次数 忽略大小写 ", false},
        {6, u"", false},
        {7, u"", true},
        {8, u"", false},
        {9, u"", true},
    };
    for (double factor : {1.0, 1.5}) {
        ScopedDpiFactor dpi(factor);
        PageFixture f;
        f.area.show();
        auto& page = f.Show<rg_TiHuanMianBanLei>(kReplaceType);
        const int32_t m = int32_t(10 * factor);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "engine " << c.engine << " at " << factor);
            page.RefreshOptionStates(page.EngineBoxes()[size_t(c.engine)], 0);
            EXPECT_EQ(page.engineGroup.GetSelectedIndex(), c.engine);
            EXPECT_EQ(ToUtf8(ShownOptions(page)), ToUtf8(c.shown));
            EXPECT_EQ(page.替换成框.ControlIsVisible(), !c.oneBox);
            EXPECT_EQ(page.预设.ControlIsVisible(), c.engine == 2 || c.engine == 3);
            // Columns of three rows from the options frame's left edge.
            int32_t k = 0, shown = 0;
            for (Control* o : page.OptionControls()) shown += o->ControlIsVisible() ? 1 : 0;
            const int32_t x0 = page.选项标签.ControlGetLeft() + m;
            for (Control* o : page.OptionControls()) {
                if (!o->ControlIsVisible()) continue;
                EXPECT_EQ(o->ControlGetLeft(), x0 + (k / 3) * (page.comboWidth + m));
                if (shown <= 3) {
                    EXPECT_EQ(o->ControlGetLeft() + o->ControlGetWidth(), page.designWidth - m);
                }
                ++k;
            }
            if (c.oneBox) {
                EXPECT_GT(page.欲替换框.ControlGetWidth(), page.labelWidth) << "the one box takes the room";
            }
        }
    }
}

TEST(ReplacePageTest, PresetAndSyntaxInsertAtTheCaret) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<rg_TiHuanMianBanLei>(kReplaceType);
    const auto& presets = PresetExpressions();
    size_t item = 0;
    while (presets[item].IsSection()) ++item;
    // The list's first line is its separator line, not a row.
    int32_t row = -1;
    for (int32_t i = 0; i < page.预设表达式.ItemCount(); ++i)
        if (page.预设表达式.GetItemText(i).find(presets[item].expression) != Text::npos) {
            row = i;
            break;
        }
    ASSERT_GE(row, 0);
    page.欲替换框.CodeEditSetText(u"ab");
    page.欲替换框.SendScintilla(kGotoPos, 1);
    page.预设表达式.SelectIndex(row);
    page.OnComboItemChosen(page.预设表达式);
    EXPECT_EQ(ToUtf8(page.欲替换框.CodeEditGetText()), ToUtf8(u"a" + presets[item].expression + u"b"));

    const SyntaxRow& syntax = SyntaxRows().front();
    page.欲替换框.CodeEditSetText(u"xy");
    page.欲替换框.SendScintilla(kGotoPos, 2);
    page.正则语法.SelectIndex(0);
    page.OnComboItemChosen(page.正则语法);
    EXPECT_EQ(ToUtf8(page.欲替换框.CodeEditGetText()), ToUtf8(u"xy" + syntax.token));
}

// Resting on 预设 or 语法 shows its popup over the button; moving onto the popup keeps it; the hover
// source's clock hides it once the (fake) cursor is outside, unless its list is open; closing the
// list hides it.
TEST(ReplacePageTest, HoverPopupsFollowTheHoverSource) {
    ScopedDpiFactor dpi(1.0);
    FakePointer pointer;
    PageFixture f;
    f.area.show();
    auto& page = f.Show<rg_TiHuanMianBanLei>(kReplaceType);
    page.RefreshOptionStates(&page.正则, 0);
    ASSERT_TRUE(page.预设.ControlIsVisible());
    const auto shown = [](rg_VarnixZuGeKuang1& c) { return c.Window()->isVisible(); };
    const int32_t m = 10;
    const struct {
        rg_VarnixAnNiu1& button;
        rg_VarnixZuGeKuang1& popup;
        rg_VarnixZuGeKuang1& other;
    } cases[] = {{page.预设, page.预设表达式, page.正则语法}, {page.语法, page.正则语法, page.预设表达式}};
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.button.GetCaption()));
        ASSERT_FALSE(shown(c.popup));
        pointer.cursor = {300, 300};
        SendMouse(c.button.DisplayBox, QEvent::MouseMove, Qt::NoButton, {5, 5});
        ASSERT_TRUE(shown(c.popup));
        EXPECT_FALSE(shown(c.other));
        EXPECT_EQ(c.popup.ControlGetLeft(), c.button.ControlGetLeft());
        EXPECT_EQ(c.popup.ControlGetTop(), c.button.ControlGetTop());
        EXPECT_EQ(c.popup.ControlGetWidth(), page.designWidth - m - c.button.ControlGetLeft());

        // Onto the popup, which now lies over the button: it stays while the cursor is inside it.
        pointer.cursor = {302, 302};
        SendMouse(c.popup.Face, QEvent::MouseMove, Qt::NoButton, {7, 7});
        EXPECT_EQ(page.hoverTracker.Tracked, &c.popup);
        QTest::qWait(3 * rg_VarnixYiRuYiChuShiJianLei::kTickMs);
        EXPECT_TRUE(shown(c.popup));

        // With its list open the popup outlives the cursor's leaving; closing the list hides it.
        c.popup.TogglePopup();
        ASSERT_EQ(c.popup.Open, 1);
        pointer.cursor = {2000, 2000};
        QTest::qWait(3 * rg_VarnixYiRuYiChuShiJianLei::kTickMs);
        EXPECT_TRUE(shown(c.popup));
        c.popup.CloseListWithoutChoice();
        EXPECT_EQ(c.popup.Open, 0);
        EXPECT_FALSE(shown(c.popup));

        // Shown again and left with the list closed: the clock hides it.
        pointer.cursor = {300, 300};
        SendMouse(c.button.DisplayBox, QEvent::MouseMove, Qt::NoButton, {5, 5});
        ASSERT_TRUE(shown(c.popup));
        SendMouse(c.popup.Face, QEvent::MouseMove, Qt::NoButton, {7, 7});
        pointer.cursor = {2000, 2000};
        EXPECT_TRUE(QTest::qWaitFor([&] { return !shown(c.popup); }, kEventWaitMs));
    }
    // Other buttons open nothing.
    SendMouse(page.帮助.DisplayBox, QEvent::MouseMove, Qt::NoButton, {5, 5});
    EXPECT_FALSE(shown(page.预设表达式));
    EXPECT_FALSE(shown(page.正则语法));
}
