// A page and its saved form agree. Two ways to check it:
// - a function's preview of a sample with given settings beside settings read from an ini section text
//   written by hand, compared by what the function makes of a sample;
// - settings written to the type's saved section are loaded into the page; the engine's preview (the
//   shown page's function) and an entry read back from the same section give the same article.
// Also the pages' review pictures.
#pragma once

#include <QCoreApplication>
#include <filesystem>
#include <optional>

#include "../controls/ReviewFolder.h"
#include "PageChecks.h"
#include "controls/ControlHelpers.h"
#include "engine/Config.h"
#include "engine/FunctionEntry.h"
#include "engine/GlobalTables.h"
#include "support/FunctionRun.h"
#include "support/ScopedDpi.h"
#include "support/TempFolder.h"

// The settings of section "[页面]" of the ini text, over the class's defaults.
template <class S>
S SettingsFromIniSection(const Text& iniText) {
    rg_VarnixPeiZhiLei config;
    config.ParseIniText(u"[页面]\r\n" + iniText);
    config.currentSection = u"页面";
    ConfigIniAccess ini(config);
    S settings;
    settings.ReadIni(ini);
    return settings;
}

// The sample after one enabled entry of the type with these settings, as the preview runs it.
template <class S>
Text PreviewWith(int32_t type, const S& settings, const Text& sample) {
    FunctionRun run;
    static_cast<S&>(*run.Add(type).SettingsOfType(type)) = settings;
    return run.Apply(sample);
}

// One article through a page and through its saved section. The settings are written to the type's
// section "索引<type>" of the fixture's configuration (long texts to side files beside it; a temporary
// folder when the configuration has no file yet), then the page is shown: its first show loads the
// section, a page shown before is reloaded from it. Through the page: the engine's preview of the
// shown page. Through the section: an entry whose settings are read straight from the section, run
// without windows. Both start from the preview title; content and title must agree, and both ways'
// results are handed back for further checks.
struct PreviewResults {
    Text throughPage, throughSection;
    Text pageTitle, sectionTitle;
};

template <class S>
PreviewResults ExpectSamePreviewBothWays(PageFixture& f, int32_t type, const S& settings, const Text& article) {
    std::optional<TempFolder> folder;
    if (f.config.filePath.empty()) {
        folder.emplace();
        std::filesystem::create_directories(folder->path / "ini");
        f.config.filePath = folder->Join("软件配置.ini");
    }
    const Text section = u"索引" + IntToText(type);
    f.config.currentSection = section;
    ConfigIniAccess ini(f.config);
    const FileResult written = settings.WriteIni(ini);
    EXPECT_TRUE(written.ok) << ToUtf8(written.message);
    const bool shownBefore = f.host.PageExists(type);
    f.host.ShowPage(type);
    if (shownBefore) f.engine.LoadFunctionGroup(f.config, 0, type, 0);
    PreviewResults r;
    EXPECT_TRUE(f.engine.PreviewText(article, false, false));
    r.throughPage = f.engine.contentText;
    r.pageTitle = f.engine.titleText;

    FunctionRun run;
    rg_PaiBanGongNeng& entry = run.Add(type);
    f.config.currentSection = section;
    entry.VisitSettings(type, [&](auto& s) { s.ReadIni(ini); });
    r.throughSection = article;
    r.sectionTitle = DefaultPreviewTitle();
    run.Apply(r.throughSection, r.sectionTitle);
    EXPECT_EQ(ToUtf8(r.throughPage), ToUtf8(r.throughSection));
    EXPECT_EQ(ToUtf8(r.pageTitle), ToUtf8(r.sectionTitle));
    if (folder) f.config.filePath.clear();
    return r;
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
