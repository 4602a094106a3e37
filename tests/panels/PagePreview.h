// A page and its saved form agree. Two ways to check it:
// - a function's preview of a sample with given settings beside settings read from an ini section text
//   written by hand, compared by what the function makes of a sample;
// - settings written to the type's saved section are loaded by the page's first show; the engine's
//   preview (the shown page's function) and an entry read back from the same section give the same
//   article.
#pragma once

#include "PageChecks.h"
#include "engine/Config.h"
#include "engine/FunctionEntry.h"
#include "engine/GlobalTables.h"
#include "support/FunctionRun.h"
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

struct PreviewResults {
    Text throughPage, throughSection;
};

template <class S>
PreviewResults PreviewBothWays(PageFixture& f, int32_t type, const S& settings, const Text& article) {
    // Long texts live in side files beside the settings file.
    TempFolder folder;
    std::filesystem::create_directories(folder.path / "ini");
    f.config.filePath = folder.Join("软件配置.ini");
    ConfigIniAccess ini(f.config);
    f.config.currentSection = u"索引" + IntToText(type);
    const FileResult written = settings.WriteIni(ini);
    EXPECT_TRUE(written.ok) << ToUtf8(written.message);
    f.host.ShowPage(type);
    PreviewResults r;
    if (f.engine.PreviewText(article, false, false)) r.throughPage = f.engine.contentText;

    EntryList list;
    rg_PaiBanGongNeng entry;
    entry.enabled = 1;
    entry.functionType = type;
    f.config.currentSection = u"索引" + IntToText(type);
    entry.VisitSettings(type, [&](auto& s) { s.ReadIni(ini); });
    list.Add(entry);
    f.engine.PreparePass(list);
    Text content = article, title = DefaultPreviewTitle();
    f.engine.ApplyPass(list, content, title, 2, -1);
    r.throughSection = content;
    return r;
}

// The same check through the page class: the preview through the page beside the section run without
// windows, content and title; the page's result is handed back for further checks.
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
