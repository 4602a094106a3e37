// The web page, keyword, position and line insertion and extract types run through the run passes
// as a group: prepared once per run, their counters and keyword lists carry on from article to
// article, and a failing expression is reported instead of emptying the article.
#include <gtest/gtest.h>

#include "support/FunctionRun.h"

TEST(InsertTypesRun, AGroupOverTwoArticles) {
    FunctionRun run;
    rg_PaiBanGongNeng& page = run.Add(kWebPageType);
    page.webPageSettings.删除HTML = 1;
    page.webPageSettings.标签本身 = u"所有标签";
    page.webPageSettings.空行处理 = 1;
    rg_PaiBanGongNeng& extract = run.Add(kExtractType);
    extract.extractSettings.提取方法 = 2;
    extract.extractSettings.头标记 = u"^.*段.*$";
    rg_PaiBanGongNeng& lines = run.Add(kLineInsertType);
    lines.lineInsertSettings.行首内容 = u"#简体编号#、";
    rg_PaiBanGongNeng& keywords = run.Add(kKeywordInsertType);
    keywords.keywordInsertSettings.关键词列表 = u"甲\r\n乙\r\n丙";
    keywords.keywordInsertSettings.插入的次数 = u"1";
    keywords.keywordInsertSettings.顺序调用 = 1;
    keywords.keywordInsertSettings.每次换词 = 1;
    keywords.keywordInsertSettings.插入到标题 = 3;
    keywords.keywordInsertSettings.标题间隔符 = u"-";
    rg_PaiBanGongNeng& position = run.Add(kPositionInsertType);
    position.positionInsertSettings.固定内容 = u"（[标题]，[字数]字）";
    position.positionInsertSettings.插入位置 = 3;

    Text content = u"<html><head><title>x</title></head><body><p>第一段</p><p>其他</p><p>第二段</p></body></html>";
    Text title = u"题";
    run.Apply(content, title);
    EXPECT_EQ(ToUtf8(content), "一、第一段\r\n二、第二段\r\n（题-甲，12字）");
    EXPECT_EQ(ToUtf8(title), "题-甲");
    content = u"<p>第三段</p>";
    title = u"题";
    run.Apply(content, title);
    EXPECT_EQ(ToUtf8(content), "三、第三段\r\n（题-乙，5字）");
    EXPECT_TRUE(run.host.runProblems.empty());

    FunctionRun bad;
    rg_PaiBanGongNeng& broken = bad.Add(kExtractType);
    broken.extractSettings.提取方法 = 2;
    broken.extractSettings.头标记 = u"(";
    EXPECT_EQ(bad.Apply(u"keep me"), u"keep me");
    ASSERT_EQ(bad.host.runProblems.size(), 1u);
}
