// The web access object: one HTTP request at a time with the program's default headers, a proxy
// from an argument or from the system, two attempts, a page's conversion to UTF-16 by its charset
// and, on request, the redirects that pages make in their HTML.
//
// On the UI thread every attempt runs on a worker thread of its own while the UI thread keeps
// pumping messages, so windows stay responsive and their handlers may run meanwhile. A request that
// such a handler makes on the same object while the first one waits is refused (an empty result,
// status 0). On any other thread the request runs directly and touches none of the members.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "base/core/Containers.h"
#include "base/core/HttpClient.h"
#include "base/core/ObjectBase.h"
#include "base/core/Sync.h"
#include "base/core/Text.h"

// The User-Agent sent when a caller gives none.
const Text& DefaultUserAgent();

// The charset name of a caller's charset number: 1 GB2312, 2 UTF-8, 3 UTF-16, 4 GBK, 5 GB18030,
// 6 BIG5, 7 and 8 BIG5-HKSCS; empty for any other number.
Text CharsetNameByNumber(int32_t number);

// A request body from a text: none (a GET) without a text, else the text in the ANSI code page.
std::optional<ByteBuffer> EncodeRequestBody(const Text* text);

// An int32 that several threads read and write; copies take its value.
struct AtomicInt32 {
    std::atomic<int32_t> value{0};
    AtomicInt32() = default;
    AtomicInt32(const AtomicInt32& o) : value(o.value.load()) {}
    AtomicInt32& operator=(const AtomicInt32& o) {
        value.store(o.value.load());
        return *this;
    }
    bool operator==(const AtomicInt32& o) const { return value.load() == o.value.load(); }
};

class rg_VarnixWangYeFangWenLei : public Object<rg_VarnixWangYeFangWenLei, HttpClient> {
  public:
    // Modes of Request.
    static constexpr int32_t kModeNormal = 0;
    static constexpr int32_t kModeStatusOnly = 2;
    // How many redirects made by pages one request follows.
    static constexpr int32_t kMaxPageRedirects = 5;

    // What a UI-thread attempt hands to its worker. The proxy user name and password are held only
    // for the attempt and emptied when it ends; they are never part of the stream form or the dump.
    AtomicInt32 RequestDone;  // set to 1 by the worker once LastResponse is stored
    Mutex RequestLock;        // held by the UI thread for the whole attempt
    Text PendingUrl;
    std::optional<ByteBuffer> PendingBody;  // none: no body
    TextArray PendingHeaders;
    Text PendingCookie;
    Text PendingProxyAddress;
    Text PendingProxyUser;
    Text PendingProxyPassword;
    int32_t PendingTimeout = 0;  // milliseconds, 0 = none
    HttpResponse LastResponse;
    int32_t PendingMode = 0;
    bool PendingUseSystemProxy = false;
    // The stop of the run the requests belong to (an image check's batch or preview): while it is
    // non-zero no request starts, and a running one ends within about a second. Not copied.
    const std::atomic<int32_t>* StopFlag = nullptr;
    const std::atomic<int32_t>* PendingStop = nullptr;

    rg_VarnixWangYeFangWenLei() = default;
    rg_VarnixWangYeFangWenLei(const rg_VarnixWangYeFangWenLei& other);
    rg_VarnixWangYeFangWenLei& operator=(const rg_VarnixWangYeFangWenLei& other);

    // Requests the address and returns the body: converted to UTF-16LE by the charset (number 0:
    // detected, with the page's meta charset; -1: the bytes as received and charsetName untouched;
    // 1-8: CharsetNameByNumber), or in mode 2 the status code as decimal UTF-16LE text. Without a
    // body the request is a GET, with one (even empty) a POST, in mode 2 a HEAD that follows no
    // HTTP redirect. Referer and user agent: "-1" sends none, empty sends the address or the default
    // user agent. proxy: "IE" (the system's proxy) or "address, user, password". With
    // followPageRedirects a page that redirects in its HTML is followed, up to five times; callers
    // pass depth 0. Only http and https addresses (also from pages) are requested. A page redirect to
    // another scheme, host or port goes there without the cookie, the body (a GET), the referer, the
    // Cookie, Authorization and Referer header lines and the proxy credentials.
    ByteBuffer Request(const Text& address, const std::optional<ByteBuffer>& body, int32_t charsetNumber,
                       int32_t timeoutMs, const Text& cookie, const Text& proxy, const Text& referer,
                       const Text& contentType, const Text& userAgent, const Text& extraHeaders,
                       Text* charsetName = nullptr, ByteBuffer* rawBody = nullptr, bool followPageRedirects = false,
                       int32_t depth = 0, int32_t mode = kModeNormal);

    // A download: the body text (ANSI) makes a POST, no text a GET; the bytes come back as received.
    ByteBuffer DownloadBytes(const Text& address, const Text* bodyText, int32_t timeoutMs, const Text& cookie,
                             const Text& proxy, const Text& referer, const Text& contentType,
                             const Text& userAgent, const Text& extraHeaders, Text* charsetName = nullptr,
                             ByteBuffer* rawBody = nullptr);

    // The status code of a HEAD request (10 s), 0 when no response arrived. Appends the program's
    // image Accept line to extraHeaders itself when it holds no "Accept:".
    int32_t GetStatusCode(const Text& address, const Text& cookie, const Text& proxy, const Text& referer,
                          const Text& contentType, const Text& userAgent, Text& extraHeaders);

    // The worker's part of a UI-thread attempt: the request from the Pending members, stored in
    // LastResponse, then RequestDone set.
    void RunQueuedRequest();

    // Stream form: the client's settings, then RequestDone, a 4-byte placeholder for the lock, the
    // Pending members (the proxy user name and password always empty), LastResponse, PendingMode.
    bool WriteTo(BinaryStream& s) const override;
    bool ReadFrom(BinaryStream& s) override;

    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixWangYeFangWenLei, PendingUrl, PendingHeaders, PendingCookie,
              PendingProxyAddress, PendingTimeout, LastResponse, PendingMode)

  private:
    HttpResponse Attempt(const HttpRequest& request);
    HttpResponse AttemptOnWorker(const HttpRequest& request);

    std::atomic<bool> busy_{false};  // a UI-thread request of this object is waiting
};

// Tests: the next `count` request workers fail to start, as if the system refused a thread.
void FailRequestWorkerStartsForTests(int32_t count);
