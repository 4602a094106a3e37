#include "functions/ImageReplace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>

#include "base/core/PlatformHooks.h"
#include "base/core/Random.h"
#include "engine/FakeEngineHost.h"
#include "services/WebAccess.h"
#include "support/LoopbackHttpServer.h"
#include "support/SanitizerRounds.h"

namespace {

struct FakeStatus : ImageCheckStatus {
    Text text = u"previous text";
    std::vector<Text> history;
    void SetStatusText(const Text& t) override {
        text = t;
        history.push_back(t);
    }
    Text StatusText() const override { return text; }
};

Text U(const std::string& s) {
    return ToText(s);
}

// Runs the function as a run would: prepared once (on a copy, as the run copy), then applied.
Text Apply(const Text& content, const rg_TuPianTiHuanGongNeng& settings, rg_VarnixWangYeFangWenLei& web,
           FakeStatus& status, int32_t sourceEncoding = 2) {
    rg_TuPianTiHuanGongNeng prepared = settings;
    PrepareImageReplace(prepared);
    Text out = content;
    ApplyImageReplace(prepared, out, sourceEncoding, web, status);
    return out;
}

Text Apply(const Text& content, const rg_TuPianTiHuanGongNeng& settings) {
    rg_VarnixWangYeFangWenLei web;
    FakeStatus status;
    return Apply(content, settings, web, status);
}

// A site of images: /ok.png is an image, /gone.png is missing, /soft404.png is a "200" error page,
// /notitle.png a page without a title, /untitled.png a page whose title has no number.
LoopbackHttpServer ImageSite() {
    return LoopbackHttpServer([](const ReceivedRequest& r) {
        if (r.target == "/ok.png") return Reply::Text(200, "\x89PNG image bytes", "image/png");
        if (r.target == "/soft404.png")
            return Reply::Text(200, "<html><head><TITLE>404 Not Found</TITLE></head><body>gone</body></html>");
        if (r.target == "/notitle.png") return Reply::Text(200, "<html><body>no title</body></html>");
        if (r.target == "/untitled.png") return Reply::Text(200, "<title>Not Found</title>");
        return Reply::Text(404, "not found");
    });
}

int RequestsOf(const LoopbackHttpServer& server, const std::string& method, const std::string& target) {
    int n = 0;
    for (const ReceivedRequest& r : server.Requests()) n += r.method == method && r.target == target;
    return n;
}

TEST(ImageReplace, DeletesExactlyTheUnreachableImages) {
    LoopbackHttpServer server = ImageSite();
    const std::string u = server.BaseUrl();
    const Text article = U("<p>a<img src=\"" + u + "/ok.png\">b<img src='" + u + "/gone.png'/>c<img src=" + u +
                           "/soft404.png>d<img src=\"" + u + "/notitle.png\">e<img src=\"relative.png\">f<img src=\"" +
                           u + "/untitled.png\">g</p>");
    rg_TuPianTiHuanGongNeng settings;  // target 0, action 0
    rg_VarnixWangYeFangWenLei web;
    FakeStatus status;
    int ticks = 0;
    ScopedPlatformHooks hooks([&](PlatformHooks& h) { h.pumpMessages = [&] { ++ticks; }; });

    EXPECT_EQ(Apply(article, settings, web, status),
              U("<p>a<img src=\"" + u + "/ok.png\">bcd<img src=\"" + u + "/notitle.png\">efg</p>"));
    EXPECT_GT(ticks, 0);

    // One HEAD per absolute address; a GET only for those that answered 200; none for the relative one.
    EXPECT_EQ(RequestsOf(server, "HEAD", "/gone.png"), 1);
    EXPECT_EQ(RequestsOf(server, "GET", "/gone.png"), 0);
    for (const char* path : {"/ok.png", "/soft404.png", "/notitle.png", "/untitled.png"}) {
        EXPECT_EQ(RequestsOf(server, "HEAD", path), 1) << path;
        EXPECT_EQ(RequestsOf(server, "GET", path), 1) << path;
    }
    EXPECT_EQ(server.RequestCount(), 9);

    // Progress went through the status text, which is empty at the end.
    ASSERT_FALSE(status.history.empty());
    EXPECT_EQ(status.history.front(), U("正在检测图片 (1/6) " + u + "/ok.png"));
    EXPECT_EQ(status.history[4], u"正在检测图片 (5/6) relative.png");
    EXPECT_EQ(status.text, u"");
}

TEST(ImageReplace, RelativeAddressesAndAddressEncoding) {
    std::set<std::string> reachable = {"/ok.png", "/%E5%9B%BE.png", "/%CD%BC.png"};
    LoopbackHttpServer server([&](const ReceivedRequest& r) {
        return reachable.count(r.target) ? Reply::Text(200, "img", "image/png") : Reply::Text(404, "none");
    });
    const std::string u = server.BaseUrl();

    // With a base address a relative image is asked for at its absolute address.
    rg_TuPianTiHuanGongNeng settings;
    settings.父地址 = U(u + "/img/page.htm");
    EXPECT_EQ(Apply(u"x<img src=\"../ok.png\">y", settings), u"x<img src=\"../ok.png\">y");
    EXPECT_EQ(RequestsOf(server, "HEAD", "/ok.png"), 1);

    // "图" as UTF-8 for an article read as UTF-8 (source encoding 1), else in the ANSI code page.
    struct Case {
        int32_t addressEncoding, sourceEncoding;
        std::string expectedTarget;
    };
    for (const Case& c : {Case{1, 1, "/%E5%9B%BE.png"}, Case{1, 0, "/%CD%BC.png"}, Case{2, 0, "/%E5%9B%BE.png"},
                          Case{3, 1, "/%CD%BC.png"}}) {
        server.ClearRequests();
        rg_TuPianTiHuanGongNeng s;
        s.中文图片地址 = c.addressEncoding;
        rg_VarnixWangYeFangWenLei web;
        FakeStatus status;
        const Text article = U("<img src=\"" + u + "/图.png\">");
        EXPECT_EQ(Apply(article, s, web, status, c.sourceEncoding), article);
        EXPECT_EQ(RequestsOf(server, "HEAD", c.expectedTarget), 1) << c.addressEncoding << "/" << c.sourceEncoding;
    }
}

TEST(ImageReplace, RefererModes) {
    const std::string searchEngine = ToUtf8(kSearchEngineReferer);
    // Answers 200 only to a request that came from the search engine.
    LoopbackHttpServer server([&](const ReceivedRequest& r) {
        return r.Header("Referer") == searchEngine ? Reply::Text(200, "img", "image/png") : Reply::Text(403, "no");
    });
    const std::string image = server.BaseUrl() + "/pic.png";
    const Text article = U("<img src=\"" + image + "\">");

    struct Case {
        int32_t mode;
        const char* referer;
        std::vector<std::string> sent;  // the Referer of each request in order
        bool kept;
    };
    const Case cases[] = {
        {0, "", {""}, false},
        {2, "http://r.example/", {"http://r.example/"}, false},
        {2, "", {image}, false},  // an empty referer sends the image address itself
        {1, "", {"", image, searchEngine, searchEngine}, true},  // three HEADs, then the GET
    };
    for (const Case& c : cases) {
        server.ClearRequests();
        rg_TuPianTiHuanGongNeng settings;
        settings.来路 = c.mode;
        settings.指定来路 = T(c.referer);
        EXPECT_EQ(Apply(article, settings) == article, c.kept) << c.mode;
        std::vector<std::string> sent;
        for (const ReceivedRequest& r : server.Requests()) sent.push_back(r.Header("Referer"));
        EXPECT_EQ(sent, c.sent) << c.mode;
    }
}

TEST(ImageReplace, PausesBetweenChecks) {
    LoopbackHttpServer server = ImageSite();
    const std::string u = server.BaseUrl();
    const Text article = U("<img src=\"" + u + "/ok.png\"><img src=\"" + u + "/gone.png\"><img src=\"local.png\">");
    rg_TuPianTiHuanGongNeng settings;
    settings.间隔秒 = u"0.2";
    rg_VarnixWangYeFangWenLei web;
    FakeStatus status;
    int ticks = 0;
    ScopedPlatformHooks hooks([&](PlatformHooks& h) { h.pumpMessages = [&] { ++ticks; }; });

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Apply(article, settings, web, status), U("<img src=\"" + u + "/ok.png\">"));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3 * 200));
    EXPECT_GE(ticks, 3 * 10);  // the window kept being served during the pauses (every 10 ms)

    // The pause shows the check's text, or nothing for an address that was not asked for.
    const std::vector<Text> expected = {
        U("正在检测图片 (1/3) " + u + "/ok.png"),   U("正在检测图片 (1/3) " + u + "/ok.png(间隔秒 0.2 )"),
        U("正在检测图片 (2/3) " + u + "/gone.png"), U("正在检测图片 (2/3) " + u + "/gone.png(间隔秒 0.2 )"),
        u"正在检测图片 (3/3) local.png",            u"(间隔秒 0.2 )",
        u""};
    EXPECT_EQ(status.history, expected);
}

TEST(ImageReplace, SelectsByTarget) {
    const Text article = u"x<img src=a.png>y<img src=b.png>z<img src=c.png>w";
    struct Case {
        int32_t target;
        int32_t number;
        const char16_t* randomCount;
        const char16_t* expected;
    };
    const Case cases[] = {
        {1, 0, u"", u"xyzw"},
        {2, -1, u"", u"x<img src=a.png>y<img src=b.png>zw"},
        {2, 2, u"", u"x<img src=a.png>yz<img src=c.png>w"},
        {2, 0, u"", article.c_str()},
        {2, 4, u"", article.c_str()},
        {2, -4, u"", article.c_str()},
        {3, 0, u"10", u"xyzw"},  // more than there are: all of them
        {3, 0, u"0", article.c_str()},
        {9, 0, u"", article.c_str()},
    };
    for (const Case& c : cases) {
        rg_TuPianTiHuanGongNeng settings;
        settings.替换目标 = c.target;
        settings.指定序号 = c.number;
        settings.随机数量 = c.randomCount;
        EXPECT_EQ(Apply(article, settings), c.expected) << c.target << " " << c.number;
    }

    // A random count of 2 deletes two of the three images.
    SeedRandomForTests(7);
    rg_TuPianTiHuanGongNeng settings;
    settings.替换目标 = 3;
    settings.随机数量 = u"2";
    const Text out = Apply(article, settings);
    EXPECT_EQ(std::count(out.begin(), out.end(), u'<'), 1) << ToUtf8(out);
}

TEST(ImageReplace, Actions) {
    struct Case {
        const char* what;
        const char16_t* content;
        int32_t target, number, action;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"line mode: the address of a line", u"http://h/a.png\r\nhttp://h/b.png\r\nhttp://h/c.png", 2, 2, 0,
         u"http://h/a.png\r\n\r\nhttp://h/c.png"},
        {"line mode: the first line goes with the break after it",
         u"http://h/a.png\r\nhttp://h/b.png\r\nhttp://h/c.png", 2, 1, 1, u"http://h/b.png\r\nhttp://h/c.png"},
        {"line mode: a later line goes with the break before it",
         u"http://h/a.png\r\nhttp://h/b.png\r\nhttp://h/c.png", 2, 3, 1, u"http://h/a.png\r\nhttp://h/b.png"},
        {"line mode: lines that are no address are left alone",
         u"note\r\n  http://h/a.png\r\nHTTPS://h/b.png\r\n", 1, 0, 0, u"note\r\n  http://h/a.png\r\n\r\n"},
        {"element mode: the image's line", u"one\r\ntext <img src=a.png> more\r\nthree", 1, 0, 1,
         u"one\r\nthree"},
        {"element mode: two images on one line", u"one\r\n<img src=a.png><img src=b.png>\r\nthree", 1, 0, 1,
         u"one\r\nthree"},
        {"element mode: the enclosing paragraph", u"<p>x</p><P class=c>y<img src=a.png>z</P><p>w</p>", 1, 0,
         2, u"<p>x</p><p>w</p>"},
        {"element mode: without a paragraph only the image", u"a<img src=a.png>b", 1, 0, 2, u"ab"},
        {"images side by side all go", u"a<img src=a.png><img src=bb.png><img src=c.png>b", 1, 0, 0, u"ab"},
        {"neighbouring lines of other lengths both go", u"aa <img src=1.png>\r\n<img src=2.png>\r\nc", 1, 0,
         1, u"\r\nc"},
        // Lines end at CR LF, a lone CR or a lone LF: an article with other line ends keeps its other lines.
        {"line mode, LF ends: only the first address goes", u"http://h/a.png\nhttp://h/b.png\nhttp://h/c.png",
         2, 1, 0, u"\nhttp://h/b.png\nhttp://h/c.png"},
        {"line mode, mixed ends: every address line by its own offset",
         u"note\nhttp://h/a.png\r\nhttp://h/bb.png\rhttp://h/c.png\n\rend", 1, 0, 0, u"note\n\r\n\r\n\rend"},
        {"line mode, lone CR: the last line", u"http://h/a.png\rhttp://h/b.png", 2, -1, 0,
         u"http://h/a.png\r"},
        {"line mode, LF ends: the first line with the break after it", u"http://h/a.png\nhttp://h/b.png\nx",
         2, 1, 1, u"http://h/b.png\nx"},
        {"line mode, mixed ends: a later line with the break before it",
         u"x\r\nhttp://h/a.png\rhttp://h/b.png\ny", 2, 3, 1, u"x\r\nhttp://h/a.png\ny"},
        {"element mode, LF ends: the image's line", u"one\ntext <img src=a.png> more\nthree", 1, 0, 1,
         u"one\nthree"},
        {"element mode, CR LF before the line", u"one\r\n<img src=a.png>\nthree", 1, 0, 1, u"one\nthree"},
        // A paragraph only when the image is inside it; neighbouring paragraphs stay.
        {"element mode: an image between paragraphs", u"<p>a</p><img src=1><p>b</p>", 1, 0, 2,
         u"<p>a</p><p>b</p>"},
        {"element mode: a paragraph closed before the image", u"<p>a</p>x<img src=1>y</p>", 1, 0, 2,
         u"<p>a</p>xy</p>"},
        {"element mode: a paragraph opened after the image", u"<p>a<img src=1><p>b</p>", 1, 0, 2,
         u"<p>a<p>b</p>"},
    };
    for (const Case& c : cases) {
        rg_TuPianTiHuanGongNeng settings;
        settings.替换目标 = c.target;
        settings.指定序号 = c.number;
        settings.替换动作 = c.action;
        EXPECT_EQ(Apply(c.content, settings), c.expected) << c.what;
    }
}

TEST(ImageReplace, NewImages) {
    rg_TuPianTiHuanGongNeng settings;
    settings.替换目标 = 1;
    settings.替换动作 = 3;

    // An address becomes the element's src; a whole img tag replaces the element.
    settings.新图片 = u"new.png";
    EXPECT_EQ(Apply(u"a<img alt=x src=old.png>b", settings), u"a<img alt=x src=\"new.png\">b");
    EXPECT_EQ(Apply(u"a<img loading src=old.png>b", settings), u"a<img loading src=\"new.png\">b");
    EXPECT_EQ(Apply(u"a<img/src=old.png>b", settings), u"a<img/src=old.png>b");  // takes no src: stays
    settings.新图片 = u"<IMG src=full.png>";
    EXPECT_EQ(Apply(u"a<img src=old.png>b", settings), u"a<IMG src=full.png>b");
    EXPECT_EQ(Apply(u"<img src=1.png><img src=22.png>", settings), u"<IMG src=full.png><IMG src=full.png>");

    // Line mode: two new addresses for three lines; each once before any repeats.
    settings.新图片 = u"\r\n  http://n/1.png \r\n\r\nhttp://n/2.png\r\n   \r\n";
    PrepareImageReplace(settings);
    EXPECT_EQ(settings.NewImageList, (TextArray{u"http://n/1.png", u"http://n/2.png"}));
    rg_VarnixWangYeFangWenLei web;
    FakeStatus status;
    Text content = u"http://a/1.png\r\nhttp://a/2.png\r\nhttp://a/3.png";
    ApplyImageReplace(settings, content, 2, web, status);
    const TextList lines = TextSplit(content, u"\r\n");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ((std::set<Text>{lines[0], lines[1]}), (std::set<Text>{u"http://n/1.png", u"http://n/2.png"}));
    EXPECT_TRUE(lines[2] == u"http://n/1.png" || lines[2] == u"http://n/2.png");
    EXPECT_EQ(status.text, u"");  // emptied also when nothing was checked
}

TEST(ImageReplace, PrepareParsesTheRandomCount) {
    rg_TuPianTiHuanGongNeng settings;
    settings.替换目标 = 3;
    settings.随机数量 = u"5-2";
    PrepareImageReplace(settings);
    EXPECT_EQ(settings.RandomCountMin, 2);
    EXPECT_EQ(settings.RandomCountMax, 5);
}

TEST(ImageReplace, TenThousandImagesInOneArticle) {
    // Even-numbered images exist, odd-numbered ones are missing. Under the sanitizers, which make each
    // request many times slower, a quarter of them.
    const int images = RoundsUnderSanitizers(10000);
    LoopbackHttpServer server([](const ReceivedRequest& r) {
        const int k = std::atoi(r.target.c_str() + 2);
        return k % 2 == 0 ? Reply::Text(200, "img", "image/png") : Reply::Text(404, "none");
    });
    std::string article, expected;
    for (int k = 0; k < images; ++k) {
        const std::string line = "<p><img src=\"" + server.BaseUrl() + "/i" + std::to_string(k) + ".png\"></p>";
        article += (k ? "\r\n" : "") + line;
        if (k % 2 == 0) expected += (expected.empty() ? "" : "\r\n") + line;
    }
    rg_TuPianTiHuanGongNeng settings;
    settings.替换动作 = 1;  // the line of every missing image
    EXPECT_EQ(ToUtf8(Apply(U(article), settings)), expected);
    EXPECT_EQ(server.RequestCount(), images + images / 2);
}

// A host whose image replacement page holds the web access object and the status label.
struct ImagePageHost : FakeEngineHost {
    rg_VarnixWangYeFangWenLei web;
    FakeStatus status;
    rg_VarnixWangYeFangWenLei* ImageCheckWebAccess() override { return &web; }
    ImageCheckStatus* ImageCheckStatusLabel() override { return &status; }
};

TEST(ImageReplace, RunsThroughTheEngine) {
    LoopbackHttpServer server = ImageSite();
    const std::string u = server.BaseUrl();

    // A preview: the unreachable images go, the checks use the page's web access object and show
    // their progress in its status label, which is empty again at the end.
    int ticks = 0;
    ScopedPlatformHooks hooks([&](PlatformHooks& h) { h.pumpMessages = [&] { ++ticks; }; });
    ImagePageHost host;
    RunEngine engine(host);
    engine.entryList.Add(MakeEntry(kImageReplaceType, u"检查"));
    host.ShowGroup(engine.entryList);
    host.SetMode(RunMode::FunctionGroup);
    const Text article =
        U("<img src=\"" + u + "/ok.png\">a<img src=\"" + u + "/gone.png\">b<img src=\"" + u + "/soft404.png\">");
    ASSERT_TRUE(engine.PreviewText(article, false, false));
    EXPECT_EQ(engine.contentText, U("<img src=\"" + u + "/ok.png\">ab"));
    EXPECT_EQ(engine.titleText, u"这是测试标题，用于预览使用，ABC123!");
    EXPECT_EQ(host.status.history.front(), U("正在检测图片 (1/3) " + u + "/ok.png"));
    EXPECT_EQ(host.status.text, u"");
    EXPECT_EQ(host.web.PendingUrl, U(u + "/soft404.png"));
    EXPECT_EQ(server.RequestCount(), 5);
    EXPECT_GT(ticks, 0);

    // Without a page the engine checks with its own object.
    FakeEngineHost headless;
    RunEngine plain(headless);
    plain.entryList.Add(MakeEntry(kImageReplaceType));
    headless.ShowGroup(plain.entryList);
    headless.SetMode(RunMode::FunctionGroup);
    ASSERT_TRUE(plain.PreviewText(article, false, false));
    EXPECT_EQ(plain.contentText, U("<img src=\"" + u + "/ok.png\">ab"));

    // A batch: prepared once in the run copy, so the new images are drawn without repeats across
    // the files; a reuse stub runs its disabled source's settings.
    ImagePageHost batchHost;
    RunEngine batch(batchHost);
    rg_PaiBanGongNeng source = MakeEntry(kImageReplaceType, u"换图", u"", 0);
    source.sourceMark = 41;
    source.imageReplaceSettings.替换目标 = 1;
    source.imageReplaceSettings.替换动作 = 3;
    source.imageReplaceSettings.新图片 = u"http://n/1.png\r\n\r\n http://n/2.png ";
    batch.entryList.Add(source);
    rg_PaiBanGongNeng stub = MakeEntry(kNoneType);
    stub.reuseMark = 41;
    batch.entryList.Add(stub);
    batchHost.ShowGroup(batch.entryList);
    batchHost.SetMode(RunMode::FunctionGroup);
    std::vector<Text> results;
    ASSERT_TRUE(batch.BeginBatch());
    for (const Text path : {u"a", u"b"}) {
        batch.contentText = u"http://old/" + path;
        batch.titleText = path;
        batch.ApplyBatchRunList(1);
        results.push_back(batch.contentText);
    }
    batch.EndBatch();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ((std::set<Text>{results[0], results[1]}), (std::set<Text>{u"http://n/1.png", u"http://n/2.png"}));
    EXPECT_TRUE(batch.entryList[0].imageReplaceSettings.NewImageList.empty());  // the user's entry stays
    EXPECT_EQ(batchHost.status.text, u"");
}

TEST(ImageReplace, EncodeUrlNonAscii) {
    struct Case {
        const char16_t* address;
        bool ansi;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"http://h/中 文+x.png?a=1&b=%20", false, u"http://h/%E4%B8%AD%20%E6%96%87%2Bx.png?a=1&b=%20"},
        {u"http://h/中 文+x.png?a=1&b=%20", true, u"http://h/%D6%D0%20%CE%C4%2Bx.png?a=1&b=%20"},
        {u"http://h/plain.png", false, u"http://h/plain.png"},
    };
    for (const Case& c : cases) {
        Text address = c.address;
        EncodeUrlNonAscii(address, c.ansi);
        EXPECT_EQ(address, c.expected);
    }
}

}  // namespace
