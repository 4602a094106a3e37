// A scheme file in the program's layout (tests/data/functions/清理文章.ini and its side files in ini/)
// with entries of the replace, delete and conversion types, loaded and run over chapters of the
// Chinese Debian FAQ (package debian-faq-zh-cn).
#include <gtest/gtest.h>

#include <filesystem>

#include "base/core/Files.h"
#include "engine/FakeEngineHost.h"
#include "engine/IniStore.h"
#include "support/SourceDir.h"
#include "text/Encoding.h"

namespace {

namespace fs = std::filesystem;

const fs::path kChineseFaqFolder = "/usr/share/doc/debian/FAQ/zh-cn";

Text SchemePath() {
    return ToText((fs::path(TestSourceDir()) / "tests/data/functions/清理文章.ini").string());
}

struct SchemeRun {
    FakeEngineHost host;
    RunEngine engine{host};
    SchemeRun() {
        rg_VarnixPeiZhiLei scheme;
        EXPECT_TRUE(scheme.LoadFromFile(SchemePath()));
        EXPECT_TRUE(engine.LoadFunctionGroup(scheme, 0, -1, 1));
        host.SetMode(RunMode::FunctionGroup);
    }
    Text Title(const Text& page) {
        const size_t a = page.find(u"<title>"), b = page.find(u"</title>");
        return a == Text::npos || b == Text::npos ? Text() : page.substr(a + 7, b - a - 7);
    }
};

}  // namespace

TEST(SchemeRun, LoadsTheEntriesAsStored) {
    SchemeRun run;
    ASSERT_EQ(run.engine.entryList.Count(), 6);
    const int32_t types[] = {7, 0, 7, 0, 6, 0};
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(run.engine.entryList[i].functionType, types[i]) << i;
    EXPECT_EQ(run.engine.entryList[5].enabled, 0);
    EXPECT_EQ(run.engine.entryList[3].replaceSettings.欲替换, u"Debian|CD|自由软件");  // from its side file
    EXPECT_EQ(run.engine.entryList[2].deleteSettings.指定单字, u"\\n");
}

TEST(SchemeRun, ShortArticleGivesTheExpectedText) {
    const fs::path page = kChineseFaqFolder / "redistributing.zh-cn.html";
    if (!fs::exists(page)) GTEST_SKIP() << "the Chinese Debian FAQ is not installed (package debian-faq-zh-cn)";
    SchemeRun run;
    const Text html = ReadTextFile(ToText(page.string()));
    run.engine.previewTitle = run.Title(html);
    ASSERT_TRUE(run.engine.PreviewText(html, false, true));

    // Section 14.2 taken out, its tags and line breaks removed, three words replaced in order, then
    // converted to traditional characters (发布 as a phrase: 發佈); the disabled last entry does
    // nothing. (The page writes no-break spaces after the section number and in the title.)
    EXPECT_EQ(run.engine.contentText,
              u"14.2.\u00A0可以將 德比安 和非開源軟件封裝到一起嗎？可以。雖然 德比安 的主要組件都是開源軟件，"
              u"我們也提供一個非自由目錄，用來存放不能自由地重新分發的程序。光盤 廠商可能可以分發我們在該目錄中"
              u"存放的程序，取決於許可證條款或者廠商和軟件包作者的私下約定。光盤廠商也可以將從其他來源獲得的非開源"
              u"軟件放在同一張 光盤 上發佈。這沒有什麼新奇的：現在很多廠商都將開源軟件和商業軟件放在同一張 光盤上"
              u"發佈。當然，我們仍然鼓勵軟件作者將他們寫的程序以開源軟件形式發佈。");
    EXPECT_EQ(run.engine.titleText, u"第\u00A014\u00A0章\u00A0在商業產品中重新分發 Debian GNU/Linux");
    EXPECT_TRUE(run.host.runProblems.empty());
}

TEST(SchemeRun, EveryChapterWithoutTheExtraction) {
    if (!fs::is_directory(kChineseFaqFolder)) GTEST_SKIP() << "the Chinese Debian FAQ is not installed (package debian-faq-zh-cn)";
    SchemeRun run;
    run.engine.entryList[0].enabled = 0;  // the whole page, not one section
    int32_t pages = 0;
    for (const auto& file : fs::directory_iterator(kChineseFaqFolder)) {
        if (file.path().extension() != ".html") continue;
        const Text html = ReadTextFile(ToText(file.path().string()));
        ASSERT_TRUE(run.engine.PreviewText(html, false, true));
        const Text& out = run.engine.contentText;
        const std::string name = file.path().filename().string();
        EXPECT_GT(out.size(), html.size() / 5) << name;
        EXPECT_EQ(out.find_first_of(u"<>\r\n"), Text::npos) << name;  // every tag and line break gone
        EXPECT_EQ(out.find(u"Debian"), Text::npos) << name;
        EXPECT_EQ(out.find(u"软件"), Text::npos) << name;  // the simplified form is converted
        EXPECT_NE(out.find(u"德比安"), Text::npos) << name;
        ++pages;
    }
    EXPECT_GT(pages, 10);
    EXPECT_TRUE(run.host.runProblems.empty());
}
