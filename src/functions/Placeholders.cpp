/*
 * Replaces bracketed placeholders in a text with values made from an article's title or content.
 * The three expanding functions share one scheme: collect the names between a prefix and the next
 * "]", work out a value for each, and replace the whole placeholder in the caller's text. The
 * names are collected as a list beforehand, so the text can change while the loop runs. The length
 * is checked after these replacements because a short placeholder can grow into a long value.
 */
#include "functions/Placeholders.h"

#include <string_view>

#include "base/core/Charset.h"
#include "base/core/Utf16Bytes.h"
#include "text/ArticleLimit.h"
#include "text/Escapes.h"
#include "text/HtmlText.h"
#include "text/Segmentation.h"
#include "text/TextHelpers.h"

namespace {

// The form named after the prefix, or false for a name that is no placeholder.
bool EncodeTitleForm(TextView form, const Text& value, Text& out) {
    // Forms are compared exactly, letter case included. For an unknown form out stays untouched
    // and the caller must not use it.
    if (form.empty())
        out = value;
    else if (form == u"BASE64编码_ANSI")
        out = Base64Encode(TextToAnsi(value));
    else if (form == u"BASE64编码_UTF8")
        out = Base64Encode(ToUtf8(value));
    else if (form == u"BASE64编码_UTF16LE")
        out = Base64Encode(TextToUtf16LeBytes(value));
    else if (form == u"BASE64编码_UTF16BE")
        out = Base64Encode(TextToUtf16BeBytes(value));
    else if (form == u"URL编码_ANSI")
        out = UrlEncodeCopy(value, kUrlFormAnsi);
    else if (form == u"URL编码_UTF8")
        out = UrlEncodeCopy(value, kUrlFormUtf8);
    else if (form == u"UCS2编码")
        out = EscapeTextToCodesCopy(value, false, kEscapeBackslashU);
    else if (form == u"UCS2编码2")
        out = EscapeTextToCodesCopy(value, true, kEscapeBackslashU);
    else if (form == u"转义符编码_16进制")
        out = EscapeTextToCodesCopy(value, false, kEscapeHexRef);
    else if (form == u"转义符编码2_16进制")
        out = EscapeTextToCodesCopy(value, true, kEscapeHexRef);
    else if (form == u"转义符编码_10进制")
        out = EscapeTextToCodesCopy(value, false, kEscapeDecimalRef);
    else if (form == u"转义符编码2_10进制")
        out = EscapeTextToCodesCopy(value, true, kEscapeDecimalRef);
    else
        return false;
    return true;
}

// Every text between prefix and the next "]", in order; empty ones kept.
TextArray CollectNames(const Text& text, TextView prefix, bool keepEmpty) {
    TextArray names;
    ExtractAllTextsBetween(names, text, prefix, u"]", nullptr, false, false, 0, 0, nullptr, keepEmpty);
    return names;
}

}  // namespace

// The piece before the first bracket, slash, comma or blank: "Tea (green)" gives "Tea". A title
// that yields no pieces gives an empty text.
Text ShortTitle(const Text& title) {
    const TextList pieces = TextSplitChars(title, u"（/(，, ", true, true);
    return pieces.empty() ? Text() : pieces[0];
}

void ExpandTitlePlaceholders(Text& text, const Text& title) {
    if (TextFind(text, u"[") < 0) return;
    const Text shortTitle = ShortTitle(title);
    for (const Text& name : CollectNames(text, u"[", false)) {
        // What follows the prefix is the form: "标题URL编码_UTF8" leaves "URL编码_UTF8" after two units.
        // "[标题分词5]" also starts with 标题, but its form "分词5" is unknown, so it stays for
        // ExpandSegmentPlaceholders.
        Text value;
        bool known = false;
        if (TextStartsWith(name, u"短标题"))
            known = EncodeTitleForm(TextView(name).substr(3), shortTitle, value);
        else if (TextStartsWith(name, u"标题"))
            known = EncodeTitleForm(TextView(name).substr(2), title, value);
        if (known) TextReplace(text, u"[" + name + u"]", value);
        CheckGrownLength(text.size());  // the next name is looked for in what this one made
    }
}

void ExpandSegmentPlaceholders(Text& text, const Text& title, const Text& content) {
    for (int source = 0; source < 2; ++source) {
        const TextView prefix = source == 0 ? u"[标题分词" : u"[内容分词";
        if (TextFind(text, prefix) < 0) continue;
        // Empty names are kept because "[标题分词]" without a number is valid and asks for 5 words.
        for (const Text& t : CollectNames(text, prefix, true)) {
            const Text placeholder = Text(prefix) + t + u"]";
            // The same placeholder may be listed more than once; when an earlier round has
            // replaced it, the word extraction is spared.
            if (TextFind(text, placeholder) < 0) continue;
            const int32_t n = t.empty() ? 5 : TextToInt(t);
            Text words;
            ExtractTopWords(source == 0 ? title : content, words, n, u",");
            TextReplace(text, placeholder, words);
            CheckGrownLength(text.size());
        }
    }
}

void ExpandSummaryPlaceholders(Text& text, const Text& content) {
    if (TextFind(text, u"[内容摘要") >= 0) {
        for (const Text& t : CollectNames(text, u"[内容摘要", true)) {
            const Text placeholder = u"[内容摘要" + t + u"]";
            if (TextFind(text, placeholder) < 0) continue;
            int32_t n = t.empty() ? 130 : TextToInt(t);
            // A length of 0 counts as none given and becomes 130 too.
            if (n == 0) n = 130;
            // MakeTextSummary rewrites its argument, so it gets a copy; content is needed
            // unchanged for further summaries and the counts below.
            Text summary = content;
            MakeTextSummary(summary, n);
            TextReplace(text, placeholder, summary);
            CheckGrownLength(text.size());
        }
    }
    // Counts UTF-16 code units, with blanks and any tags included. It runs after the summaries, so
    // a "[字数]" that came in with one is replaced as well.
    if (TextFind(text, u"[字数]") >= 0) TextReplace(text, u"[字数]", IntToText(int64_t(content.size())));
    if (TextFind(text, u"[非空字数]") >= 0) {
        // Leaves out only the space and units 9 to 13, so an ideographic space still counts. For
        // "a b" plus CR LF the result is 2, where [字数] gives 5.
        int64_t count = 0;
        for (char16_t c : content)
            if (!(c == u' ' || (c >= 0x09 && c <= 0x0D))) ++count;
        TextReplace(text, u"[非空字数]", IntToText(count));
    }
}
