// A page and its saved form agree: settings written to the type's saved section are loaded by the
// page's first show; the engine's preview (the shown page's function) and an entry read back from the
// same section give the same article.
#pragma once

#include "PageChecks.h"
#include "engine/FunctionEntry.h"
#include "engine/GlobalTables.h"
#include "support/TempFolder.h"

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
