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
    return created;
}

Text rg_VarnixZhengZeBiaoDaShiLei::Replace(const Text& text, const Text& replacement) {
    Text out;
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
