/*
 * Checks the page for blank lines, spaces and indents: its captions and defaults, the link between
 * its controls and the settings, and the behaviour of its three option groups under a click. Each
 * test fixes the DPI factor before it creates the page through the fixture.
 */
#include "panels/BlankLinesPage.h"

#include <gtest/gtest.h>

#include "PageChecks.h"
#include "support/ScopedDpi.h"


TEST(BlankLinesPageTest, GroupsInAppendOrderAndDefaults) {
    // The factor is pinned before the page is laid out, because the position checked below is in
    // pixels.
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<rg_KongHangMianBanLei>(kBlankLineType);
    EXPECT_EQ(Captions(page.blankLineGroup), (std::vector<Text>{u"不处理空行", u"删除空行", u"保持间隔一行"}));
    EXPECT_EQ(Captions(page.spaceGroup),
              (std::vector<Text>{u"不处理空格", u"删除空格", u"删除首尾空格", u"删除首空格", u"删除尾空格"}));
    EXPECT_EQ(Captions(page.indentGroup),
              (std::vector<Text>{u"不处理缩进", u"2个半角", u"4个半角", u"8个半角", u"2个全角", u"4个全角", u"2个&nbsp;",
                                 u"4个&nbsp;", u"1个Tab符"}));
    EXPECT_EQ(page.逐行处理.Checked, 1);
    EXPECT_EQ(page.加入段落标签.Checked, 0);
    // The first option of each group means "do nothing". It is the one checked at the start and
    // has its own text colour.
    for (auto* box : {&page.不处理空行, &page.不处理空格, &page.不处理缩进}) {
        EXPECT_EQ(box->Checked, 1);
        EXPECT_EQ(box->TextNormal, 0xC06000);
    }
    EXPECT_EQ(page.逐行处理.ControlId(), 101);
    EXPECT_EQ(page.加入段落标签.ControlId(), 119);
    EXPECT_EQ(page.不处理缩进.ControlGetTop(), 120);

    rg_PaiBanGongNeng entry;
    // Nothing was loaded or clicked, so what the page writes must equal settings that were just
    // constructed.
    page.ReadEntry(entry);
    EXPECT_EQ(entry.blankLineSettings.Equals(rg_KongHangGongNeng{}), true) << "the page shows the defaults";
}

TEST(BlankLinesPageTest, EveryFieldBoundOnceAndRoundTrip) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<rg_KongHangMianBanLei>(kBlankLineType);
    ExpectEveryFieldBoundOnce<rg_KongHangGongNeng>(page.Bindings());
    ExpectRandomRoundTrip<rg_KongHangGongNeng>(page, 14);
}

TEST(BlankLinesPageTest, AClickKeepsOneOptionPerGroup) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    f.area.show();
    auto& page = f.Show<rg_KongHangMianBanLei>(kBlankLineType);
    page.删除首空格.OnClick(3);
    page.删除首空格.OnButtonUp(3);
    // The index is the place in the append order, counted from 0: 删除首空格 is the fourth caption of
    // its group. Checking it must also clear the option that was checked before.
    EXPECT_EQ(page.spaceGroup.GetSelectedIndex(), 3);
    EXPECT_EQ(page.不处理空格.Checked, 0);
    EXPECT_EQ(page.不处理空行.Checked, 1) << "other groups keep theirs";
}
