#include "panels/PageFrame.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "PageChecks.h"
#include "panels/BlankLinesPage.h"
#include "panels/EmptyPage.h"
#include "panels/ImageReplacePage.h"
#include "panels/ReplacePage.h"
#include "support/ScopedDpi.h"

TEST(PageFrameTest, DesignSizesFollowTheDpiFactor) {
    ScopedDpiFactor dpi(1.5);
    rg_KongHangMianBanLei blank;
    rg_MoMianBanLei empty;
    EXPECT_EQ(blank.DesignWidth(), 1430);
    EXPECT_EQ(blank.DesignHeight(), 252);
    EXPECT_EQ(empty.DesignWidth(), 1430);
    EXPECT_TRUE(blank.Equals(blank));
    rg_KongHangMianBanLei other;
    EXPECT_FALSE(blank.Equals(other)) << "a page equals only itself";
}

TEST(PageFrameTest, PagesAreMadeOnFirstShowOnly) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    EXPECT_EQ(f.host.Pages().ExistingPage(kBlankLineType), nullptr) << "no page object before it is asked for";
    EXPECT_FALSE(f.host.PageExists(kBlankLineType));
    f.host.ShowPage(kBlankLineType);
    ASSERT_TRUE(f.host.PageExists(kBlankLineType));
    PageFrame* page = f.host.Pages().Page(kBlankLineType);
    EXPECT_EQ(page->ControlId(), PageFrame::kPageControlId);
    EXPECT_EQ(f.host.ShownFunctionType(), kBlankLineType);
    EXPECT_EQ(page->ControlGetWidth(), f.area.width()) << "the shown page fills the area";

    // Another type hides it; a type outside 0-14 changes nothing.
    f.host.ShowPage(kNoneType);
    EXPECT_FALSE(page->ControlIsVisible());
    f.host.ShowPage(27);
    f.host.ShowPage(-1);
    EXPECT_EQ(f.host.ShownFunctionType(), kNoneType);
    EXPECT_EQ(f.host.Pages().Page(27), nullptr);
}

TEST(PageFrameTest, TheTypeThirteenPageShowsItsNoticeAndLoadsNothing) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    int reloads = 0;
    f.host.Pages().SetReloadHandler([&](int32_t) { ++reloads; });
    auto& page = f.Show<rg_MoMianBanLei>(kNoneType);
    EXPECT_EQ(reloads, 0) << "the type-13 page binds no created handling";
    EXPECT_EQ(page.notice.ControlGetText(),
              u"本功能没有任何设置，仅用于右上角设置编码转换，用于转换文本文件、网页文件的编码");
    EXPECT_EQ(page.notice.ControlId(), 101);
    auto* label = qobject_cast<QLabel*>(page.notice.Window());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0x00, 0x60, 0xC0));
    EXPECT_EQ(page.notice.ControlGetLeft(), 32);

    // Loading an entry of type 13 shows its page and fills nothing; reading it reads no page.
    rg_PaiBanGongNeng entry;
    entry.functionType = kNoneType;
    f.engine.LoadEntryToPanel(entry, 0);
    EXPECT_EQ(f.host.ShownFunctionType(), kNoneType);
}

// The first show of a type loads its "索引"+type section; a key missing from the store keeps the
// page's value; showing it again does not reload.
TEST(PageFrameTest, FirstShowReloadsTheSavedSectionOfItsType) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    f.config.currentSection = u"索引14";
    f.config.WriteInt(u"缩进处理", 8);
    f.config.WriteBool(u"加入段落标签", true);
    // "逐行处理" and the other keys are missing: the page's defaults stay.
    auto& page = f.Show<rg_KongHangMianBanLei>(kBlankLineType);
    EXPECT_EQ(page.缩进1个Tab符.Checked, 1) << "groups are formed before the load";
    EXPECT_EQ(page.不处理缩进.Checked, 0);
    EXPECT_EQ(page.加入段落标签.Checked, 1);
    EXPECT_EQ(page.逐行处理.Checked, 1);
    EXPECT_EQ(page.不处理空行.Checked, 1);

    f.config.currentSection = u"索引14";
    f.config.WriteInt(u"缩进处理", 2);
    f.host.ShowPage(kNoneType);
    f.host.ShowPage(kBlankLineType);
    EXPECT_EQ(page.缩进1个Tab符.Checked, 1) << "showing it again does not reload";
}

// Bad stored values give a defined page state.
TEST(PageFrameTest, StoredValuesOfTheWrongKindGiveADefinedState) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    f.config.currentSection = u"索引14";
    f.config.WriteText(u"空行处理", u"abc");
    f.config.WriteText(u"空格处理", u"99");
    f.config.WriteText(u"逐行处理", u"maybe");
    auto& page = f.Show<rg_KongHangMianBanLei>(kBlankLineType);
    rg_PaiBanGongNeng back;
    page.ReadEntry(back);
    EXPECT_EQ(back.blankLineSettings.空行处理, 0);
    EXPECT_EQ(back.blankLineSettings.空格处理, 0) << "a stored option out of range checks none, which reads 0";
    EXPECT_EQ(back.blankLineSettings.逐行处理, 0);
}

// Reading with a shown type beyond the last cell gives an entry of type -1 with every created page;
// loading an entry of a type outside 0-14 does nothing.
TEST(PageFrameTest, TypesOutsideTheTableAreHarmless) {
    ScopedDpiFactor dpi(1.0);
    PageFixture f;
    auto& page = f.Show<rg_KongHangMianBanLei>(kBlankLineType);
    page.加入段落标签.Checked = 1;
    f.host.SetShownFunctionType(15);
    rg_PaiBanGongNeng entry;
    f.engine.ReadEntryFromPanel(entry, -2, 0);
    EXPECT_EQ(entry.functionType, -1);
    EXPECT_EQ(entry.blankLineSettings.加入段落标签, 1);

    rg_PaiBanGongNeng odd;
    odd.functionType = 27;
    f.host.SetShownFunctionType(kBlankLineType);
    f.engine.LoadEntryToPanel(odd, 0);
    EXPECT_EQ(f.host.ShownFunctionType(), kBlankLineType);
    EXPECT_EQ(page.加入段落标签.Checked, 1);
}

TEST(PageFrameTest, CheckBoxesOverlappedByTheirLeftNeighboursStillShowTheirBoxes) {
    // The design rectangles of 引擎 and 增强正则 reach over the boxes of 普通替换 and 通配, and 删除所在行
    // over 删除所在<P>段落's; the box at the left end of each must be what the pointer finds there.
    for (double factor : {1.0, 1.25, 1.5}) {
        ScopedDpiFactor dpi(factor);
        PageFixture f;
        auto& replace = f.Show<rg_TiHuanMianBanLei>(kReplaceType);
        auto& image = f.Show<rg_TuPianTiHuanMianBanLei>(kImageReplaceType);
        for (Control* box : {static_cast<Control*>(&replace.普通替换), static_cast<Control*>(&replace.通配),
                             static_cast<Control*>(&image.删除所在P段落)}) {
            QWidget* w = box->Window();
            ASSERT_NE(w, nullptr);
            const QPoint boxPoint = w->geometry().topLeft() + QPoint(3, w->height() / 2);
            QWidget* found = w->parentWidget()->childAt(boxPoint);
            EXPECT_TRUE(found == w || w->isAncestorOf(found))
                << ToUtf8(static_cast<rg_VarnixAnNiu1*>(box)->GetCaption()) << " at factor " << factor;
        }
    }
}

// On every page the left end of each shown control (a check box's box, a combo's title, an edit's first
// letter) is the control's own at 96 and 144 dpi: no neighbour lies over it.
TEST(PageFrameTest, NoShownControlHasItsLeftEndCovered) {
    for (double factor : {1.0, 1.5}) {
        ScopedDpiFactor dpi(factor);
        PageFixture f;
        for (int32_t type = 0; type < kFunctionTypeCount; ++type) {
            f.host.ShowPage(type);
            PageFrame* page = f.host.Pages().ExistingPage(type);
            if (!page || !page->Window()) continue;
            QWidget* area = page->Window();
            for (QWidget* w : area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (w->isHidden() || w->width() < 8) continue;
                const QPoint probe = w->geometry().topLeft() + QPoint(3, w->height() / 2);
                QWidget* found = area->childAt(probe);
                EXPECT_TRUE(found == w || w->isAncestorOf(found))
                    << "page " << type << " at factor " << factor << ": the control at (" << w->x() << ", "
                    << w->y() << ") " << w->metaObject()->className() << " is covered by "
                    << (found ? found->metaObject()->className() : "nothing") << " at ("
                    << (found ? found->x() : 0) << ", " << (found ? found->y() : 0) << ")";
            }
        }
    }
}
