// The protocol list's bit-mask options are deprecated, yet what an older libcurl falls back to.
#define CURL_DISABLE_DEPRECATION
#include "services/WebAccess.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "base/core/BinaryStream.h"
#include "base/core/Charset.h"
#include "base/core/PlatformHooks.h"
#include "base/core/Utf16Bytes.h"
#include "support/LoopbackHttpServer.h"

namespace {

using Routes = std::map<std::string, std::function<Reply(const ReceivedRequest&)>>;

// A server answering by path; unknown paths get 404 with a body.
RequestHandler Route(Routes routes) {
    return [routes = std::move(routes)](const ReceivedRequest& r) {
        auto it = routes.find(r.target);
        return it != routes.end() ? it->second(r) : Reply::Text(404, "no such page");
    };
}

auto Fixed(Reply reply) {
    return [reply](const ReceivedRequest&) { return reply; };
}

Text BodyText(const ByteBuffer& utf16) {
    return Utf16LeBytesToText(utf16);
}

// A plain GET through the object, the page converted by detection, no page redirects.
ByteBuffer Get(rg_VarnixWangYeFangWenLei& web, const Text& address, int32_t timeoutMs = 5000) {
    return web.Request(address, std::nullopt, 0, timeoutMs, Text(), Text(), Text(), Text(), Text(), Text());
}

// Installs a pump that counts its calls; the test's thread becomes the UI thread.
struct CountingPump {
    int ticks = 0;
    std::function<void()> onTick;
    ScopedPlatformHooks hooks{[this](PlatformHooks& h) {
        h.pumpMessages = [this] {
            ++ticks;
            if (onTick) onTick();
        };
    }};
};

// Sets an environment variable for one test.
struct ScopedEnv {
    std::string name;
    ScopedEnv(std::string n, const std::string& value) : name(std::move(n)) { ::setenv(name.c_str(), value.c_str(), 1); }
    ~ScopedEnv() { ::unsetenv(name.c_str()); }
};

// Our header lines as the server received them, without those libcurl adds itself.
std::vector<std::string> OwnHeaderLines(const ReceivedRequest& r) {
    std::vector<std::string> lines;
    for (const std::string& line : r.headerLines)
        if (line.rfind("Host:", 0) != 0 && line.rfind("Accept:", 0) != 0) lines.push_back(line);
    return lines;
}

TEST(WebAccess, CompletesTheHeadersInOrder) {
    LoopbackHttpServer server(Fixed(Reply::Text(200, "ok")));
    const std::string url = server.BaseUrl() + "/h";
    const std::string defaultAgent = "User-Agent: " + ToUtf8(DefaultUserAgent());
    struct Case {
        std::string address, extra, contentType, userAgent, referer;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // No scheme: http; the fragment is cut; an empty referer sends the address itself.
        {server.HostPort() + "/h#part", "", "", "", "", {defaultAgent, "Referer: " + url}},
        {url, "X-A: 1\r\nuser-agent: mine", "text/plain", "ignored", "-1",
         {"X-A: 1", "user-agent: mine", "Content-Type: text/plain"}},
        // Without a blank after the colon the line is not recognised: a second Content-Type follows.
        {url, "Content-Type:text/html", "a/b", "-1", "http://r.example/",
         {"Content-Type:text/html", "Content-Type: a/b", "Referer: http://r.example/"}},
        {url, "  X-B: 2 \r\n\r\n\t\r\nREFERER: mine", "", "Agent/1", "",
         {"X-B: 2", "REFERER: mine", "User-Agent: Agent/1"}},
    };
    rg_VarnixWangYeFangWenLei web;
    for (const Case& c : cases) {
        server.ClearRequests();
        web.Request(ToText(c.address), std::nullopt, 0, 5000, Text(), Text(), ToText(c.referer), ToText(c.contentType),
                    ToText(c.userAgent), ToText(c.extra));
        ASSERT_EQ(server.RequestCount(), 1) << c.extra;
        const ReceivedRequest r = server.Requests()[0];
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.target, "/h");
        EXPECT_EQ(OwnHeaderLines(r), c.expected) << c.extra;
    }
}

TEST(WebAccess, MethodFollowsBodyAndMode) {
    LoopbackHttpServer server(Fixed(Reply::Text(200, "ok")));
    const Text url = ToText(server.BaseUrl() + "/m");
    rg_VarnixWangYeFangWenLei web;
    struct Case {
        std::optional<ByteBuffer> body;
        int32_t mode;
        const char* method;
    };
    const Case cases[] = {{std::nullopt, 0, "GET"}, {ByteBuffer(), 0, "POST"}, {ByteBuffer("a=1&b=2"), 0, "POST"},
                          {ByteBuffer("ignored"), 2, "HEAD"}};
    for (const Case& c : cases) {
        server.ClearRequests();
        web.Request(url, c.body, 0, 5000, Text(), Text(), Text(), Text(), Text(), Text(), nullptr, nullptr, false, 0,
                    c.mode);
        ASSERT_EQ(server.RequestCount(), 1);
        const ReceivedRequest r = server.Requests()[0];
        EXPECT_EQ(r.method, c.method);
        if (std::string(c.method) == "POST") {
            EXPECT_EQ(r.body, *c.body);
            EXPECT_EQ(r.Header("Content-Length"), std::to_string(c.body->size()));
        }
    }

    // A download's body text travels in the ANSI code page.
    server.ClearRequests();
    const Text form = u"q=中文";
    web.DownloadBytes(url, &form, 5000, Text(), Text(), Text(), Text(), Text(), Text());
    EXPECT_EQ(server.Requests().at(0).body, TextToAnsi(form));
    EXPECT_FALSE(EncodeRequestBody(nullptr).has_value());
}

TEST(WebAccess, AddressesWithSpacesAndChineseAreEncodedAndOtherSchemesRefused) {
    LoopbackHttpServer server(Route({{"/a%20b/%E4%B8%AD%E6%96%87.png", Fixed(Reply::Text(200, "image", "image/png"))}}));
    rg_VarnixWangYeFangWenLei web;
    EXPECT_EQ(BodyText(Get(web, ToText(server.BaseUrl() + "/a b/中文.png"))), u"image");

    // Nothing but http and https is ever requested, also not a cookie-less local file.
    server.ClearRequests();
    for (const char* address : {"file:///etc/passwd", "FTP://127.0.0.1/x", "gopher://127.0.0.1:70/x",
                                "dict://127.0.0.1:11211/stat"}) {
        Text charset = u"unchanged";
        EXPECT_TRUE(web.Request(T(address), std::nullopt, -1, 2000, Text(), Text(), Text(), Text(), Text(), Text(),
                                &charset)
                        .empty())
            << address;
        Text headers;
        EXPECT_EQ(web.GetStatusCode(T(address), Text(), Text(), Text(), Text(), Text(), headers), 0) << address;
    }
    EXPECT_EQ(server.RequestCount(), 0);
}

TEST(WebAccess, RetriesOnlyWhatBroughtNothing) {
    LoopbackHttpServer server(Route({
        {"/empty", Fixed(Reply::Text(204, ""))},
        {"/moved", Fixed(Reply::Redirect(302, "/target"))},
        {"/target", Fixed(Reply::Text(200, "target page"))},
        {"/loop", Fixed(Reply::Redirect(302, "/loop"))},
        {"/to-file", Fixed(Reply::Redirect(302, "file:///etc/passwd"))},
    }));
    const std::string base = server.BaseUrl();
    rg_VarnixWangYeFangWenLei web;

    EXPECT_TRUE(Get(web, ToText(base + "/empty")).empty());
    EXPECT_EQ(server.CountFor("/empty"), 2);  // 204: no body, tried once more

    EXPECT_EQ(BodyText(Get(web, ToText(base + "/missing"))), u"no such page");  // 404 with a body is an answer
    EXPECT_EQ(server.CountFor("/missing"), 1);

    EXPECT_EQ(BodyText(Get(web, ToText(base + "/moved"))), u"target page");  // a GET follows HTTP redirects

    // A status request is one HEAD that follows nothing, with the image Accept line added to the
    // caller's own header text.
    server.ClearRequests();
    Text headers = u"X-Mine: 1";
    EXPECT_EQ(web.GetStatusCode(ToText(base + "/moved"), Text(), Text(), Text(), Text(), Text(), headers), 302);
    EXPECT_EQ(server.RequestCount(), 1);
    EXPECT_EQ(server.Requests()[0].method, "HEAD");
    EXPECT_EQ(headers.substr(0, 22), u"X-Mine: 1\r\nAccept: ima");
    EXPECT_EQ(server.Requests()[0].Header("Accept").substr(0, 10), "image/gif,");
    EXPECT_EQ(web.GetStatusCode(ToText(base + "/missing"), Text(), Text(), Text(), Text(), Text(), headers), 404);

    // A redirect loop ends at the cap; each of the two attempts makes the first request and 20 more.
    server.ClearRequests();
    EXPECT_TRUE(Get(web, ToText(base + "/loop")).empty());
    EXPECT_EQ(server.CountFor("/loop"), 2 * (kMaxHttpRedirects + 1));

    // A server cannot redirect the program to a local file.
    EXPECT_TRUE(Get(web, ToText(base + "/to-file")).empty());
}

TEST(WebAccess, TlsNeedsATrustedCertificate) {
    LoopbackHttpServer server(Fixed(Reply::Text(200, "secure page")), true);
    // "//host/path" is fetched over https.
    const Text address = ToText("//" + server.HostPort() + "/s");

    rg_VarnixWangYeFangWenLei untrusting;  // the system's CA store knows nothing of the test certificate
    EXPECT_TRUE(Get(untrusting, address).empty());
    Text headers;
    EXPECT_EQ(untrusting.GetStatusCode(address, Text(), Text(), Text(), Text(), Text(), headers), 0);
    EXPECT_EQ(server.RequestCount(), 0);

    rg_VarnixWangYeFangWenLei trusting;
    trusting.CaCertificateFile = ToText(LoopbackHttpServer::CertificateFile());
    EXPECT_EQ(BodyText(Get(trusting, address)), u"secure page");
    EXPECT_EQ(server.CountFor("/s"), 1);
}

TEST(WebAccess, ConvertsPagesByTheirCharset) {
    const Text page = u"<html><head><meta charset=\"gbk\"></head><body>中文网页，编码转换测试。</body></html>";
    ByteBuffer gbk;
    ASSERT_TRUE(EncodeCharset(page, "GBK", gbk));
    LoopbackHttpServer server(Fixed(Reply::Text(200, gbk)));
    const Text url = ToText(server.BaseUrl() + "/gbk");
    rg_VarnixWangYeFangWenLei web;

    struct Case {
        int32_t number;
        const char* charset;
    };
    for (const Case c : {Case{0, "GBK"}, Case{4, "GBK"}, Case{5, "GB18030"}}) {
        Text charset;
        ByteBuffer raw;
        const ByteBuffer body =
            web.Request(url, std::nullopt, c.number, 5000, Text(), Text(), Text(), Text(), Text(), Text(), &charset, &raw);
        EXPECT_EQ(BodyText(body), page) << c.number;
        EXPECT_EQ(AsciiLowerText(charset), AsciiLowerText(T(c.charset))) << c.number;
        EXPECT_EQ(raw, gbk);
    }

    // -1: the bytes as they came, and the charset name left alone.
    Text charset = u"as before";
    EXPECT_EQ(web.Request(url, std::nullopt, -1, 5000, Text(), Text(), Text(), Text(), Text(), Text(), &charset), gbk);
    EXPECT_EQ(charset, u"as before");
}

TEST(WebAccess, FollowsRedirectsThatPagesMake) {
    LoopbackHttpServer secure(Route({{"/final.htm", Fixed(Reply::Text(200, "<html>终点 final</html>", "text/html; charset=utf-8"))}}), true);
    const std::string finalAddress = "//" + secure.HostPort() + "/final.htm";
    LoopbackHttpServer server(Route({
        {"/a/start.htm",
         Fixed(Reply::Text(200, R"(<html><head><meta http-equiv="refresh" content="0; url=next/p2.htm"></head></html>)"))},
        {"/a/next/p2.htm", Fixed(Reply::Text(200, R"(<script>location.href = "../p3.htm";</script>)"))},
        {"/a/p3.htm", Fixed(Reply::Text(200, "<script>window.location.replace('" + finalAddress + "')</script>"))},
        {"/self.htm", Fixed(Reply::Text(200, R"(<head><meta http-equiv="refresh" content="0;url=self.htm"></head>)"))},
        {"/to-file.htm",
         Fixed(Reply::Text(200, R"(<head><meta http-equiv="refresh" content="0;url=file:///etc/passwd"></head>)"))},
    }));
    const std::string base = server.BaseUrl();
    rg_VarnixWangYeFangWenLei web;
    web.CaCertificateFile = ToText(LoopbackHttpServer::CertificateFile());
    auto follow = [&](const std::string& path, bool on) {
        return BodyText(web.Request(ToText(base + path), std::nullopt, 0, 5000, Text(), Text(), Text(), Text(), Text(),
                                    Text(), nullptr, nullptr, on));
    };

    // Meta refresh, then a script assignment one folder up, then a protocol-relative replace: https.
    EXPECT_EQ(follow("/a/start.htm", true), u"<html>终点 final</html>");
    EXPECT_EQ(server.CountFor("/a/start.htm"), 1);
    EXPECT_EQ(server.CountFor("/a/next/p2.htm"), 1);
    EXPECT_EQ(server.CountFor("/a/p3.htm"), 1);
    EXPECT_EQ(secure.CountFor("/final.htm"), 1);

    // Not followed unless asked.
    EXPECT_NE(follow("/a/start.htm", false).find(u"refresh"), Text::npos);

    // A page that redirects to itself is fetched six times in all, then returned.
    EXPECT_NE(follow("/self.htm", true).find(u"self.htm"), Text::npos);
    EXPECT_EQ(server.CountFor("/self.htm"), 6);

    // A page cannot send the program to a file: the page itself comes back.
    EXPECT_NE(follow("/to-file.htm", true).find(u"passwd"), Text::npos);
}

TEST(WebAccess, TheUiThreadKeepsPumpingWhileARequestRuns) {
    // The page comes once the waiting thread has pumped its messages ten times (at most 10 s): how
    // often it pumps in a given time depends on the machine, not on the program.
    std::atomic<int> pumped{0};
    LoopbackHttpServer server(Route({{"/slow", [&pumped](const ReceivedRequest&) {
                                          for (int i = 0; i < 10000 && pumped.load() < 10; ++i)
                                              std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                          return Reply::Text(200, "slow page");
                                      }}}));
    const Text url = ToText(server.BaseUrl() + "/slow");
    rg_VarnixWangYeFangWenLei web;
    CountingPump pump;

    // A handler that runs during the wait asks the same object again: refused at once, no request.
    ByteBuffer reentered = "not called";
    int32_t reenteredStatus = -1;
    pump.onTick = [&] {
        ++pumped;
        if (pump.ticks != 5) return;
        reentered = Get(web, url);
        Text headers;
        reenteredStatus = web.GetStatusCode(url, Text(), Text(), Text(), Text(), Text(), headers);
    };
    EXPECT_EQ(BodyText(Get(web, url)), u"slow page");
    EXPECT_GE(pump.ticks, 10);
    EXPECT_TRUE(reentered.empty());
    EXPECT_EQ(reenteredStatus, 0);
    EXPECT_EQ(server.CountFor("/slow"), 1);

    // The object is free again afterwards.
    pump.onTick = nullptr;
    EXPECT_EQ(BodyText(Get(web, url)), u"slow page");
}

TEST(WebAccess, AWorkerThatCannotStartFailsTheRequest) {
    LoopbackHttpServer server(Fixed(Reply::Text(200, "page")));
    const Text url = ToText(server.BaseUrl() + "/p");
    rg_VarnixWangYeFangWenLei web;
    CountingPump pump;
    FailRequestWorkerStartsForTests(2);  // both attempts
    EXPECT_TRUE(Get(web, url).empty());
    EXPECT_EQ(server.RequestCount(), 0);
    EXPECT_EQ(BodyText(Get(web, url)), u"page");
}

TEST(WebAccess, ProxyTextAndSystemProxy) {
    // The proxy answers every request itself and records what reached it.
    LoopbackHttpServer proxy(Fixed(Reply::Text(200, "via proxy")));
    LoopbackHttpServer direct(Fixed(Reply::Text(200, "direct")));
    const Text target = ToText(direct.BaseUrl() + "/x");
    rg_VarnixWangYeFangWenLei web;
    CountingPump pump;  // through the worker, so the Pending members are used

    // "address, , password": the empty user piece is dropped, so the password becomes the user name.
    const Text proxyText = ToText(proxy.HostPort() + ", ,secret");
    EXPECT_EQ(BodyText(web.Request(target, std::nullopt, 0, 5000, Text(), proxyText, Text(), Text(), Text(), Text())),
              u"via proxy");
    ASSERT_EQ(proxy.RequestCount(), 1);
    EXPECT_EQ(proxy.Requests()[0].target, direct.BaseUrl() + "/x");  // the absolute form a proxy gets
    EXPECT_EQ(proxy.Requests()[0].Header("Proxy-Authorization"), "Basic c2VjcmV0Og==");  // "secret:"
    EXPECT_EQ(web.PendingProxyAddress, ToText("http://" + proxy.HostPort()));
    EXPECT_TRUE(web.PendingProxyUser.empty());  // credentials are forgotten after the request
    EXPECT_TRUE(web.PendingProxyPassword.empty());

    // "IE" takes the system's proxy (the environment here); any other text ignores the environment.
    ScopedEnv env("http_proxy", proxy.BaseUrl());
    EXPECT_EQ(BodyText(web.Request(target, std::nullopt, 0, 5000, Text(), u"IE", Text(), Text(), Text(), Text())),
              u"via proxy");
    EXPECT_EQ(proxy.RequestCount(), 2);
    EXPECT_EQ(BodyText(web.Request(target, std::nullopt, 0, 5000, Text(), Text(), Text(), Text(), Text(), Text())),
              u"direct");
    EXPECT_EQ(proxy.RequestCount(), 2);
}

TEST(WebAccess, ServersThatNeverAnswerOrSendTooMuchEndTheRequest) {
    LoopbackHttpServer server(Route({
        {"/silent", Fixed([] {
             Reply r;
             r.kind = Reply::Kind::NeverAnswer;
             return r;
         }())},
        {"/huge", Fixed([] {
             Reply r;
             r.kind = Reply::Kind::Stream;
             r.streamBytes = 100LL * 1024 * 1024;
             return r;
         }())},
        {"/huge-declared", Fixed([] {
             Reply r;
             r.kind = Reply::Kind::Stream;
             r.streamBytes = 100LL * 1024 * 1024;
             r.declareLength = true;
             return r;
         }())},
    }));
    const std::string base = server.BaseUrl();
    rg_VarnixWangYeFangWenLei web;
    CountingPump pump;

    // The server keeps the connection open without an answer until the client closes it: only the
    // time-out can end each try.
    EXPECT_TRUE(Get(web, ToText(base + "/silent"), 300).empty());
    EXPECT_EQ(server.CountFor("/silent"), 2);

    // 100 MB: the body is dropped at the size cap, with or without a declared length.
    for (const char* path : {"/huge", "/huge-declared"}) {
        ByteBuffer raw = "untouched";
        EXPECT_TRUE(web.Request(ToText(base + path), std::nullopt, -1, 20000, Text(), Text(), Text(), Text(), Text(), Text(),
                                nullptr, &raw)
                        .empty())
            << path;
        EXPECT_TRUE(raw.empty());
        EXPECT_EQ(server.CountFor(path), 2);
    }
    EXPECT_EQ(web.LastResponse.Body.size(), 0u);
}

TEST(WebAccess, StreamFormAndCopies) {
    rg_VarnixWangYeFangWenLei web;
    web.MaxResponseBytes = 1234;
    web.PendingUrl = u"http://a.example/";
    web.PendingBody = ByteBuffer("body");
    web.PendingHeaders = {u"X-A: 1", u"X-B: 2"};
    web.PendingCookie = u"c=1";
    web.PendingProxyAddress = u"http://proxy.example:3128";
    web.PendingProxyUser = u"someone";
    web.PendingProxyPassword = u"hunter2";
    web.PendingTimeout = 700;
    web.PendingMode = 2;
    web.LastResponse.StatusCode = 404;
    web.LastResponse.HeaderLines = {u"HTTP/1.1 404 Not Found"};
    web.LastResponse.Body = "gone";

    BinaryStream out;
    ASSERT_TRUE(web.WriteTo(out));
    const ByteBuffer bytes = out.Buffer();
    for (const Text& secret : {Text(u"someone"), Text(u"hunter2")})
        EXPECT_EQ(bytes.find(TextToUtf16LeBytes(secret)), ByteBuffer::npos);  // never stored

    BinaryStream in(bytes);
    rg_VarnixWangYeFangWenLei read;
    ASSERT_TRUE(read.ReadFrom(in));
    EXPECT_EQ(read.MaxResponseBytes, 1234);
    EXPECT_EQ(read.PendingUrl, web.PendingUrl);
    EXPECT_EQ(read.PendingBody, web.PendingBody);
    EXPECT_EQ(read.PendingHeaders, web.PendingHeaders);
    EXPECT_EQ(read.PendingCookie, web.PendingCookie);
    EXPECT_EQ(read.PendingProxyAddress, web.PendingProxyAddress);
    EXPECT_TRUE(read.PendingProxyUser.empty());
    EXPECT_EQ(read.PendingTimeout, 700);
    EXPECT_EQ(read.PendingMode, 2);
    EXPECT_TRUE(read.LastResponse.Equals(web.LastResponse));

    // A cut stream changes nothing.
    BinaryStream cut(bytes.substr(0, bytes.size() - 3));
    rg_VarnixWangYeFangWenLei untouched;
    EXPECT_FALSE(untouched.ReadFrom(cut));
    EXPECT_TRUE(untouched.PendingUrl.empty());

    // Copies share the lock and equal only themselves; the dump shows no credentials.
    auto clone = web.CloneAs();
    EXPECT_TRUE(clone->RequestLock.SameLock(web.RequestLock));
    EXPECT_EQ(clone->PendingUrl, web.PendingUrl);
    EXPECT_FALSE(clone->Equals(web));
    EXPECT_TRUE(web.Equals(web));
    EXPECT_EQ(web.Dump().find(u"hunter2"), Text::npos);
}

// An option libcurl refuses (an older libcurl does not know the string form of the protocol list)
// either has a fallback that keeps the same rule, or the request is refused before anything is sent.
TEST(WebAccess, ARequestIsNotMadeWhenLibcurlRefusesAnOption) {
    LoopbackHttpServer server(Fixed(Reply::Text(200, "page")));
    struct SeamGuard {
        ~SeamGuard() { SetHttpOptionResultForTests({}); }
    } guard;
    struct Case {
        std::set<int32_t> refused;
        bool made;
        int32_t fallback;  // an option that must have been set instead, 0: none
    };
    const Case cases[] = {
        {{}, true, 0},
        {{CURLOPT_PROTOCOLS_STR}, true, CURLOPT_PROTOCOLS},
        {{CURLOPT_REDIR_PROTOCOLS_STR}, true, CURLOPT_REDIR_PROTOCOLS},
        {{CURLOPT_PROTOCOLS_STR, CURLOPT_PROTOCOLS}, false, 0},
        {{CURLOPT_REDIR_PROTOCOLS_STR, CURLOPT_REDIR_PROTOCOLS}, false, 0},
        {{CURLOPT_SSL_VERIFYPEER}, false, 0},
        {{CURLOPT_SSL_VERIFYHOST}, false, 0},
        {{CURLOPT_FOLLOWLOCATION}, false, 0},
        {{CURLOPT_MAXFILESIZE_LARGE}, false, 0},
        {{CURLOPT_NOPROXY}, false, 0},
    };
    HttpClient client;
    HttpRequest request;
    request.url = ToText(server.BaseUrl() + "/page");
    for (const Case& c : cases) {
        std::set<int32_t> set;
        SetHttpOptionResultForTests([&](int32_t option) {
            if (c.refused.count(option)) return int(CURLE_UNKNOWN_OPTION);
            set.insert(option);
            return int(CURLE_OK);
        });
        server.ClearRequests();
        const HttpResponse response = client.Perform(request);
        const std::string label = c.refused.empty() ? "none" : std::to_string(*c.refused.begin());
        EXPECT_EQ(server.RequestCount(), c.made ? 1 : 0) << label;
        if (c.made) {
            EXPECT_EQ(response.StatusCode, 200) << label;
            EXPECT_EQ(response.ErrorCode, 0) << label;
        } else {
            EXPECT_EQ(response.StatusCode, 0) << label;
            EXPECT_EQ(response.ErrorCode, CURLE_UNKNOWN_OPTION) << label;
            EXPECT_NE(response.ErrorText.find(u"not made"), Text::npos) << label;
            EXPECT_TRUE(response.Body.empty()) << label;
        }
        if (c.fallback) {
            EXPECT_TRUE(set.count(c.fallback)) << label;
        }
    }
}

TEST(WebAccess, CharsetNumbers) {
    const std::pair<int32_t, const char16_t*> cases[] = {{1, u"GB2312"}, {2, u"UTF-8"},      {3, u"UTF-16"},
                                                         {4, u"GBK"},    {5, u"GB18030"},    {6, u"BIG5"},
                                                         {7, u"BIG5-HKSCS"}, {8, u"BIG5-HKSCS"}, {0, u""},
                                                         {9, u""},       {-1, u""}};
    for (const auto& [number, name] : cases) EXPECT_EQ(CharsetNameByNumber(number), name) << number;
}

}  // namespace

// Cookie, body, referer and credential header lines stay with the origin the request started at, on
// HTTP redirects and on redirects that pages make; a POST without a body sends an empty one.
TEST(WebAccess, CredentialsStayWithTheirOrigin) {
    LoopbackHttpServer other(Route({{"/landing", Fixed(Reply::Text(200, "landed"))}}));
    const std::string elsewhere = other.BaseUrl() + "/landing";
    LoopbackHttpServer server(Route({
        {"/away", Fixed(Reply::Redirect(307, elsewhere))},
        {"/home", Fixed(Reply::Redirect(307, "/landing"))},
        {"/landing", Fixed(Reply::Text(200, "landed"))},
        {"/page-away", Fixed(Reply::Text(200, "<head><meta http-equiv=\"refresh\" content=\"0;url=" + elsewhere +
                                                  "\"></head>"))},
    }));
    rg_VarnixWangYeFangWenLei web;
    auto post = [&](const std::string& path, bool followPages) {
        return web.Request(ToText(server.BaseUrl() + path), ByteBuffer("secret=1"), 0, 5000, u"sid=42", Text(),
                           u"http://referer.example/", Text(), Text(), u"Authorization: Basic eA==", nullptr,
                           nullptr, followPages);
    };
    for (const char* start : {"/away", "/page-away"}) {
        SCOPED_TRACE(start);
        other.ClearRequests();
        EXPECT_EQ(BodyText(post(start, true)), u"landed");
        ASSERT_EQ(other.RequestCount(), 1);
        const ReceivedRequest r = other.Requests()[0];
        EXPECT_EQ(r.Header("Cookie"), "");
        EXPECT_EQ(r.Header("Authorization"), "");
        EXPECT_EQ(r.Header("Referer"), "");
        EXPECT_EQ(r.body, "");
    }
    // The same origin keeps all of it.
    server.ClearRequests();
    EXPECT_EQ(BodyText(post("/home", false)), u"landed");
    ASSERT_EQ(server.RequestCount(), 2);
    const ReceivedRequest kept = server.Requests()[1];
    EXPECT_EQ(kept.Header("Cookie"), "sid=42");
    EXPECT_EQ(kept.Header("Authorization"), "Basic eA==");
    EXPECT_EQ(kept.body, "secret=1");

    // A POST without a body: an explicitly empty one.
    HttpClient client;
    HttpRequest empty;
    empty.url = ToText(server.BaseUrl() + "/landing");
    empty.method = HttpMethod::Post;
    server.ClearRequests();
    EXPECT_EQ(client.Perform(empty).StatusCode, 200);
    ASSERT_EQ(server.RequestCount(), 1);
    EXPECT_EQ(server.Requests()[0].method, "POST");
    EXPECT_EQ(server.Requests()[0].Header("Content-Length"), "0");
}
