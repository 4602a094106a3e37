/*
 * Drives the web page panel from both ends: settings go in through LoadEntry or a saved config
 * section, clicks and typed texts change them, and ReadEntry brings them back out. SettingsIn
 * gives the panel's own part of an entry by reference, so a test fills that part and then hands
 * over the whole entry. Between load and read the tests look at checked boxes, enabled controls
 * and combo selections, which depend on one another. The last test compares a preview run through
 * the page with one run through the saved section.
 */
#include "panels/WebPagePage.h"

#include <gtest/gtest.h>

#include "PageChecks.h"
#include "PagePreview.h"
#include "PageStates.h"
#include "support/ScopedDpi.h"

namespace {

using WebPanel = rg_WangYeMianBanLei;

// The controls that the check boxes enable, by name, and the text of those enabled.
Text EnabledControls(WebPanel& p) {
    // The row order here is the order of names in the result, not numeric order, and the expected
    // strings of RefreshAfterLoadTable have to follow it. The states are read at the call, so a
    // new call is needed after each load.
    const std::pair<const char16_t*, bool> states[] = {
        {u"101", IsEnabled(p.输入锚链)},       {u"127", IsEnabled(p.输入按顺序调用)},
        {u"102", IsEnabled(p.目标按顺序替换)}, {u"128", IsEnabled(p.替换数量)},
        {u"129", IsEnabled(p.替换目标)},       {u"119", IsEnabled(p.标签范围)},
        {u"118", IsEnabled(p.编辑标签范围)},   {u"121", IsEnabled(p.参数包含)},
        {u"106", IsEnabled(p.所有参数)},       {u"105", IsEnabled(p.一个标签)},
        {u"104", IsEnabled(p.提取)},           {u"103", IsEnabled(p.概率)},
        {u"113", IsEnabled(p.属性名)},         {u"112", IsEnabled(p.标签名)},
    };
    Text out;
    for (const auto& [name, on] : states)
        if (on) out += Text(name) + u" ";
    return out;
}

}  // namespace

TEST(WebPagePageTest, ControlsInIdOrderWithTheirStartingStates) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<WebPanel>(kWebPageType);
    EXPECT_EQ(page.输入锚链.ControlId(), 101);
    EXPECT_EQ(page.标签范围.ControlId(), 119);
    EXPECT_EQ(page.替换目标.ControlId(), 129);
    EXPECT_EQ(ToUtf8(page.标签名.GetText()), "所有标签") << "the header line sets the field separator";
    EXPECT_EQ(ToUtf8(page.属性名.GetText()), "所有属性但保留：src|href|target");
    EXPECT_EQ(page.属性名.ItemCount(), 11);
    EXPECT_EQ(ToUtf8(page.概率.GetText()), "100%");
    EXPECT_EQ(page.替换目标.GetSelectedIndex(), 1);
    EXPECT_EQ(page.目标按顺序替换.Checked, 1);
    EXPECT_EQ(ToUtf8(page.UCS2解码.GetCaption()), "UCS2解码(如\\u6DFC)");
    EXPECT_EQ(ToUtf8(page.所有参数.GetToolTip()),
              "多个参数时，是否要求全部匹配，比如 class=\"sm\" id=\"mm\"   否则只匹配一个即可删除。");
    // The defaults of the page, read into an entry, are what the saved section would hold.
    rg_PaiBanGongNeng entry;
    page.ReadEntry(entry);
    const auto& s = WebPanel::SettingsIn(entry);
    EXPECT_EQ(s.概率, 100);
    EXPECT_EQ(s.替换数量, 0);
    EXPECT_EQ(s.替换目标, 1);
    EXPECT_EQ(ToUtf8(s.标签范围),
              "head|style|object|script|<div id=\"sm\">|<span "
              "class=\"sm\">|div,id=sm|span,class=content||div,style=");
}

TEST(WebPagePageTest, EveryFieldBoundOnceAndRoundTrip) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<WebPanel>(kWebPageType);
    ExpectEveryFieldBoundOnce<rg_WangYeGongNeng>(page.Bindings());
    // A load that finds both URL decoders on keeps URL-UTF8 only.
    ExpectRandomRoundTrip<rg_WangYeGongNeng>(page, 1, 8, [](rg_WangYeGongNeng& s) {
        // Two decoders both set to 1 cannot survive a load, so the random settings are brought to
        // the state the page will return: 1 and 1 become URL解码 0 and URLUTF8解码 1.
        if (s.URLUTF8解码) s.URL解码 = 0;
    });
}

// Check states in → enabled controls out, after a load (the same refresh a click runs).
TEST(WebPagePageTest, RefreshAfterLoadTable) {
    struct Case {
        int32_t anchors, range, oneTag, attributes, html;
        const char16_t* enabled;
    };
    // 替换锚链 governs 101 to 129 as listed in its row, 删除标签范围 governs 119 to 103, and the last two
    // flags one control each. 一个标签 merely takes 103 away from the range group: 0,1,0 ends in 104
    // 103, 0,1,1 ends in 104, and 0,0,1 enables nothing.
    const Case cases[] = {
        {0, 0, 0, 0, 0, u""},
        {1, 0, 0, 0, 0, u"101 127 102 128 129 "},
        {0, 1, 0, 0, 0, u"119 118 121 106 105 104 103 "},
        {0, 1, 1, 0, 0, u"119 118 121 106 105 104 "},
        {0, 0, 1, 0, 0, u""},
        {0, 0, 0, 1, 0, u"113 "},
        {0, 0, 0, 0, 1, u"112 "},
        {1, 1, 0, 1, 1, u"101 127 102 128 129 119 118 121 106 105 104 103 113 112 "},
    };
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<WebPanel>(kWebPageType);
    // One page serves all rows, so a load must also disable what the row before enabled: the fifth
    // row expects nothing right after the range group was on.
    for (const Case& c : cases) {
        rg_PaiBanGongNeng entry;
        auto& s = WebPanel::SettingsIn(entry);
        s.替换锚链 = c.anchors;
        s.删除标签范围 = c.range;
        s.一个标签 = c.oneTag;
        s.删除标签属性 = c.attributes;
        s.删除HTML = c.html;
        page.LoadEntry(entry);
        EXPECT_EQ(ToUtf8(EnabledControls(page)), ToUtf8(c.enabled))
            << c.anchors << c.range << c.oneTag << c.attributes << c.html;
        rg_PaiBanGongNeng back;
        page.ReadEntry(back);
        // The telling row is 0,0,1,0,0: control 105 is 一个标签 itself, disabled there because the
        // range is off, yet it must still read back as 1.
        EXPECT_EQ(WebPanel::SettingsIn(back).一个标签, c.oneTag) << "a disabled box keeps its state";
    }
}

TEST(WebPagePageTest, TheTwoUrlDecodersExcludeEachOther) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    f.area.show();
    auto& page = f.Show<WebPanel>(kWebPageType);
    rg_PaiBanGongNeng entry;
    WebPanel::SettingsIn(entry).URL解码 = 1;
    WebPanel::SettingsIn(entry).URLUTF8解码 = 1;
    page.LoadEntry(entry);
    EXPECT_EQ(page.URLUTF8解码.Checked, 1) << "after a load URL-UTF8 wins";
    EXPECT_EQ(page.URL解码.Checked, 0);

    // A click checks the clicked decoder and unchecks the other.
    page.URL解码.OnClick(3);
    // A click is played as OnClick followed by OnButtonUp, and the states are checked after both.
    page.URL解码.OnButtonUp(3);
    EXPECT_EQ(page.URL解码.Checked, 1);
    EXPECT_EQ(page.URLUTF8解码.Checked, 0);
    page.URLUTF8解码.OnClick(3);
    page.URLUTF8解码.OnButtonUp(3);
    EXPECT_EQ(page.URLUTF8解码.Checked, 1);
    EXPECT_EQ(page.URL解码.Checked, 0);

    // Clicks on 删除标签范围 and 一个标签 steer 概率.
    page.删除标签范围.OnClick(3);
    page.删除标签范围.OnButtonUp(3);
    EXPECT_TRUE(IsEnabled(page.概率));
    page.一个标签.OnClick(3);
    page.一个标签.OnButtonUp(3);
    EXPECT_FALSE(IsEnabled(page.概率));
    page.一个标签.OnClick(3);
    page.一个标签.OnButtonUp(3);
    EXPECT_TRUE(IsEnabled(page.概率));
}

// The percent and number combos and the text combos: what a stored value shows and reads back as.
TEST(WebPagePageTest, StoredValuesShowAndReadBack) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<WebPanel>(kWebPageType);
    rg_PaiBanGongNeng entry;
    auto& s = WebPanel::SettingsIn(entry);
    // A stored number without a list item is shown as text with no selection. For 替换数量 the 0 must
    // stay "0", although choosing the first item, 全部, also reads back as 0.
    s.概率 = 0;
    s.替换数量 = 0;
    s.标签本身 = u"指定标签：span";
    s.标签属性 = u"所有属性但保留：src";
    // These four combos store an index. A value outside the list selects nothing and reads back as
    // -1, so the 3, 11 and 9 do not survive the round trip.
    s.空行处理 = 3;
    s.空格处理 = -1;
    s.缩进处理 = 11;
    s.替换目标 = 9;
    page.LoadEntry(entry);
    EXPECT_EQ(ToUtf8(page.概率.GetText()), "0%");
    EXPECT_EQ(page.概率.GetSelectedIndex(), -1);
    EXPECT_EQ(ToUtf8(page.替换数量.GetText()), "0") << "not 全部";
    EXPECT_EQ(page.替换数量.GetSelectedIndex(), -1);
    EXPECT_EQ(page.标签名.GetSelectedIndex(), -1);
    EXPECT_EQ(ToUtf8(page.标签名.GetText()), "指定标签：span");
    EXPECT_EQ(page.属性名.GetSelectedIndex(), 1);
    for (auto* c : {&page.空行, &page.空格, &page.缩进, &page.替换目标}) EXPECT_EQ(c->GetSelectedIndex(), -1);
    rg_PaiBanGongNeng back;
    page.ReadEntry(back);
    const auto& b = WebPanel::SettingsIn(back);
    EXPECT_EQ(b.概率, 0);
    EXPECT_EQ(b.替换数量, 0);
    EXPECT_EQ(ToUtf8(b.标签本身), "指定标签：span");
    EXPECT_EQ(b.空行处理, -1);
    EXPECT_EQ(b.空格处理, -1);
    EXPECT_EQ(b.缩进处理, -1);
    EXPECT_EQ(b.替换目标, -1);

    // Typed texts: 概率 takes the leading number, 替换数量 reads 全部 as 0.
    struct Typed {
        const char16_t* percent;
        int32_t expected;
    };
    // Leading blanks are skipped and reading stops at the first character that is no digit: " 30
    // %" gives 30, while "%70" has no number in front and gives 0.
    for (const Typed& t : {Typed{u"55%", 55}, Typed{u"abc", 0}, Typed{u"%70", 0}, Typed{u" 30 %", 30}}) {
        page.概率.EditPart.ControlSetText(t.percent);
        page.ReadEntry(back);
        EXPECT_EQ(WebPanel::SettingsIn(back).概率, t.expected) << ToUtf8(t.percent);
    }
    page.替换数量.SelectIndex(0);
    page.ReadEntry(back);
    EXPECT_EQ(WebPanel::SettingsIn(back).替换数量, 0);
    page.替换数量.SelectIndex(3);
    page.ReadEntry(back);
    EXPECT_EQ(WebPanel::SettingsIn(back).替换数量, 10);
}

// Values of the wrong kind in the saved section read as 0; a choice out of range selects nothing, as
// the page's own "no selection" does, never a neighbouring item.
TEST(WebPagePageTest, BadValuesFromTheSettingsFile) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    // The section is chosen first because the writes below name just key and value, and all of it
    // has to be in place before Show creates the page.
    f.config.currentSection = u"索引1";
    f.config.WriteText(u"概率", u"abc");
    f.config.WriteText(u"空行处理", u"9");
    f.config.WriteText(u"替换目标", u"-4");
    f.config.WriteText(u"替换数量", u"全部");
    f.config.WriteText(u"URL解码", u"真");
    f.config.WriteText(u"URLUTF8解码", u"真");
    f.config.WriteText(u"删除标签范围", u"maybe");
    auto& page = f.Show<WebPanel>(kWebPageType);
    EXPECT_EQ(ToUtf8(page.概率.GetText()), "0%");
    EXPECT_EQ(page.空行.GetSelectedIndex(), -1);
    EXPECT_EQ(page.替换目标.GetSelectedIndex(), -1);
    EXPECT_EQ(ToUtf8(page.替换数量.GetText()), "0");
    // Both decoders are stored as on, so a sum of 1 proves that the exclusion also holds for
    // settings read from the config.
    EXPECT_EQ(page.URL解码.Checked + page.URLUTF8解码.Checked, 1);
    EXPECT_EQ(page.删除标签范围.Checked, 0);
    EXPECT_FALSE(IsEnabled(page.标签范围));
}

TEST(WebPagePageTest, InputBoxesEditTheAnchorListAndTheTagRange) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<WebPanel>(kWebPageType);
    InputBoxAnswers boxes([](const InputBoxRequest& r) { return u"edited:" + r.content; });
    auto& asked = boxes.asked;
    auto& answer = boxes.answer;

    // The button's Name is where the page keeps the anchor list, so the edited text is looked for
    // there.
    page.输入锚链.Name = u"词1\r\n词2";
    page.OnButtonClicked(page.输入锚链);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(ToUtf8(asked[0].prompt), ToUtf8(kAnchorListPrompt));
    EXPECT_TRUE(asked[0].inputMode);
    EXPECT_EQ(ToUtf8(page.输入锚链.Name), "edited:词1\r\n词2");
    page.OnButtonClicked(page.编辑标签范围);
    EXPECT_EQ(ToUtf8(asked[1].prompt), ToUtf8(WebPageTagRangeHelp()));
    EXPECT_EQ(page.标签范围.ControlGetText().rfind(u"edited:head|", 0), 0u);

    // With answer at 0 the boxes act as cancelled. They are still recorded, which is why the two
    // help boxes further down are asked[4] and asked[5].
    answer = 0;
    const Text anchors = page.输入锚链.Name, range = page.标签范围.ControlGetText();
    page.OnButtonClicked(page.输入锚链);
    page.OnButtonClicked(page.编辑标签范围);
    EXPECT_EQ(page.输入锚链.Name, anchors) << "cancel leaves the anchor list";
    EXPECT_EQ(page.标签范围.ControlGetText(), range) << "cancel leaves the tag range";

    page.OnButtonClicked(page.属性帮助);
    page.OnButtonClicked(page.标签帮助);
    ASSERT_EQ(asked.size(), 6u);
    EXPECT_FALSE(asked[4].inputMode);
    EXPECT_EQ(asked[4].content, WebPageAttributeHelp());
    EXPECT_EQ(asked[5].content, WebPageTagHelp());

    // The anchor list goes into the entry as a long text, 100 KB included.
    page.输入锚链.Name = Text(100 * 1024, u'链');
    rg_PaiBanGongNeng back;
    page.ReadEntry(back);
    EXPECT_EQ(WebPanel::SettingsIn(back).输入锚链.size(), 100u * 1024);
}

TEST(WebPagePageTest, PreviewThroughThePageEqualsTheSavedSection) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    rg_WangYeGongNeng s;
    s.删除HTML = 1;
    s.标签本身 = u"所有标签但保留：img";
    s.网页转义符解码 = 1;
    s.删除标签属性 = 1;
    s.标签属性 = u"所有属性但保留：src";
    s.空行处理 = 1;
    s.概率 = 100;
    // The article has something for each option set above: tags other than img, an escaped
    // ampersand, an empty line between the paragraphs and attributes other than src.
    const Text article = u"<p class=\"a\">一&amp;二</p>\r\n\r\n<div>三<img src=\"x.png\" alt=\"y\"></div>";
    const PreviewResults r = ExpectSamePreviewBothWays(f, kWebPageType, s, article);
    // Without this check, two previews that both left the article untouched would pass as equal.
    EXPECT_NE(r.throughPage, article) << "the function did its work";
    EXPECT_EQ(ToUtf8(r.throughPage), ToUtf8(r.throughSection));
}
