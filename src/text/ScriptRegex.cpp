#include "text/ScriptRegex.h"

#include <mutex>

int32_t rg_VarnixZhengZeBiaoDaShiLei::Create(const Text& pattern, bool ignoreCase, bool multiline,
                                             bool global) {
    std::lock_guard<Mutex> lock(creationLock_);
    RegexOptions options;
    options.ignoreCase = ignoreCase;
    options.multiline = multiline;
    global_ = global;
    created = regex_.Compile(pattern, options) ? 1 : 0;
    literals_.reset();
    if (created && !ignoreCase)
        if (TextList items = ParseLiteralAlternation(pattern); !items.empty()) literals_.emplace(items);
    return created;
}

TextList rg_VarnixZhengZeBiaoDaShiLei::ParseLiteralAlternation(const Text& pattern) {
    TextList items;
    Text item;
    auto finish = [&]() {
        if (item.empty()) return false;  // an empty alternative matches everywhere: leave it to the engine
        items.push_back(std::move(item));
        item.clear();
        return true;
    };
    for (size_t i = 0; i < pattern.size(); ++i) {
        char16_t c = pattern[i];
        if (c >= 0xD800 && c <= 0xDFFF) return {};  // pairs and their boundaries stay with the engine
        if (c == u'|') {
            if (!finish()) return {};
            continue;
        }
        if (c == u'\\') {
            // An escaped ASCII punctuation character stands for itself; any other escape is a class.
            if (++i == pattern.size()) return {};
            c = pattern[i];
            const bool punctuation = c < 0x80 && c > 0x20 && !(c >= u'0' && c <= u'9') &&
                                     !(c >= u'a' && c <= u'z') && !(c >= u'A' && c <= u'Z');
            if (!punctuation) return {};
        } else if (TextView(u"^$.?*+()[]{}").find(c) != TextView::npos) {
            return {};
        }
        item.push_back(c);
    }
    if (!finish()) return {};
    return items;
}

// At each position the first item, in pattern order, that matches there wins, and the search goes
// on after it: the engine's own leftmost, first-alternative rule.
int rg_VarnixZhengZeBiaoDaShiLei::ReplaceLiterals(const Text& text, const Text& replacement, Text& out) const {
    // The replacement's "$&" (the match) and "$$" (a dollar sign); any other "$" form goes to the engine.
    TextList parts(1);  // literal pieces; a match stands between two neighbours
    for (size_t i = 0; i < replacement.size(); ++i) {
        if (replacement[i] != u'$') {
            parts.back().push_back(replacement[i]);
            continue;
        }
        if (++i == replacement.size()) return -1;
        if (replacement[i] == u'$')
            parts.back().push_back(u'$');
        else if (replacement[i] == u'&')
            parts.emplace_back();
        else
            return -1;
    }
    const size_t n = text.size();
    const char16_t* const data = text.data();
    size_t copied = 0;
    bool any = false;
    // The hits at a position come in pattern order: the first one is the match. Hits inside a match
    // are passed over; without Global the search ends at the first match.
    literals_->ForEachHit(data, n, [&](size_t p, int32_t, int32_t length) {
        if (p < copied) return true;
        if (!any) {
            out.clear();
            out.reserve(n);
            any = true;
        }
        out.append(data + copied, p - copied);
        out.append(parts[0]);
        for (size_t k = 1; k < parts.size(); ++k) out.append(data + p, size_t(length)).append(parts[k]);
        copied = p + size_t(length);
        return global_;
    });
    if (!any) return 0;
    out.append(data + copied, n - copied);
    return 1;
}

Text rg_VarnixZhengZeBiaoDaShiLei::Replace(const Text& text, const Text& replacement) {
    Text out;
    if (created && literals_) {
        const int done = ReplaceLiterals(text, replacement, out);
        if (done == 1) return out;
        if (done == 0) return text;
    }
    // A failed replace must never wipe the caller's text.
    if (!regex_.Replace(text, replacement, 0, global_ ? -1 : 1, out)) return text;
    return out;
}

int32_t rg_VarnixZhengZeBiaoDaShiLei::Execute(const Text& text) {
    matches_.clear();
    bool ok = regex_.ForEachMatch(text, 0, global_ ? -1 : 1, [&](const RegexMatch& m) {
        ScriptMatch sm;
        sm.value = m.GroupText(text, 0);
        sm.firstIndex = m.Start();
        sm.subMatches.reserve(size_t(m.GroupCount()));
        for (int32_t g = 1; g <= m.GroupCount(); ++g) sm.subMatches.push_back(m.GroupText(text, g));
        matches_.push_back(std::move(sm));
        return true;
    });
    if (!ok) matches_.clear();
    return GetMatchCount();
}

IntArray rg_VarnixZhengZeBiaoDaShiLei::MatchStarts(const Text& text) {
    IntArray starts;
    const bool ok = regex_.ForEachMatch(text, 0, global_ ? -1 : 1, [&](const RegexMatch& m) {
        starts.push_back(m.Start());
        return true;
    });
    if (!ok) starts.clear();
    return starts;
}

Text rg_VarnixZhengZeBiaoDaShiLei::GetMatch(int32_t i, IntBox* position) const {
    if (i < 0 || i >= GetMatchCount()) {
        if (position) position->value = 0;
        return {};
    }
    const ScriptMatch& m = matches_[size_t(i)];
    if (position) position->value = m.firstIndex;
    return m.value;
}

Text rg_VarnixZhengZeBiaoDaShiLei::GetSubMatch(int32_t i, int32_t j) const {
    if (i < 0 || i >= GetMatchCount()) return {};
    const TextList& groups = matches_[size_t(i)].subMatches;
    if (j < 0 || size_t(j) >= groups.size()) return {};
    return groups[size_t(j)];
}

bool rg_VarnixZhengZeBiaoDaShiLei::CheckReadState() {
    created = regex_.IsCompiled() ? 1 : 0;
    return true;
}

namespace {

// Each special character gets a backslash in front. Doing this in one pass gives the same text as
// escaping the characters one after another with the backslash first.
bool IsWildcardSpecial(char16_t c) {
    return TextView(u"\\^$+.{}[]=()-\"").find(c) != TextView::npos;
}

}  // namespace

Text WildcardToRegex(const Text& pattern) {
    Text out;
    out.reserve(pattern.size() * 2);
    for (char16_t c : pattern) {
        if (c == u'?') {
            out += u"[\\s\\S]?";
        } else if (c == u'*') {
            out += u"[\\s\\S]*?";
        } else {
            if (IsWildcardSpecial(c)) out += u'\\';
            out += c;
        }
    }
    return out;
}

Text EscapeRegexSpecialChars(const Text& text, int32_t keepAlternation) {
    const TextView specials = u"\\^$+.{}[]=-\"?*()";
    Text out;
    out.reserve(text.size() * 2);
    for (char16_t c : text) {
        if (specials.find(c) != TextView::npos || (c == u'|' && !keepAlternation)) out += u'\\';
        out += c;
    }
    return out;
}

void rg_VarnixWenBenQuChanZiLei::LoadText(const Text& text) {
    characters.assign(text.begin(), text.end());
    count = int32_t(text.size());
}

bool rg_VarnixWenBenQuChanZiLei::CheckReadState() {
    // A count that disagrees with the units would send readers past the array.
    return count >= 0 && size_t(count) <= characters.size();
}
