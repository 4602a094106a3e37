// The page and the saved form agree: settings written into the page's saved section are loaded into
// the page when it is first shown, and a preview of one article through the page (the current-function
// run mode) gives what the same section, read into a settings object and run without windows, gives.
#pragma once

#include <gtest/gtest.h>

#include "PageChecks.h"
#include "engine/GlobalTables.h"
#include "support/FunctionRun.h"
#include "support/TempFolder.h"

struct PreviewResult {
    Text content, title;
};

template <class Page, class S>
void ExpectPreviewMatchesSavedForm(const S& settings, const Text& article, PreviewResult* viaPageOut = nullptr) {
    TempFolder folder;
    PageFixture f;
    f.config.filePath = folder.Join("软件配置.ini");  // long texts go to side files beside it
    const Text section = u"索引" + IntToText(Page::kType);
    f.config.currentSection = section;
    ConfigIniAccess ini(f.config);
    ASSERT_TRUE(settings.WriteIni(ini).ok);
    f.template Show<Page>(Page::kType);
    ASSERT_TRUE(f.engine.PreviewText(article, false, true));
    const PreviewResult viaPage{f.engine.contentText, f.engine.titleText};

    FunctionRun run;
    rg_PaiBanGongNeng& entry = run.Add(Page::kType);
    f.config.currentSection = section;
    Page::SettingsIn(entry).ReadIni(ini);
    Text content = article, title = DefaultPreviewTitle();
    run.Apply(content, title);
    EXPECT_EQ(ToUtf8(viaPage.content), ToUtf8(content));
    EXPECT_EQ(ToUtf8(viaPage.title), ToUtf8(title));
    if (viaPageOut) *viaPageOut = viaPage;
}
