// Web page cleaning and extraction over real Chinese documentation pages that Debian packages
// install (the Debian FAQ, the New Maintainers' Guide and the Debian Reference in Simplified
// Chinese): visible text stays, head, script and style content goes, nothing crashes, and the
// extraction methods agree with the HTML parser on the same pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "functions/Extract.h"
#include "functions/WebPage.h"
#include "text/Encoding.h"
#include "text/HtmlParser.h"

namespace {

struct Page {
    std::string path;
    Text text;
};

const std::vector<Page>& ChinesePages() {
    static const std::vector<Page> pages = [] {
        std::vector<std::string> files;
        for (const char* folder : {"/usr/share/doc/debian/FAQ/zh-cn", "/usr/share/doc/maint-guide-zh-cn/html",
                                   "/usr/share/debian-reference"}) {
            std::error_code ec;
            for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
                const std::string p = it->path().string();
                if (p.ends_with(".zh-cn.html")) files.push_back(p);
            }
        }
        std::sort(files.begin(), files.end());
        std::vector<Page> out;
        for (const std::string& f : files) {
            Text text = ReadTextFile(ToText(f));
            if (!text.empty()) out.push_back({f, std::move(text)});
        }
        return out;
    }();
    return pages;
}

#define REQUIRE_CHINESE_PAGES()                                                                         \
    if (ChinesePages().size() < 30)                                                                    \
    GTEST_SKIP() << "fewer than 30 Chinese documentation pages; scripts/install-deps.sh installs "     \
                    "debian-faq-zh-cn, maint-guide-zh-cn and debian-reference-zh-cn"

Text WithoutBlanks(TextView t) {
    Text out;
    for (char16_t c : t)
        if (!IsTrimUnit(c)) out += c;
    return out;
}

size_t CountCjk(TextView t) {
    return size_t(std::count_if(t.begin(), t.end(), [](char16_t c) { return c >= 0x4E00 && c <= 0x9FFF; }));
}

// The inner texts of the elements of a tag path.
TextArray Inner(const Text& page, const Text& path) {
    rg_VarnixWangYeJieXiLei parser;
    TextArray out;
    const int32_t n = parser.FindElements(page, path, 0, 0, 1);
    for (int32_t i = 0; i < n; ++i) out.push_back(parser.GetElementText(i));
    return out;
}

}  // namespace

TEST(RealChinesePages, CleaningKeepsVisibleTextOnly) {
    REQUIRE_CHINESE_PAGES();
    size_t checkedParagraphs = 0, pagesWithStyle = 0, pagesWithScript = 0, hiddenTexts = 0;
    for (const Page& page : ChinesePages()) {
        rg_WangYeGongNeng s;
        s.删除HTML = 1;
        s.标签本身 = u"所有标签";
        s.空行处理 = 1;
        s.空格处理 = 3;
        PrepareWebPage(s);
        Text out = page.text;
        ApplyWebPage(s, out, u"标题");
        const Text lower = AsciiLowerText(out);
        for (const char16_t* tag : {u"<script", u"<style", u"<p>", u"<div", u"<a ", u"<head", u"<span"})
            EXPECT_EQ(lower.find(tag), Text::npos) << page.path << " keeps " << ToUtf8(tag);
        const Text flat = WithoutBlanks(out);
        // Paragraphs of plain text come through whole (blanks aside: lines are trimmed).
        for (const Text& p : Inner(page.text, u"p")) {
            if (p.find(u'<') != Text::npos || p.find(u'&') != Text::npos || CountCjk(p) < 4) continue;
            EXPECT_NE(flat.find(WithoutBlanks(p)), Text::npos) << page.path << ": " << ToUtf8(p);
            ++checkedParagraphs;
        }
        // What stood in head, style and script elements is gone.
        pagesWithStyle += !Inner(page.text, u"style").empty();
        pagesWithScript += !Inner(page.text, u"script").empty();
        for (const Text& path : {Text(u"style"), Text(u"script")}) {
            for (const Text& hidden : Inner(page.text, path)) {
                const Text h = WithoutBlanks(hidden);
                if (h.size() < 12 || page.text.find(hidden) != page.text.rfind(hidden)) continue;
                EXPECT_EQ(flat.find(h), Text::npos) << page.path << " keeps " << ToUtf8(path);
                ++hiddenTexts;
            }
        }
        EXPECT_GT(CountCjk(out), CountCjk(page.text) / 2) << page.path;
    }
    std::cout << ChinesePages().size() << " pages, " << checkedParagraphs << " paragraphs found whole, "
              << pagesWithStyle << " with style and " << pagesWithScript << " with script elements, "
              << hiddenTexts << " hidden texts absent\n";
    EXPECT_GT(checkedParagraphs, 100u);
}

TEST(RealChinesePages, ExtractionAgreesWithTheParser) {
    REQUIRE_CHINESE_PAGES();
    for (const Page& page : ChinesePages()) {
        auto run = [&](int32_t method, const Text& head, const Text& tail, const Text& number = u"所有",
                       int32_t withMarkers = 0) {
            rg_DiQuGongNeng s;
            s.提取方法 = method;
            s.头标记 = head;
            s.尾标记 = tail;
            s.提取数量 = number;
            s.提取时包含标记 = withMarkers;
            PrepareExtract(s);
            Text out = page.text;
            ApplyExtract(s, out);
            return out;
        };
        // The title between markers is the parser's title element.
        const TextArray titles = Inner(page.text, u"title");
        ASSERT_FALSE(titles.empty()) << page.path;
        EXPECT_EQ(run(kExtractBetweenMarkers, u"<title>", u"</title>", u"第1个"), titles[0]) << page.path;
        // Links by expression: one address per link element with an href.
        rg_VarnixWangYeJieXiLei parser;
        const int32_t links = parser.FindElements(page.text, u"a,href=", 0, 0, 0);
        const Text hrefs = run(kExtractRegex, u"<a\\s[^>]*?href=\"([^\"]*)\"", u"<1>");
        const int32_t found = hrefs.empty() ? 0 : int32_t(TextSplit(hrefs, u"\r\n").size());
        EXPECT_EQ(found, links) << page.path;
        // Every h1 by tag path and by wildcard.
        const TextArray headings = Inner(page.text, u"h1");
        const Text byTag = run(kExtractTags, u"h1", u"", u"所有", 1);
        const Text byWildcard = run(kExtractWildcard, u"<h1*</h1>", u"");
        if (!headings.empty()) {
            EXPECT_EQ(TextSplit(byTag, u"\r\n").size(), TextSplit(byWildcard, u"\r\n").size()) << page.path;
        }
        // Deleting the paragraphs between markers removes exactly what extracting them takes.
        const Text paragraphs = run(kExtractBetweenMarkers, u"<p>", u"</p>", u"所有", 1);
        const size_t pieces = paragraphs.empty() ? 0 : TextSplit(paragraphs, u"\r\n").size();
        rg_DiQuGongNeng del;
        del.头标记 = u"<p>";
        del.尾标记 = u"</p>";
        del.提取删除 = 1;
        del.提取时包含标记 = 1;
        PrepareExtract(del);
        Text out = page.text;
        ApplyExtract(del, out);
        EXPECT_EQ(out.size() + paragraphs.size() - 2 * (pieces ? pieces - 1 : 0), page.text.size()) << page.path;
    }
}
