/*
 * Checks how a page's own redirect is found and turned into a full address. ExtractPageRedirect
 * takes page text and the page's address, looks for a meta refresh first and then at the first
 * script, and returns an empty text when neither gives a target. Its relative targets come out
 * combined with the page's folder, the same rules that the ResolveRelativeUrl table spells out.
 * Most tests are tables, so a new rule is best added as a row.
 */
#include "services/PageRedirects.h"

#include <gtest/gtest.h>

namespace {

// One link as it stands in a page, the address of that page, and the absolute address the two
// should give.
struct ResolveCase {
    const char* page;
    const char* link;
    const char* expected;
};

TEST(PageRedirects, ResolveRelativeUrl) {
    // The file name of the page is cut off before a relative link is added, so p.htm never appears
    // in a result. In the row with blanks, the spaces, the tab and the ideographic space U+3000
    // are trimmed and the fragment #top is dropped.
    const ResolveCase cases[] = {
        {"http://a.com/d/p.htm", "//cdn.com/x.png", "https://cdn.com/x.png"},  // https even from http
        {"http://a.com/d/p.htm", "ftp://f.com/x", "ftp://f.com/x"},            // taken as it is
        {"http://a.com/d/p.htm", "/x.png", "http://a.com/x.png"},
        {"https://a.com:8080/d/p.htm", "/x", "https://a.com:8080/x"},
        {"http://a.com/d/p.htm", "./x.png", "http://a.com/d/x.png"},
        {"http://a.com/d/p.htm", "x.png", "http://a.com/d/x.png"},
        {"http://a.com/d/e/p.htm", "../../x.png", "http://a.com/d/x.png"},  // one folder, however many
        {"http://a.com/p.htm", "../x.png", "http://a.com/x.png"},           // above the host: the host
        {"http://a.com/d/p.htm", "?q=1", "http://a.com/d/?q=1"},            // after the folder
        {"http://a.com", "x.htm", "http://a.com/x.htm"},                    // no path below the host
        {"http://a.com/d/p.htm", " \t x.htm#top \xE3\x80\x80", "http://a.com/d/x.htm"},
        {"a.com/d/p.htm", "x.htm", "a.com/d/x.htm"},  // no scheme: combined as the steps say
    };
    for (const ResolveCase& c : cases)
        EXPECT_EQ(ResolveRelativeUrl(T(c.page), T(c.link)), T(c.expected)) << c.page << " + " << c.link;
}

// The flag asks for the scheme in front of the host. A port counts as part of the host either way,
// and the path is cut at the first slash after it.
TEST(PageRedirects, GetUrlHost) {
    EXPECT_EQ(GetUrlHost(u"https://a.com:8080/d/p.htm", true), u"https://a.com:8080");
    EXPECT_EQ(GetUrlHost(u"https://a.com:8080/d/p.htm", false), u"a.com:8080");
    EXPECT_EQ(GetUrlHost(u"http://a.com", true), u"http://a.com");
    EXPECT_EQ(GetUrlHost(u"a.com/x/y", true), u"a.com");  // no "//": up to the first "/"
    EXPECT_EQ(GetUrlHost(u"//a.com/x", true), u"a.com");  // no "://": no scheme to put in front
}

TEST(PageRedirects, StripHtmlComments) {
    // A comment is removed only as a complete pair. An opening mark without an end leaves the rest
    // of the text standing, even after earlier comments were taken out, and a lone "--" inside
    // does not close one.
    const std::pair<Text, Text> cases[] = {
        {u"a<!-- x -->b<!--y-->c", u"abc"},
        {u"a<!-->b-->c", u"ac"},  // the "-->" must follow the "<!--"
        {u"a<!-- x -- y -->b", u"ab"},
        {u"a<!-- never closed", u"a<!-- never closed"},
        {u"a<!-- x -->b<!-- open", u"ab<!-- open"},
        {u"no comment", u"no comment"},
    };
    for (const auto& [in, expected] : cases) {
        // The function edits its argument in place, so it gets a copy and the table row stays
        // constant.
        Text text = in;
        StripHtmlComments(text);
        EXPECT_EQ(text, expected) << ToUtf8(in);
    }
}

// The label in what is printed on failure; an empty expected means that the page has no redirect.
struct RedirectCase {
    const char* what;
    const char* page;
    const char* expected;
};

TEST(PageRedirects, ExtractPageRedirect) {
    const Text address = u"http://a.com/d/p.htm";
    // The pages are raw string literals, which end at the first closing parenthesis followed by a
    // double quote. A page that needs those two characters side by side must use a literal with
    // its own delimiter.
    const RedirectCase cases[] = {
        {"meta refresh, url in lower case",
         R"(<html><head><meta http-equiv="refresh" content="0; url=next.htm"></head></html>)",
         "http://a.com/d/next.htm"},
        {"meta refresh, quoted url", R"(<head><META HTTP-EQUIV="Refresh" CONTENT="0;URL='q.htm'"></head>)",
         "http://a.com/d/q.htm"},
        {"meta refresh with blanks around '=' is no target; the script comes next",
         R"(<head><meta http-equiv="refresh" content="0; URL = x.htm"></head><script>location.href="s.htm";</script>)",
         "http://a.com/d/s.htm"},
        {"meta refresh inside noscript of the head is ignored",
         R"(<head><noscript><meta http-equiv="refresh" content="0;url=ns.htm"></noscript></head>)", ""},
        {"without a head the whole page counts, noscript too",
         R"(<body><noscript><meta http-equiv="refresh" content="0;url=ns.htm"></noscript></body>)",
         "http://a.com/d/ns.htm"},
        {"a commented-out meta refresh", R"(<head><!-- <meta http-equiv="refresh" content="0;url=c.htm"> --></head>)",
         ""},
        {"only the first script counts", R"(<script>var a = 1;</script><script>location.href='x.htm'</script>)", ""},
        {"any if( in the script turns the rule off",
         R"(<script>function f(x) { if(x) return; } location.href='x.htm';</script>)", ""},
        {"if ( with a blank too", R"(<script>if (a) {} top.location='x.htm';</script>)", ""},
        {"window.location.replace", R"(<script>window.location.replace('next.htm');</script>)",
         "http://a.com/d/next.htm"},
        {"top.location, absolute", R"(<script>top.location = "http://b.com/x";</script>)", "http://b.com/x"},
        {"self.location, up one folder", R"(<script>self.location='../up.htm'</script>)", "http://a.com/up.htm"},
        {"window.location.href is one dotted name: not found", R"(<script>window.location.href="x.htm";</script>)",
         ""},
        {"protocol-relative target gets https", R"(<script>location.href="//c.com/x"</script>)", "https://c.com/x"},
        {"a bare // is no target", R"(<script>location.href="//"</script>)", ""},
        {"no redirect at all", R"(<html><body>text</body></html>)", ""},
    };
    for (const RedirectCase& c : cases) EXPECT_EQ(ExtractPageRedirect(T(c.page), address), T(c.expected)) << c.what;
}

}  // namespace
