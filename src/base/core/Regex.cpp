#include "base/core/Regex.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <cstring>
#include <deque>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A catastrophic pattern over a whole article stops after about a second at most; ordinary
// patterns over megabytes of text stay far below these counts.
constexpr uint32_t kMatchLimit = 10'000'000;
constexpr uint32_t kDepthLimit = 2'000'000;
constexpr uint32_t kHeapLimitKiB = 256 * 1024;
// The JIT's default 32 KiB stack runs out on deep backtracking; a larger one serves long texts.
constexpr size_t kJitStackStart = 64 * 1024;
constexpr size_t kJitStackMax = 64 * 1024 * 1024;  // reserved, committed only as used

const char16_t kEmptySubject[1] = {0};

PCRE2_SPTR ToSptr(const char16_t* p) {
    return reinterpret_cast<PCRE2_SPTR>(p);
}

Text ErrorMessage(int code) {
    PCRE2_UCHAR buffer[256];
    int n = pcre2_get_error_message(code, buffer, sizeof(buffer) / sizeof(buffer[0]));
    if (n < 0) return u"未知错误";
    return Text(reinterpret_cast<const char16_t*>(buffer), size_t(n));
}

// One match context per thread, with the limits and the thread's JIT stack.
class ThreadMatchContext {
  public:
    ThreadMatchContext() {
        context_ = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(context_, kMatchLimit);
        pcre2_set_depth_limit(context_, kDepthLimit);
        pcre2_set_heap_limit(context_, kHeapLimitKiB);
        stack_ = pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr);
        if (stack_) pcre2_jit_stack_assign(context_, nullptr, stack_);
    }
    ~ThreadMatchContext() {
        pcre2_match_context_free(context_);
        if (stack_) pcre2_jit_stack_free(stack_);
    }
    ThreadMatchContext(const ThreadMatchContext&) = delete;
    ThreadMatchContext& operator=(const ThreadMatchContext&) = delete;
    pcre2_match_context* Get() { return context_; }

  private:
    pcre2_match_context* context_ = nullptr;
    pcre2_jit_stack* stack_ = nullptr;
};

pcre2_match_context* MatchContext() {
    thread_local ThreadMatchContext context;
    return context.Get();
}

bool IsHigh(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLow(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// After an empty match the search moves on by one character: a CR LF pair or a surrogate pair
// counts as one, so no empty match lands inside either.
size_t StepAfterEmptyMatch(TextView s, size_t pos) {
    if (pos + 1 < s.size()) {
        char16_t a = s[pos], b = s[pos + 1];
        if (a == u'\r' && b == u'\n') return 2;
        if (IsHigh(a) && IsLow(b)) return 2;
    }
    return 1;
}

// The subject as the matcher sees it in UTF-16 mode: the text itself, or, when it holds a lone
// surrogate, a copy with each lone half replaced by U+FFFD. A lone half then matches as one
// character ("." and "[^x]" take it) instead of being a barrier no match can cross, and positions
// stay the same, so matched texts are still taken from the caller's text.
TextView UtfSubject(TextView subject, Text& copy) {
    const size_t n = subject.size();
    size_t i = 0;
#if defined(__SSE2__)
    // Texts without surrogates at all are passed over eight units at a time.
    const __m128i surrogateBits = _mm_set1_epi16(short(0xF800)), surrogate = _mm_set1_epi16(short(0xD800));
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(subject.data() + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, surrogateBits), surrogate)) != 0) break;
    }
#endif
    // The rest four units at a time.
    constexpr uint64_t kMask = 0xF800F800F800F800ull, kSurrogate = 0xD800D800D800D800ull;
    constexpr uint64_t kLaneOne = 0x0001000100010001ull, kLaneHigh = 0x8000800080008000ull;
    for (; i + 4 <= n; i += 4) {
        uint64_t units;
        std::memcpy(&units, subject.data() + i, 8);
        const uint64_t t = (units & kMask) ^ kSurrogate;  // a lane is 0 for a surrogate
        if ((t - kLaneOne) & ~t & kLaneHigh) break;
    }
    for (; i < n; ++i) {
        const char16_t c = subject[i];
        if (c < 0xD800 || c > 0xDFFF) continue;
        if (IsHigh(c) && i + 1 < n && IsLow(subject[i + 1])) {
            ++i;
            continue;
        }
        break;
    }
    if (i == n) return subject;
    copy.assign(subject);
    for (; i < n; ++i) {
        const char16_t c = copy[i];
        if (IsHigh(c) && i + 1 < n && IsLow(copy[i + 1])) {
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            copy[i] = 0xFFFD;
        }
    }
    return copy;
}

// The replacement template, parsed once per replace.
struct TemplateItem {
    enum Kind { Literal, Group, Before, After } kind = Literal;
    int32_t group = 0;
    Text text;
};

std::vector<TemplateItem> ParseTemplate(TextView tpl, int32_t groupCount) {
    std::vector<TemplateItem> items;
    Text literal;
    auto flush = [&] {
        if (!literal.empty()) items.push_back({TemplateItem::Literal, 0, std::move(literal)});
        literal.clear();
    };
    auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    for (size_t i = 0; i < tpl.size(); ++i) {
        char16_t c = tpl[i];
        if (c != u'$' || i + 1 >= tpl.size()) {
            literal += c;
            continue;
        }
        char16_t n = tpl[i + 1];
        if (n == u'$') {
            literal += u'$';
            ++i;
        } else if (n == u'&' || n == u'`' || n == u'\'') {
            flush();
            if (n == u'&')
                items.push_back({TemplateItem::Group, 0, {}});
            else
                items.push_back({n == u'`' ? TemplateItem::Before : TemplateItem::After, 0, {}});
            ++i;
        } else if (isDigit(n)) {
            // Two digits when they name an existing group, else one digit, else a literal "$".
            int32_t one = n - u'0';
            int32_t two = (i + 2 < tpl.size() && isDigit(tpl[i + 2])) ? one * 10 + (tpl[i + 2] - u'0') : -1;
            if (two >= 1 && two <= groupCount) {
                flush();
                items.push_back({TemplateItem::Group, two, {}});
                i += 2;
            } else if (one >= 1 && one <= groupCount) {
                flush();
                items.push_back({TemplateItem::Group, one, {}});
                i += 1;
            } else {
                literal += c;
            }
        } else {
            literal += c;
        }
    }
    flush();
    return items;
}

}  // namespace

struct Regex::Compiled {
    pcre2_code* code = nullptr;
    int32_t captureCount = 0;
    bool utf = true;  // false: a pattern that names surrogate halves, matched unit by unit
    ~Compiled() { pcre2_code_free(code); }
};

Text RegexMatch::GroupText(TextView subject, int32_t g) const {
    if (g < 0 || size_t(g) >= starts.size() || starts[size_t(g)] < 0) return {};
    size_t s = size_t(starts[size_t(g)]), e = size_t(ends[size_t(g)]);
    if (e <= s || e > subject.size()) return {};
    return Text(subject.substr(s, e - s));
}

Regex::Regex() = default;
Regex::~Regex() = default;
Regex::Regex(const Regex&) = default;
Regex& Regex::operator=(const Regex&) = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

void Regex::Clear() {
    code_.reset();
    error_.clear();
}

int32_t Regex::CaptureCount() const {
    return code_ ? code_->captureCount : 0;
}

bool Regex::Compile(TextView pattern, RegexOptions options) {
    code_.reset();
    error_.clear();
    uint32_t flags = PCRE2_ALT_BSUX | PCRE2_DOLLAR_ENDONLY;
    if (options.ignoreCase) flags |= PCRE2_CASELESS;
    if (options.multiline) flags |= PCRE2_MULTILINE;

    // A run compiles the same few patterns again for every article: the last ones compiled are kept
    // and shared (compiled code is never changed, so threads may match with it at once).
    struct Cached {
        Text pattern;
        uint32_t flags;
        std::shared_ptr<const Compiled> code;
    };
    static constexpr size_t kCachedPatterns = 16;
    static std::mutex cacheLock;
    static std::deque<Cached> cache;  // the most recent last
    {
        std::lock_guard<std::mutex> guard(cacheLock);
        for (const Cached& c : cache)
            if (c.flags == flags && c.pattern == pattern) {
                code_ = c.code;
                return true;
            }
    }

    pcre2_compile_context* cc = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(cc, PCRE2_NEWLINE_ANYCRLF);
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    const char16_t* p = pattern.data() ? pattern.data() : kEmptySubject;
    // Characters, not code units: no match starts or ends inside a surrogate pair. Subjects are
    // matched as they are, lone halves included (MATCH_INVALID_UTF; see UtfSubject).
    bool utf = true;
    pcre2_code* code = pcre2_compile(ToSptr(p), pattern.size(), flags | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF,
                                     &errorCode, &errorOffset, cc);
    if (!code && (errorCode == PCRE2_ERROR_UNICODE_DISALLOWED_CODE_POINT || errorCode == PCRE2_ERROR_UTF16_ERR1 ||
                  errorCode == PCRE2_ERROR_UTF16_ERR2 || errorCode == PCRE2_ERROR_UTF16_ERR3)) {
        // A pattern that names surrogate halves ("[\uD800-\uDBFF][\uDC00-\uDFFF]" for any
        // character beyond the BMP, as older patterns write it) keeps its meaning unit by unit.
        utf = false;
        code = pcre2_compile(ToSptr(p), pattern.size(), flags, &errorCode, &errorOffset, cc);
    }
    pcre2_compile_context_free(cc);
    if (!code) {
        error_ = u"正则表达式有误：" + ErrorMessage(errorCode) + u"（位置 " +
                 IntToText(int64_t(errorOffset)) + u"）";
        return false;
    }
    // Without JIT support the interpreter serves, under the same limits.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    auto compiled = std::make_shared<Compiled>();
    compiled->code = code;
    compiled->utf = utf;
    uint32_t captures = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &captures);
    compiled->captureCount = int32_t(captures);
    code_ = std::move(compiled);
    std::lock_guard<std::mutex> guard(cacheLock);
    if (cache.size() == kCachedPatterns) cache.pop_front();
    cache.push_back({Text(pattern), flags, code_});
    return true;
}

bool Regex::ForEachMatch(TextView subject, int32_t start, int32_t maxCount,
                         const std::function<bool(const RegexMatch&)>& onMatch) {
    if (!code_) {
        // Keep the compile error, which says more than this.
        if (error_.empty()) error_ = u"没有可用的正则表达式";
        return false;
    }
    error_.clear();
    // Held for the whole loop: a callback that compiles another pattern into this object must not
    // free the one being matched.
    const std::shared_ptr<const Compiled> code = code_;
    Text copy;
    const TextView matched = code->utf ? UtfSubject(subject, copy) : subject;
    const char16_t* data = matched.data() ? matched.data() : kEmptySubject;
    const size_t length = matched.size();
    size_t pos = start < 0 ? 0 : size_t(start);
    if (pos > length) return true;
    // A start inside a surrogate pair moves to the end of the pair.
    if (code->utf && pos > 0 && pos < length && IsHigh(data[pos - 1]) && IsLow(data[pos])) ++pos;

    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code->code, nullptr);
    if (!md) {
        error_ = u"内存不足";
        return false;
    }
    pcre2_match_context* context = MatchContext();
    uint32_t options = 0;
    int32_t found = 0;
    RegexMatch match;
    bool ok = true;
    while (pos <= length && (maxCount < 0 || found < maxCount)) {
        int rc = pcre2_match(code->code, ToSptr(data), length, pos, options, md, context);
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
            rc = pcre2_match(code->code, ToSptr(data), length, pos, options | PCRE2_NO_JIT, md, context);
        // The subject is checked once at most; later calls in the loop skip the check. (With
        // MATCH_INVALID_UTF no call checks it: the matcher copes with any code units itself.)
        options |= PCRE2_NO_UTF_CHECK;
        if (rc == PCRE2_ERROR_NOMATCH) break;
        if (rc < 0) {
            if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
                rc == PCRE2_ERROR_JIT_STACKLIMIT)
                error_ = u"正则表达式匹配超出限制（回溯过多），文本未改动";
            else
                error_ = u"正则表达式匹配失败：" + ErrorMessage(rc);
            ok = false;
            break;
        }
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
        const uint32_t pairs = uint32_t(code->captureCount) + 1;
        match.starts.assign(pairs, -1);
        match.ends.assign(pairs, -1);
        for (uint32_t g = 0; g < pairs && g < uint32_t(rc); ++g) {
            if (ov[2 * g] == PCRE2_UNSET) continue;
            match.starts[g] = int32_t(ov[2 * g]);
            match.ends[g] = int32_t(ov[2 * g + 1]);
        }
        size_t ms = ov[0], me = ov[1];
        if (me < ms) me = ms;  // \K can report an end before the start
        ++found;
        if (!onMatch(match)) break;
        if (me > ms) {
            pos = me;
        } else {
            if (me >= length) break;
            pos = me + StepAfterEmptyMatch(matched, me);
        }
    }
    pcre2_match_data_free(md);
    return ok;
}

bool Regex::FindAll(TextView subject, int32_t start, int32_t maxCount, std::vector<RegexMatch>& out) {
    out.clear();
    bool ok = ForEachMatch(subject, start, maxCount, [&](const RegexMatch& m) {
        out.push_back(m);
        return true;
    });
    if (!ok) out.clear();
    return ok;
}

bool Regex::FindFirst(TextView subject, int32_t start, RegexMatch& out) {
    bool found = false;
    bool ok = ForEachMatch(subject, start, 1, [&](const RegexMatch& m) {
        out = m;
        found = true;
        return false;
    });
    return ok && found;
}

bool Regex::Replace(TextView subject, TextView replacement, int32_t start, int32_t maxCount, Text& out) {
    const std::vector<TemplateItem> items = ParseTemplate(replacement, CaptureCount());
    Text result;
    result.reserve(subject.size() + subject.size() / 10);
    size_t copied = 0;
    bool ok = ForEachMatch(subject, start, maxCount, [&](const RegexMatch& m) {
        size_t ms = size_t(m.Start()), me = size_t(std::max(m.Start(), m.End()));
        result.append(subject.substr(copied, ms - copied));
        for (const TemplateItem& item : items) {
            switch (item.kind) {
                case TemplateItem::Literal:
                    result += item.text;
                    break;
                case TemplateItem::Group:
                    result += m.GroupText(subject, item.group);
                    break;
                case TemplateItem::Before:
                    result.append(subject.substr(0, ms));
                    break;
                case TemplateItem::After:
                    result.append(subject.substr(me));
                    break;
            }
        }
        copied = me;
        return true;
    });
    if (!ok) return false;
    result.append(subject.substr(copied));
    out = std::move(result);
    return true;
}
