/*
 * Checks the image replacement page from its controls through to real requests against a loopback
 * server. UsableControls turns the enabled controls into one text, so the rule tables compare a
 * whole page state in one step. Loads, clicks and combo events are all measured with it, and
 * ReadEntry confirms what would be stored. The later tests cover the parts that reach outside the
 * page: the list editor, the status line that may be written from another thread, and the image
 * checks that use the page's own objects through the host.
 */
#include "panels/ImageReplacePage.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <thread>

#include "PagePreview.h"
#include "base/ui/ModalServices.h"
#include "panels/PageHost.h"
#include "support/LoopbackHttpServer.h"
#include "support/ScopedDpi.h"
#include "support/TempFolder.h"

namespace {

// Combos keep their state in Disabled, while the custom button in UsableControls is judged by its
// State and the edit box by ControlIsEnabled.
bool Usable(const rg_VarnixZuGeKuang1& c) {
    return c.Disabled == 0;
}

// The usable controls, named in one text: 序号 数量 access (the four access combos, all or none)
// 指定来路 新图片.
Text UsableControls(rg_TuPianTiHuanMianBanLei& page) {
    Text out;
    if (Usable(page.序号)) out += u"序号 ";
    if (Usable(page.数量)) out += u"数量 ";
    // Adds up four true-or-false results. 4 gives 访问 and 0 gives nothing; 1 to 3 gives 访问?, which
    // no table expects, so a set that is only partly enabled fails the comparison.
    const int access =
        Usable(page.中文地址) + Usable(page.相对父地址) + Usable(page.来路) + Usable(page.间隔秒);
    if (access == 4)
        out += u"访问 ";
    else if (access != 0)
        out += u"访问? ";
    if (page.指定来路.ControlIsEnabled()) out += u"指定来路 ";
    if (page.输入新图片.State != rg_VarnixAnNiu1::kDisabled) out += u"新图片 ";
    return out;
}

std::string U8(const Text& t) {
    return ToUtf8(t);
}

}  // namespace

TEST(ImageReplacePageTest, EveryFieldBoundOnceAndRoundTrip) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<rg_TuPianTiHuanMianBanLei>(kImageReplaceType);
    ExpectEveryFieldBoundOnce<rg_TuPianTiHuanGongNeng>(page.Bindings());
    ExpectRandomRoundTrip<rg_TuPianTiHuanGongNeng>(page, 12);
    EXPECT_EQ(Captions(page.targetGroup),
              (std::vector<Text>{u"无法访问的图片", u"全部图片", u"指定图片", u"随机图片"}));
    EXPECT_EQ(Captions(page.actionGroup),
              (std::vector<Text>{u"删除图片代码", u"删除所在行", u"删除所在<P>段落", u"替换为新图片"}));
    EXPECT_EQ(page.StatusLabel.ControlId(), 114);
    EXPECT_EQ(page.间隔秒.ControlId(), 120);
}

TEST(ImageReplacePageTest, DefaultsAndTheLoadedStates) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<rg_TuPianTiHuanMianBanLei>(kImageReplaceType);
    rg_PaiBanGongNeng shown;
    // Read before anything is loaded, so these are the values the page itself starts with.
    page.ReadEntry(shown);
    const rg_TuPianTiHuanGongNeng& s = shown.imageReplaceSettings;
    EXPECT_EQ(s.替换目标, 0);
    EXPECT_EQ(s.替换动作, 0);
    EXPECT_EQ(U8(s.随机数量), U8(u"1-3"));
    EXPECT_EQ(s.指定序号, 1);
    EXPECT_EQ(U8(s.间隔秒), "0");
    EXPECT_EQ(U8(s.父地址), "");

    struct Case {
        int32_t target, referer;
        const char16_t* usable;
    };
    // The access combos belong to target 0, and 指定来路 also needs 来路 2: {0, 2} opens it, while {3,
    // 2} leaves just 数量. Target 1 opens nothing and target 2 opens 序号. 新图片 never appears because
    // the action stays 0.
    const Case cases[] = {
        {0, 0, u"访问 "}, {0, 2, u"访问 指定来路 "}, {1, 2, u""},      {2, 0, u"序号 "},
        {3, 1, u"数量 "}, {0, 1, u"访问 "},          {3, 2, u"数量 "},
    };
    for (const Case& c : cases) {
        rg_PaiBanGongNeng entry;
        entry.imageReplaceSettings.替换目标 = c.target;
        entry.imageReplaceSettings.来路 = c.referer;
        page.LoadEntry(entry);
        EXPECT_EQ(U8(UsableControls(page)), U8(c.usable)) << "target " << c.target << ", 来路 " << c.referer;
    }
}

TEST(ImageReplacePageTest, ClicksAndChoicesFollowTheRules) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    f.area.show();
    auto& page = f.Show<rg_TuPianTiHuanMianBanLei>(kImageReplaceType);
    rg_PaiBanGongNeng entry;
    entry.imageReplaceSettings.来路 = 2;
    page.LoadEntry(entry);
    EXPECT_EQ(U8(UsableControls(page)), U8(u"访问 指定来路 "));

    page.来路.SelectIndex(1);
    // SelectIndex alone does not refresh the page; the rules run when the combo's own change event
    // fires.
    page.来路.SelectionChanged.Fire(page.来路);
    EXPECT_EQ(U8(UsableControls(page)), U8(u"访问 "));
    // Row 2 is selected without its event, so the page still shows the state for row 1. The event
    // of 间隔秒 must not make it catch up; the one from 来路 does.
    page.来路.SelectIndex(2);
    page.间隔秒.SelectionChanged.Fire(page.间隔秒);
    EXPECT_EQ(U8(UsableControls(page)), U8(u"访问 ")) << "another combo leaves the box alone";
    page.来路.SelectionChanged.Fire(page.来路);
    EXPECT_EQ(U8(UsableControls(page)), U8(u"访问 指定来路 "));

    // The clicks run in this order on one page and build on each other, because target and action
    // are separate groups. Choosing 替换为新图片 keeps 数量, the next target keeps 新图片, and 删除所在行 takes it
    // away. The last row opens 指定来路 again because 来路 is still 2.
    const std::pair<rg_VarnixXuanZhongKuang1*, const char16_t*> clicks[] = {
        {&page.全部图片, u""},
        {&page.随机图片, u"数量 "},
        {&page.替换为新图片, u"数量 新图片 "},
        {&page.指定图片, u"序号 新图片 "},
        {&page.删除所在行, u"序号 "},
        {&page.无法访问的图片, u"访问 指定来路 "},
    };
    for (auto [box, usable] : clicks) {
        Click(*box);
        EXPECT_EQ(U8(UsableControls(page)), U8(usable)) << U8(box->GetCaption());
        EXPECT_EQ(box->Checked, 1);
    }
    rg_PaiBanGongNeng back;
    page.ReadEntry(back);
    // The last target clicked has index 0, and the last action clicked, 删除所在行, has index 1.
    EXPECT_EQ(back.imageReplaceSettings.替换目标, 0);
    EXPECT_EQ(back.imageReplaceSettings.替换动作, 1);
}

TEST(ImageReplacePageTest, StoredTextsTheListsDoNotHoldAreKept) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<rg_TuPianTiHuanMianBanLei>(kImageReplaceType);
    struct Case {
        const char16_t* interval;
        int32_t row;  // the 间隔秒 row shown, -1 none
        int32_t number;
        const char16_t* numberText;
    };
    // An interval that matches a row selects it, as "3" selects row 3. The others show no row but
    // must still be written back, including the empty text. The numbers cover negative and zero
    // values, which appear as plain decimal text.
    const Case cases[] = {
        {u"1.5", -1, -2, u"-2"}, {u"3", 3, 7, u"7"}, {u"", -1, 0, u"0"}, {u"间隔很久", -1, -5, u"-5"}};
    for (const Case& c : cases) {
        rg_PaiBanGongNeng entry;
        entry.imageReplaceSettings.间隔秒 = c.interval;
        entry.imageReplaceSettings.指定序号 = c.number;
        entry.imageReplaceSettings.父地址 = u"ftp://example.net/图片/";
        entry.imageReplaceSettings.新图片 = u"file:///etc/passwd\r\n<img src=\"ftp://x/1.png\">";
        page.LoadEntry(entry);
        EXPECT_EQ(page.间隔秒.GetSelectedIndex(), c.row);
        EXPECT_EQ(U8(ComboText(page.序号)), U8(c.numberText));
        rg_PaiBanGongNeng back;
        page.ReadEntry(back);
        EXPECT_EQ(U8(back.imageReplaceSettings.间隔秒), U8(c.interval)) << "written back unchanged";
        EXPECT_EQ(back.imageReplaceSettings.指定序号, c.number);
        EXPECT_EQ(back.imageReplaceSettings.父地址, entry.imageReplaceSettings.父地址)
            << "the page keeps any address";
        EXPECT_EQ(back.imageReplaceSettings.新图片, entry.imageReplaceSettings.新图片);
    }
    // The page still shows the last case of the loop, so adding a case after it would break this
    // check.
    EXPECT_EQ(page.序号.GetSelectedIndex(), 9) << "-5 is the list's row";
}

TEST(ImageReplacePageTest, NewImageListEditor) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<rg_TuPianTiHuanMianBanLei>(kImageReplaceType);
    std::vector<InputBoxRequest> shown;
    int32_t answer = 1;
    // The members are filled by position: the first is the input box, and the other two services
    // stay empty.
    ScopedModalServices modal(ModalServices{[&](const InputBoxRequest& r, Text& inOut) {
                                                shown.push_back(r);
                                                if (answer == 1) inOut = u"http://a/1.png\r\nhttp://a/2.png";
                                                return answer;
                                            },
                                            {},
                                            {}});
    // The image list is kept in the button's Name, which serves as both the text offered to the
    // editor and the place where its result goes.
    page.输入新图片.Name = u"旧的";
    // The status label is not a button with an editor, so using it as sender must open nothing.
    page.OnButtonClicked(&page.StatusLabel);
    EXPECT_TRUE(shown.empty());
    page.OnButtonClicked(&page.输入新图片);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].inputMode);
    EXPECT_EQ(U8(shown[0].content), U8(u"旧的"));
    EXPECT_EQ(shown[0].title, u"");
    // The 18 characters are the 14 of the first sentence and two CR LF pairs; the rest of the
    // prompt is not checked.
    EXPECT_EQ(shown[0].prompt.substr(0, 18), u"一行一个图片地址或图片代码。\r\n\r\n");
    EXPECT_EQ(U8(page.输入新图片.Name), "http://a/1.png\r\nhttp://a/2.png");
    answer = 0;
    page.OnButtonClicked(&page.输入新图片);
    EXPECT_EQ(U8(page.输入新图片.Name), "http://a/1.png\r\nhttp://a/2.png") << "cancel keeps the list";
}

TEST(ImageReplacePageTest, StatusLineChangesOnTheUiThreadOnly) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<rg_TuPianTiHuanMianBanLei>(kImageReplaceType);
    // The host must hand out this page's own objects, since the image checks obtain their web
    // access and status label from it.
    EXPECT_EQ(f.host.ImageCheckWebAccess(), &page.WebAccess);
    ImageCheckStatus* status = f.host.ImageCheckStatusLabel();
    ASSERT_EQ(status, &page.ImageCheckStatusLabel());
    status->SetStatusText(u"正在检测图片 (1/2)");
    EXPECT_EQ(U8(page.StatusLabel.ControlGetText()), U8(u"正在检测图片 (1/2)"));

    // The worker stores the text but must not touch the control. Joining first makes the checks
    // below certain to run after the write; the label still shows the old text until processEvents
    // delivers the update on this thread.
    std::thread worker([status] { status->SetStatusText(u"正在检测图片 (2/2)"); });
    worker.join();
    EXPECT_EQ(U8(status->StatusText()), U8(u"正在检测图片 (2/2)"));
    EXPECT_EQ(U8(page.StatusLabel.ControlGetText()), U8(u"正在检测图片 (1/2)")) << "not from the worker";
    QCoreApplication::processEvents();
    EXPECT_EQ(U8(page.StatusLabel.ControlGetText()), U8(u"正在检测图片 (2/2)"));
}

TEST(ImageReplacePageTest, ChecksGoToALocalServerAndShowTheirProgress) {
    ScopedDpiFactor dpi(1.0);
    LoopbackHttpServer server([](const ReceivedRequest& r) {
        return r.target == "/ok.png" ? Reply::Text(200, "\x89PNG", "image/png") : Reply::Text(404, "none");
    });
    const std::string base = server.BaseUrl();
    TempFolder folder;
    PageFixture f;
    f.config.LoadFromFile(folder.Join("软件配置.ini"));
    auto& page = f.Show<rg_TuPianTiHuanMianBanLei>(kImageReplaceType);

    rg_TuPianTiHuanGongNeng stored;
    // The relative ok.png in the article is completed with this parent address, so it needs the
    // closing slash to become the path /ok.png that the server answers with 200.
    stored.父地址 = ToText(base + "/");
    stored.间隔秒 = u"0";
    // Three pictures: a relative one that exists, one that gets a 404, and one with the ftp
    // scheme. The first stays and the other two lose their code, leaving the letters a, b and c.
    const Text article = ToText("<img src=\"ok.png\">a<img src=\"" + base + "/gone.png\">b<img src=\"ftp://" +
                                "127.0.0.1/x.png\">c");
    const Text result = ExpectSamePreviewBothWays(f, kImageReplaceType, stored, article).throughPage;
    EXPECT_EQ(U8(result), "<img src=\"ok.png\">abc");
    for (const ReceivedRequest& r : server.Requests()) EXPECT_NE(r.target, "/x.png") << "ftp is never asked";

    // Through the page's own engine: the checks use the page's objects and show in its status line.
    std::vector<Text> seen;
    // Installed after the preview above, so seen records just the run below. A text is added when
    // it differs from the last one, so repeated pumps with the same progress do not fill the list.
    ScopedPlatformHooks hooks([&](PlatformHooks& h) {
        h.pumpMessages = [&] {
            if (seen.empty() || seen.back() != page.StatusLabel.ControlGetText())
                seen.push_back(page.StatusLabel.ControlGetText());
        };
    });
    rg_PaiBanGongNeng entry;
    page.ReadEntry(entry);
    // The engine is prepared with the same settings before they are applied.
    f.engine.PrepareImageReplaceFunction(entry.imageReplaceSettings);
    Text content = article, title = u"标题";
    // Counted here because the preview has already sent requests; a larger count afterwards shows
    // that this run asked the server too.
    const int before = server.RequestCount();
    f.engine.ApplyImageReplaceFunction(entry.imageReplaceSettings, content, title, 2);
    EXPECT_EQ(U8(content), U8(result));
    EXPECT_GT(server.RequestCount(), before);
    // The label may still be blank when messages are first pumped, so leading blanks are skipped.
    const auto first = std::find_if(seen.begin(), seen.end(), [](const Text& t) { return !t.empty(); });
    ASSERT_NE(first, seen.end());
    // Ten characters reach up to and including the slash, so the total number of pictures is left
    // open.
    EXPECT_EQ(U8(first->substr(0, 10)), U8(u"正在检测图片 (1/"));
    EXPECT_EQ(page.StatusLabel.ControlGetText(), u"") << "cleared at the end";
}

TEST(ImageReplacePageTest, ReviewPictures) {
    // Saves the page at both scales for viewing; this test compares nothing itself.
    for (double factor : {1.0, 1.5}) SavePagePicture<rg_TuPianTiHuanMianBanLei>("image-replace-page", factor);
}
