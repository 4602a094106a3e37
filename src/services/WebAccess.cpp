/*
 * Turns an address and a set of text options into an HTTP request, tries it up to twice, and
 * returns the body, converted to UTF-16 unless told otherwise. Request can then follow a redirect
 * written in the page itself by calling itself with a greater depth. On the UI thread an attempt
 * travels through the Pending members to a worker thread, which leaves its answer in LastResponse
 * and then sets RequestDone, while the UI thread keeps handling messages. On other threads the
 * request runs directly and those members are not touched. Only one attempt per object can wait at
 * a time, which busy_ enforces.
 */
#include "services/WebAccess.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/core/Charset.h"
#include "base/core/MessagePump.h"
#include "base/core/PlatformHooks.h"
#include "base/core/Utf16Bytes.h"
#include "services/PageRedirects.h"
#include "text/Encoding.h"

namespace {

std::atomic<int32_t> g_failWorkerStarts{0};

// A refused re-entry is no failed attempt: it is not tried again.
constexpr int32_t kRefusedReentry = -1;

// "//x" is fetched over https, an address without a scheme over http; the fragment never travels.
Text NormaliseAddress(const Text& address) {
    Text url = address;
    if (TextStartsWith(url, u"//")) url = u"https:" + url;
    if (url.find(u"://") == Text::npos) url = u"http://" + url;
    if (size_t hash = url.find(u'#'); hash != Text::npos) url.resize(hash);
    return url;
}

bool HasHeader(const Text& headerText, TextView nameWithBlank) {
    return TextFind(headerText, nameWithBlank, 0, true) >= 0;
}

// Both sides of the wait: the worker says it is done, the UI thread wakes at once or after 1 ms to
// pump again.
struct DoneSignal {
    // Guards no data, since RequestDone is atomic. The worker takes it before notifying, so the
    // wake-up cannot fall between the UI thread's test of the flag and its sleep.
    std::mutex lock;
    std::condition_variable wake;
};

}  // namespace

const Text& DefaultUserAgent() {
    static const Text agent =
        u"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
        u"Chrome/106.0.0.0 Safari/537.36 Edg/106.0.1370.52";
    return agent;
}

Text CharsetNameByNumber(int32_t number) {
    switch (number) {
        case 1: return u"GB2312";
        case 2: return u"UTF-8";
        case 3: return u"UTF-16";
        case 4: return u"GBK";
        case 5: return u"GB18030";
        case 6: return u"BIG5";
        case 7:
        case 8: return u"BIG5-HKSCS";
        // The caller handles 0 and -1 itself; other unknown numbers give an empty name.
        default: return Text();
    }
}

std::optional<ByteBuffer> EncodeRequestBody(const Text* text) {
    // No text and an empty text differ: the first leads to a GET, the second to a POST with an
    // empty body.
    if (!text) return std::nullopt;
    return TextToAnsi(*text);
}

void FailRequestWorkerStartsForTests(int32_t count) {
    g_failWorkerStarts.store(count);
}

// busy_ and PendingStop are not taken over: busy_ belongs to a wait on the other object, and
// AttemptOnWorker fills PendingStop before each run.
rg_VarnixWangYeFangWenLei::rg_VarnixWangYeFangWenLei(const rg_VarnixWangYeFangWenLei& other)
    : Object<rg_VarnixWangYeFangWenLei, HttpClient>(other),
      RequestDone(other.RequestDone),
      RequestLock(other.RequestLock),
      PendingUrl(other.PendingUrl),
      PendingBody(other.PendingBody),
      PendingHeaders(other.PendingHeaders),
      PendingCookie(other.PendingCookie),
      PendingProxyAddress(other.PendingProxyAddress),
      PendingProxyUser(other.PendingProxyUser),
      PendingProxyPassword(other.PendingProxyPassword),
      PendingTimeout(other.PendingTimeout),
      LastResponse(other.LastResponse),
      PendingMode(other.PendingMode),
      PendingUseSystemProxy(other.PendingUseSystemProxy) {}

rg_VarnixWangYeFangWenLei& rg_VarnixWangYeFangWenLei::operator=(const rg_VarnixWangYeFangWenLei& other) {
    if (this == &other) return *this;
    HttpClient::operator=(other);
    RequestDone = other.RequestDone;
    RequestLock = other.RequestLock;
    PendingUrl = other.PendingUrl;
    PendingBody = other.PendingBody;
    PendingHeaders = other.PendingHeaders;
    PendingCookie = other.PendingCookie;
    PendingProxyAddress = other.PendingProxyAddress;
    PendingProxyUser = other.PendingProxyUser;
    PendingProxyPassword = other.PendingProxyPassword;
    PendingTimeout = other.PendingTimeout;
    LastResponse = other.LastResponse;
    PendingMode = other.PendingMode;
    PendingUseSystemProxy = other.PendingUseSystemProxy;
    return *this;
}

// The result depends on charsetNumber and mode: UTF-16 text bytes for a charset number or 0
// (guessed), the body as received for -1, and the status code's digits for kModeStatusOnly.
// `depth` counts the page redirects followed so far.
ByteBuffer rg_VarnixWangYeFangWenLei::Request(const Text& address, const std::optional<ByteBuffer>& body,
                                              int32_t charsetNumber, int32_t timeoutMs, const Text& cookie,
                                              const Text& proxy, const Text& referer, const Text& contentType,
                                              const Text& userAgent, const Text& extraHeaders, Text* charsetName,
                                              ByteBuffer* rawBody, bool followPageRedirects, int32_t depth,
                                              int32_t mode) {
    HttpRequest request;
    request.url = NormaliseAddress(address);

    // The caller's lines first, then what they lack, in this order.
    Text headerText = extraHeaders;
    // Each added line brings its own line break in front. With no caller lines the text then
    // starts with a break, and the split below drops that empty piece.
    if (!contentType.empty() && !HasHeader(headerText, u"Content-Type: "))
        headerText += u"\r\nContent-Type: " + contentType;
    // "-1" adds no line and an empty text adds the default agent. A User-Agent line among the
    // caller's own headers wins over both.
    if (!HasHeader(headerText, u"User-Agent: ") && userAgent != u"-1")
        headerText += u"\r\nUser-Agent: " + (userAgent.empty() ? DefaultUserAgent() : userAgent);
    // "-1" sends no referer; an empty one becomes the requested address itself, already without
    // its fragment.
    const Text sentReferer = referer == u"-1" ? Text() : referer.empty() ? request.url : referer;
    if (!sentReferer.empty() && !HasHeader(headerText, u"Referer: ")) headerText += u"\r\nReferer: " + sentReferer;
    request.headerLines = TextSplit(headerText, u"\r\n", true, true);
    request.cookie = cookie;

    if (proxy == u"IE") {
        request.useSystemProxy = true;
    } else {
        // Empty pieces are dropped before the three texts are filled.
        const TextList pieces = TextSplit(proxy, u",", true, true);
        request.proxyAddress = pieces.size() > 0 ? pieces[0] : Text();
        request.proxyUser = pieces.size() > 1 ? pieces[1] : Text();
        request.proxyPassword = pieces.size() > 2 ? pieces[2] : Text();
        if (!request.proxyAddress.empty() && request.proxyAddress.find(u"://") == Text::npos)
            request.proxyAddress = u"http://" + request.proxyAddress;
    }

    // The body is not passed on in this branch, and the success test below looks at header lines,
    // because a HEAD answer has no body.
    if (mode != kModeNormal) {
        request.method = HttpMethod::Head;
        request.maxRedirects = 0;
    } else {
        request.method = body ? HttpMethod::Post : HttpMethod::Get;
        request.body = body;
        request.maxRedirects = kMaxHttpRedirects;
    }
    request.timeoutMs = timeoutMs;
    request.stop = StopFlag;
    // Without a StopFlag the request counts as never stopped. The flag is tested before each
    // attempt and again before a page redirect is followed.
    auto stopped = [this] { return StopFlag && StopFlag->load() != 0; };

    // Two attempts; the second only when the first brought nothing. An address of another scheme
    // than http or https is never requested.
    HttpResponse response;
    for (int attempt = 0; attempt < 2 && IsHttpAddress(request.url) && !stopped(); ++attempt) {
        response = Attempt(request);
        if (response.ErrorCode == kRefusedReentry) break;
        // Any body counts as an answer, so a 404 page is not asked for again, but an empty 204 is.
        const bool success = mode == kModeNormal ? !response.Body.empty() : !response.HeaderLines.empty();
        if (success) break;
    }

    // Returns before the charset and redirect steps, which are meant for page text. GetStatusCode
    // turns the digits back into a number.
    if (mode == kModeStatusOnly) return TextToUtf16LeBytes(IntToText(response.StatusCode));

    ByteBuffer result = std::move(response.Body);
    // Copied before the conversion. When a page redirect is followed, the nested call overwrites
    // it with the target page's bytes.
    if (rawBody) *rawBody = result;
    // With -1 the bytes stay as received and the caller's charsetName is not written.
    if (charsetNumber != -1) {
        const Text name =
            charsetNumber == 0 ? LikeliestTextEncoding(result, true) : CharsetNameByNumber(charsetNumber);
        if (charsetName) *charsetName = name;
        const Text lower = AsciiLowerText(name);
        // Text already in this form is the wanted result and needs no conversion.
        if (lower != u"utf-16" && lower != u"utf-16le") ConvertTextEncoding(result, name, u"UTF-16", 0);
    }

    if (followPageRedirects && depth < kMaxPageRedirects) {
        // Unconverted bytes are read as ANSI text just for this search; the result itself does not
        // change.
        const Text page = charsetNumber == -1 ? AnsiToText(result) : Utf16LeBytesToText(result);
        const Text target = ExtractPageRedirect(page, address);
        // A page cannot send the program to a file or any other scheme: such a target is not followed.
        if (!target.empty() && IsHttpAddress(NormaliseAddress(target)) && !stopped()) {
            // Within the same origin the call is repeated with everything the caller gave,
            // including the body, so a POST is followed by another POST.
            if (SameOrigin(request.url, NormaliseAddress(target)))
                return Request(target, body, charsetNumber, timeoutMs, cookie, proxy, referer, contentType,
                               userAgent, extraHeaders, charsetName, rawBody, true, depth + 1, kModeNormal);
            // Another origin chose the page: nothing of the caller's credentials goes there.
            HttpRequest kept;
            // DropCredentials works on a request, so the caller's lines go into a temporary one
            // and are joined again afterwards.
            kept.headerLines = TextSplit(extraHeaders, u"\r\n", true, true);
            DropCredentials(kept);
            Text headers;
            for (const Text& line : kept.headerLines) headers += (headers.empty() ? u"" : u"\r\n") + line;
            // Keeps just the proxy's address: "host:8080,name,word" becomes "host:8080". "IE"
            // carries no credentials and stays.
            const Text proxyAddress = proxy == u"IE" ? proxy : TextSplit(proxy, u",", true, true).empty()
                                                                    ? Text()
                                                                    : TextSplit(proxy, u",", true, true)[0];
            // No body makes this a GET; the cookie is empty, and "-1" keeps the referer from being
            // sent.
            return Request(target, std::nullopt, charsetNumber, timeoutMs, Text(), proxyAddress, u"-1", contentType,
                           userAgent, headers, charsetName, rawBody, true, depth + 1, kModeNormal);
        }
    }
    return result;
}

ByteBuffer rg_VarnixWangYeFangWenLei::DownloadBytes(const Text& address, const Text* bodyText, int32_t timeoutMs,
                                                    const Text& cookie, const Text& proxy, const Text& referer,
                                                    const Text& contentType, const Text& userAgent,
                                                    const Text& extraHeaders, Text* charsetName, ByteBuffer* rawBody) {
    // The -1 and the false turn off conversion and page redirects, so the bytes come back as the
    // server sent them.
    return Request(address, EncodeRequestBody(bodyText), -1, timeoutMs, cookie, proxy, referer, contentType,
                   userAgent, extraHeaders, charsetName, rawBody, false, 0, kModeNormal);
}

int32_t rg_VarnixWangYeFangWenLei::GetStatusCode(const Text& address, const Text& cookie, const Text& proxy,
                                                 const Text& referer, const Text& contentType,
                                                 const Text& userAgent, Text& extraHeaders) {
    // The line is added to the caller's own text, so a second call with the same text finds it and
    // adds nothing.
    if (!HasHeader(extraHeaders, u"Accept:"))
        extraHeaders +=
            u"\r\nAccept: image/gif, image/x-xbitmap, image/jpeg, imagepeg, application/x-shockwave-flash, "
            u"application/x-silverlight, */*";
    // The charset number 0 has no effect here, since the status mode returns before the
    // conversion.
    const ByteBuffer status = Request(address, std::nullopt, 0, 10000, cookie, proxy, referer, contentType,
                                      userAgent, extraHeaders, nullptr, nullptr, false, 0, kModeStatusOnly);
    return TextToInt(Utf16LeBytesToText(status));
}

HttpResponse rg_VarnixWangYeFangWenLei::Attempt(const HttpRequest& request) {
    // Off the UI thread nothing waits for messages: the request runs here and leaves the members alone.
    if (!IsUiThread()) return Perform(request);
    return AttemptOnWorker(request);
}

HttpResponse rg_VarnixWangYeFangWenLei::AttemptOnWorker(const HttpRequest& request) {
    // Runs one attempt on a worker while this thread pumps messages. The Pending members must all
    // be filled before the worker starts, and they must not change until it has been joined.
    HttpResponse failed;
    // A handler that runs while this object's request waits would overwrite what the worker reads.
    if (busy_.exchange(true)) {
        failed.ErrorCode = kRefusedReentry;
        failed.ErrorText = u"a request of this object is already waiting";
        return failed;
    }
    std::lock_guard<Mutex> hold(RequestLock);
    PendingUrl = request.url;
    PendingMode = request.method == HttpMethod::Head ? kModeStatusOnly : kModeNormal;
    PendingBody = request.body;
    PendingHeaders = request.headerLines;
    PendingCookie = request.cookie;
    PendingUseSystemProxy = request.useSystemProxy;
    PendingProxyAddress = request.proxyAddress;
    PendingProxyUser = request.proxyUser;
    PendingProxyPassword = request.proxyPassword;
    PendingTimeout = request.timeoutMs;
    PendingStop = request.stop;
    // Cleared before the worker starts; a 1 left from the last request would end the wait at once
    // and return the old response.
    RequestDone.value.store(0);

    // Called on both ways out, after a failed start and after the join, so the proxy's name and
    // password do not stay in the members.
    auto forgetCredentials = [this] {
        PendingProxyUser.clear();
        PendingProxyPassword.clear();
    };

    DoneSignal signal;
    std::thread worker;
    try {
        if (g_failWorkerStarts.load() > 0) {
            g_failWorkerStarts.fetch_sub(1);
            // Throws what a refused std::thread would throw, so tests take the same path as a real
            // failure.
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        worker = std::thread([this, &signal] {
            RunQueuedRequest();
            std::lock_guard<std::mutex> lock(signal.lock);
            signal.wake.notify_all();
        });
    } catch (const std::system_error&) {
        // Without a worker nothing would ever set RequestDone: the attempt fails instead of waiting.
        forgetCredentials();
        busy_.store(false);
        failed.ErrorText = u"the request's worker thread could not start";
        return failed;
    }

    // Keep the windows alive while the transfer runs; look again every millisecond.
    while (RequestDone.value.load(std::memory_order_acquire) == 0) {
        // Pumped without holding the signal's lock, so a long-running handler does not block the
        // worker's notification. A handler may call this object again, which busy_ then refuses.
        ProcessPendingMessages();
        std::unique_lock<std::mutex> lock(signal.lock);
        signal.wake.wait_for(lock, std::chrono::milliseconds(1),
                             [this] { return RequestDone.value.load(std::memory_order_acquire) != 0; });
    }
    // RequestDone is set before the worker touches `signal`, which lives on this stack, so the
    // join must come before returning.
    worker.join();
    // Copied before busy_ is released, because the next request overwrites LastResponse.
    HttpResponse response = LastResponse;
    forgetCredentials();
    busy_.store(false);
    return response;
}

// Worker side of AttemptOnWorker: rebuilds the request from the Pending members instead of sharing
// the caller's object.
void rg_VarnixWangYeFangWenLei::RunQueuedRequest() {
    HttpRequest request;
    request.url = PendingUrl;
    if (PendingMode != kModeNormal) {
        request.method = HttpMethod::Head;
    } else {
        request.method = PendingBody ? HttpMethod::Post : HttpMethod::Get;
        request.body = PendingBody;
        request.maxRedirects = kMaxHttpRedirects;
    }
    request.headerLines = PendingHeaders;
    request.cookie = PendingCookie;
    request.useSystemProxy = PendingUseSystemProxy;
    request.proxyAddress = PendingProxyAddress;
    request.proxyUser = PendingProxyUser;
    request.proxyPassword = PendingProxyPassword;
    request.timeoutMs = PendingTimeout;
    request.stop = PendingStop;
    LastResponse = Perform(request);
    // Must follow the store of LastResponse: the release here pairs with the acquire in the wait,
    // so a thread that sees 1 also sees the whole response.
    RequestDone.value.store(1, std::memory_order_release);
}

bool rg_VarnixWangYeFangWenLei::WriteTo(BinaryStream& s) const {
    HttpClient::WriteTo(s);
    s.WriteInt32(RequestDone.value.load());
    s.WriteInt32(0);  // the lock
    StreamWrite(s, PendingUrl);
    // No body and an empty body are written alike, as an empty buffer.
    StreamWrite(s, PendingBody.value_or(ByteBuffer()));
    StreamWrite(s, PendingHeaders);
    StreamWrite(s, PendingCookie);
    StreamWrite(s, PendingProxyAddress);
    // The two empty texts keep the places of the fields, so the ones after them are read at the
    // right position.
    StreamWrite(s, Text());  // proxy user name: never stored
    StreamWrite(s, Text());  // proxy password: never stored
    StreamWrite(s, PendingTimeout);
    LastResponse.WriteTo(s);
    StreamWrite(s, PendingMode);
    return s.Ok();
}

bool rg_VarnixWangYeFangWenLei::ReadFrom(BinaryStream& s) {
    // Everything is read into locals in the order WriteTo used, and the members change only after
    // the last field has been read without error.
    HttpClient settings;
    settings.ReadFrom(s);
    const int32_t done = s.ReadInt32();
    s.ReadInt32();
    Text url, cookie, proxyAddress, ignoredUser, ignoredPassword;
    ByteBuffer body;
    TextArray headers;
    int32_t timeout = 0, mode = 0;
    HttpResponse response;
    StreamRead(s, url);
    StreamRead(s, body);
    StreamRead(s, headers);
    StreamRead(s, cookie);
    StreamRead(s, proxyAddress);
    StreamRead(s, ignoredUser);
    StreamRead(s, ignoredPassword);
    StreamRead(s, timeout);
    response.ReadFrom(s);
    StreamRead(s, mode);
    if (!s.Ok()) return false;  // a failed read changes nothing
    HttpClient::operator=(settings);
    RequestDone.value.store(done);
    PendingUrl = std::move(url);
    PendingBody = std::move(body);
    PendingHeaders = std::move(headers);
    PendingCookie = std::move(cookie);
    PendingProxyAddress = std::move(proxyAddress);
    // Cleared whatever the stream held in their places, so credentials of an earlier request do
    // not mix with the settings just read.
    PendingProxyUser.clear();
    PendingProxyPassword.clear();
    PendingTimeout = timeout;
    LastResponse = std::move(response);
    PendingMode = mode;
    return true;
}
