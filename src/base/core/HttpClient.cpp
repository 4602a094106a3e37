#include "base/core/HttpClient.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <mutex>
#include <string>
#include <type_traits>

namespace {

// Header lines of one response beyond this many bytes end the transfer.
constexpr size_t kMaxHeaderBytes = 1024 * 1024;

// libcurl is opened at the first use, not when the program starts: with the thirty-odd shared
// libraries it brings, loading it costs more at start-up than the whole window takes to build, and
// most sessions never go on the web.
struct CurlLibrary {
    bool loaded = false;
    std::string failure;  // why it could not be opened
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_reset) easy_reset = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_free) free = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_url_get) url_get = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;

    CurlLibrary() {
        // Kept open for the life of the process; handles may outlive any one caller.
        void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = ::dlerror();
            failure = why ? why : "libcurl.so.4 not found";
            return;
        }
        bool all = true;
        const auto bind = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
            if (!function) {
                all = false;
                failure = std::string("libcurl has no ") + name;
            }
        };
        bind(global_init, "curl_global_init");
        bind(easy_init, "curl_easy_init");
        bind(easy_cleanup, "curl_easy_cleanup");
        bind(easy_reset, "curl_easy_reset");
        bind(easy_setopt, "curl_easy_setopt");
        bind(easy_getinfo, "curl_easy_getinfo");
        bind(easy_perform, "curl_easy_perform");
        bind(easy_strerror, "curl_easy_strerror");
        bind(free, "curl_free");
        bind(slist_append, "curl_slist_append");
        bind(slist_free_all, "curl_slist_free_all");
        bind(url, "curl_url");
        bind(url_set, "curl_url_set");
        bind(url_get, "curl_url_get");
        bind(url_cleanup, "curl_url_cleanup");
        // curl_global_init is not thread-safe in the libcurl versions we build against: it runs
        // here, once, under the guard of the static that holds this library.
        loaded = all && global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        if (all && !loaded) failure = "libcurl could not be initialised";
    }
};

const CurlLibrary& Curl() {
    static const CurlLibrary library;
    return library;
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
            Curl().easy_setopt(h, CURLOPT_HTTPGET, 1L);
            break;
        case HttpMethod::Head:
            Curl().easy_setopt(h, CURLOPT_NOBODY, 1L);
            break;
        case HttpMethod::Post:
            Curl().easy_setopt(h, CURLOPT_POST, 1L);
            break;
        default: {
            const auto i = size_t(r.method);
            Curl().easy_setopt(h, CURLOPT_CUSTOMREQUEST, i < std::size(kCustom) ? kCustom[i] : "GET");
            break;
        }
    }
    if (r.method != HttpMethod::Get && r.method != HttpMethod::Head) {
        // A POST without a body sends an empty one: never what libcurl would read from stdin.
        static const char kEmpty[] = "";
        Curl().easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r.body ? r.body->size() : 0));
        Curl().easy_setopt(h, CURLOPT_POSTFIELDS, r.body ? r.body->data() : kEmpty);
    }
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* stop = static_cast<const std::atomic<int32_t>*>(user);
    return stop && stop->load() != 0 ? 1 : 0;
}

// Scheme, host and port of an address ("" when it cannot be parsed).
std::string OriginOf(TextView url) {
    if (!Curl().loaded) return {};
    CURLU* u = Curl().url();
    if (!u) return {};
    std::string origin;
    const Utf8Text bytes = EncodeAddressForTransfer(url);
    if (Curl().url_set(u, CURLUPART_URL, bytes.c_str(), 0) == CURLUE_OK) {
        char *scheme = nullptr, *host = nullptr, *port = nullptr;
        if (Curl().url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            Curl().url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            Curl().url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
            origin = std::string(scheme) + "://" + host + ":" + port;
            for (char& c : origin) c = char(std::tolower(static_cast<unsigned char>(c)));
        }
        Curl().free(scheme);
        Curl().free(host);
        Curl().free(port);
    }
    Curl().url_cleanup(u);
    return origin;
}

bool IsCredentialHeader(const Text& line) {
    for (TextView name : {TextView(u"Cookie:"), TextView(u"Authorization:"), TextView(u"Referer:"),
                          TextView(u"Proxy-Authorization:")})
        if (TextStartsWith(line, name, true)) return true;
    return false;
}

}  // namespace

bool SameOrigin(TextView a, TextView b) {
    const std::string first = OriginOf(a);
    return !first.empty() && first == OriginOf(b);
}

void DropCredentials(HttpRequest& request) {
    request.cookie.clear();
    if (request.body) request.body = ByteBuffer();
    std::erase_if(request.headerLines, IsCredentialHeader);
    request.proxyUser.clear();
    request.proxyPassword.clear();
}

namespace {

}  // namespace

struct HttpClient::Handle {
    std::mutex busy;
    CURL* curl = nullptr;
    ~Handle() {
        if (curl) Curl().easy_cleanup(curl);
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
    if (!Curl().loaded) {
        refused.ErrorCode = CURLE_FAILED_INIT;
        refused.ErrorText = u"libcurl could not be loaded: " + ToText(Curl().failure);
        return refused;
    }

    // The client's own handle when it is free, else one for this request alone.
    std::unique_lock<std::mutex> own(handle_->busy, std::try_to_lock);
    CURL* h = nullptr;
    if (own.owns_lock()) {
        if (!handle_->curl) handle_->curl = Curl().easy_init();
        h = handle_->curl;
    } else {
        h = Curl().easy_init();
    }
    if (!h) {
        refused.ErrorCode = CURLE_FAILED_INIT;
        refused.ErrorText = u"no transfer handle";
        return refused;
    }

    Transfer t;
    t.maxBody = MaxResponseBytes;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const Utf8Text caFile = ToUtf8(CaCertificateFile);
    const int32_t redirects = std::clamp(request.maxRedirects, 0, kMaxHttpRedirects);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(request.timeoutMs);

    // Redirects are followed here, step by step, so that what belongs to the first origin never
    // travels to another one.
    HttpRequest hop = request;
    bool foreign = false;
    CURLcode result = CURLE_OK;
    curl_slist* headers = nullptr;
    for (int32_t step = 0;; ++step) {
        Curl().easy_reset(h);
        Curl().slist_free_all(headers);
        headers = nullptr;
        errorBuffer[0] = 0;
        t.response.Body.clear();
        const Utf8Text url = EncodeAddressForTransfer(hop.url);
        Curl().easy_setopt(h, CURLOPT_URL, url.c_str());
#if LIBCURL_VERSION_NUM >= 0x075500
        Curl().easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        Curl().easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
        Curl().easy_setopt(h, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
        Curl().easy_setopt(h, CURLOPT_REDIR_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
        Curl().easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        Curl().easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
        Curl().easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        Curl().easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!caFile.empty()) Curl().easy_setopt(h, CURLOPT_CAINFO, caFile.c_str());

        SetMethod(h, hop);

        for (const Text& line : hop.headerLines) {
            const Utf8Text bytes = HeaderValueBytes(line);
            if (!bytes.empty()) headers = Curl().slist_append(headers, bytes.c_str());
        }
        if (headers) Curl().easy_setopt(h, CURLOPT_HTTPHEADER, headers);

        const Utf8Text cookie = HeaderValueBytes(hop.cookie);
        if (!cookie.empty()) Curl().easy_setopt(h, CURLOPT_COOKIE, cookie.c_str());

        // An empty proxy string turns the environment's proxy off; only the system choice reads it.
        const Utf8Text proxy = ToUtf8(hop.proxyAddress);
        const Utf8Text proxyUser = ToUtf8(hop.proxyUser);
        const Utf8Text proxyPassword = ToUtf8(hop.proxyPassword);
        if (!hop.useSystemProxy) {
            Curl().easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
            Curl().easy_setopt(h, CURLOPT_NOPROXY, "");
            if (!proxy.empty() && (!proxyUser.empty() || !proxyPassword.empty())) {
                Curl().easy_setopt(h, CURLOPT_PROXYUSERNAME, proxyUser.c_str());
                Curl().easy_setopt(h, CURLOPT_PROXYPASSWORD, proxyPassword.c_str());
            }
        }

        if (request.timeoutMs > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            Curl().easy_setopt(h, CURLOPT_TIMEOUT_MS, long(std::max<int64_t>(left, 1)));
        }
        Curl().easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        Curl().easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(MaxResponseBytes));
        if (request.stop) {
            Curl().easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
            Curl().easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
            Curl().easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<int32_t>*>(request.stop));
        }

        Curl().easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
        Curl().easy_setopt(h, CURLOPT_WRITEDATA, &t);
        Curl().easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
        Curl().easy_setopt(h, CURLOPT_HEADERDATA, &t);

        result = Curl().easy_perform(h);
        long status = 0;
        Curl().easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        t.response.StatusCode = int32_t(status);
        if (result != CURLE_OK) break;
        char* location = nullptr;
        const bool redirected = (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) &&
                                Curl().easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location;
        if (!redirected || redirects == 0) break;
        if (step >= redirects) {
            result = CURLE_TOO_MANY_REDIRECTS;
            break;
        }
        const Text next = ToText(std::string_view(location));
        if (!IsHttpAddress(next)) {
            result = CURLE_UNSUPPORTED_PROTOCOL;
            break;
        }
        // 301, 302 and 303 turn a POST into a GET (303 anything but a HEAD), as browsers do.
        if ((status == 303 && hop.method != HttpMethod::Head) ||
            ((status == 301 || status == 302) && hop.method == HttpMethod::Post)) {
            hop.method = HttpMethod::Get;
            hop.body.reset();
        }
        if (!foreign && !SameOrigin(request.url, next)) foreign = true;
        if (foreign) DropCredentials(hop);
        hop.url = next;
    }
    if (result != CURLE_OK) {
        // Part of a body is not the page: a failed transfer hands out none.
        t.response.Body.clear();
        t.response.ErrorCode = int32_t(result);
        if (t.bodyTooLarge || result == CURLE_FILESIZE_EXCEEDED)
            t.response.ErrorText = u"response body larger than " + IntToText(MaxResponseBytes) + u" bytes";
        else if (t.headersTooLarge)
            t.response.ErrorText = u"response headers too large";
        else if (result == CURLE_ABORTED_BY_CALLBACK)
            t.response.ErrorText = u"stopped";
        else
            t.response.ErrorText = ToText(errorBuffer[0] ? errorBuffer : Curl().easy_strerror(result));
    }

    // Drop every option (proxy credentials included) from the handle that stays with the client.
    Curl().easy_reset(h);
    Curl().slist_free_all(headers);
    if (!own.owns_lock()) Curl().easy_cleanup(h);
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
