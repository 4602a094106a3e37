#include "base/core/HttpClient.h"

// The bit-mask form of the protocol list is deprecated in the libcurl we build against, but it is the
// only form an older libcurl at run time knows.
#define CURL_DISABLE_DEPRECATION
#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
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

// The test seam of SetHttpOptionResultForTests.
std::mutex optionSeamLock;
HttpOptionSeam optionSeam;
std::atomic<bool> optionSeamSet{false};

int OptionSeamResult(CURLoption option) {
    if (!optionSeamSet.load(std::memory_order_acquire)) return CURLE_OK;
    std::lock_guard<std::mutex> lock(optionSeamLock);
    return optionSeam ? optionSeam(int32_t(option)) : CURLE_OK;
}

// Sets the options of one transfer and keeps the first one libcurl refused (an older libcurl answers
// an option it does not know with CURLE_UNKNOWN_OPTION and goes on without it): a transfer whose
// options are not all set is not made.
class Options {
  public:
    explicit Options(CURL* h) : h_(h) {}

    template <class Value>
    void operator()(CURLoption option, Value value) {
        const CURLcode code = Try(option, value);
        if (code != CURLE_OK && failed_ == CURLE_OK) {
            failed_ = code;
            failedOption_ = option;
        }
    }
    // Sets an option without counting its failure (for one that has a fallback).
    template <class Value>
    CURLcode Try(CURLoption option, Value value) {
        if (const int seam = OptionSeamResult(option); seam != CURLE_OK) return CURLcode(seam);
        return Curl().easy_setopt(h_, option, value);
    }

    bool AllSet() const { return failed_ == CURLE_OK; }
    CURLcode Failure() const { return failed_; }
    Text FailureText() const {
        return u"libcurl could not set option " + IntToText(int32_t(failedOption_)) + u" (" +
               ToText(std::string_view(Curl().easy_strerror(failed_))) + u"); the request was not made";
    }

  private:
    CURL* h_;
    CURLcode failed_ = CURLE_OK;
    CURLoption failedOption_ = CURLoption(0);
};

// Only http and https, also after a redirect libcurl would follow. The string form is what newer
// libcurl versions take; an older libcurl at run time knows only the bit mask.
void RestrictProtocols(Options& set) {
#if LIBCURL_VERSION_NUM >= 0x075500
    if (set.Try(CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
        set.Try(CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK)
        return;
#endif
    set(CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    set(CURLOPT_REDIR_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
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

void SetMethod(Options& set, const HttpRequest& r) {
    static constexpr const char* kCustom[] = {"GET", "POST", "HEAD", "PUT", "OPTIONS", "DELETE", "TRACE", "CONNECT", "PATCH"};
    switch (r.method) {
        case HttpMethod::Get:
            set(CURLOPT_HTTPGET, 1L);
            break;
        case HttpMethod::Head:
            set(CURLOPT_NOBODY, 1L);
            break;
        case HttpMethod::Post:
            set(CURLOPT_POST, 1L);
            break;
        default: {
            const auto i = size_t(r.method);
            set(CURLOPT_CUSTOMREQUEST, i < std::size(kCustom) ? kCustom[i] : "GET");
            break;
        }
    }
    if (r.method != HttpMethod::Get && r.method != HttpMethod::Head) {
        // A POST without a body sends an empty one: never what libcurl would read from stdin.
        static const char kEmpty[] = "";
        set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r.body ? r.body->size() : 0));
        set(CURLOPT_POSTFIELDS, r.body ? r.body->data() : kEmpty);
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
    Text optionFailure;  // an option libcurl refused: nothing was sent
    curl_slist* headers = nullptr;
    for (int32_t step = 0;; ++step) {
        Curl().easy_reset(h);
        Curl().slist_free_all(headers);
        headers = nullptr;
        errorBuffer[0] = 0;
        t.response.Body.clear();
        const Utf8Text url = EncodeAddressForTransfer(hop.url);
        Options set(h);
        set(CURLOPT_URL, url.c_str());
        RestrictProtocols(set);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_ERRORBUFFER, errorBuffer);
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        if (!caFile.empty()) set(CURLOPT_CAINFO, caFile.c_str());

        SetMethod(set, hop);

        for (const Text& line : hop.headerLines) {
            const Utf8Text bytes = HeaderValueBytes(line);
            if (!bytes.empty()) headers = Curl().slist_append(headers, bytes.c_str());
        }
        if (headers) set(CURLOPT_HTTPHEADER, headers);

        const Utf8Text cookie = HeaderValueBytes(hop.cookie);
        if (!cookie.empty()) set(CURLOPT_COOKIE, cookie.c_str());

        // An empty proxy string turns the environment's proxy off; only the system choice reads it.
        const Utf8Text proxy = ToUtf8(hop.proxyAddress);
        const Utf8Text proxyUser = ToUtf8(hop.proxyUser);
        const Utf8Text proxyPassword = ToUtf8(hop.proxyPassword);
        if (!hop.useSystemProxy) {
            set(CURLOPT_PROXY, proxy.c_str());
            set(CURLOPT_NOPROXY, "");
            if (!proxy.empty() && (!proxyUser.empty() || !proxyPassword.empty())) {
                set(CURLOPT_PROXYUSERNAME, proxyUser.c_str());
                set(CURLOPT_PROXYPASSWORD, proxyPassword.c_str());
            }
        }

        if (request.timeoutMs > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            set(CURLOPT_TIMEOUT_MS, long(std::max<int64_t>(left, 1)));
        }
        set(CURLOPT_FOLLOWLOCATION, 0L);
        set(CURLOPT_MAXFILESIZE_LARGE, curl_off_t(MaxResponseBytes));
        if (request.stop) {
            set(CURLOPT_NOPROGRESS, 0L);
            set(CURLOPT_XFERINFOFUNCTION, OnProgress);
            set(CURLOPT_XFERINFODATA, const_cast<std::atomic<int32_t>*>(request.stop));
        }

        set(CURLOPT_WRITEFUNCTION, OnBody);
        set(CURLOPT_WRITEDATA, &t);
        set(CURLOPT_HEADERFUNCTION, OnHeader);
        set(CURLOPT_HEADERDATA, &t);

        if (!set.AllSet()) {
            result = set.Failure();
            optionFailure = set.FailureText();
            break;
        }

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
        if (!optionFailure.empty())
            t.response.ErrorText = optionFailure;
        else if (t.bodyTooLarge || result == CURLE_FILESIZE_EXCEEDED)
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

void SetHttpOptionResultForTests(HttpOptionSeam resultFor) {
    std::lock_guard<std::mutex> lock(optionSeamLock);
    optionSeam = std::move(resultFor);
    optionSeamSet.store(bool(optionSeam), std::memory_order_release);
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
