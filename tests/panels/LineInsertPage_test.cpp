#include "panels/LineInsertPage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "PageChecks.h"
#include "PagePreview.h"
#include "base/ui/ModalServices.h"
#include "support/ScopedDpi.h"

namespace {

// A page shown in an active window, so that the text boxes take the focus.
struct ShownLinePage {
    ScopedDpiFactor dpi{1.0};
    PageFixture f;
    rg_HangChaMianBanLei& page;
    ShownLinePage() : page(f.Show<rg_HangChaMianBanLei>(kLineInsertType)) {
        f.area.show();
        f.area.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f.area));
    }
    void Focus(Control& c) {
        c.ControlSetFocus();
        QApplication::processEvents();
    }
    void SetCaret(EditBox& box, int position, int selectionLength = 0) {
        auto* edit = static_cast<QPlainTextEdit*>(box.Window());
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(position);
        cursor.setPosition(position + selectionLength, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
    }
};

}  // namespace

TEST(LineInsertPageTest, EveryFieldBoundOnceAndRoundTrip) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<rg_HangChaMianBanLei>(kLineInsertType);
    ExpectEveryFieldBoundOnce<rg_HangChaGongNeng>(page.Bindings());
    ExpectRandomRoundTrip<rg_HangChaGongNeng>(page, 4);
}

TEST(LineInsertPageTest, BuiltStateAndPlaces) {
    ScopedDpiFactor dpi(1.5);
    PageFixture f;
    auto& page = f.Show<rg_HangChaMianBanLei>(kLineInsertType);
    EXPECT_EQ(page.关键词每次更换.ControlId(), 101);
    EXPECT_EQ(page.行首框.ControlId(), 109);
    EXPECT_EQ(page.仅插第一行.ControlId(), 124);
    EXPECT_EQ(page.行尾框.ControlGetLeft(), 588);  // 392 x 1.5
    EXPECT_EQ(page.行首框.ControlGetText(), u"<p>");
    EXPECT_EQ(page.行尾框.ControlGetText(), u"</p>");
    EXPECT_NE(qobject_cast<QPlainTextEdit*>(page.行首框.Window()), nullptr) << "the text boxes are multi-line";
    EXPECT_EQ(page.段落标签按钮.GetCaption(), u"<p>|</p>");
    EXPECT_EQ(page.insertTarget, 0);
    EXPECT_EQ(page.包含输入.State, rg_VarnixAnNiu1::kDisabled) << "the saved (default) settings were loaded";

    // A multi-line box gives its lines with CR LF, as the program's texts have them.
    page.行首框.ControlSetText(u"a\r\nb");
    EXPECT_EQ(static_cast<QPlainTextEdit*>(page.行首框.Window())->toPlainText(), QStringLiteral("a\nb"));
    EXPECT_EQ(page.行首框.ControlGetText(), u"a\r\nb");
}

// (行包含, 行不含) loaded → the states of the two 输入 buttons; clicks on either check box change only
// its own button; the other check boxes change nothing.
TEST(LineInsertPageTest, ListButtonsFollowTheirCheckBoxes) {
    ShownLinePage s;
    auto& page = s.page;
    struct Case {
        int32_t contains, excludes;
    };
    for (Case c : {Case{0, 0}, Case{1, 0}, Case{0, 1}, Case{1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.contains << c.excludes);
        rg_PaiBanGongNeng entry;
        auto& settings = rg_HangChaMianBanLei::SettingsIn(entry);
        settings.行包含 = c.contains;
        settings.行不含 = c.excludes;
        settings.包含内容 = u"甲|乙";
        page.LoadEntry(entry);
        EXPECT_EQ(page.包含输入.State == rg_VarnixAnNiu1::kNormal, c.contains == 1);
        EXPECT_EQ(page.不含输入.State == rg_VarnixAnNiu1::kNormal, c.excludes == 1);
        rg_PaiBanGongNeng back;
        page.ReadEntry(back);
        EXPECT_EQ(rg_HangChaMianBanLei::SettingsIn(back).包含内容, u"甲|乙") << "a disabled list is still read";
    }
    // Now both on. Clicking 行包含 turns it off and disables only its button.
    Click(page.行包含);
    EXPECT_EQ(page.行包含.Checked, 0);
    EXPECT_EQ(page.包含输入.State, rg_VarnixAnNiu1::kDisabled);
    EXPECT_EQ(page.不含输入.State, rg_VarnixAnNiu1::kNormal);
    page.行不含.Checked = 0;  // set from code: no refresh
    Click(page.仅限非空行);
    EXPECT_EQ(page.不含输入.State, rg_VarnixAnNiu1::kNormal) << "other check boxes refresh nothing";
    Click(page.行包含);
    EXPECT_EQ(page.包含输入.State, rg_VarnixAnNiu1::kNormal);

    // A disabled button ignores clicks: no input box opens.
    int opened = 0;
    ScopedModalServices modal(InputBoxAnswer([&](const InputBoxRequest&, Text&) { return ++opened, 0; }));
    page.RefreshOptionStates(nullptr, 1);
    Click(page.不含输入);
    EXPECT_EQ(opened, 0);
}

TEST(LineInsertPageTest, PlaceholdersGoToTheLastFocusedTextBox) {
    ShownLinePage s;
    auto& page = s.page;
    // Before either box had the focus: the line-head box.
    s.SetCaret(page.行首框, 3);
    Click(page.罗马编号);
    EXPECT_EQ(page.行首框.ControlGetText(), u"<p>#罗马编号#");
    EXPECT_TRUE(page.行首框.Window()->hasFocus()) << "the box takes the focus";

    // Into the tail box, then a check box takes the focus: the target stays.
    s.Focus(page.行尾框);
    EXPECT_EQ(page.insertTarget, 1);
    s.Focus(page.仅限非空行);
    Click(page.仅限非空行);
    s.SetCaret(page.行尾框, 0);
    Click(page.数字编号);
    EXPECT_EQ(page.行尾框.ControlGetText(), u"#数字编号#</p>");

    // A selection is replaced.
    s.SetCaret(page.行尾框, 0, 6);
    Click(page.藏头占位);
    EXPECT_EQ(page.行尾框.ControlGetText(), u"#藏头#</p>");
    s.Focus(page.行首框);
    EXPECT_EQ(page.insertTarget, 0);

    // <p>|</p> discards both texts; the paste buttons take the clipboard's text.
    page.行首框.ControlSetText(u"x");
    page.行尾框.ControlSetText(u"y");
    Click(page.段落标签按钮);
    EXPECT_EQ(page.行首框.ControlGetText(), u"<p>");
    EXPECT_EQ(page.行尾框.ControlGetText(), u"</p>");
    ScopedPlatformHooks clip([](PlatformHooks& h) { h.readClipboard = [](bool, const ClipboardProgress&, uint64_t) { return ClipboardContent::OfText(Text(u"剪贴板")); }; });
    Click(page.粘贴行尾);
    EXPECT_EQ(page.行尾框.ControlGetText(), u"剪贴板");
    EXPECT_EQ(page.行首框.ControlGetText(), u"<p>");
}

// The four lists: 确定 writes the edited text back, 取消 leaves the list as it was.
TEST(LineInsertPageTest, ListsAreEditedThroughTheInputBox) {
    ShownLinePage s;
    auto& page = s.page;
    page.行包含.Checked = page.行不含.Checked = 1;
    page.RefreshOptionStates(nullptr, 1);
    struct Case {
        rg_VarnixAnNiu1& button;
        const Text& description;
    };
    const Case cases[] = {{page.关键词按钮, LineInsertKeywordDescription()},
                          {page.藏头按钮, LineInsertAcrosticDescription()},
                          {page.包含输入, LineInsertContainsDescription()},
                          {page.不含输入, LineInsertExcludesDescription()}};
    for (const Case& c : cases) {
        c.button.Name = u"旧";
        InputBoxRequest seen;
        int32_t answer = 1;
        ScopedModalServices modal(InputBoxAnswer([&](const InputBoxRequest& r, Text& inOut) {
            seen = r;
            inOut = u"新\r\n行";
            return answer;
        }));
        Click(c.button);
        EXPECT_EQ(seen.content, u"旧");
        EXPECT_EQ(seen.prompt, c.description);
        EXPECT_TRUE(seen.title.empty()) << "the default window title";
        EXPECT_EQ(c.button.Name, u"新\r\n行");
        answer = 0;
        c.button.Name = u"旧";
        Click(c.button);
        EXPECT_EQ(c.button.Name, u"旧") << "取消 leaves the list";
    }
    EXPECT_NE(LineInsertAcrosticDescription().find(u"⑴⑵⑶"), Text::npos);
}

// Bad stored values: booleans of any text, a 100 KB list; the page reads back what the settings
// class makes of them.
TEST(LineInsertPageTest, BadStoredValuesGiveADefinedState) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    f.config.currentSection = u"索引4";
    f.config.WriteText(u"行包含", u"abc");
    f.config.WriteText(u"行不含", u"真");
    const Text huge(100 * 1024, u'字');
    f.config.WriteText(u"关键词", huge);
    auto& page = f.Show<rg_HangChaMianBanLei>(kLineInsertType);
    EXPECT_EQ(page.包含输入.State, rg_VarnixAnNiu1::kDisabled);
    EXPECT_EQ(page.不含输入.State, rg_VarnixAnNiu1::kNormal);
    rg_PaiBanGongNeng back;
    page.ReadEntry(back);
    EXPECT_EQ(rg_HangChaMianBanLei::SettingsIn(back).关键词, huge);
    EXPECT_EQ(rg_HangChaMianBanLei::SettingsIn(back).行包含, 0);
}

TEST(LineInsertPageTest, PreviewThroughThePageMatchesTheSavedForm) {
    ScopedDpiFactor dpi(1.0);
    rg_HangChaGongNeng s;
    s.行首内容 = u"#数字编号#、#藏头#";
    s.行尾内容 = u"（#关键词#）";
    s.仅限非空行 = 1;
    s.行不含 = 1;
    s.不含内容 = u"跳过";
    s.藏头 = u"春夏秋";
    s.关键词 = u"甲\r\n乙";
    PageFixture f;
    const PreviewResults shown = ExpectSamePreviewBothWays(f, kLineInsertType, s, u"一\r\n\r\n二跳过\r\n三\r\n");
    EXPECT_NE(shown.throughPage.find(u"1、春一（甲）"), Text::npos) << ToUtf8(shown.throughPage);
}
