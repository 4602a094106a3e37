/*
 * Tests the page that edits line-break and punctuation settings, mostly by driving its controls
 * and comparing states and stored values. Settings go in through LoadEntry, typed text, list
 * choices or clicks may change them, and ReadEntry takes them out again. Two groups of controls
 * switch independently: the line-break boxes follow the sentence count found in the operation
 * text, the punctuation controls follow whether 标点操作 is zero. Tests that show a page set the DPI
 * factor before they build their own PageFixture, so no page state passes between them.
 */
#include "panels/LineBreakPunctPage.h"

#include <gtest/gtest.h>

#include "PagePreview.h"
#include "base/ui/ModalServices.h"
#include "support/ScopedDpi.h"

namespace {

// The four line-break options, as one answer: all usable, none usable, or a mixture (-1).
int LineBreakOptionsUsable(rg_HuanHangBiaoDianMianBanLei& page) {
    const bool boxes[] = {Usable(page.标点视为句子), Usable(page.删除原文换行),
                          Usable(page.删原换行时补充句号),
                          page.插入换行.Disabled == 0 && page.插入换行.ControlIsEnabled()};
    int usable = 0;
    for (bool b : boxes) usable += b ? 1 : 0;
    // The -1 equals neither expected value, 0 or 1, so a group that was only partly refreshed
    // fails the comparison.
    return usable == 4 ? 1 : usable == 0 ? 0 : -1;
}

int PunctOptionsUsable(rg_HuanHangBiaoDianMianBanLei& page) {
    const bool boxes[] = {page.更多标点.ControlIsEnabled(), page.忽略内置.ControlIsEnabled(),
                          Usable(page.帮助)};
    int usable = 0;
    for (bool b : boxes) usable += b ? 1 : 0;
    return usable == 3 ? 1 : usable == 0 ? 0 : -1;
}

}  // namespace

TEST(LineBreakPunctPageTest, EveryFieldBoundOnceAndRoundTrip) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<rg_HuanHangBiaoDianMianBanLei>(kLineBreakPunctType);
    // A settings field with no binding row, or with two, fails here, because each ini key must be
    // changed by exactly one row.
    ExpectEveryFieldBoundOnce<rg_HuanHangBiaoDianGongNeng>(page.Bindings());
    // The fixed seed makes a failing round repeatable.
    ExpectRandomRoundTrip<rg_HuanHangBiaoDianGongNeng>(page, 10);
    EXPECT_EQ(page.更多标点.ControlId(), 108);
    EXPECT_EQ(page.忽略内置标签.ControlId(), 112);
    EXPECT_EQ(ToUtf8(page.更多标点.EditCueText()),
              ToUtf8(u"内置了常见标点进行操作，你可以在此补充更多标点，连续输入多个符号不需要分隔"));
}

TEST(LineBreakPunctPageTest, SentenceCountOfTheOperationText) {
    // The expected values give the rule: a hyphen after digits ends the number (4-7 gives 4), a
    // leading one is a sign, and other characters are skipped, so the digits of 12到20 join to
    // 1220. Text without digits gives 0.
    const std::pair<const char16_t*, int32_t> cases[] = {
        {u"无操作", 0},        {u"将4-7个句子", 4}, {u"将5-10个句子", 5}, {u"其它自己填", 0}, {u"", 0},
        {u"每12到20句", 1220}, {u"0-3", 0},         {u"-3", -3},          {u"将 8 个", 8},
    };
    for (auto [text, n] : cases) EXPECT_EQ(LineBreakSentenceCount(text), n) << ToUtf8(text);
}

TEST(LineBreakPunctPageTest, RefreshRulesTable) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    f.area.show();
    auto& page = f.Show<rg_HuanHangBiaoDianMianBanLei>(kLineBreakPunctType);
    EXPECT_EQ(LineBreakOptionsUsable(page), 0) << "无操作 at first";
    EXPECT_EQ(PunctOptionsUsable(page), 0);

    // Typed into the edit part, chosen from the list, and loaded: the same rule.
    const std::pair<const char16_t*, int> typed[] = {
        {u"将4-7个句子", 1}, {u"", 0}, {u"2-3", 1}, {u"其它自己填", 0}, {u"0-5", 0}, {u"将9个句子", 1},
    };
    for (auto [text, usable] : typed) {
        // Setting the text is enough to refresh the boxes; no event is fired by hand here. "0-5"
        // disables them because its count is 0, while "2-3" needs no words around it.
        page.换行操作.EditPart.ControlSetText(text);
        EXPECT_EQ(LineBreakOptionsUsable(page), usable) << "typed " << ToUtf8(text);
    }
    // The order alternates usable and unusable rows, so each step must really change the state
    // left by the one before.
    for (int32_t row : {1, 4, 3, 0}) {
        page.换行操作.SelectIndex(row);
        page.换行操作.EditItemChosen.Fire(page.换行操作);
        EXPECT_EQ(LineBreakOptionsUsable(page), row == 1 || row == 3 ? 1 : 0) << "row " << row;
    }
    // Another sender changes nothing.
    page.RefreshOptionStates(&page.插入换行, 0);
    EXPECT_EQ(LineBreakOptionsUsable(page), 0);

    // Any value but 0 enables the punctuation controls, even 7 and -1, which match no option; both
    // read back as -1.
    const std::pair<int32_t, int> punct[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {7, 1}, {-1, 1}};
    for (auto [stored, usable] : punct) {
        rg_PaiBanGongNeng entry;
        entry.lineBreakPunctSettings.标点操作 = stored;
        // Only the entry with 2 carries a sentence count, so values such as 1 and 3 show
        // punctuation enabled while line breaks stay disabled.
        entry.lineBreakPunctSettings.换行操作 = stored == 2 ? u"将3-9个句子" : u"无操作";
        page.LoadEntry(entry);
        EXPECT_EQ(PunctOptionsUsable(page), usable) << "标点操作 " << stored;
        EXPECT_EQ(LineBreakOptionsUsable(page), stored == 2 ? 1 : 0);
        rg_PaiBanGongNeng back;
        page.ReadEntry(back);
        EXPECT_EQ(back.lineBreakPunctSettings.标点操作, stored >= 0 && stored <= 3 ? stored : -1);
    }
    EXPECT_TRUE(Usable(page.英文文章)) << "英文文章 is never disabled";
}

TEST(LineBreakPunctPageTest, DisabledBoxesKeepTheirChecksAndHelpShowsOnlyForItsButton) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    f.area.show();
    auto& page = f.Show<rg_HuanHangBiaoDianMianBanLei>(kLineBreakPunctType);
    std::vector<InputBoxRequest> shown;
    // The replacement input box records each request and returns at once, so the test never waits
    // for a dialog.
    ScopedModalServices modal(ModalServices{[&](const InputBoxRequest& r, Text&) {
                                                shown.push_back(r);
                                                return 1;
                                            },
                                            {},
                                            {}});
    rg_PaiBanGongNeng entry;
    entry.lineBreakPunctSettings.换行操作 = u"将4-7个句子";
    entry.lineBreakPunctSettings.标点句子 = 1;
    entry.lineBreakPunctSettings.标点操作 = 3;
    page.LoadEntry(entry);

    // A click on a check box changes its own check only.
    page.删除原文换行.OnClick(3);
    page.删除原文换行.OnButtonUp(3);
    EXPECT_EQ(page.删除原文换行.Checked, 1);
    EXPECT_EQ(page.标点视为句子.Checked, 1);
    EXPECT_TRUE(shown.empty());

    // Disabled: clicks are ignored and the checks stay.
    page.换行操作.EditPart.ControlSetText(u"无操作");
    page.标点视为句子.OnClick(3);
    page.标点视为句子.OnButtonUp(3);
    EXPECT_EQ(page.标点视为句子.Checked, 1);
    rg_PaiBanGongNeng back;
    // Reading takes the checks of disabled boxes too, so switching the operation off does not lose
    // the user's choices.
    page.ReadEntry(back);
    EXPECT_EQ(back.lineBreakPunctSettings.标点句子, 1);
    EXPECT_EQ(back.lineBreakPunctSettings.删除原文换行, 1);

    page.帮助.OnClick(3);
    page.帮助.OnButtonUp(3);
    // Must stop the test on failure, since the next lines index the first request.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(ToUtf8(shown[0].title), ToUtf8(u"更多标点"));
    EXPECT_FALSE(shown[0].inputMode);
    EXPECT_EQ(shown[0].content.substr(0, 14), u"已内置常用标点自动转换。如果");
    EXPECT_NE(shown[0].content.find(u"\r\n\r\n这些更多标点，如果是中转英，将从全角转成半角"), Text::npos);
}

TEST(LineBreakPunctPageTest, PreviewThroughThePageEqualsTheIniSection) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    f.Show<rg_HuanHangBiaoDianMianBanLei>(kLineBreakPunctType);
    rg_HuanHangBiaoDianGongNeng stored;
    stored.换行操作 = u"将2-2个句子";
    stored.插入换行数 = u"1-1个";
    stored.标点操作 = 1;
    stored.更多标点 = u"~";
    const Text article = u"第一句. 第二句, 第三句. 第四句~ 第五句.";
    // Equal previews alone would also pass if neither way changed anything, so the result must
    // differ from the article.
    EXPECT_NE(ExpectSamePreviewBothWays(f, kLineBreakPunctType, stored, article).throughPage, article);
}

TEST(LineBreakPunctPageTest, ReviewPictures) {
    for (double factor : {1.0, 1.5}) SavePagePicture<rg_HuanHangBiaoDianMianBanLei>("line-break-punct-page", factor);
}
