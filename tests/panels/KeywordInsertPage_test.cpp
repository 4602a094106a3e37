/*
 * Checks the keyword insertion page: its starting texts, which options each choice opens, and how
 * texts and percentages survive a trip through the controls. Settings enter by LoadEntry, by the
 * config section present when the page is shown, or by acting on the controls, and
 * KeywordPanel::SettingsIn picks this page's part out of the shared entry. Several tests call
 * RefreshOptionStates with a combo as sender, which is how a user's choice is imitated. Drops,
 * pastes and dialogs are fed with made-up input through events and scoped hooks.
 */
#include "panels/KeywordInsertPage.h"

#include <gtest/gtest.h>

#include "PageChecks.h"
#include "PagePreview.h"
#include "PageStates.h"
#include "base/core/PlatformHooks.h"
#include "support/ScopedDpi.h"

namespace {

using KeywordPanel = rg_CiChaMianBanLei;

}  // namespace

TEST(KeywordInsertPageTest, ControlsInIdOrderWithTheirStartingStates) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<KeywordPanel>(kKeywordInsertType);
    EXPECT_EQ(page.标题插首行.ControlId(), 101);
    EXPECT_EQ(page.关键词框.ControlId(), 116);
    EXPECT_EQ(page.百分比.ControlId(), 120);
    EXPECT_EQ(ToUtf8(page.插入的次数.GetText()), "5次");
    EXPECT_EQ(ToUtf8(page.标题间隔符.GetText()), " |，") << "the header line keeps | inside the items";
    EXPECT_EQ(ToUtf8(page.定位符号组.GetText()), "。|\\n|，|,|!|?|！|？");
    EXPECT_EQ(ToUtf8(page.间隔字符数.GetText()), "-1、在中间位置插入");
    EXPECT_EQ(ToUtf8(page.百分比.GetText()), "30%");
    EXPECT_EQ(page.关键词再组合.ItemCount(), 5);
    EXPECT_EQ(page.换词.Checked, 1);
    rg_PaiBanGongNeng entry;
    page.ReadEntry(entry);
    const auto& s = KeywordPanel::SettingsIn(entry);
    EXPECT_EQ(s.插入到正文, 1);
    // The stored numbers come from what the controls show: the single text 30% is read as both the
    // lower and the upper bound.
    EXPECT_EQ(s.百分比1, 30);
    EXPECT_EQ(s.百分比2, 30);
    EXPECT_EQ(s.关键词列表.rfind(u"【关键词1】\r\n【关键词2】", 0), 0u);
}

TEST(KeywordInsertPageTest, EveryFieldBoundOnceAndRoundTrip) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<KeywordPanel>(kKeywordInsertType);
    ExpectEveryFieldBoundOnce<rg_CiChaGongNeng>(page.Bindings());
    ExpectRandomRoundTrip<rg_CiChaGongNeng>(page, 2, 8);
}

// 插入到正文 in → the shown group in the shared place and its enabled state out; the same after a load
// as after a choice.
TEST(KeywordInsertPageTest, ContentPositionShowsOneGroupTable) {
    struct Case {
        int32_t position;
        bool interval, locator, percent, locatorEnabled;
    };
    // Position 2 shows the locator group enabled, 3 shows the interval, and 8 and 9 show the
    // percentage. The remaining positions fall back to the locator group, visible but disabled,
    // and so do 12 and -1, which lie outside the list.
    const Case cases[] = {
        {0, false, true, false, false},  {1, false, true, false, false}, {2, false, true, false, true},
        {3, true, false, false, false},  {4, false, true, false, false}, {7, false, true, false, false},
        {8, false, false, true, false},  {9, false, false, true, false}, {12, false, true, false, false},
        {-1, false, true, false, false},
    };
    for (double factor : {1.0, 1.5}) {
        ScopedDpiFactor dpi(factor);
        PageFixture f;
        f.area.show();
        auto& page = f.Show<KeywordPanel>(kKeywordInsertType);
        // The three combos occupy the same place, so more than one visible at a time would
        // overlap. The position is given in design units and scaled by the current factor: 451 at
        // factor 1.0.
        const int32_t left = ScaleDesignValue(451);
        for (auto* c : {&page.定位符号组, &page.间隔字符数, &page.百分比})
            EXPECT_EQ(c->ControlGetLeft(), left);
        for (const Case& c : cases) {
            for (bool fromLoad : {true, false}) {
                SCOPED_TRACE(testing::Message()
                             << "position " << c.position << (fromLoad ? " loaded" : " chosen"));
                if (fromLoad) {
                    rg_PaiBanGongNeng entry;
                    KeywordPanel::SettingsIn(entry).插入到正文 = c.position;
                    page.LoadEntry(entry);
                } else {
                    // SelectIndex only sets the row. The refresh with this combo as sender is what
                    // applies the rule, as it would after a choice by hand.
                    page.插入到正文.SelectIndex(c.position);
                    page.RefreshOptionStates(&page.插入到正文, 0);
                }
                EXPECT_EQ(page.间隔字符数.ControlIsVisible(), c.interval);
                EXPECT_EQ(page.定位符号组.ControlIsVisible(), c.locator);
                // 符号位置 is the second half of the locator group and must appear, vanish and be
                // enabled together with 定位符号组.
                EXPECT_EQ(page.符号位置.ControlIsVisible(), c.locator);
                EXPECT_EQ(page.百分比.ControlIsVisible(), c.percent);
                EXPECT_EQ(IsEnabled(page.定位符号组), c.locatorEnabled);
                EXPECT_EQ(IsEnabled(page.符号位置), c.locatorEnabled);
                rg_PaiBanGongNeng back;
                page.ReadEntry(back);
                // The list has rows 0 to 9. Position 9 reads back as 9, while 12 selects nothing
                // and therefore reads back as -1.
                EXPECT_EQ(KeywordPanel::SettingsIn(back).插入到正文,
                          c.position >= 0 && c.position <= 9 ? c.position : -1);
            }
        }
    }
}

TEST(KeywordInsertPageTest, SourceAndTitleChoicesTable) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<KeywordPanel>(kKeywordInsertType);
    struct Case {
        int32_t source, title;
        bool keywordBox, titleOptions;
    };
    // Sources 1 to 3 close the keyword box; 0 and values outside the list, such as -1 and 7, leave
    // it open. The title options work the other way round: 1, 2 and 5 open them, while 0, -1 and 9
    // keep them closed.
    const Case cases[] = {{0, 0, true, false}, {1, 1, false, true},   {2, 5, false, true},
                          {3, 2, false, true}, {-1, -1, true, false}, {7, 9, true, false}};
    for (const Case& c : cases) {
        rg_PaiBanGongNeng entry;
        auto& s = KeywordPanel::SettingsIn(entry);
        s.取词自 = c.source;
        s.插入到标题 = c.title;
        s.关键词列表 = u"甲\r\n乙";
        page.LoadEntry(entry);
        EXPECT_EQ(IsEnabled(page.关键词框), c.keywordBox) << c.source;
        EXPECT_EQ(IsEnabled(page.标题间隔符), c.titleOptions) << c.title;
        EXPECT_EQ(IsEnabled(page.标题仅插一次), c.titleOptions) << c.title;
        rg_PaiBanGongNeng back;
        page.ReadEntry(back);
        EXPECT_EQ(ToUtf8(KeywordPanel::SettingsIn(back).关键词列表), "甲\r\n乙")
            << "a disabled box still hands its text on";
    }
    // A choice by the user steers the same way; other combos change nothing.
    page.关键词来源.SelectIndex(1);
    // The last case left the keyword box enabled. Source 1 is already selected, but a refresh sent
    // by another combo must not act on it; the next refresh, sent by the source combo, does.
    page.RefreshOptionStates(&page.插入的次数, 0);
    EXPECT_TRUE(IsEnabled(page.关键词框));
    page.RefreshOptionStates(&page.关键词来源, 0);
    EXPECT_FALSE(IsEnabled(page.关键词框));
}

TEST(KeywordInsertPageTest, PercentRangeCombo) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<KeywordPanel>(kKeywordInsertType);
    struct Shown {
        int32_t low, high;
        const char* text;
    };
    // Equal bounds collapse to one number, so 30 and 30 show as 30%. A lower bound of 0 is still
    // written out when the upper one differs, giving 0%-50%.
    for (const Shown& c :
         {Shown{30, 30, "30%"}, Shown{0, 50, "0%-50%"}, Shown{10, 50, "10%-50%"}, Shown{0, 0, "0%"}}) {
        rg_PaiBanGongNeng entry;
        KeywordPanel::SettingsIn(entry).百分比1 = c.low;
        KeywordPanel::SettingsIn(entry).百分比2 = c.high;
        page.LoadEntry(entry);
        EXPECT_EQ(ToUtf8(page.百分比.GetText()), c.text);
    }
    struct Typed {
        const char16_t* text;
        int32_t low, high;
    };
    // Reading is forgiving: reversed bounds are put in order, so 80%-30% gives 30 and 80, a single
    // number fills both bounds, and a part without digits counts as 0.
    for (const Typed& t : {Typed{u"80%-30%", 30, 80}, Typed{u"30%", 30, 30}, Typed{u"", 0, 0},
                           Typed{u"abc%", 0, 0}, Typed{u"%-%", 0, 0}, Typed{u"10%-50%", 10, 50}}) {
        // Written straight into the combo's edit part, as typing would, without selecting a row.
        page.百分比.EditPart.ControlSetText(t.text);
        rg_PaiBanGongNeng back;
        page.ReadEntry(back);
        EXPECT_EQ(KeywordPanel::SettingsIn(back).百分比1, t.low) << ToUtf8(t.text);
        EXPECT_EQ(KeywordPanel::SettingsIn(back).百分比2, t.high) << ToUtf8(t.text);
    }
}

TEST(KeywordInsertPageTest, DropsPasteAndTheTemplateBox) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<KeywordPanel>(kKeywordInsertType);
    const TextArray paths = {u"/图片/一.png", u"/图片/二.jpg", u"/图片/三.gif"};
    // The drop names the combo as its target, so the keyword box must keep its starting text.
    page.OnFilesDropped(page.关键词再组合, paths);
    EXPECT_EQ(page.关键词框.CodeEditGetText().rfind(u"【关键词1】", 0), 0u) << "other targets change nothing";
    // Goes through the box's own event rather than the page's method, which shows that the two are
    // connected. The paths replace the old text, one to a line with CR LF between them.
    page.关键词框.FilesDropped.Fire(page.关键词框, paths);
    EXPECT_EQ(ToUtf8(page.关键词框.CodeEditGetText()), "/图片/一.png\r\n/图片/二.jpg\r\n/图片/三.gif");
    page.OnFilesDropped(page.关键词框, {});
    EXPECT_FALSE(page.关键词框.CodeEditGetText().empty()) << "a drop without paths keeps the text";

    {
        // The block ends the clipboard hook before the dialog part begins.
        ScopedPlatformHooks clip(
            [](PlatformHooks& h) { h.readClipboard = [](bool, const ClipboardProgress&, uint64_t) { return ClipboardContent::OfText(Text(u"剪贴\r\n板")); }; });
        page.OnButtonClicked(page.粘贴);
        EXPECT_EQ(ToUtf8(page.关键词框.CodeEditGetText()), "剪贴\r\n板");
    }

    // answerText is captured by reference and read when a box opens, so each assignment below
    // decides what the next dialog returns. asked and answer refer into boxes, which must outlive
    // them.
    Text answerText;
    InputBoxAnswers boxes([&](const InputBoxRequest&) { return answerText; });
    auto& asked = boxes.asked;
    auto& answer = boxes.answer;
    answerText = u"<strong>*</strong>";
    page.OnButtonClicked(page.模板);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(ToUtf8(asked[0].prompt), ToUtf8(kTemplatePrompt));
    // The dialog offers the combo's first item as its starting text.
    EXPECT_EQ(asked[0].content, page.关键词再组合.GetItemText(0));
    EXPECT_EQ(page.关键词再组合.GetSelectedIndex(), 2) << "an equal item is selected";
    answerText = u"<em>*</em>";
    page.OnButtonClicked(page.模板);
    // The answer matches no item, so it stays as free text and no row is selected.
    EXPECT_EQ(ToUtf8(page.关键词再组合.GetText()), "<em>*</em>");
    EXPECT_EQ(page.关键词再组合.GetSelectedIndex(), -1);
    answer = 0;
    page.OnButtonClicked(page.模板);
    EXPECT_EQ(ToUtf8(page.关键词再组合.GetText()), "<em>*</em>") << "cancel leaves the combo";
    page.OnButtonClicked(page.帮助);
    // Three template dialogs, the cancelled one included, and one help dialog make four.
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_FALSE(asked[3].inputMode);
    EXPECT_EQ(asked[3].content, KeywordInsertHelp());
    page.OnButtonClicked(page.顺序);
    EXPECT_EQ(asked.size(), 4u) << "a check box as sender opens nothing";
}

TEST(KeywordInsertPageTest, StoredTextsAndBadValues) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    // The section is filled before Show, because the page takes its stored values when it is
    // shown.
    f.config.currentSection = u"索引2";
    f.config.WriteText(u"插入到正文", u"99");
    f.config.WriteText(u"百分比1", u"abc");
    f.config.WriteText(u"百分比2", u"250");
    f.config.WriteText(u"插入的次数", u"2-4次");
    f.config.WriteText(u"取词自", u"x");
    f.area.show();
    auto& page = f.Show<KeywordPanel>(kKeywordInsertType);
    EXPECT_EQ(page.插入到正文.GetSelectedIndex(), -1) << "out of range selects nothing";
    EXPECT_FALSE(page.百分比.ControlIsVisible());
    // Text that is no number becomes 0 and 250 is held at 100, so the combo shows 0%-100%. It does
    // so while hidden, as position 99 leads to the locator group.
    EXPECT_EQ(ToUtf8(page.百分比.GetText()), "0%-100%");
    EXPECT_EQ(ToUtf8(page.插入的次数.GetText()), "2-4次");
    // 2-4次 is no row of the list, so it lives on as the combo's text and is saved again from
    // there.
    EXPECT_EQ(page.插入的次数.GetSelectedIndex(), -1);
    EXPECT_TRUE(IsEnabled(page.关键词框));
    rg_PaiBanGongNeng back;
    page.ReadEntry(back);
    EXPECT_EQ(ToUtf8(KeywordPanel::SettingsIn(back).插入的次数), "2-4次");
    // The unreadable x is taken as 0, which is also why the keyword box is open.
    EXPECT_EQ(KeywordPanel::SettingsIn(back).取词自, 0);
}

// The recombination box is two rows high and its edit part takes several lines: a saved template
// with a line break comes back from the page whole.
TEST(KeywordInsertPageTest, RecombinationTemplateTakesSeveralLines) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    // The break is CR LF; a combo with a single-line edit part could not be relied on to return
    // the second line.
    const Text twoLines = u"<p>*</p>\r\n<img src=\"*\" />";
    f.config.currentSection = u"索引2";
    f.config.WriteText(u"关键词再组合", twoLines);
    f.area.show();
    auto& page = f.Show<KeywordPanel>(kKeywordInsertType);
    EXPECT_TRUE(page.关键词再组合.EditIsMultiLine());
    EXPECT_EQ(ToUtf8(page.关键词再组合.GetText()), ToUtf8(twoLines));
    rg_PaiBanGongNeng back;
    page.ReadEntry(back);
    EXPECT_EQ(ToUtf8(KeywordPanel::SettingsIn(back).关键词再组合), ToUtf8(twoLines));
}

TEST(KeywordInsertPageTest, PreviewThroughThePageEqualsTheSavedSection) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    rg_CiChaGongNeng s;
    s.关键词列表 = u"甲词";
    s.关键词再组合 = u"<b>*</b>";
    s.插入的次数 = u"1次";
    s.插入到正文 = 4;
    s.插入到标题 = 2;
    s.标题间隔符 = u"-";
    s.顺序调用 = 1;
    const Text article = u"第一行正文\r\n第二行正文";
    const PreviewResults r = ExpectSamePreviewBothWays(f, kKeywordInsertType, s, article);
    // Without this check two previews that both did nothing would pass as equal.
    EXPECT_NE(r.throughPage, article) << "the function did its work";
    EXPECT_EQ(ToUtf8(r.throughPage), ToUtf8(r.throughSection));
}

TEST(KeywordInsertPageTest, PastedKeywordsKeepOneALine) {
    // Copied on Linux, the keywords end in LF; in the box they end in CR LF as typed ones do.
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<KeywordPanel>(kKeywordInsertType);
    // The sample has a lone LF and a lone CR, and both must become CR LF. Text that already has CR
    // LF passes through unchanged, as the paste in the drop test shows.
    ScopedPlatformHooks hooks([](PlatformHooks& h) { h.readClipboard = [](bool, const ClipboardProgress&, uint64_t) { return ClipboardContent::OfText(Text(u"手机\n电脑\r平板")); }; });
    // Clicks the real button instead of calling the handler, so the wiring from button to paste is
    // covered as well.
    Click(page.粘贴);
    EXPECT_EQ(page.关键词框.CodeEditGetText(), u"手机\r\n电脑\r\n平板");
}
