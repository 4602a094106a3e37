#include "panels/ExtractPage.h"

#include <gtest/gtest.h>

#include "PageChecks.h"
#include "PagePreview.h"
#include "base/ui/ModalServices.h"
#include "support/ScopedDpi.h"

namespace {

using ExtractPanel = rg_DiQuMianBanLei;

// Everything the refresh derives, as one comparable record.
struct Derived {
    // Observe fills this record by position, so the order of the fields here and of the values
    // there must change together.
    Text head, tail, withCaption;
    bool tailEnabled, tailFirstUsable, withUsable, helpShown;
    int32_t headWidth, pasteLeft;
    // The defaulted comparison covers every field, so a field added to the record takes part in
    // all before-and-after checks.
    bool operator==(const Derived&) const = default;
};

Derived Observe(ExtractPanel& p) {
    return {p.头标记标签.ControlGetText(), p.尾标记标签.ControlGetText(), p.提取时包含标记.GetCaption(),
            p.尾标记框.ControlIsEnabled(), Usable(p.先找尾标记),          Usable(p.提取时包含标记),
            p.模板帮助.ControlIsVisible(), p.头标记框.ControlGetWidth(),  p.粘贴头标记.ControlGetLeft()};
}

}  // namespace

TEST(ExtractPageTest, EveryFieldBoundOnceAndRoundTrip) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<ExtractPanel>(kExtractType);
    ExpectEveryFieldBoundOnce<rg_DiQuGongNeng>(page.Bindings());
    ExpectRandomRoundTrip<rg_DiQuGongNeng>(page, 8);
    // Members is walked in its own order, and that order is also the stored number: 头尾标记 is method
    // 0 and JSON路径 is method 4. Reordering the boxes would change what saved settings mean.
    std::vector<Text> captions;
    for (const rg_VarnixAnNiu1* b : page.methodGroup.Members) captions.push_back(b->GetCaption());
    EXPECT_EQ(captions,
              (std::vector<Text>{u"头尾标记", u"精确标签", u"正则表达式", u"通配表达式", u"JSON路径"}));
    EXPECT_EQ(page.帮助.ControlId(), 119);

    // The marker boxes hold several lines.
    rg_PaiBanGongNeng entry;
    entry.extractSettings.头标记 = u"<div>\r\n<p>";
    // The empty line in the middle is deliberate input: a box that merged or dropped blank lines
    // would not return this text.
    entry.extractSettings.尾标记 = u"a\r\n\r\nb";
    page.LoadEntry(entry);
    rg_PaiBanGongNeng back;
    page.ReadEntry(back);
    EXPECT_EQ(back.extractSettings.头标记, entry.extractSettings.头标记);
    EXPECT_EQ(back.extractSettings.尾标记, entry.extractSettings.尾标记);
}

// The method decides labels, enabling, the head box's width, the help button and the paste button's
// place; a load and a click give the same page.
TEST(ExtractPageTest, MethodTable) {
    struct Case {
        int32_t method, remove;
        const char16_t *head, *tail;
        bool tailEnabled, tailFirst, with, tagCaption, help, narrow;
    };
    // Method 0 appears with both values of remove and gives the same page, while for method 2
    // remove closes the tail box. The tag caption belongs to method 1, the help button to method
    // 2, and methods 0 and 2 have the narrow head box because they use the tail box.
    const Case cases[] = {
        {0, 0, u"头标记：", u"尾标记：", true, true, true, false, false, true},
        {0, 1, u"头标记：", u"尾标记：", true, true, true, false, false, true},
        {1, 0, u"标签代码：", u"不用填", false, false, true, true, false, false},
        {2, 0, u"表达式：", u"提取模板：", true, false, false, false, true, true},
        {2, 1, u"表达式：", u"提取模板：", false, false, false, false, true, true},
        {3, 0, u"通配符：", u"不用填", false, false, false, false, false, false},
        {4, 1, u"JSON路径：", u"不用填", false, false, false, false, false, false},
    };
    for (double factor : {1.0, 1.5}) {
        // The factor is set before the fixture is built, so the page is laid out under it from the
        // start.
        ScopedDpiFactor dpi(factor);
        PageFixture f;
        f.area.show();
        auto& page = f.Show<ExtractPanel>(kExtractType);
        // The tail box is measured once, before any load, and serves as the yardstick for all
        // cases.
        const int32_t tailLeft = page.尾标记框.ControlGetLeft(), tailWidth = page.尾标记框.ControlGetWidth();
        const int32_t headLeft = page.头标记框.ControlGetLeft();
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "method " << c.method << " remove " << c.remove << " at " << factor);
            rg_PaiBanGongNeng entry;
            entry.extractSettings.提取方法 = c.method;
            entry.extractSettings.提取删除 = c.remove;
            page.LoadEntry(entry);
            const Derived loaded = Observe(page);
            EXPECT_EQ(loaded.head, c.head);
            EXPECT_EQ(loaded.tail, c.tail);
            EXPECT_EQ(loaded.tailEnabled, c.tailEnabled);
            EXPECT_EQ(loaded.tailFirstUsable, c.tailFirst);
            EXPECT_EQ(loaded.withUsable, c.with);
            EXPECT_EQ(loaded.withCaption, c.tagCaption ? u"提取时包含标签" : u"提取时包含标记");
            EXPECT_EQ(loaded.helpShown, c.help);
            // A narrow head box is as wide as the tail box; a wide one reaches the tail box's
            // right edge. With the head at 50 and a tail box at 300 that is 200 wide, the wide
            // width is 300 + 200 - 50 = 450.
            EXPECT_EQ(loaded.headWidth, c.narrow ? tailWidth : tailLeft + tailWidth - headLeft);
            // The paste button lies inside the head box near its right edge and must move when the
            // width changes. With the head at 50, 200 wide, and a button 40 wide, its left is 50 +
            // 200 - 40 - 2 = 208. The gap of 2 stays the same at both factors.
            EXPECT_EQ(loaded.pasteLeft, headLeft + loaded.headWidth - page.粘贴头标记.ControlGetWidth() - 2);

            // The same method reached by a click from another method.
            rg_PaiBanGongNeng other;
            // Starts from the next method, with 4 wrapping round to 0, so the click below really
            // changes the method instead of hitting the box already checked.
            other.extractSettings.提取方法 = (c.method + 1) % 5;
            other.extractSettings.提取删除 = c.remove;
            page.LoadEntry(other);
            // MethodBoxes is indexed by the stored method number.
            Click(*page.MethodBoxes()[size_t(c.method)]);
            EXPECT_EQ(page.methodGroup.GetSelectedIndex(), c.method);
            EXPECT_TRUE(Observe(page) == loaded) << "a click shows what a load shows";
        }
    }
}

TEST(ExtractPageTest, OptionClicksAndTheDeleteSwitch) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    f.area.show();
    auto& page = f.Show<ExtractPanel>(kExtractType);
    rg_PaiBanGongNeng entry;
    // Method 2 is the one in the table whose tail box depends on the delete switch, so the switch
    // can be seen working here.
    entry.extractSettings.提取方法 = 2;
    page.LoadEntry(entry);
    EXPECT_TRUE(page.尾标记框.ControlIsEnabled());
    Click(page.提取删除);
    EXPECT_FALSE(page.尾标记框.ControlIsEnabled()) << "deleting takes no template";
    Click(page.提取删除);
    EXPECT_TRUE(page.尾标记框.ControlIsEnabled());

    entry.extractSettings.提取方法 = 0;
    page.LoadEntry(entry);
    // Taken before the two options are clicked; it is the reference for both comparisons below.
    const Derived before = Observe(page);
    Click(page.先找尾标记);
    Click(page.提取时包含标记);
    EXPECT_EQ(page.先找尾标记.Checked, 1);
    EXPECT_EQ(page.提取时包含标记.Checked, 1);
    EXPECT_TRUE(Observe(page) == before) << "the plain options change nothing else";

    // From exact tag back to head and tail: caption, width and paste button come back.
    Click(page.精确标签);
    // 精确标签 changes the caption, widens the head box and moves the paste button. Going back must
    // undo all of that, not just the labels.
    Click(page.头尾标记);
    EXPECT_TRUE(Observe(page) == before);

    // A disabled option keeps its state.
    Click(page.通配表达式);
    // With 通配表达式 chosen the option is disabled, so this click must not clear the check set
    // earlier.
    Click(page.先找尾标记);
    EXPECT_EQ(page.先找尾标记.Checked, 1);
}

TEST(ExtractPageTest, CountTextsAndOddValuesStayAsTyped) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<ExtractPanel>(kExtractType);
    struct Case {
        const char16_t* count;
        int32_t selected;
    };
    // A text found in the list selects its row, as 第-2个 selects row 5. 第5个 and the empty text
    // match no row and give -1, yet must come back as they were.
    for (const Case& c : {Case{u"所有", 0}, Case{u"第-2个", 5}, Case{u"第5个", -1}, Case{u"", -1}}) {
        rg_PaiBanGongNeng entry;
        entry.extractSettings.提取数量 = c.count;
        // A JSON path with unbalanced brackets is kept for the function to judge.
        entry.extractSettings.头标记 = u"data.items.[[].id]]";
        entry.extractSettings.提取方法 = 7;  // out of range: no member checked, read back as 0
        page.LoadEntry(entry);
        EXPECT_EQ(page.提取数量.GetSelectedIndex(), c.selected) << ToUtf8(c.count);
        rg_PaiBanGongNeng back;
        page.ReadEntry(back);
        EXPECT_EQ(back.extractSettings.提取数量, c.count);
        EXPECT_EQ(back.extractSettings.头标记, entry.extractSettings.头标记);
        EXPECT_EQ(back.extractSettings.提取方法, 0);
        // Reading gives method 0 but does not check a box, so the group still shows that nothing
        // valid was stored.
        for (rg_VarnixAnNiu1* b : page.methodGroup.Members) EXPECT_EQ(b->Checked, 0);
        EXPECT_EQ(page.头标记标签.ControlGetText(), u"头标记：") << "the layout of the method read back";
    }
}

TEST(ExtractPageTest, PasteAndHelpButtons) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<ExtractPanel>(kExtractType);
    Text clip = u"<p>\r\n";
    // clip is captured by reference, so clearing it below empties the clipboard that the next
    // paste sees.
    ScopedPlatformHooks hooks([&](PlatformHooks& h) { h.readClipboard = [&](bool, const ClipboardProgress&, uint64_t) { return ClipboardContent::OfText(clip); }; });
    page.OnButtonClicked(page.粘贴头标记);
    EXPECT_EQ(page.头标记框.ControlGetText(), u"<p>\r\n");
    clip.clear();
    page.尾标记框.ControlSetText(u"x");
    page.OnButtonClicked(page.粘贴尾标记);
    EXPECT_EQ(page.尾标记框.ControlGetText(), u"x") << "an empty clipboard leaves the box as it was";
    EXPECT_EQ(ShownNoticeText(), u"剪贴板是空的，没有粘贴任何内容。");

    std::vector<InputBoxRequest> shown;
    ModalServices answers;
    // The in-out text has no name because the help boxes do not edit anything; the answer 1 just
    // closes them.
    answers.inputBox = [&](const InputBoxRequest& r, Text&) {
        shown.push_back(r);
        return 1;
    };
    ScopedModalServices modal(answers);
    // The order of these two calls fixes which request is shown[0] and which is shown[1].
    page.OnButtonClicked(page.模板帮助);
    page.OnButtonClicked(page.帮助);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, u"提取模板");
    EXPECT_EQ(shown[0].content, ExtractTemplateHelpText());
    EXPECT_FALSE(shown[0].inputMode);
    EXPECT_EQ(shown[1].title, u"提取");
    // rfind with position 0 can match only at the very start, so this tests the opening words and
    // leaves the rest of the help free to change.
    EXPECT_EQ(shown[1].content.rfind(u"头尾标记，就是提取头文本和尾文本之间的内容。", 0), 0u);
}

TEST(ExtractPageTest, PreviewEqualsTheSameSettingsFromAnIniSection) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    f.area.show();
    auto& page = f.Show<ExtractPanel>(kExtractType);
    Click(page.正则表达式);
    page.头标记框.ControlSetText(u"(\\w+)=(\\w+)");
    page.尾标记框.ControlSetText(u"<2>-<1>");
    page.提取数量.SelectText(u"第-1个");
    rg_PaiBanGongNeng entry;
    page.ReadEntry(entry);
    // The value of 头标记 contains an equals sign itself, so the line must be split at its first one.
    const auto fromIni = SettingsFromIniSection<rg_DiQuGongNeng>(
        u"提取方法=2\r\n头标记=(\\w+)=(\\w+)\r\n尾标记=<2>-<1>\r\n提取数量=第-1个\r\n先找尾标记=假\r\n"
        u"提取时包含标记=假\r\n提取删除=假\r\n");
    // Traced: the expression matches k1=v1 and k2=v2, 第-1个 takes the last match, and the template
    // <2>-<1> swaps its groups k2 and v2 into v2-k2.
    const Text sample = u"k1=v1;k2=v2";
    const Text viaPage = PreviewWith(kExtractType, entry.extractSettings, sample);
    EXPECT_EQ(viaPage, u"v2-k2");
    EXPECT_EQ(viaPage, PreviewWith(kExtractType, fromIni, sample));

    // An unbalanced JSON path from the page: the function finds nothing, nothing breaks.
    Click(page.JSON路径);
    page.头标记框.ControlSetText(u"data.[[items");
    // Reuses entry; the read must replace the earlier method and head text, or the preview would
    // still run the regular expression.
    page.ReadEntry(entry);
    EXPECT_EQ(PreviewWith(kExtractType, entry.extractSettings, u"{\"data\":{\"items\":[1]}}"), u"");
}
