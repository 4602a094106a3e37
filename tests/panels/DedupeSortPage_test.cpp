/*
 * Checks the page that removes duplicates and sorts, where two independent groups each enable or
 * disable the options that depend on them. The tests load an entry or click a box and then look at
 * the dependent controls, which must follow in both cases. A disabled control keeps its text or
 * check mark, so switching a group off and on again loses nothing. The last test runs the settings
 * read from the page against the same ones written as an ini section.
 */
#include "panels/DedupeSortPage.h"

#include <gtest/gtest.h>

#include "PageChecks.h"
#include "PagePreview.h"
#include "support/ScopedDpi.h"

namespace {

using DedupePanel = rg_QuChongPaiXuMianBanLei;

// The dedupe options: three field boxes and two check boxes.
void ExpectDedupeOptions(DedupePanel& p, bool enabled) {
    // The field boxes carry a Disabled number that is 1 when they are off, while the check boxes
    // are asked through Usable. Both forms have to agree with the one flag.
    for (auto* field : {&p.去重分隔符, &p.子分隔符, &p.子序号}) EXPECT_EQ(field->Disabled, enabled ? 0 : 1);
    for (auto* box : {&p.删除空行, &p.删除首尾空}) EXPECT_EQ(Usable(*box), enabled);
}

}  // namespace

TEST(DedupeSortPageTest, GroupsDefaultsAndRoundTrip) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<DedupePanel>(kDedupeSortType);
    // The caption's place in its group is the number stored for it: 删除重复 is 1 and 按字符数 is 2, the
    // values the ini section at the end uses.
    EXPECT_EQ(Captions(page.dedupeGroup),
              (std::vector<Text>{u"不去重", u"删除重复", u"提取重复", u"提取非重复"}));
    EXPECT_EQ(Captions(page.sortGroup), (std::vector<Text>{u"不排序", u"按字节数", u"按字符数", u"按文本",
                                                           u"按拼音", u"按数值", u"按指定序号数值"}));
    EXPECT_EQ(page.子序号.GetText(), u"1");
    EXPECT_EQ(page.指定序号.ControlGetText(), u"1");
    EXPECT_EQ(page.从小到大.Checked, 1);
    EXPECT_EQ(page.不去重.TextNormal, 0xC06000);
    EXPECT_EQ(page.去重分隔符.DropButtonHidden, 1);
    EXPECT_EQ(page.删除空行.ControlId(), 119);

    ExpectEveryFieldBoundOnce<rg_QuChongPaiXuGongNeng>(page.Bindings());
    ExpectRandomRoundTrip<rg_QuChongPaiXuGongNeng>(page, 9);

    rg_PaiBanGongNeng entry;
    entry.dedupeSortSettings.子序号 = 3;
    // The setting is a number but the box holds text, so loading turns 3 into "3" and reading has
    // to parse it again.
    page.LoadEntry(entry);
    EXPECT_EQ(page.子序号.GetText(), u"3");
    page.子序号.SelectText(u"x2");  // typed text that is no number reads as 0
    rg_PaiBanGongNeng back;
    page.ReadEntry(back);
    EXPECT_EQ(back.dedupeSortSettings.子序号, 0);
}

// Each sort kind after a load and after a click: the number box, the sort separator and the direction.
TEST(DedupeSortPageTest, SortKindTable) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    f.area.show();
    auto& page = f.Show<DedupePanel>(kDedupeSortType);
    for (int32_t kind = 0; kind < 7; ++kind) {
        SCOPED_TRACE(kind);
        // Sorting of any kind needs the separator and the direction. Only the last kind, 6, also
        // needs the number of the part to sort by.
        const bool sorted = kind != 0, numbered = kind == 6;
        rg_PaiBanGongNeng entry;
        entry.dedupeSortSettings.排序类型 = kind;
        entry.dedupeSortSettings.指定序号 = 4;
        page.LoadEntry(entry);
        EXPECT_EQ(page.指定序号.ControlIsEnabled(), numbered);
        // The number is shown even for kinds that leave its box disabled, so it is there when the
        // user picks kind 6.
        EXPECT_EQ(page.指定序号.ControlGetText(), u"4");
        EXPECT_EQ(page.排序分隔符.Disabled, sorted ? 0 : 1);
        EXPECT_EQ(Usable(page.从小到大), sorted);

        // Another kind is loaded first, so that the click has something to change. The step of 3
        // modulo 7 can't land on the same kind: 0 starts from 3, and 5 starts from 1.
        entry.dedupeSortSettings.排序类型 = (kind + 3) % 7;
        page.LoadEntry(entry);
        Click(*page.SortBoxes()[size_t(kind)]);
        EXPECT_EQ(page.sortGroup.GetSelectedIndex(), kind);
        EXPECT_EQ(page.指定序号.ControlIsEnabled(), numbered);
        EXPECT_EQ(page.排序分隔符.Disabled, sorted ? 0 : 1);
        EXPECT_EQ(Usable(page.从小到大), sorted);
        EXPECT_EQ(page.dedupeGroup.GetSelectedIndex(), 0) << "the groups are independent";
    }
    // The direction box keeps its state while disabled.
    Click(page.不排序);
    const int32_t direction = page.从小到大.Checked;
    Click(page.从小到大);
    EXPECT_EQ(page.从小到大.Checked, direction);
}

TEST(DedupeSortPageTest, NoDedupeDisablesItsOptions) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    f.area.show();
    auto& page = f.Show<DedupePanel>(kDedupeSortType);
    rg_PaiBanGongNeng entry;
    entry.dedupeSortSettings.去重类型 = 0;
    entry.dedupeSortSettings.分隔符 = u",";
    entry.dedupeSortSettings.删除空行 = 1;
    page.LoadEntry(entry);
    ExpectDedupeOptions(page, false);
    // Every kind but 不去重 needs the options. Only the first of these clicks enables them, and the
    // next two must leave them enabled.
    for (int32_t kind = 1; kind < 4; ++kind) {
        Click(*page.DedupeBoxes()[size_t(kind)]);
        EXPECT_EQ(page.dedupeGroup.GetSelectedIndex(), kind);
        ExpectDedupeOptions(page, true);
    }
    // Going back to 不去重 tests that the options are disabled by a click too, and not just by
    // loading.
    Click(page.不去重);
    ExpectDedupeOptions(page, false);
    EXPECT_EQ(page.去重分隔符.GetText(), u",") << "texts and states are kept";
    EXPECT_EQ(page.删除空行.Checked, 1);
    EXPECT_EQ(page.sortGroup.GetSelectedIndex(), 0);
}

TEST(DedupeSortPageTest, PreviewEqualsTheSameSettingsFromAnIniSection) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    f.area.show();
    auto& page = f.Show<DedupePanel>(kDedupeSortType);
    Click(page.删除重复);
    page.去重分隔符.SelectText(u",");
    Click(page.按字符数);
    page.排序分隔符.SelectText(u",");
    Click(page.从小到大);  // largest first
    rg_PaiBanGongNeng entry;
    page.ReadEntry(entry);
    // Spells out what the clicks above amount to: kind 1 of dedupe, kind 2 of sort, and the
    // direction switched off, since its box is checked by default and was clicked once.
    const auto fromIni = SettingsFromIniSection<rg_QuChongPaiXuGongNeng>(
        u"去重类型=1\r\n分隔符=,\r\n子分隔符=\r\n子序号=1\r\n删除首尾空=假\r\n删除空行=假\r\n排序类型="
        u"2\r\n指定序号=1\r\n"
        u"排序方向=假\r\n排序分隔符=,\r\n");
    const Text sample = u"a,ccc,bb,a,ccc";
    const Text viaPage = PreviewWith(kDedupeSortType, entry.dedupeSortSettings, sample);
    // Removing duplicates from "a,ccc,bb,a,ccc" keeps the first of each, "a,ccc,bb". Sorting by
    // length with the largest first then gives "ccc,bb,a".
    EXPECT_EQ(viaPage, u"ccc,bb,a");
    EXPECT_EQ(viaPage, PreviewWith(kDedupeSortType, fromIni, sample));
}
