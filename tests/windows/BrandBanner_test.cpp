/*
 * Checks the brand banner first in a bare host window and then inside the main window: where its
 * tool slots lie, which picture each DPI factor selects, which event a click raises, and how tool
 * windows open and close. BannerHost fills in the slot settings before it creates the banner,
 * because the created controls are then measured against them. Tests that click call the banner's
 * handlers directly, so no real mouse input is needed. The fixture comes first in each test and
 * records what the banner opens.
 */
#include "windows/BrandBanner.h"

#include "base/ui/Dpi.h"
#include "base/ui/ModalServices.h"
#include "base/ui/Pictures.h"
#include "support/ScopedDpi.h"
#include "windows/MainWindow.h"
#include "ToolWindowFixture.h"

namespace {

// A banner configured as the main window configures it, in a host window of the given caption.
struct BannerHost {
    // Declared before the banner, so it is destroyed after it: members go in reverse order, and
    // the banner's parent widget must outlive the banner.
    QWidget host;
    rg_VarnixPinPaiHengFuLei1 banner;
    BannerHost(const Text& caption, int32_t width) {
        host.setWindowTitle(QString::fromStdU16String(caption));
        host.resize(width, 200);
        const char16_t* captions[] = {u"关键词组合", u"整行过滤", u"模板合成"};
        for (size_t i = 0; i < 3; ++i) {
            SetBannerLinkText(banner.toolLinks[i], captions[i]);
            // Slots 0, 1 and 2 get 502, 501 and 500: the numbers fall as the index rises.
            SetBannerIconButton(banner.toolButtons[i], int32_t(502 - i));
            banner.toolSlotShown[i] = 1;
        }
        // A width at factor 1. The expectations below scale it, so at factor 1.5 a slot is 180
        // wide.
        banner.toolSlotWidths.fill(120);
        EXPECT_TRUE(banner.ControlCreate(&host, 0, 0, width, banner.DesignHeight(), 132));
        host.show();
    }
};

}  // namespace

TEST(BrandBanner, ToolSlotsRightToLeftAndBitmapsAtEachDpiFactor) {
    ToolWindowFixture f;
    struct Case {
        double factor;
        int32_t step;
    };
    for (const Case& c : {Case{1.0, 0}, Case{1.25, 1}, Case{1.5, 2}, Case{1.75, 3}, Case{2.0, 4}}) {
        // Set before the host is built and ended after it is destroyed, so creation and all the
        // checks of one round see the same factor.
        ScopedDpiFactor dpi(c.factor);
        const int32_t width = int32_t(1284 * c.factor);
        BannerHost h(u"标题", width);
        rg_VarnixPinPaiHengFuLei1& b = h.banner;
        EXPECT_EQ(rg_VarnixPinPaiHengFuLei1::DpiImageStep(c.factor), c.step);
        // Each picture has five consecutive numbers, one per step. At factor 1.5 the step is 2,
        // which gives 549 for the logo, 554 for help, 559 for home and 564 for support.
        EXPECT_EQ(b.logoButton.PictureNormal, LoadBitmapResource(547 + c.step)) << c.factor;
        EXPECT_EQ(b.helpIconButton.PictureNormal, LoadBitmapResource(552 + c.step));
        EXPECT_EQ(b.homeIconButton.PictureNormal, LoadBitmapResource(557 + c.step));
        EXPECT_EQ(b.supportIconButton.PictureNormal, LoadBitmapResource(562 + c.step));
        // Scaled sizes are cut to whole pixels, not rounded. At 1.25 the slot is 150 and the
        // margin 12 (from 12.5), so in a width of 1605 slot 0 starts at 1605 - 12 - 150 = 1443.
        const int32_t slot = int32_t(120 * c.factor), margin = int32_t(10 * c.factor);
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(b.toolButtons[size_t(i)].ControlGetLeft(), width - margin - slot * (i + 1)) << c.factor << " " << i;
            EXPECT_EQ(b.toolButtons[size_t(i)].ControlGetWidth(), slot);
            EXPECT_EQ(b.toolLinks[size_t(i)].ControlGetLeft(), b.toolButtons[size_t(i)].ControlGetLeft());
            EXPECT_EQ(b.toolLinks[size_t(i)].ControlGetTop(), b.helpLink.ControlGetTop());
        }
        // BannerHost marks only the first three slots as shown, so the fourth button must not get
        // a window.
        EXPECT_FALSE(b.toolButtons[3].HasWindow());
        EXPECT_EQ(b.separatorLine.ControlGetTop(), int32_t(91 * c.factor));
    }
    // At factor 1 the slots span 1154-1274, 1034-1154 and 914-1034.
    BannerHost h(u"标题", 1284);
    EXPECT_EQ(h.banner.toolButtons[0].ControlGetLeft(), 1154);
    EXPECT_EQ(h.banner.toolButtons[2].ControlGetLeft(), 914);
    // Narrowed (the main window on a small screen) and widened again: the slots keep to the right edge.
    for (int32_t width : {1000, 1600}) {
        h.banner.ControlMove(kKeepPosition, kKeepPosition, width, -1);
        for (int32_t i = 0; i < 3; ++i) {
            // At width 1000 the slots start at 870, 750 and 630; at 1600 they start at 1470, 1350
            // and 1230.
            EXPECT_EQ(h.banner.toolButtons[size_t(i)].ControlGetLeft(), width - 10 - 120 * (i + 1)) << width;
            EXPECT_EQ(h.banner.toolLinks[size_t(i)].ControlGetLeft(), width - 10 - 120 * (i + 1)) << width;
        }
    }
}

TEST(BrandBanner, VersionLinksAndToolEvents) {
    ToolWindowFixture f;
    BannerHost h(u"程序 v[版本名称] 与 [版本名称]", 1284);
    rg_VarnixPinPaiHengFuLei1& b = h.banner;
    // The caption went into the host with its placeholders. Both occurrences must be replaced, not
    // just the first.
    EXPECT_EQ(h.host.windowTitle().toStdU16String(), u"程序 v" + ProgramVersionText() + u" 与 " + ProgramVersionText());
    EXPECT_EQ(b.ControlId(), 132);
    EXPECT_EQ(b.homeLink.ControlId(), 101);
    EXPECT_EQ(b.newsIconButton.ControlId(), 113);
    EXPECT_EQ(b.toolLinks[1].Caption, u"整行过滤");

    // The text "-1" stands for no home page and hides the link together with its icon; a real
    // address brings both back.
    b.SetHomePageLink(u"-1");
    EXPECT_FALSE(b.homeLink.ControlIsVisible());
    EXPECT_FALSE(b.homeIconButton.ControlIsVisible());
    b.SetHomePageLink(u"https://example.org/");
    EXPECT_TRUE(b.homeLink.ControlIsVisible());
    b.OnButtonClick(b.homeIconButton);
    EXPECT_EQ(f.opened, TextList{u"https://example.org/"});

    std::vector<int32_t> chosen;
    EventTargetRef receiver;
    b.toolChosen.Bind(receiver, [&](rg_VarnixPinPaiHengFuLei1&, int32_t i) {
        chosen.push_back(i);
        return 0;
    });
    // A button click and a mouse press on a link both report the index of their slot. The home
    // link belongs to no slot, so it must add nothing to the list.
    b.OnButtonClick(b.toolButtons[1]);
    b.OnLinkMouseDown(b.toolLinks[2]);
    b.OnLinkMouseDown(b.homeLink);
    EXPECT_EQ(chosen, (std::vector<int32_t>{1, 2}));

    // The help shows the usage notes read-only under the caption "疑点说明".
    Text shownTitle;
    ModalServices answers;
    // Takes the place of the real input box, so the click below returns without waiting for a
    // user. The expectations inside run only if it is called, which the check of shownTitle
    // proves.
    answers.inputBox = [&](const InputBoxRequest& r, Text&) {
        shownTitle = r.title;
        EXPECT_EQ(r.content, UsageHelpText);
        EXPECT_FALSE(r.inputMode);
        return 0;
    };
    ScopedModalServices modal(answers);
    b.OnButtonClick(b.helpIconButton);
    EXPECT_EQ(shownTitle, u"疑点说明");
}

TEST(BrandBanner, TheMainWindowOpensEachToolWindowOnceAndClosesThem) {
    ToolWindowFixture f;
    rg_ZhuChuangKouLei main;
    ASSERT_TRUE(main.FormCreate(nullptr, 10, 10, main.DesignWidth(), main.DesignHeight()));
    main.bannerStrip.OnButtonClick(main.bannerStrip.toolButtons[1]);
    ASSERT_TRUE(main.lineFilterWindow.HasWindow());
    // Kept to compare later: if the link of the same slot made a second window, the pointer would
    // differ.
    QWidget* first = main.lineFilterWindow.Window();
    main.bannerStrip.OnLinkMouseDown(main.bannerStrip.toolLinks[1]);
    EXPECT_EQ(main.lineFilterWindow.Window(), first);
    main.OnBannerToolButton(0);
    main.OnBannerToolButton(2);
    // Index 7 belongs to none of the three tools and must be tolerated.
    main.OnBannerToolButton(7);
    EXPECT_TRUE(main.keywordCombinationWindow.HasWindow());
    EXPECT_TRUE(main.templateSynthesisWindow.HasWindow());
    main.lineFilterWindow.sourceBox.CodeEditSetText(u"关闭前的原文");
    main.FormClose();
    Settle();
    EXPECT_FALSE(main.lineFilterWindow.HasWindow());
    EXPECT_FALSE(main.keywordCombinationWindow.HasWindow());
    EXPECT_FALSE(main.templateSynthesisWindow.HasWindow());
    // The tool window's state went into the settings file the main window wrote.
    f.Config().LoadFromFile(f.folder.Join("软件配置.ini"));
    // A new object holds nothing of the first window, so the text can reach it only through the
    // settings loaded above.
    rg_ZhengHangGuoLuChuangKouLei again;
    ToolWindowFixture::Open(again);
    EXPECT_EQ(again.sourceBox.CodeEditGetText(), u"关闭前的原文");
    ToolWindowFixture::Close(again);
}

TEST(BrandBanner, ClosingTheMainWindowDuringAToolRunWaitsForIt) {
    ToolWindowFixture f;
    rg_ZhuChuangKouLei main;
    ASSERT_TRUE(main.FormCreate(nullptr, 10, 10, main.DesignWidth(), main.DesignHeight()));
    main.FormShow();
    main.OnBannerToolButton(0);
    rg_GuanJianCiZuGeChuangKouLei& tool = main.keywordCombinationWindow;
    Text lines;
    for (int i = 0; i < 300; ++i) lines += u"词" + IntToText(i) + u"\r\n";
    tool.group1Box.CodeEditSetText(lines);
    tool.group2Box.CodeEditSetText(lines);
    // Cuts by UTF-16 units, not by lines. The 600 units hold 10 lines of 4, 90 of 5 and 18 of 6,
    // CR LF included, plus the first 2 units of the next line: 119 lines. With the other two
    // groups that makes 300 x 300 x 119 = 10,710,000 rows, enough for the run to last past the
    // close.
    tool.group4Box.CodeEditSetText(lines.substr(0, 100 * 6));
    tool.confirmLargeRun = [](const Text&) { return true; };
    // Starts as true so that the test also fails if the delayed close never runs.
    bool mainClosedAtOnce = true;
    // Must be scheduled before RunCombination, which returns only when the run has ended; the
    // close therefore happens in the middle of the run.
    Later(100, [&] {
        main.FormClose();
        mainClosedAtOnce = !main.Window()->isVisible();
    });
    tool.RunCombination(tool.traverseButton, 0);
    EXPECT_FALSE(mainClosedAtOnce);
    Settle();
    Settle();
    EXPECT_FALSE(tool.HasWindow());
    EXPECT_FALSE(main.HasWindow()) << (main.HasWindow() ? main.Window()->isVisible() : -1);
}

TEST(BrandBanner, PicturesAreSelectedAgainWhenTheDpiStepChanged) {
    ToolWindowFixture f;
    ScopedDpiFactor normal(1.0);
    // Never created as a control: the pictures are already chosen when the object is constructed.
    rg_VarnixPinPaiHengFuLei1 banner;
    EXPECT_EQ(banner.logoButton.PictureNormal, LoadBitmapResource(547));
    {
        ScopedDpiFactor larger(1.5);
        banner.SelectImagesForDpi();
        EXPECT_EQ(banner.logoButton.PictureNormal, LoadBitmapResource(549));
        EXPECT_EQ(banner.supportIconButton.PictureNormal, LoadBitmapResource(564));
    }
    // The factor is 1.0 again once the inner scope ends, but the pictures follow only when they
    // are selected anew.
    banner.SelectImagesForDpi();
    EXPECT_EQ(banner.helpIconButton.PictureNormal, LoadBitmapResource(552));
}
