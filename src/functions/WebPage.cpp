/*
 * Cleans and rewrites the HTML of a content text in a fixed series of steps, each switched on by
 * its own setting. The prepare step turns option texts into modes and name lists kept in the
 * settings, and the apply step relies on them, so it must come second. Each step edits the content
 * in place and works on the result of the one before: removal first, then line formatting,
 * attributes and decoding, with images and links last. Markup that decoding uncovers is therefore
 * no longer stripped, but the image and link steps can still reach it.
 */
#include "functions/WebPage.h"

#include "engine/RunEngine.h"
#include "functions/FunctionFrame.h"
#include "text/ArticleLimit.h"
#include "text/Escapes.h"
#include "text/HtmlParser.h"
#include "text/HtmlTag.h"
#include "text/HtmlText.h"
#include "text/TextHelpers.h"

namespace {

// A removal list of no tag name: RemoveHtmlTags reads an empty list as "every tag".
constexpr char16_t kNoTag[] = u"-1";

// Accepts the ASCII and the full-width colon. Empty pieces are dropped, so a keyword with nothing
// after its colon gives a single piece.
TextList SplitAtColons(const Text& text) {
    return TextSplitChars(text, u":：", true, true);
}

// Mode 0 removes every tag but the kept ones, mode 1 only the listed ones. "所有标签：p|br" gives mode
// 0 with "p,br" kept; "指定标签：a|b" gives mode 1 with "a,b" removed; an empty setting stays at mode 0
// with nothing kept.
void PrepareTagRemoval(rg_WangYeGongNeng& s) {
    s.TagRemovalMode = 0;
    s.KeptTagNames.clear();
    s.RemovedTagNames.clear();
    const TextList pieces = SplitAtColons(s.标签本身);
    if (pieces.size() >= 2) {
        if (TextStartsWith(pieces[0], u"所有标签")) {
            s.KeptTagNames = pieces[1];
        } else {
            s.TagRemovalMode = 1;
            s.RemovedTagNames = pieces[1];
        }
    } else if (pieces.size() == 1 && !TextStartsWith(pieces[0], u"所有标签")) {
        // A bare list names the tags to remove; "指定标签" with nothing after it removes none.
        s.TagRemovalMode = 1;
        // The four units skipped are the keyword itself, so a list written straight after it
        // without a colon still counts.
        s.RemovedTagNames = TextStartsWith(pieces[0], u"指定标签") ? TrimmedCopy(TextView(pieces[0]).substr(4))
                                                                   : pieces[0];
    }
    TextReplace(s.RemovedTagNames, u"|", u",");
    TextReplace(s.KeptTagNames, u"|", u",");
    if (s.TagRemovalMode == 1 && s.RemovedTagNames.empty()) s.RemovedTagNames = kNoTag;
}

// The first comma part names the attributes, the second the tags they belong to:
// "所有属性:class,指定标签:img" gives mode 0, "class" kept and "img" as the tag. As the comma separates
// the parts, it cannot stand inside either list, and a third part is ignored.
void PrepareAttributeRemoval(rg_WangYeGongNeng& s) {
    s.AttributeRemovalMode = 0;
    s.KeptAttributeNames.clear();
    s.RemovedAttributeNames.clear();
    s.AttributeTagNames.clear();
    const TextList parts = TextSplitChars(s.标签属性, u",，", true, true);
    if (parts.empty()) return;
    TextList attributes = SplitAtColons(parts[0]);
    // A bare list such as "class" is read as "指定属性:class".
    if (attributes.size() == 1 && !TextStartsWith(attributes[0], u"所有属性") &&
        !TextStartsWith(attributes[0], u"指定属性"))
        attributes.insert(attributes.begin(), u"指定属性");
    if (attributes.size() >= 2) {
        if (TextStartsWith(attributes[0], u"所有属性")) {
            s.KeptAttributeNames = attributes[1];
        } else {
            s.AttributeRemovalMode = 1;
            s.RemovedAttributeNames = attributes[1];
        }
    } else if (attributes.size() == 1 && TextStartsWith(attributes[0], u"指定属性")) {
        s.AttributeRemovalMode = 1;  // an empty list of attributes to remove: none goes
    }
    if (parts.size() >= 2) {
        TextList tags = SplitAtColons(parts[1]);
        // A bare second part is taken as the tag list; the keyword alone leaves the list empty.
        if (tags.size() == 1 && tags[0] != u"指定标签") tags.insert(tags.begin(), u"指定标签");
        if (tags.size() >= 2) s.AttributeTagNames = tags[1];
    }
}

// The links are found once before the loop, and each is located again by its old text, since
// earlier replacements shift the positions behind them. The anchor list must not be empty, which
// the caller checks.
void ReplaceAnchors(rg_WangYeGongNeng& s, Text& content) {
    rg_VarnixWangYeJieXiLei parser;
    const int32_t n = parser.FindElements(content, u"a,href=", 0, 0, 0);
    if (n == 0) return;
    // The range of the draw is this content's link count, so draws made for an earlier content
    // must be forgotten.
    if (!s.目标按顺序替换) s.TargetPicker.Reset();
    const int32_t anchors = int32_t(s.AnchorList.size());
    for (int32_t i = 0; i < n; ++i) {
        const int32_t element = s.目标按顺序替换 ? i : s.TargetPicker.Next(0, n - 1);
        const Text old = parser.GetElementText(element);
        Text anchor;
        if (s.输入按顺序调用) {
            // Starts from -1, so the first link gets entry 0, and wraps after the last entry. The
            // index is not reset here, so the next content goes on with the following entry.
            if (++s.NextAnchorIndex > anchors - 1 || s.NextAnchorIndex < 0) s.NextAnchorIndex = 0;
            anchor = s.AnchorList[size_t(s.NextAnchorIndex)];
        } else {
            anchor = PickRandomTextNoRepeat(s.AnchorList, s.AnchorPicker);
        }
        Text fresh;
        bool written = true;
        if (s.替换目标 == 0) {
            // Keeps the attributes and swaps the inner text: <a href="x">old</a> with the anchor
            // "new" becomes <a href="x">new</a>.
            fresh = u"<a" + ExtractTextBetween(old, u"<a", u">", nullptr, false, true) + u">" + anchor + u"</a>";
        } else if (s.替换目标 == 1) {
            fresh = old;
            written = WriteHtmlAttribute(fresh, u"href", anchor);  // a malformed anchor stays as it is
        } else {  // 2, the whole link
            fresh = anchor;
        }
        if (written) TextReplace(content, old, fresh, 0, 1);
        CheckGrownLength(content.size());  // the next link is searched in what this one made
        // The limit counts links visited, including a malformed one left unchanged; 0 or less sets
        // no limit.
        if (s.替换数量 > 0 && i + 1 >= s.替换数量) break;
    }
}

}  // namespace

void PrepareWebPage(rg_WangYeGongNeng& s) {
    if (s.删除HTML) PrepareTagRemoval(s);
    if (s.缩进处理 != 0) {
        // Both tables are indexed by the indent choice and must keep 11 entries to match the bound
        // of 10 below. Choice 5 gives kind 2 with count 6, choice 9 gives kind 4 with count 2.
        static const int32_t kKinds[] = {0, 1, 2, 2, 2, 2, 2, 3, 3, 4, 4};
        static const int32_t kCounts[] = {0, 1, 2, 3, 4, 6, 8, 2, 4, 2, 4};
        const bool known = IsChosen(s.缩进处理, 10);
        s.IndentUnitKind = known ? kKinds[s.缩进处理] : 0;
        s.IndentUnitCount = known ? kCounts[s.缩进处理] : 0;
    }
    if (s.删除标签属性) PrepareAttributeRemoval(s);
    if (s.替换锚链) {
        s.AnchorList = TextSplitChars(s.输入锚链, u"\r\n", true, true);
        s.AnchorPicker.Reset();
        s.NextAnchorIndex = -1;
    }
}

void ApplyWebPage(rg_WangYeGongNeng& s, Text& content, const Text& title) {
    if (s.删除标签范围) {
        rg_VarnixWangYeJieXiLei parser;
        parser.ProcessHtmlElements(content, s.标签范围, s.参数包含匹配 ? 1 : 0, s.所有参数匹配, 0, s.提取 ? 0 : 1,
                                   s.一个标签 ? 0 : 1, 0, Text(), s.概率);
    }
    if (s.删除HTML) {
        // Each find below begins with "<": a text without one holds none of them.
        if (s.TagRemovalMode == 0 && TextFindEitherUnit(content, 0, u'<', u'<') != Text::npos) {
            // Once the tags are gone, "<p>a</p><p>b</p>" would read "ab", so line breaks are put
            // around block tags first. The opening forms have no ">" so that tags with attributes
            // match too. "</br>" must come before "<br>", whose replacement writes "</br>" and
            // would otherwise get a second break.
            static const struct {
                const char16_t *find, *replacement;
            } kBreaks[] = {{u"<h1", u"\r\n<h1"},   {u"</h1>", u"</h1>\r\n"}, {u"<h2", u"\r\n<h2"},
                           {u"</h2>", u"</h2>\r\n"}, {u"<h3", u"\r\n<h3"},   {u"</h3>", u"</h3>\r\n"},
                           {u"<p", u"\r\n<p"},       {u"</br>", u"</br>\r\n"}, {u"<br>", u"</br>\r\n"},
                           {u"<br >", u"<br >\r\n"}, {u"<br />", u"<br />\r\n"}};
            for (const auto& b : kBreaks) {
                TextReplace(content, b.find, b.replacement, 0, -1, true);
                CheckGrownLength(content.size());
            }
        }
        RemoveHtmlTags(content, s.TagRemovalMode == 1 ? s.RemovedTagNames : Text(), s.KeptTagNames,
                       s.TagRemovalMode == 0 ? Text(u"script,head,style,object") : Text(), Text());
    }
    // A line choice of none (-1) does nothing, as its "无处理" does.
    const int32_t blankLines = IsChosen(s.空行处理, 2) ? s.空行处理 : 0;
    const int32_t spaces = IsChosen(s.空格处理, 4) ? s.空格处理 : 0;
    const bool indent = IsChosen(s.缩进处理, 10) && s.缩进处理 != 0;
    // One call serves all four line options, with those not chosen passed as 0 or as empty text.
    if (blankLines || spaces || indent || s.加入段落标签) {
        const bool wrap = s.加入段落标签 != 0;
        FormatTextLines(content, blankLines, spaces, indent ? s.IndentUnitKind : 0, indent ? s.IndentUnitCount : 0,
                        wrap ? Text(u"<p>") : Text(), wrap ? Text(u"</p>") : Text(), Text(), Text());
    }
    // An empty list of attributes to remove removes none (an empty remove list would mean "all").
    if (s.删除标签属性 && !(s.AttributeRemovalMode == 1 && s.RemovedAttributeNames.empty()))
        FilterHtmlTagAttributes(content, s.AttributeRemovalMode == 1 ? s.RemovedAttributeNames : Text(),
                                s.KeptAttributeNames, s.AttributeTagNames);
    // The order matters for nested codes: URL decoding comes last, so a backslash code that it
    // uncovers, as in "%5Cu4e00", stays as text. If both URL options are on, only the ANSI one
    // runs.
    if (s.网页转义符解码) UnescapeTextCodes(content, kEscapeHexRef);
    if (s.UCS2解码) UnescapeTextCodes(content, kEscapeBackslashU);
    if (s.URL解码)
        UrlDecodeText(content, kUrlFormAnsi);
    else if (s.URLUTF8解码)
        UrlDecodeText(content, kUrlFormUtf8);
    if (s.Img加标题) {
        rg_VarnixWangYeJieXiLei parser;
        const int32_t n = parser.FindElements(content, u"img", 0, 0, 0);
        for (int32_t i = 0; i < n; ++i) {
            // The old text is kept because it is the search text for the replacement. Of two equal
            // tags <img src="a">, the first turn changes the first one and the second turn finds
            // the one still unchanged.
            const Text old = parser.GetElementText(i);
            Text fresh = old;
            // A malformed tag that takes neither stays as it is.
            if (WriteHtmlAttribute(fresh, u"alt", title) && WriteHtmlAttribute(fresh, u"title", title))
                TextReplace(content, old, fresh, 0, 1);
            CheckGrownLength(content.size());
        }
    }
    // No target chosen: the links stay as they are.
    if (s.替换锚链 && IsChosen(s.替换目标, 2) && !s.AnchorList.empty()) ReplaceAnchors(s, content);
}

void RunEngine::PrepareWebPageFunction(rg_WangYeGongNeng& settings) {
    PrepareWebPage(settings);
}

// The title is handed on as read-only; only the content changes here.
void RunEngine::ApplyWebPageFunction(rg_WangYeGongNeng& settings, Text& content, Text& title) {
    ApplyWebPage(settings, content, title);
}
