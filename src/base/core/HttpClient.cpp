#include "base/core/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace {

// Header lines of one response beyond this many bytes end the transfer.
constexpr size_t kMaxHeaderBytes = 1024 * 1024;

void InitCurlOnce() {
    // curl_global_init is not thread-safe in the libcurl versions we build against.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Header values travel as UTF-8 and must not carry their own line breaks or NULs.
Utf8Text HeaderValueBytes(TextView value) {
    Utf8Text bytes = ToUtf8(value);
    std::erase_if(bytes, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    return bytes;
}

struct Transfer {
    HttpResponse response;
    int64_t maxBody = 0;
    size_t headerBytes = 0;
    bool bodyTooLarge = false;
    bool headersTooLarge = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (int64_t(t->response.Body.size() + n) > t->maxBody) {
        t->bodyTooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    t->response.Body.append(data, n);
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->headerBytes += n;
    if (t->headerBytes > kMaxHeaderBytes) {
        t->headersTooLarge = true;
        return 0;
    }
    std::string_view line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // A status line starts a new response (after a redirect or an interim 1xx): only the last one's
    // lines are kept.
    if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") t->response.HeaderLines.clear();
    if (!line.empty()) t->response.HeaderLines.push_back(ToText(line));
    return n;
}

void SetMethod(CURL* h, const HttpRequest& r) {
    static constexpr const char* kCustom[] = {"GET", "POST", "HEAD", "PUT", "OPTIONS", "DELETE", "TRACE", "CONNECT", "PATCH"};
    switch (r.method) {
        case HttpMethod::Get:
            curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
            break;
        case HttpMethod::Head:
            curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
            break;
        case HttpMethod::Post:
            curl_easy_setopt(h, CURLOPT_POST, 1L);
            break;
        default: {
            const auto i = size_t(r.method);
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, i < std::size(kCustom) ? kCustom[i] : "GET");
            break;
        }
    }
    if (r.body && r.method != HttpMethod::Get && r.method != HttpMethod::Head) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r.body->size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, r.body->data());
    }
}

}  // namespace

struct HttpClient::Handle {
    std::mutex busy;
    CURL* curl = nullptr;
    ~Handle() {
        if (curl) curl_easy_cleanup(curl);
    }
};

HttpClient::HttpClient() : handle_(std::make_unique<Handle>()) {}
HttpClient::HttpClient(const HttpClient& other)
    : Object<HttpClient>(other),
      CaCertificateFile(other.CaCertificateFile),
      MaxResponseBytes(other.MaxResponseBytes),
      handle_(std::make_unique<Handle>()) {}
HttpClient& HttpClient::operator=(const HttpClient& other) {
    if (this != &other) {
        Object<HttpClient>::operator=(other);
        CaCertificateFile = other.CaCertificateFile;
        MaxResponseBytes = other.MaxResponseBytes;
    }
    return *this;
}
HttpClient::~HttpClient() = default;

HttpResponse HttpClient::Perform(const HttpRequest& request) {
    HttpResponse refused;
    if (!IsHttpAddress(request.url)) {
        refused.ErrorCode = CURLE_UNSUPPORTED_PROTOCOL;
        refused.ErrorText = u"only http and https addresses are requested";
        return refused;
    }
    InitCurlOnce();

    // The client's own handle when it is free, else one for this request alone.
    std::unique_lock<std::mutex> own(handle_->busy, std::try_to_lock);
    CURL* h = nullptr;
    if (own.owns_lock()) {
        if (!handle_->curl) handle_->curl = curl_easy_init();
        h = handle_->curl;
    } else {
        h = curl_easy_init();
    }
    if (!h) {
        refused.ErrorCode = CURLE_FAILED_INIT;
        refused.ErrorText = u"no transfer handle";
        return refused;
    }

    Transfer t;
    t.maxBody = MaxResponseBytes;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_easy_reset(h);
    const Utf8Text url = EncodeAddressForTransfer(request.url);
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(h, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    const Utf8Text caFile = ToUtf8(CaCertificateFile);
    if (!caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, caFile.c_str());

    SetMethod(h, request);

    curl_slist* headers = nullptr;
    for (const Text& line : request.headerLines) {
        const Utf8Text bytes = HeaderValueBytes(line);
        if (!bytes.empty()) headers = curl_slist_append(headers, bytes.c_str());
    }
    if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);

    const Utf8Text cookie = HeaderValueBytes(request.cookie);
    if (!cookie.empty()) curl_easy_setopt(h, CURLOPT_COOKIE, cookie.c_str());

    // An empty proxy string turns the environment's proxy off; only the system choice reads it.
    const Utf8Text proxy = ToUtf8(request.proxyAddress);
    const Utf8Text proxyUser = ToUtf8(request.proxyUser);
    const Utf8Text proxyPassword = ToUtf8(request.proxyPassword);
    if (!request.useSystemProxy) {
        curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
        curl_easy_setopt(h, CURLOPT_NOPROXY, "");
        if (!proxy.empty() && (!proxyUser.empty() || !proxyPassword.empty())) {
            curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, proxyUser.c_str());
            curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, proxyPassword.c_str());
        }
    }

    if (request.timeoutMs > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(request.timeoutMs));
    const int32_t redirects = std::min(request.maxRedirects, kMaxHttpRedirects);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, redirects > 0 ? 1L : 0L);
    if (redirects > 0) curl_easy_setopt(h, CURLOPT_MAXREDIRS, long(redirects));
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(MaxResponseBytes));

    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);

    const CURLcode result = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    t.response.StatusCode = int32_t(status);
    if (result != CURLE_OK) {
        // Part of a body is not the page: a failed transfer hands out none.
        t.response.Body.clear();
        t.response.ErrorCode = int32_t(result);
        if (t.bodyTooLarge || result == CURLE_FILESIZE_EXCEEDED)
            t.response.ErrorText = u"response body larger than " + IntToText(MaxResponseBytes) + u" bytes";
        else if (t.headersTooLarge)
            t.response.ErrorText = u"response headers too large";
        else
            t.response.ErrorText = ToText(errorBuffer[0] ? errorBuffer : curl_easy_strerror(result));
    }

    // Drop every option (proxy credentials included) from the handle that stays with the client.
    curl_easy_reset(h);
    curl_slist_free_all(headers);
    if (!own.owns_lock()) curl_easy_cleanup(h);
    return std::move(t.response);
}

bool IsHttpAddress(TextView url) {
    return TextStartsWith(url, u"http://", true) || TextStartsWith(url, u"https://", true);
}

Utf8Text EncodeAddressForTransfer(TextView url) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const Utf8Text bytes = ToUtf8(url);
    Utf8Text out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c <= 0x20 || c >= 0x7F) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}
