// What the tests of the pages with a function run share.
//
// A page's settings against a run: settings stored in the page's section of the configuration are
// loaded into the page (as the program does when the page is first shown); the entry read back from
// the page and the settings read straight from the section must give the same result when each runs
// over the same article.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "PageChecks.h"
#include "controls/ControlHelpers.h"
#include "support/FunctionRun.h"
#include "support/ScopedDpi.h"
#include "../controls/ReviewFolder.h"

template <class Page, class S>
Text ExpectPreviewMatchesIni(PageFixture& f, Page& page, const S& stored, const Text& article) {
    f.config.currentSection = u"索引" + IntToText(Page::kType);
    ConfigIniAccess ini(f.config);
    EXPECT_TRUE(stored.WriteIni(ini).ok);
    f.engine.LoadFunctionGroup(f.config, 0, Page::kType, 0);

    FunctionRun fromPage;
    page.ReadEntry(fromPage.Add(Page::kType));
    FunctionRun fromIni;
    f.config.currentSection = u"索引" + IntToText(Page::kType);
    Page::SettingsIn(fromIni.Add(Page::kType)).ReadIni(ini);
    const Text viaPage = fromPage.Apply(article);
    EXPECT_EQ(ToUtf8(viaPage), ToUtf8(fromIni.Apply(article)));
    return viaPage;
}

// A picture of the page for review at 96 or 144 dpi, saved as "review-pictures/<name>-96dpi.png"
// (or -144dpi) beside the test program.
template <class Page>
void SavePagePicture(const char* name, double factor) {
    ScopedDpiFactor dpi(factor);
    ClearTextMeasureCache();  // widths measured at another factor
    PageFixture f;
    f.area.resize(int(PageFrame::kDesignWidth * factor), int(PageFrame::kDesignHeight * factor));
    f.area.show();
    f.Show<Page>(Page::kType);
    QCoreApplication::processEvents();
    const QString path = ReviewFolder() + "/" + name + (factor > 1 ? "-144dpi" : "-96dpi") + ".png";
    EXPECT_TRUE(f.area.grab().save(path)) << path.toStdString();
}
