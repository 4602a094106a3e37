// HTTP requests over libcurl: one request in, one response out.
//
// Safety rules that hold for every request: only http and https addresses are requested (also when a
// server redirects; other schemes fail before any connection is made), certificates are checked
// against the system's CA store (or the file a caller names), a redirect chain is cut at
// kMaxHttpRedirects, and a response body larger than MaxResponseBytes is dropped and reported as a
// failed transfer. Cookies, the request body, the Referer, Cookie and Authorization header lines and
// the proxy credentials travel only while a redirect chain stays at the scheme, host and port it
// started with; from the first step elsewhere on, they are left out. An address is handed on with its spaces, control characters and non-ASCII
// characters percent-encoded (as UTF-8), so a link copied from a page still works.
//
// A client keeps one libcurl handle for its life, so requests to the same server reuse the
// connection. A request made while that handle is busy on another thread uses a handle of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "base/core/Containers.h"
#include "base/core/ObjectBase.h"
#include "base/core/Text.h"

// Methods by index, as callers store them.
enum class HttpMethod : int32_t { Get = 0, Post, Head, Put, Options, Delete, Trace, Connect, Patch };

// The longest redirect chain any request follows.
constexpr int32_t kMaxHttpRedirects = 20;

// The result of a request: the status code (0 when no response arrived), the header lines of the
// last response (status line included, line breaks removed) and the body bytes.
class HttpResponse : public Object<HttpResponse> {
  public:
    static constexpr bool kValueEquality = true;

    int32_t StatusCode = 0;
    TextArray HeaderLines;
    ByteBuffer Body;

    // Why the transfer failed (libcurl's code and message); 0 and empty when it completed. Not part
    // of the stream form.
    int32_t ErrorCode = 0;
    Text ErrorText;

    ZT_OBJECT(, HttpResponse, StatusCode, HeaderLines, Body)
};

struct HttpRequest {
    Text url;
    HttpMethod method = HttpMethod::Get;
    TextArray headerLines;           // "Name: value" each
    std::optional<ByteBuffer> body;  // the request body of POST, PUT and PATCH
    Text cookie;                     // "name=value; name2=value2"
    // Proxy: with useSystemProxy the environment's proxy settings (http_proxy, https_proxy,
    // all_proxy, no_proxy) apply; otherwise proxyAddress, or no proxy at all when it is empty.
    bool useSystemProxy = false;
    Text proxyAddress;
    Text proxyUser;
    Text proxyPassword;
    int32_t timeoutMs = 0;      // the whole transfer; 0: no limit
    int32_t maxRedirects = 0;   // HTTP redirects to follow: 0 none, above kMaxHttpRedirects is capped
    // While it is non-zero the transfer ends (within about a second) as a failed one.
    const std::atomic<int32_t>* stop = nullptr;
};

// True when both addresses have the same scheme, host and port (default ports filled in).
bool SameOrigin(TextView a, TextView b);
// The request as it may go to another origin: no cookie, no body, no Referer, Cookie or
// Authorization header line, no proxy credentials.
void DropCredentials(HttpRequest& request);

class HttpClient : public Object<HttpClient> {
  public:
    static constexpr int64_t kDefaultMaxResponseBytes = 32 * 1024 * 1024;

    // A PEM file of the certificates to trust instead of the system's CA store; empty: the store.
    Text CaCertificateFile;
    // Bodies above this size are dropped and the transfer fails.
    int64_t MaxResponseBytes = kDefaultMaxResponseBytes;

    HttpClient();
    HttpClient(const HttpClient& other);
    HttpClient& operator=(const HttpClient& other);
    ~HttpClient() override;

    // Runs one request on the calling thread and returns when it ends (completed, failed or timed
    // out). Any thread; concurrent calls on one client are allowed.
    HttpResponse Perform(const HttpRequest& request);

    ZT_OBJECT(, HttpClient, CaCertificateFile, MaxResponseBytes)

  private:
    struct Handle;
    std::unique_ptr<Handle> handle_;  // the reused handle; never copied
};

// Test seam: while set, every option a request sets is first shown to the function (libcurl's option
// number); a result other than 0 is taken as libcurl's refusal of that option (a libcurl error code).
// An empty function removes it.
using HttpOptionSeam = std::function<int(int32_t option)>;
void SetHttpOptionResultForTests(HttpOptionSeam resultFor);

// True when the address names the http or https scheme (ASCII case ignored).
bool IsHttpAddress(TextView url);
// The address as UTF-8 for libcurl: spaces, control characters and bytes of non-ASCII characters
// become %XX; everything else (existing escapes too) stays.
Utf8Text EncodeAddressForTransfer(TextView url);
