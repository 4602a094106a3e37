/*
 * Checks the conversion page, where one of 25 kinds is chosen and the kind decides which strip of
 * further options is visible. The tests reach each state in two ways, by loading an entry and by
 * clicking, since both have to leave the same strip and the same enabled boxes. Reading the page
 * back into an entry shows what would be stored, also after values that are out of range. The last
 * test compares the preview made through the page with the one made from the saved form.
 */
#include "panels/ConversionPage.h"

#include <gtest/gtest.h>

#include "PageChecks.h"
#include "PagePreview.h"
#include "support/ScopedDpi.h"

namespace {

using ConversionPanel = rg_ZhuaiHuanMianBanLei;

// The strip shown: 101, 109, 114, 142 by their ids, 0 for none.
int32_t ShownStrip(ConversionPanel& p) {
    // Counts the visible strips as well as noting the id, because a plain search would hide the
    // case of two strips showing at once. That case gives -1, which no kind expects.
    int32_t shown = 0, count = 0;
    for (ShapePanel* s : {&p.字符格式条, &p.编码范围条, &p.扩展条, &p.拼音条})
        if (s->ControlIsVisible()) {
            shown = s->ControlId();
            ++count;
        }
    return count > 1 ? -1 : shown;
}

// The strip of each kind number, by strip id.
constexpr int32_t kStripOfKind[25] = {114, 114, 114, 114, 114, 114, 101, 101, 101, 101, 101, 101, 109,
                                      0,   109, 0,   109, 0,   109, 0,   109, 0,   101, 101, 142};

}  // namespace

TEST(ConversionPageTest, EveryFieldBoundOnceAndRoundTrip) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<ConversionPanel>(kConversionType);
    ExpectEveryFieldBoundOnce<rg_ZhuaiHuanGongNeng>(page.Bindings());
    ExpectRandomRoundTrip<rg_ZhuaiHuanGongNeng>(page, 6);
}

TEST(ConversionPageTest, KindsInGroupOrderWithTheirIdsAndLooks) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<ConversionPanel>(kConversionType);
    // The place in both tables is the kind number. The ids follow no such order (kind 15 has id
    // 118, between 133 and 135), so a new kind needs its entry at the same place in each table.
    const char16_t* const captions[25] = {
        u"到繁体",       u"到简体",       u"到大写",         u"到小写",         u"到全角",         u"到半角",
        u"Bytes编码",    u"Bytes解码",    u"Bytes.Hex编码",  u"Bytes.Hex解码",  u"Bytes.Bin编码",  u"Bytes.Bin解码",
        u"UCS2编码",     u"UCS2解码",     u"HTML转义编码",   u"HTML转义解码",   u"HTML转义.Hex编码", u"HTML转义.Hex解码",
        u"URL编码",      u"URL解码",      u"URL_UTF8编码",   u"URL_UTF8解码",   u"Base64编码",     u"Base64解码",
        u"到拼音"};
    const int32_t ids[25] = {124, 123, 122, 121, 120, 119, 125, 126, 127, 128, 129, 130, 131,
                             132, 133, 118, 135, 134, 136, 137, 139, 138, 140, 141, 117};
    // Stops the test here if the count is off, because the loop below indexes 25 entries.
    ASSERT_EQ(page.kindGroup.Members.size(), 25u);
    for (int32_t k = 0; k < 25; ++k) {
        SCOPED_TRACE(k);
        // The group and KindBoxes must list the same boxes in the same order, so that a place in
        // either one means the same kind.
        EXPECT_EQ(page.kindGroup.Members[size_t(k)], page.KindBoxes()[size_t(k)]);
        EXPECT_EQ(page.KindBoxes()[size_t(k)]->GetCaption(), captions[k]);
        EXPECT_EQ(page.KindBoxes()[size_t(k)]->ControlId(), ids[k]);
        EXPECT_EQ(page.KindBoxes()[size_t(k)]->Name, u"1");
    }
    EXPECT_EQ(page.到繁体.TextNormal, 0x005757);
    EXPECT_EQ(page.BytesBin解码.TextNormal, 0xE03058);
    EXPECT_EQ(page.URL_UTF8解码.TextNormal, 0xC06000);
    EXPECT_EQ(page.拼音条.ControlId(), 142);
    EXPECT_EQ(page.替换格式.ControlId(), 148);
    // Strip children sit in the strip's own coordinates.
    EXPECT_EQ(page.选原始内容.Window()->parentWidget(), page.字符格式条.Window());
    EXPECT_EQ(page.替换格式框.ControlGetWidth(), 415);
}

// Kind → the strip shown and 连接符's state, after a load and after a click on the kind.
TEST(ConversionPageTest, StripsByKind) {
    // The second factor shows that the layout scales and rounds: 13 * 1.5 + 0.5 is 20, the left
    // edge expected at 150 percent.
    for (double factor : {1.0, 1.5}) {
        ScopedDpiFactor dpi(factor);
        PageFixture f;
        f.area.show();
        auto& page = f.Show<ConversionPanel>(kConversionType);
        EXPECT_EQ(page.字符格式条.ControlGetLeft(), int32_t(13 * factor + 0.5));
        for (int32_t kind = 0; kind < 25; ++kind) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " at " << factor);
            rg_PaiBanGongNeng entry;
            ConversionPanel::SettingsIn(entry).转换类型 = kind;
            // Loading alone must set the strip and the state of 连接符. No click has happened yet, so
            // nothing else could have brought them up to date.
            page.LoadEntry(entry);
            EXPECT_EQ(ShownStrip(page), kStripOfKind[kind]);
            // 连接符 belongs to the four URL kinds, 18 to 21. It is enabled for the two decoding
            // kinds as well, although those show no strip.
            EXPECT_EQ(page.连接符.State == rg_VarnixAnNiu1::kNormal, kind >= 18 && kind <= 21);
        }
        // The loading loop ended at kind 24, so the first click hits the kind that is already
        // checked. Each later one moves to the neighbour below, which crosses every change of
        // strip in the opposite direction.
        for (int32_t kind = 24; kind >= 0; --kind) {
            SCOPED_TRACE(testing::Message() << "click " << kind);
            Click(*page.KindBoxes()[size_t(kind)]);
            EXPECT_EQ(page.CheckedKind(), kind);
            EXPECT_EQ(ShownStrip(page), kStripOfKind[kind]);
            EXPECT_EQ(page.连接符.State == rg_VarnixAnNiu1::kNormal, kind >= 18 && kind <= 21);
        }
    }
}

TEST(ConversionPageTest, ClicksAsTheUserMakesThem) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    f.area.show();
    auto& page = f.Show<ConversionPanel>(kConversionType);
    rg_PaiBanGongNeng entry;
    // Kind 18 is URL编码. The click on UCS2编码 that follows stays on strip 109, so it shows that 连接符
    // is updated even when the strip does not change.
    ConversionPanel::SettingsIn(entry).转换类型 = 18;
    page.LoadEntry(entry);
    EXPECT_EQ(ShownStrip(page), 109);
    Click(page.UCS2编码);
    EXPECT_EQ(ShownStrip(page), 109);
    EXPECT_EQ(page.连接符.State, rg_VarnixAnNiu1::kDisabled);
    const int32_t before = page.连接符.Checked;
    Click(page.连接符);
    EXPECT_EQ(page.连接符.Checked, before) << "a disabled box ignores clicks";
    Click(page.URL解码);
    // Decoding has no options, so the strip disappears instead of staying from the kind before.
    EXPECT_EQ(ShownStrip(page), 0);
    // The checked kind clicked again stays the one checked.
    Click(page.URL解码);
    EXPECT_EQ(page.CheckedKind(), 19);
    EXPECT_EQ(page.URL解码.Checked, 1);

    // Pinyin with 替换格式 off: its box is disabled until 替换格式 is checked.
    ConversionPanel::SettingsIn(entry).转换类型 = 24;
    ConversionPanel::SettingsIn(entry).自定义替换格式 = 0;
    page.LoadEntry(entry);
    EXPECT_EQ(ShownStrip(page), 142);
    EXPECT_FALSE(page.替换格式框.ControlIsEnabled());
    // 带音调 sits with the pinyin options too, but clicking it must leave the format box as it is.
    // Only 替换格式 decides about that box.
    Click(page.带音调);
    EXPECT_FALSE(page.替换格式框.ControlIsEnabled());
    Click(page.替换格式);
    EXPECT_TRUE(page.替换格式框.ControlIsEnabled());
}

TEST(ConversionPageTest, SpecialConversions) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<ConversionPanel>(kConversionType);
    // 字符格式: value → the radio checked (104=0, 107=1, 106=2, 103=3, 102=4); out of range: none.
    RadioButton* radios[5] = {&page.选原始内容, &page.选ANSI, &page.选UTF8, &page.选Unicode, &page.选UnicodeBE};
    for (int32_t value : {0, 1, 2, 3, 4, 7, -1}) {
        SCOPED_TRACE(value);
        rg_PaiBanGongNeng entry;
        ConversionPanel::SettingsIn(entry).字符格式 = value;
        page.LoadEntry(entry);
        for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(radios[i]->RadioGetChecked(), i == value ? 1 : 0);
        rg_PaiBanGongNeng back;
        page.ReadEntry(back);
        // A value outside 0 to 4 is not kept: 7 is loaded, no radio is checked, and 0 is read
        // back.
        EXPECT_EQ(ConversionPanel::SettingsIn(back).字符格式, value >= 0 && value <= 4 ? value : 0);
    }
    page.选UnicodeBE.RadioSetChecked(true);
    rg_PaiBanGongNeng back;
    page.ReadEntry(back);
    EXPECT_EQ(ConversionPanel::SettingsIn(back).字符格式, 4);

    // 拼音概率 as percent: a row's number selects it; another number shows as its text; a text without
    // digits reads 0.
    struct Chance {
        int32_t value;
        int32_t row;
        const char16_t* shown;
    };
    // 30 is found at row 2 and 5 at row 0. 33 has no row, so the index is -1, yet its text is
    // shown and the number survives reading back.
    for (Chance c : {Chance{30, 2, u"30%"}, Chance{5, 0, u"5%"}, Chance{33, -1, u"33%"}}) {
        rg_PaiBanGongNeng entry;
        ConversionPanel::SettingsIn(entry).拼音概率 = c.value;
        page.LoadEntry(entry);
        EXPECT_EQ(page.拼音概率.GetSelectedIndex(), c.row);
        EXPECT_EQ(page.拼音概率.GetText(), c.shown);
        page.ReadEntry(back);
        EXPECT_EQ(ConversionPanel::SettingsIn(back).拼音概率, c.value);
    }
    page.拼音概率.SelectText(u"很多");
    page.ReadEntry(back);
    EXPECT_EQ(ConversionPanel::SettingsIn(back).拼音概率, 0);

    // A kind outside 0-24 checks none, shows no strip and reads 0.
    rg_PaiBanGongNeng odd;
    ConversionPanel::SettingsIn(odd).转换类型 = 30;
    page.LoadEntry(odd);
    EXPECT_EQ(page.CheckedKind(), -1);
    EXPECT_EQ(ShownStrip(page), 0);
    page.ReadEntry(back);
    EXPECT_EQ(ConversionPanel::SettingsIn(back).转换类型, 0);
}

// From the saved section: a kind or a byte form out of range checks nothing (never the nearest one),
// and the page reads that back as 0.
TEST(ConversionPageTest, BadStoredValuesGiveADefinedState) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    // The section and its values must be in place before Show, since the page takes its first
    // state from them.
    f.config.currentSection = u"索引6";
    f.config.WriteText(u"转换类型", u"99");
    f.config.WriteText(u"字符格式", u"9");
    f.config.WriteText(u"拼音概率", u"百分之三十");
    f.config.WriteText(u"带音调", u"1");
    auto& page = f.Show<ConversionPanel>(kConversionType);
    EXPECT_EQ(page.CheckedKind(), -1);
    for (RadioButton* r : {&page.选原始内容, &page.选ANSI, &page.选UTF8, &page.选Unicode, &page.选UnicodeBE})
        EXPECT_EQ(r->RadioGetChecked(), 0);
    // The stored text has no digits, so it counts as 0 and the box shows that number with its
    // percent sign.
    EXPECT_EQ(page.拼音概率.GetText(), u"0%");
    rg_PaiBanGongNeng back;
    page.ReadEntry(back);
    EXPECT_EQ(ConversionPanel::SettingsIn(back).转换类型, 0);
    EXPECT_EQ(ConversionPanel::SettingsIn(back).字符格式, 0);
    EXPECT_EQ(ConversionPanel::SettingsIn(back).拼音概率, 0);
    EXPECT_EQ(ConversionPanel::SettingsIn(back).带音调, 0) << "only 真 is true";
}

TEST(ConversionPageTest, PreviewThroughThePageMatchesTheSavedForm) {
    ScopedDpiFactor dpi(1.0);
    rg_ZhuaiHuanGongNeng traditional;
    traditional.转换类型 = 0;
    traditional.同时转换文件名 = 1;
    PageFixture f;
    const PreviewResults shown = ExpectSamePreviewBothWays(f, ConversionPanel::kType, traditional, u"简体中文的软件\r\n");
    // The source has 软件, so finding 軟件 proves that the conversion really ran. Two equal previews
    // alone could both be unchanged text.
    EXPECT_NE(shown.throughPage.find(u"軟件"), Text::npos) << ToUtf8(shown.throughPage);

    rg_ZhuaiHuanGongNeng url;
    url.转换类型 = 20;
    url.连接符 = 1;
    url.换行 = 0;
    url.ASCII字符 = 1;
    // A second fixture keeps the page and settings of the first preview out of this one.
    PageFixture other;
    // Asserts only that the URL kind changed the text. The exact result is left to the comparison
    // of the two ways.
    EXPECT_NE(ExpectSamePreviewBothWays(other, ConversionPanel::kType, url, u"a-b 中文\r\nc").throughPage, u"a-b 中文\r\nc");
}
