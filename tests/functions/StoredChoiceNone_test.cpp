// Every choice setting of every function type, stored in a scheme file as -1 or as a value beyond
// its options (a scheme from elsewhere, an older or newer program): the load reads it as none, and a
// preview and a batch article come back as the option would leave them without that choice. Types 4
// (行插), 11 (词替换) and 13 (无) have no choice settings.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/core/Utf16Bytes.h"
#include "engine/FakeEngineHost.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempFolder.h"
#include "text/Encoding.h"

namespace {

// A setting of the scheme's entry besides the choice, in its stored form; a long text goes into its
// side file in "ini".
struct StoredSetting {
    const char16_t* key;
    Text value;
    bool sideFile = false;
};

constexpr int32_t kNoneLeavesArticle = -2;

struct ChoiceRow {
    int32_t type;
    const char16_t* key;
    int32_t last;                        // the options are 0 to last
    std::vector<StoredSetting> settings;  // what makes the choice decide this article
    Text content, title;
    int32_t acting;  // an option that changes the article
    // kNoneLeavesArticle: none leaves the article as it is; otherwise the option that none reads as.
    int32_t noneAs = kNoneLeavesArticle;
};

struct ChoiceArticle {
    Text content, title;
    bool operator==(const ChoiceArticle&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ChoiceArticle& a) {
    return out << "content «" << ToUtf8(a.content) << "», title «" << ToUtf8(a.title) << "»";
}

void WriteChoiceBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The scheme file as the program writes one: UTF-16LE with its mark, CR LF line ends, one entry.
Text WriteChoiceScheme(const TempFolder& folder, const ChoiceRow& row, int32_t value) {
    std::filesystem::create_directories(folder.path / "ini");
    Text ini = u"[功能组]\r\n功能数=1\r\n功能索引=0\r\n0_索引=" + IntToText(row.type) + u"\r\n0_启用=真\r\n0_名称=选择\r\n";
    for (const StoredSetting& s : row.settings) {
        if (s.sideFile)
            WriteChoiceBytes(folder.path / "ini" / ToUtf8(u"选择方案[功能组]0_" + Text(s.key)), TextToUtf16LeBytes(s.value));
        else
            ini += u"0_" + Text(s.key) + u"=" + s.value + u"\r\n";
    }
    ini += u"0_" + Text(row.key) + u"=" + IntToText(value) + u"\r\n";
    WriteChoiceBytes(folder.path / ToUtf8(u"选择方案.ini"), "\xFF\xFE" + TextToUtf16LeBytes(ini));
    return folder.Join(ToUtf8(u"选择方案.ini"));
}

// Every key of the loaded entry's settings, in stored form.
struct ChoiceKeys : IniWriter {
    TextToTextMap keys;
    void WriteIniValue(const Text& key, const Text& storedText) override { keys[key] = storedText; }
    FileResult WriteIniLongText(const Text& key, const Text& value) override {
        keys[key] = value;
        return FileResult::Success();
    }
};

// The scheme loaded as an import loads it, then the article through a preview and through one batch
// article read as UTF-8. storedAs: the choice as the loaded entry holds it.
struct ChoiceRun {
    ChoiceArticle preview, batch;
    Text storedAs;
};

ChoiceRun RunChoiceScheme(const ChoiceRow& row, int32_t value) {
    TempFolder folder;
    rg_VarnixPeiZhiLei scheme;
    EXPECT_TRUE(scheme.LoadFromFile(WriteChoiceScheme(folder, row, value)));
    FakeEngineHost host;
    RunEngine engine{host};
    EXPECT_TRUE(engine.LoadFunctionGroup(scheme, 0, -1, 1));
    ChoiceRun run;
    if (engine.entryList.Count() != 1 || engine.entryList[0].functionType != row.type) {
        ADD_FAILURE() << "the scheme's entry did not load";
        return run;
    }
    ChoiceKeys stored;
    engine.entryList[0].VisitSettings(row.type, [&](const auto& settings) { (void)settings.WriteIni(stored); });
    run.storedAs = stored.keys[row.key];
    host.SetMode(RunMode::FunctionGroup);

    engine.previewTitle = row.title;
    EXPECT_TRUE(engine.PreviewText(row.content, false, true));
    run.preview = {engine.contentText, engine.titleText};

    EXPECT_TRUE(engine.BeginBatch());
    engine.contentText = row.content;
    engine.titleText = row.title;
    engine.ApplyBatchRunList(1);
    run.batch = {engine.contentText, engine.titleText};
    engine.EndBatch();
    return run;
}

Text ChoiceSiteUrl(const LoopbackHttpServer& server, const char* path) {
    return ToText(server.BaseUrl() + path);
}

}  // namespace

TEST(StoredChoiceNone, EveryChoiceOfEveryTypeDoesNothingWhenNone) {
    // Answers 200 only to a request without a referer for an address not written in the ANSI code
    // page ("图" is CD BC there): the image checks' encoding and referer choices decide whether an
    // image stays.
    LoopbackHttpServer site([](const ReceivedRequest& r) {
        const bool found = r.target.find("%CD%BC") == std::string::npos && r.Header("Referer").empty();
        return found ? Reply::Text(200, "img", "image/png") : Reply::Text(404, "none");
    });
    const Text chineseImage = u"<p>x<img src=\"" + ChoiceSiteUrl(site, "/") + u"图.png\">y</p>";
    const Text image = u"<p>x<img src=\"" + ChoiceSiteUrl(site, "/a.png") + u"\">y</p>";
    const bool side = true;

    const ChoiceRow rows[] = {
        // 0 替换
        {0, u"替换引擎", 9, {{u"欲替换", u"bad", side}, {u"替换成", u"good", side}}, u"a bad line", u"t", 5},
        {0, u"替换目标", 2, {{u"替换引擎", u"1"}, {u"欲替换", u"bad", side}, {u"替换成", u"good", side}}, u"a bad line",
         u"t", 0},
        // 1 网页
        {1, u"空行处理", 2, {}, u"<p>a</p>\r\n\r\n<p>b</p>\r\n", u"t", 1},
        {1, u"空格处理", 4, {}, u" a \r\nb\r\n", u"t", 4},
        {1, u"缩进处理", 10, {}, u"a\r\nb\r\n", u"t", 1},
        {1, u"替换目标", 2, {{u"替换锚链", u"真"}, {u"输入锚链", u"NEW", side}},
         u"<p>see <a href=\"http://x.example/\">the site</a> now</p>", u"t", 2},
        // 2 词插
        {2, u"取词自", 3, {{u"关键词列表", u"KW", side}, {u"插入到正文", u"4"}}, u"一二。三", u"t", 0},
        {2, u"插入到正文", 9, {{u"关键词列表", u"KW", side}}, u"一二。三", u"t", 4},
        {2, u"插入符号位置", 2, {{u"关键词列表", u"KW", side}, {u"插入到正文", u"2"}, {u"定位符号组", u"。"}},
         u"一二。三", u"t", 0},
        {2, u"插入到标题", 5, {{u"关键词列表", u"KW", side}}, u"一二。三", u"t", 2},
        // 3 位插 (the first line: an empty insertion would still add a line break)
        {3, u"数据来源", 5, {{u"固定内容", u"X", side}, {u"插入位置", u"2"}}, u"a\r\nb", u"t", 0},
        {3, u"插入位置", 12, {{u"固定内容", u"X", side}}, u"a\r\nb", u"t", 2},
        {3, u"插入行类型", 5, {{u"固定内容", u"X", side}, {u"插入位置", u"4"}, {u"指定行", u"1"}}, u"a\r\nb", u"t", 0},
        // 5 段落
        {5, u"行字数大小", 3, {{u"删除行字数", u"真"}, {u"行字数", u"3"}}, u"ab\r\nabcdef", u"t", 0},
        {5, u"摘取类型", 1, {{u"摘取段落", u"真"}, {u"段落数1", u"1"}, {u"段落数2", u"1"}, {u"比例值", u"50"}},
         u"a\r\nb\r\nc", u"t", 1},
        {5, u"摘取位置", 3,
         {{u"摘取段落", u"真"}, {u"摘取类型", u"1"}, {u"段落数1", u"1"}, {u"段落数2", u"1"}}, u"a\r\nb\r\nc", u"t", 0},
        // 6 转换 (byte form: none is "原始内容", the article's own encoding)
        {6, u"转换类型", 24, {{u"同时转换文件名", u"真"}}, u"Hi", u"t", 2},
        {6, u"字符格式", 4, {{u"转换类型", u"6"}}, u"Hi", u"t", 2, 0},
        // 7 删除
        {7, u"指定内容类型", 4, {{u"删指定内容", u"真"}, {u"指定内容", u"b"}}, u"abc", u"t", 0},
        {7, u"之间模式", 3, {{u"删之间内容", u"真"}, {u"左边内容", u"["}, {u"右边内容", u"]"}, {u"替换内容", u"*"}},
         u"a[b]c", u"t", 0},
        // 8 提取
        {8, u"提取方法", 4, {{u"头标记", u"["}, {u"尾标记", u"]"}}, u"a[b]c", u"t", 0},
        // 9 去重排序
        {9, u"去重类型", 3, {}, u"b\r\na\r\nb", u"t", 1},
        {9, u"排序类型", 6, {{u"排序方向", u"真"}}, u"b\r\na", u"t", 3},
        // 10 换行标点
        {10, u"标点操作", 3, {}, u"a,b", u"t", 1},
        // 12 图片替换 (address encoding and referer: none is "无操作" and "无来路")
        {12, u"替换目标", 3, {}, u"<p>a<img src=\"x.png\">b</p>", u"t", 1},
        {12, u"替换动作", 3, {{u"替换目标", u"1"}}, u"<p>a<img src=\"x.png\">b</p>", u"t", 0},
        {12, u"中文图片地址", 3, {}, chineseImage, u"t", 3, 0},
        {12, u"来路", 2, {{u"指定来路", u"http://r.example/"}}, image, u"t", 2, 0},
        // 14 空行
        {14, u"空行处理", 2, {}, u"a\r\n\r\nb", u"t", 1},
        {14, u"空格处理", 4, {}, u" a \r\nb", u"t", 2},
        {14, u"缩进处理", 8, {}, u"a\r\nb", u"t", 1},
    };

    for (const ChoiceRow& row : rows) {
        const std::string name = std::to_string(row.type) + " " + ToUtf8(row.key);
        const ChoiceArticle source{row.content, row.title};
        ChoiceArticle expectedPreview = source, expectedBatch = source;
        if (row.noneAs != kNoneLeavesArticle) {
            const ChoiceRun as = RunChoiceScheme(row, row.noneAs);
            expectedPreview = as.preview;
            expectedBatch = as.batch;
        }
        // The row is a real test of the choice: an option changes what none leaves.
        const ChoiceRun acting = RunChoiceScheme(row, row.acting);
        EXPECT_EQ(acting.storedAs, IntToText(row.acting)) << name;
        EXPECT_TRUE(acting.preview != expectedPreview || acting.batch != expectedBatch) << name << ": " << acting.batch;

        for (const int32_t value : {-1, row.last + 1, INT_MIN}) {
            const ChoiceRun none = RunChoiceScheme(row, value);
            EXPECT_EQ(none.storedAs, u"-1") << name << " = " << value;
            EXPECT_EQ(none.preview, expectedPreview) << name << " = " << value << " (preview)";
            EXPECT_EQ(none.batch, expectedBatch) << name << " = " << value << " (batch)";
        }
    }
}
