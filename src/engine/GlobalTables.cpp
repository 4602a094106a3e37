/*
 * Supplies the fixed character sets, search patterns, interface texts and shared
 * regular-expression objects of the engine. Each accessor holds its value in a function-local
 * static, so no start-up order between source files matters, and C++ makes concurrent first calls
 * wait for a single initialisation. Callers receive references to one shared object: the texts are
 * const, while the regular expressions are mutable, so a change made through one reference is seen
 * through every other.
 */
#include "engine/GlobalTables.h"

#include <iterator>

#include "base/core/Resources.h"

namespace {
constexpr int32_t kCommonCharactersResource = 600;
}  // namespace

const Text& LineHeightSampleText() {
    static const Text text = u"测aA高";
    return text;
}

const Text& CommonCharacterList() {
    static const Text text = ToText(GetResourceData(kCommonCharactersResource));
    return text;
}

const Text& ParagraphNumberPattern() {
    // The double negative (?<![^\r\n>]) accepts the start of the text or a position after CR, LF
    // or ">". The first alternative needs brackets on both sides and takes "(1)" even without a
    // following mark; the second needs a mark, so "1、" matches but "1章" does not.
    static const Text text =
        uR"zt((?<![^\r\n>])[　\s]*[\(（【\[]+[\d一二三四五六七八九十百千万零ⅠⅡⅢⅣⅤⅥⅦⅧⅨⅩⅪⅫ⒈⒉⒊⒋⒌⒍⒎⒏⒐⒑⒒⒓⒔⒕⒖⒗⒘⒙⒚⒛㈠㈡㈢㈣㈤㈥㈦㈧㈨㈩①②③④⑤⑥⑦⑧⑨⑩⑴⑵⑶⑷⑸⑹⑺⑻⑼⑽⑾⑿⒀⒁⒂⒃⒄⒅⒆⒇]+[)）】\]]+[　\s]*[\.、．]*[　\s]*|(?<![^\r\n>])[　\s]*[\d一二三四五六七八九十百千万零ⅠⅡⅢⅣⅤⅥⅦⅧⅨⅩⅪⅫ⒈⒉⒊⒋⒌⒍⒎⒏⒐⒑⒒⒓⒔⒕⒖⒗⒘⒙⒚⒛㈠㈡㈢㈣㈤㈥㈦㈧㈨㈩①②③④⑤⑥⑦⑧⑨⑩⑴⑵⑶⑷⑸⑹⑺⑻⑼⑽⑾⑿⒀⒁⒂⒃⒄⒅⒆⒇]+[　\s]*[\.、．]+[　\s]*)zt";
    return text;
}

const Text& NumeralChars() {
    static const Text text = u"0123456789一二三四五六七八九十ⅠⅡⅢⅣⅤⅥⅦⅧⅨⅩⅪⅫ";
    return text;
}

const Text& NumberSymbolChars() {
    // The four enclosed sets below joined in order: 20 dotted, 10 bracketed ideographs, 10
    // circled, 20 parenthesized. Each is spelled out separately, so a change must be repeated
    // there and in the paragraph pattern.
    static const Text text =
        u"⒈⒉⒊⒋⒌⒍⒎⒏⒐⒑⒒⒓⒔⒕⒖⒗⒘⒙⒚⒛㈠㈡㈢㈣㈤㈥㈦㈧㈨㈩①②③④⑤⑥⑦⑧⑨⑩⑴⑵⑶⑷⑸⑹⑺⑻⑼⑽⑾⑿⒀⒁⒂⒃⒄⒅⒆⒇";
    return text;
}

const Text& NumberPunctuationChars() {
    static const Text text = u".、()（）【】[],，。．";
    return text;
}

const Text& DottedNumberChars() {
    static const Text text = u"⒈⒉⒊⒋⒌⒍⒎⒏⒐⒑⒒⒓⒔⒕⒖⒗⒘⒙⒚⒛";
    return text;
}

const Text& ParenthesizedNumberChars() {
    static const Text text = u"⑴⑵⑶⑷⑸⑹⑺⑻⑼⑽⑾⑿⒀⒁⒂⒃⒄⒅⒆⒇";
    return text;
}

const Text& ParenthesizedIdeographChars() {
    static const Text text = u"㈠㈡㈢㈣㈤㈥㈦㈧㈨㈩";
    return text;
}

const Text& CircledNumberChars() {
    static const Text text = u"①②③④⑤⑥⑦⑧⑨⑩";
    return text;
}

const Text& RomanNumeralChars() {
    static const Text text = u"ⅠⅡⅢⅣⅤⅥⅦⅧⅨⅩⅪⅫ";
    return text;
}

const Text& VisibleTextStripPattern() {
    // Order matters: if the general tag alternative came first, "<script>a</script>" would lose
    // only its tags and leave "a" behind.
    static const Text text =
        uR"zt(<code[\s\S]*?/code>|<script[\s\S]*?</script>|<style[\s\S]*?/style>|<object[\s\S]*?/object>|<select[\s\S]*?/select>|<button[\s\S]*?/button>|<input[\s\S]*?/input>|<[\s\S]+?>|[\s　]+)zt";
    return text;
}

const Text& WebAddressPattern() {
    static const Text text = uR"zt((?<!["'=/])(http|https)://[^\s\u4e00-\u9fa5\|\(\)'''<>]*)zt";
    return text;
}

const Text& BareWebAddressPattern() {
    static const Text text = uR"zt((?<!["'=/])www\.[^\s\u4e00-\u9fa5\|\(\)'''<>]*)zt";
    return text;
}

const Text& PhoneNumberPattern() {
    // The empty alternative beside \+86 makes that prefix optional.
    static const Text text = uR"zt(\d{3}-\d{8}|\d{4}-\d{7}|(\+86|)1\d{10}|00-\d{2,3}-\d{3,5}-\d{6,11})zt";
    return text;
}

const Text& EmailAddressPattern() {
    static const Text text = uR"zt(\w+([-+.]\w+)*@\w+([-.]\w+)*\.\w+([-.]\w+)*)zt";
    return text;
}

const Text& SentencePunctuationChars() {
    static const Text text = u"?？!！;；,，。";
    return text;
}

const Text& CommonSymbolChars() {
    static const Text text = uR"zt(~@#￥%…&$|*^_+<>`-=—（）()｛｝{}[]:："“”《》'\/、【】)zt";
    return text;
}

const Text& PlaceholderHelpText() {
    static const Text text = [] {
        const char16_t* const lines[] = {
            u"【可引用项目列表】",
            u"",
            u"[关键词]：关键词组中的关键词",
            u"",
            u"[时间戳]：一个13位数的时间印记，表示1970年到现在间隔了多少毫秒。",
            u"",
            u"[年][月][日][时][分][秒]：表示当前的各个时间单位。",
            u"",
            u"还有这种动态组合型变量：[随机项,随机字数,繁体或全角]，如 [数大小,6-8]：随机6-8位的数字、大小写字母，"
            u"想要3-5位的全角数字就填 [数,3-5,全]",
            u"也可以这样：[数]、[数小]、[数大]；[大小]；[大小,3]；[大小,3-8]",
            u"没有指定随机字数时自动为5-10位",
            u"",
            u"还可以这样：[汉]：5-10位随机汉字；[汉,7-11]：7-11位随机汉字，想要转成繁体，可以填[汉,7-11,繁]",
            u"--------------------------------",
            u"",
            u"以上项目，都可以在“关键词再组合”里自由组合，以实现丰富的关键词内容，增加被收录的机会。"
            u"每行一个组合，可以输入多行，这样每次将随机调用一行。",
            u"",
            u"另外建议在末尾加一些“.html”、“.htm”、“/”等字符以增加搜索引擎认可度。",
        };
        Text joined = lines[0];
        for (size_t i = 1; i < std::size(lines); ++i) joined += Text(u"\r\n") + lines[i];
        return joined;
    }();
    return text;
}

const Text& DefaultPreviewTitle() {
    static const Text text = u"这是测试标题，用于预览使用，ABC123!";
    return text;
}

const Text& DefaultGroupName() {
    static const Text text = u"默认组";
    return text;
}

rg_VarnixZhengZeBiaoDaShiLei& VisibleTextStripRegex() {
    static rg_VarnixZhengZeBiaoDaShiLei regex;
    return regex;
}

rg_VarnixZhengZeBiaoDaShiLei& NonBlankCharRegex() {
    static rg_VarnixZhengZeBiaoDaShiLei regex;
    return regex;
}
