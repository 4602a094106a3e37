// A whole batch without windows: a function group saved to a scheme file as the program saves it,
// loaded into a fresh engine, and run by the batch over a tree of real Chinese pages and texts
// (the Chinese Debian FAQ and the Chinese manual pages, as their packages ship them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "FakeEngineHost.h"
#include "engine/BatchTree.h"
#include "engine/EngineBatchHost.h"
#include "text/TextHelpers.h"

namespace fs = std::filesystem;

namespace {

// How a source file of the tree is stored.
enum class Stored { Utf8, Utf8Bom, Gbk, Utf16LeBom };

struct Source {
    std::string relative;  // under the dropped folder
    Text text;             // the file's text as its package ships it
    Stored stored;
    ByteBuffer bytes;
};

ByteBuffer Encode(const Text& text, Stored stored, bool bom) {
    switch (stored) {
        case Stored::Gbk:
            return Gbk(text);
        case Stored::Utf16LeBom:
            return Utf16Le(text, bom);
        default:
            return Utf8(text, bom);
    }
}

// The text of a gzip-compressed file, through the system's gzip.
bool Gunzip(const fs::path& path, ByteBuffer& out) {
    FILE* pipe = popen(("gzip -dc '" + path.string() + "' 2>/dev/null").c_str(), "r");
    if (!pipe) return false;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    return pclose(pipe) == 0 && !out.empty();
}

std::vector<fs::path> Sorted(const fs::path& folder, const std::string& suffix, size_t most) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file() && e.path().string().ends_with(suffix)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    if (files.size() > most) files.resize(most);
    return files;
}

// The real inputs: the FAQ's HTML pages as they are, and manual pages (simplified and traditional
// Chinese) stored in turn as UTF-8, GBK (where the page fits), UTF-8 with a mark and UTF-16LE.
std::vector<Source> RealSources() {
    std::vector<Source> sources;
    for (const fs::path& page : Sorted("/usr/share/doc/debian/FAQ/zh-cn", ".html", 40)) {
        Source s{"网页/" + page.filename().string(), Text(), Stored::Utf8, ByteBuffer()};
        if (!ReadWholeFile(ToText(page.string()), s.bytes)) continue;
        s.text = ToText(s.bytes);
        sources.push_back(std::move(s));
    }
    int n = 0;
    for (const char* language : {"zh_CN", "zh_TW"}) {
        for (const fs::path& page : Sorted(fs::path("/usr/share/man") / language / "man1", ".1.gz", 30)) {
            ByteBuffer bytes;
            if (!Gunzip(page, bytes)) continue;
            const std::string stem = page.filename().string().substr(0, page.filename().string().size() - 5);
            Source s{std::string("手册/") + language + "/" + stem + ".txt", ToText(bytes), Stored::Utf8, bytes};
            switch (n++ % 4) {
                case 1:
                    if (AnsiToText(Gbk(s.text)) == s.text) s.stored = Stored::Gbk;
                    break;
                case 2:
                    s.stored = Stored::Utf8Bom;
                    break;
                case 3:
                    s.stored = Stored::Utf16LeBom;
                    break;
            }
            s.bytes = Encode(s.text, s.stored, s.stored != Stored::Utf8);
            sources.push_back(std::move(s));
        }
    }
    return sources;
}

// The scheme: word-list replacement, a regular-expression replacement, blank lines and width
// conversion, as the user would build it on the pages.
void BuildScheme(RunEngine& engine) {
    rg_PaiBanGongNeng words = MakeEntry(kWordListReplaceType, u"词表替换", u"批量");
    words.wordListReplaceSettings.原始词 = u"软件包\r\n发行版";
    words.wordListReplaceSettings.替换词 = u"程序包\r\n发布版";
    words.wordListReplaceSettings.子分隔符 = u"没有";
    rg_PaiBanGongNeng regex = MakeEntry(kReplaceType, u"行尾空白", u"批量");
    regex.replaceSettings.替换引擎 = 3;
    regex.replaceSettings.欲替换 = u"[ \\t]+(?=\\r\\n)";
    regex.replaceSettings.替换成 = u"";
    regex.replaceSettings.全局匹配 = 1;
    rg_PaiBanGongNeng blank = MakeEntry(kBlankLineType, u"删空行", u"批量");
    blank.blankLineSettings.空行处理 = 1;
    rg_PaiBanGongNeng width = MakeEntry(kConversionType, u"到半角", u"批量");
    width.conversionSettings.转换类型 = 5;
    for (rg_PaiBanGongNeng* e : {&words, &regex, &blank, &width}) engine.entryList.Add(*e);
}

}  // namespace

TEST(BatchEndToEnd, SchemeFromAFileOverRealChineseArticles) {
    const std::vector<Source> sources = RealSources();
    if (sources.size() < 20)
        GTEST_SKIP() << "the Chinese FAQ (debian-faq-zh-cn) and manual pages (manpages-zh) are not installed";
    std::map<Stored, int> kinds;
    for (const Source& s : sources) ++kinds[s.stored];
    EXPECT_EQ(kinds.size(), 4u) << "every way of storing a source is in the tree";

    // The group saved as the program saves a scheme: the group section, UTF-16LE with a mark, long
    // texts in the "ini" folder beside it.
    TempFolder schemes;
    Text schemePath = schemes.Join("排版方案/批量方案.ini");
    (void)CreateFolders(schemes.Join("排版方案"));
    {
        FakeEngineHost host;
        RunEngine engine(host);
        BuildScheme(engine);
        host.SetMode(RunMode::FunctionGroup);
        host.ShowGroup(engine.entryList);
        rg_VarnixPeiZhiLei config;
        config.LoadFromFile(schemePath);
        ASSERT_TRUE(engine.SaveFunctionGroup(config, 0));
        ASSERT_TRUE(config.SaveToFile(schemePath));
    }
    ByteBuffer saved;
    ASSERT_TRUE(ReadWholeFile(schemePath, saved));
    ASSERT_TRUE(saved.starts_with("\xFF\xFE"));

    struct Case {
        const char* what;
        bool newLocation;
        int32_t output;  // "保存编码"
        int32_t bom;
        const char16_t* extension;
    } cases[] = {
        {"into the result folder, encodings kept", true, 0, 0, u"自动"},
        {"in place with backups, all made UTF-8 with a mark, named .txt", false, 2, 1, u"txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BatchTree tree;
        for (const Source& s : sources) tree.Put("drop/" + s.relative, s.bytes);

        // A fresh engine loads the scheme file; the batch runs its group.
        FakeEngineHost host;
        host.SetMode(RunMode::FunctionGroup);
        RunEngine engine(host);
        rg_VarnixPeiZhiLei config;
        ASSERT_TRUE(config.LoadFromFile(schemePath));
        ASSERT_TRUE(engine.LoadFunctionGroup(config, 0, -1, 1));
        ASSERT_EQ(engine.entryList.Count(), 4);
        EXPECT_EQ(engine.entryList[0].wordListReplaceSettings.原始词, u"软件包\r\n发行版");  // from its side file
        EXPECT_EQ(engine.entryList[1].replaceSettings.欲替换, u"[ \\t]+(?=\\r\\n)");

        // What the group makes of each article, run in memory beside the batch.
        RunList expectedRun;
        engine.AssembleRunList(expectedRun, 0);
        std::map<std::string, Text> expected;
        for (const Source& s : sources) {
            Text content = s.text, title = u"题";
            NormalizeLineBreaks(content, u"\r\n");
            const int32_t code = s.stored == Stored::Gbk ? 0 : s.stored == Stored::Utf16LeBom ? 2 : 1;
            engine.ApplyPass(engine.EntriesToRun(expectedRun), content, title, code, -1);
            expected[s.relative] = content;
        }

        struct SummaryHost : EngineBatchHost {
            using EngineBatchHost::EngineBatchHost;
            std::vector<BatchSummary> summaries;
            void ShowSummary(const BatchSummary& s) override { summaries.push_back(s); }
        } batchHost(engine);
        batchHost.options.recursive = true;
        batchHost.options.saveToNewLocation = c.newLocation;
        batchHost.options.outputEncoding = c.output;
        batchHost.options.bomMode = c.bom;
        batchHost.options.extension = c.extension;
        BatchRun batch(batchHost);
        batch.StartOrStopBatch({}, {tree.Path("drop")});

        ASSERT_EQ(batchHost.summaries.size(), 1u);
        const BatchSummary& summary = batchHost.summaries[0];
        EXPECT_EQ(summary.converted, int32_t(sources.size())) << ToUtf8(summary.text);
        EXPECT_EQ(summary.failed, 0);
        EXPECT_FALSE(engine.IsRunActive());
        EXPECT_TRUE(engine.contentText.empty());

        for (const Source& s : sources) {
            SCOPED_TRACE(s.relative);
            const std::string folder = s.relative.substr(0, s.relative.rfind('/') + 1);
            std::string name = s.relative.substr(folder.size());
            if (!c.newLocation) name = name.substr(0, name.rfind('.')) + ".txt";
            const std::string result = (c.newLocation ? "排版结果/drop/" : "drop/") + folder + name;
            const ByteBuffer want = c.output == 0 ? Encode(expected[s.relative], s.stored, s.stored != Stored::Utf8)
                                                  : Utf8(expected[s.relative], true);
            const ByteBuffer got = tree.Read(result);
            size_t same = 0;
            while (same < got.size() && same < want.size() && got[same] == want[same]) ++same;
            EXPECT_TRUE(got == want) << result << ": " << got.size() << " bytes, not " << want.size()
                                     << "; they differ from byte " << same;
            if (c.newLocation) {
                EXPECT_TRUE(tree.Read("drop/" + s.relative) == s.bytes) << "the source changed";
            } else {
                EXPECT_TRUE(tree.Read("原文件备份/drop/" + s.relative) == s.bytes) << "no complete backup";
                if (!s.relative.ends_with(".txt")) {
                    EXPECT_FALSE(tree.Has("drop/" + s.relative)) << "the source stayed beside its result";
                }
            }
        }
        // Nothing but sources, results and backups; no temporary file.
        const size_t expectedFiles = sources.size() * 2;
        EXPECT_EQ(tree.Files().size(), expectedFiles);
    }
}
