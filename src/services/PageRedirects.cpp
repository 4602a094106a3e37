#include "services/PageRedirects.h"

#include "base/core/PathHelpers.h"
#include "text/HtmlParser.h"
#include "text/HtmlTag.h"
#include "text/TextHelpers.h"

namespace {

// Links are trimmed of code units 0-32 and U+3000 (not U+00A0, which the list splitting keeps too).
Text TrimLink(const Text& link) {
    auto blank = [](char16_t c) { return c <= 32 || c == 0x3000; };
    size_t from = 0, to = link.size();
    while (from < to && blank(link[from])) ++from;
    while (to > from && blank(link[to - 1])) --to;
    return link.substr(from, to - from);
}

// The text after the first case-insensitive occurrence of left up to the next right ("": the end).
Text Between(const Text& text, const Text& left, const Text& right) {
    return ExtractTextBetween(text, left, right, nullptr, false, true);
}

Text MetaRefreshTarget(const Text& page) {
    rg_VarnixWangYeJieXiLei parser;
    // A refresh inside "noscript" is what a browser without scripts would do; browsers with scripts
    // ignore it, so it is taken out first.
    Text withoutNoscript = page;
    parser.ProcessHtmlElements(withoutNoscript, u"noscript", 0, 0, 0, 1, 1, 0, Text(), 100);
    Text head = parser.FindHtmlElementByPath(withoutNoscript, u"head", 0, 0, 0, 0, 0);
    if (head.empty()) head = page;
    const Text meta = parser.FindHtmlElementByPath(head, u"meta,http-equiv=refresh", 0, 0, 0, 0, 0);
    if (meta.empty()) return Text();
    const Text content = AccessHtmlAttribute(meta, u"content", nullptr);
    Text target = Between(content, u"URL='", u"'");
    if (target.empty()) target = Between(content, u"URL=\"", u"\"");
    if (target.empty()) target = Between(content, u"URL=", Text());
    return target;
}

Text ScriptTarget(const Text& page) {
    rg_VarnixWangYeJieXiLei parser;
    const Text script = parser.FindHtmlElementByPath(page, u"script", 0, 0, 0, 0, 0);
    // Only an unconditional assignment in the first script is a redirect of the page itself.
    if (script.empty() || MatchKeywordList(script, u"if(|if (", 0)) return Text();
    for (const char16_t* name : {u"location.href", u"self.location", u"window.location", u"top.location"}) {
        Text target = AccessHtmlAttribute(script, name, nullptr);
        if (!target.empty()) return target;
    }
    Text target = Between(script, u"window.location.replace(", u")");
    std::erase_if(target, [](char16_t c) { return c == u'"' || c == u'\''; });
    return target;
}

}  // namespace

void StripHtmlComments(Text& text) {
    size_t at = text.find(u"<!--");
    if (at == Text::npos) return;
    Text out;
    out.reserve(text.size());
    size_t copied = 0;
    while (at != Text::npos) {
        const size_t end = text.find(u"-->", at + 4);
        if (end == Text::npos) break;
        out.append(text, copied, at - copied);
        copied = end + 3;
        at = text.find(u"<!--", copied);
    }
    out.append(text, copied, Text::npos);
    text = std::move(out);
}

Text ExtractPageRedirect(const Text& page, const Text& pageAddress) {
    Text stripped = page;
    StripHtmlComments(stripped);
    const Text refresh = MetaRefreshTarget(stripped);
    if (!refresh.empty()) return ResolveRelativeUrl(pageAddress, refresh);
    const Text target = ScriptTarget(stripped);
    if (target.empty() || target == u"//") return Text();
    return ResolveRelativeUrl(pageAddress, target);
}

Text ResolveRelativeUrl(const Text& pageAddress, const Text& link) {
    Text l = TrimLink(link);
    if (size_t hash = l.find(u'#'); hash != Text::npos) l.resize(hash);
    if (TextStartsWith(l, u"//")) return u"https:" + l;
    if (l.find(u"://") != Text::npos) return l;
    const bool pageHasScheme = pageAddress.find(u"://") != Text::npos;
    if (TextStartsWith(l, u"/")) return GetUrlHost(pageAddress, true) + l;

    Text base;
    if (TextStartsWith(l, u"../")) {
        // However many "../" the link starts with, it climbs one folder.
        TextReplace(l, u"../", u"");
        base = GetFolderPart(GetFolderPart(pageAddress, 1), 1);
        if (base.find(u"://") == Text::npos) return GetUrlHost(pageAddress, true) + u"/" + l;
        return base + u"/" + l;
    }
    if (TextStartsWith(l, u"./")) TextReplace(l, u"./", u"");
    base = GetFolderPart(pageAddress, 1);
    // A page address without a path below its host has no folder of its own.
    if (pageHasScheme && base.find(u"://") == Text::npos) return GetUrlHost(pageAddress, true) + u"/" + l;
    return base + u"/" + l;
}

Text GetUrlHost(const Text& address, bool withScheme) {
    const size_t slashes = address.find(u"//");
    const size_t start = slashes == Text::npos ? 0 : slashes + 2;
    const size_t end = address.find(u'/', start);
    Text host = address.substr(start, end == Text::npos ? Text::npos : end - start);
    if (withScheme) {
        const size_t scheme = address.find(u"://");
        if (scheme != Text::npos) host = address.substr(0, scheme + 3) + host;
    }
    return host;
}
