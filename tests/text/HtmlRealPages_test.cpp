// The HTML operations over real pages that Debian packages install under /usr/share/doc (the
// Debian FAQ in English and Chinese among them): hiding and restoring gives the page back, tag
// removal follows the tag rule, attribute filtering leaves the text alone, and the fast element
// search and deletion agree with the step-by-step forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "support/SanitizerRounds.h"
#include "text/Encoding.h"
#include "text/HtmlParser.h"
#include "text/HtmlReference.h"
#include "text/HtmlTagHider.h"
#include "text/HtmlText.h"

namespace {

// Runs the HTML operations over a sample of installed pages and compares each result with the
// untouched page, a slow reference or a second pass. RealPages reads and chooses the pages on its
// first call and keeps them in a static vector that the tests share. Operations that change text
// in place therefore get a copy. The path only names the page when a check fails.
struct Page {
    std::string path;
    Text text;
};

bool IsChinese(const Text& t) {
    return std::any_of(t.begin(), t.end(), [](char16_t c) { return c >= 0x4E00 && c <= 0x9FFF; });
}

// Chinese pages first, then others spread over the documentation, at most 60 pages (30 under the
// sanitizers, which make each pass over a page many times slower).
const std::vector<Page>& RealPages() {
    static const std::vector<Page> pages = [] {
        std::vector<std::string> files;
        std::error_code ec;
        // Errors go to ec instead of being thrown: a missing directory or a failed step ends the
        // walk, and the files found so far are still used.
        for (std::filesystem::recursive_directory_iterator it("/usr/share/doc", ec), end; !ec && it != end;
             it.increment(ec)) {
            const std::string p = it->path().string();
            if (it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
            if (p.ends_with(".html") || p.ends_with(".htm")) files.push_back(p);
        }
        // Directory iteration has no fixed order; sorting makes the choice below the same on each
        // run over the same files.
        std::sort(files.begin(), files.end());
        std::vector<Page> chinese, others;
        for (const std::string& f : files) {
            Text text = ReadTextFile(ToText(f));
            if (text.empty() || text.size() > 400000) continue;
            (IsChinese(text) ? chinese : others).push_back({f, std::move(text)});
        }
        const size_t most = kSanitizerRoundDivisor > 1 ? 30 : 60;
        std::vector<Page> out(chinese.begin(), chinese.begin() + std::min<size_t>(chinese.size(), most / 2));
        const size_t wanted = most - out.size();
        // Takes a page where the scaled index steps to a new whole number, which spreads the picks
        // evenly. With 90 others and 30 wanted, i = 2 goes from 60 / 90 = 0 to 90 / 90 = 1 and is
        // taken, then i = 5, 8 and so on. With fewer others than wanted, all are taken.
        for (size_t i = 0; i < others.size() && out.size() < most; ++i)
            if (i * wanted / std::max<size_t>(others.size(), 1) != (i + 1) * wanted / std::max<size_t>(others.size(), 1))
                out.push_back(others[i]);
        return out;
    }();
    return pages;
}

// GTEST_SKIP returns from the function it stands in, so this has to be used in the test body
// itself.
#define REQUIRE_REAL_PAGES()                                                                                  \
    if (RealPages().size() < 20)                                                                            \
    GTEST_SKIP() << "fewer than 20 HTML pages under /usr/share/doc; scripts/install-deps.sh installs the " \
                    "Debian FAQ in English and Chinese"

TEST(HtmlRealPages, HidingAndRestoringGivesThePageBack) {
    REQUIRE_REAL_PAGES();
    size_t chinese = 0, tags = 0;
    for (const Page& page : RealPages()) {
        chinese += IsChinese(page.text);
        for (const Text& placeholder : {Text(), Text(u"tag标签占位符tag")}) {
            // A page that already holds the placeholder is skipped, as restoring goes by the order
            // of placeholders and would put a tag there. An empty placeholder stands for five
            // U+FFFF.
            if (page.text.find(placeholder.empty() ? Text(5, char16_t(0xFFFF)) : placeholder) != Text::npos)
                continue;
            rg_VarnixHTMLZhanWeiHuiFuLei hider;
            Text t = page.text;
            hider.HideTags(t, placeholder, nullptr);
            EXPECT_FALSE(hider.Tags.empty()) << page.path;
            tags += hider.Tags.size();
            hider.RestoreTags(t, 0);
            EXPECT_EQ(t, page.text) << page.path;
        }
    }
    std::cout << RealPages().size() << " pages (" << chinese << " Chinese), " << tags << " tags hidden\n";
}

TEST(HtmlRealPages, TagRemovalAndAttributeFiltering) {
    REQUIRE_REAL_PAGES();
    for (const Page& page : RealPages()) {
        Text expected;
        size_t kept = 0;
        // Both ends of a span belong to the tag, so the text goes on at last + 1: in "a<b>c" the
        // span is 1 to 3, and units 0 and 4 are kept.
        for (const auto& [first, last] : html_reference::TagSpans(page.text)) {
            expected += page.text.substr(kept, first - kept);
            kept = last + 1;
        }
        expected += page.text.substr(kept);
        Text plain = page.text;
        RemoveHtmlTags(plain, u"", u"", u"", u"");
        EXPECT_EQ(plain, expected) << page.path;

        Text filtered = page.text;
        FilterHtmlTagAttributes(filtered, u"", u"", u"");
        EXPECT_LT(filtered.size(), page.text.size()) << page.path;
        Text filteredPlain = filtered;
        RemoveHtmlTags(filteredPlain, u"", u"", u"", u"");
        EXPECT_EQ(filteredPlain, plain) << page.path;  // text outside tags is untouched
        Text again = filtered;
        FilterHtmlTagAttributes(again, u"", u"", u"");
        EXPECT_EQ(again, filtered) << page.path;

        Text kept2 = page.text;
        FilterHtmlTagAttributes(kept2, u"", u"href|src", u"a|img");
        Text onlyLinks = kept2;
        FilterHtmlTagAttributes(onlyLinks, u"", u"href|src", u"a|img");
        EXPECT_EQ(onlyLinks, kept2) << page.path;
    }
}

TEST(HtmlRealPages, ElementSearchAgreesWithTheStepByStepSearch) {
    REQUIRE_REAL_PAGES();
    for (const Page& page : RealPages()) {
        if (page.text.size() > 150000) continue;
        for (const Text& tag : {Text(u"div"), Text(u"p"), Text(u"a"), Text(u"span"), Text(u"li"), Text(u"")}) {
            rg_VarnixWangYeJieXiLei parser;
            parser.FindHtmlElementByPath(page.text, tag, 0, 0, -1, 0, 0);
            // Compares the nested count and the start and end in bytes, two per code unit:
            // "<p>a</p>" gives 0, 0 and 16.
            EXPECT_EQ(html_reference::Records(parser.Elements), html_reference::CollectElements(page.text, tag, false))
                << page.path << " / " << ToUtf8(tag);
        }
    }
}

TEST(HtmlRealPages, DeletionAgreesWithSearchingThePage) {
    REQUIRE_REAL_PAGES();
    for (const Page& page : RealPages()) {
        if (page.text.size() > 150000) continue;
        for (const Text& path : {Text(u"div"), Text(u"p"), Text(u"a"), Text(u"span"), Text(u"code"), Text(u"dt")}) {
            Text expected = page.text, actual = page.text;
            // The reference lists the elements once, then erases the first occurrence of each
            // one's text. A text no longer found after earlier deletions is passed over, and the
            // fast form has to leave the same remains.
            html_reference::DeleteElementsBySearch(expected, path, false);
            rg_VarnixWangYeJieXiLei parser;
            parser.ProcessHtmlElements(actual, path, 0, 0, 0, 1, 1, 0, {}, 100);
            EXPECT_EQ(actual, expected) << page.path << " / " << ToUtf8(path);
        }
    }
}

}  // namespace
