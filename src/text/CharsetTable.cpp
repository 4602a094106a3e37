/*
 * Links three ways of naming a text encoding: a numeric code page, a charset name and an ICU
 * converter name. A code page is looked up as text in one constant string of rows, which gives an
 * upper-cased charset name. That name, or one from elsewhere, is then matched without regard to
 * ASCII case against a fixed alias array, which gives the converter name or nullptr. Code page
 * 1252, for example, gives ISO-8859-1 and then windows-1252. The only state is constant, so the
 * lookups need no setup and no order of calls.
 */
#include "text/CharsetTable.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// One alias and its converter. Several aliases may share a converter, so a converter name can't be
// turned back into the one alias it came from.
struct CharsetAlias {
    std::string_view name;  // lower case
    const char* converter;  // ICU converter name
};

// Every charset name of the code-page table, plus the names web pages and servers commonly
// declare. Names are matched whole, ignoring ASCII case.
constexpr std::array kCharsets{
    // Chinese
    CharsetAlias{"gbk", "windows-936"},
    CharsetAlias{"gb2312", "windows-936"},  // pages labelled gb2312 are GBK in practice
    CharsetAlias{"gb_2312-80", "windows-936"},
    CharsetAlias{"csgb2312", "windows-936"},
    CharsetAlias{"x-gbk", "windows-936"},
    CharsetAlias{"cp936", "windows-936"},
    CharsetAlias{"windows-936", "windows-936"},
    CharsetAlias{"gb18030", "gb18030"},
    CharsetAlias{"big5", "windows-950"},
    CharsetAlias{"csbig5", "windows-950"},
    CharsetAlias{"x-x-big5", "windows-950"},
    CharsetAlias{"cp950", "windows-950"},
    CharsetAlias{"windows-950", "windows-950"},
    CharsetAlias{"big5-hkscs", "big5-hkscs"},
    CharsetAlias{"hz-gb-2312", "HZ"},
    // Japanese and Korean
    CharsetAlias{"shift_jis", "windows-932"},
    CharsetAlias{"shift-jis", "windows-932"},
    CharsetAlias{"sjis", "windows-932"},
    CharsetAlias{"x-sjis", "windows-932"},
    CharsetAlias{"windows-31j", "windows-932"},
    CharsetAlias{"cp932", "windows-932"},
    CharsetAlias{"euc-jp", "euc-jp"},
    CharsetAlias{"iso-2022-jp", "ISO-2022-JP"},
    CharsetAlias{"ks_c_5601-1987", "windows-949"},
    CharsetAlias{"euc-kr", "windows-949"},
    CharsetAlias{"cp949", "windows-949"},
    CharsetAlias{"windows-949", "windows-949"},
    // Unicode
    CharsetAlias{"utf-8", "UTF-8"},
    CharsetAlias{"utf8", "UTF-8"},
    CharsetAlias{"utf-16", "UTF-16LE"},
    CharsetAlias{"utf-16le", "UTF-16LE"},
    CharsetAlias{"unicode", "UTF-16LE"},
    CharsetAlias{"utf-16be", "UTF-16BE"},
    CharsetAlias{"unicodefffe", "UTF-16BE"},
    // Read from their byte order marks; written with them again.
    CharsetAlias{"utf-32le", "UTF-32LE"},
    CharsetAlias{"utf-32be", "UTF-32BE"},
    // Single-byte code pages. iso-8859-1 and iso-8859-9 stand for the Windows code pages 1252 and
    // 1254, as the code-page table and browsers have it.
    CharsetAlias{"us-ascii", "US-ASCII"},
    CharsetAlias{"ascii", "US-ASCII"},
    CharsetAlias{"iso-8859-1", "windows-1252"},
    CharsetAlias{"latin1", "windows-1252"},
    CharsetAlias{"iso-8859-2", "iso-8859-2"},
    CharsetAlias{"iso-8859-3", "iso-8859-3"},
    CharsetAlias{"iso-8859-4", "iso-8859-4"},
    CharsetAlias{"iso-8859-5", "iso-8859-5"},
    CharsetAlias{"iso-8859-6", "iso-8859-6"},
    CharsetAlias{"asmo-708", "iso-8859-6"},
    CharsetAlias{"iso-8859-7", "iso-8859-7"},
    CharsetAlias{"iso-8859-8", "iso-8859-8"},
    CharsetAlias{"iso-8859-8-i", "iso-8859-8"},  // same bytes, logical order
    CharsetAlias{"iso-8859-9", "windows-1254"},
    CharsetAlias{"iso-8859-10", "iso-8859-10"},
    CharsetAlias{"iso-8859-11", "iso-8859-11"},
    CharsetAlias{"iso-8859-13", "iso-8859-13"},
    CharsetAlias{"iso-8859-14", "iso-8859-14"},
    CharsetAlias{"iso-8859-15", "iso-8859-15"},
    CharsetAlias{"windows-874", "windows-874"},
    CharsetAlias{"tis-620", "windows-874"},
    CharsetAlias{"windows-1250", "windows-1250"},
    CharsetAlias{"windows-1251", "windows-1251"},
    CharsetAlias{"windows-1252", "windows-1252"},
    CharsetAlias{"windows-1253", "windows-1253"},
    CharsetAlias{"windows-1254", "windows-1254"},
    CharsetAlias{"windows-1255", "windows-1255"},
    CharsetAlias{"windows-1256", "windows-1256"},
    CharsetAlias{"windows-1257", "windows-1257"},
    CharsetAlias{"windows-1258", "windows-1258"},
    CharsetAlias{"koi8-r", "koi8-r"},
    CharsetAlias{"koi8-u", "koi8-u"},
    CharsetAlias{"koi8-ru", "koi8-u"},  // ICU has no koi8-ru; KOI8-U is its letter set
    CharsetAlias{"ibm852", "ibm-852"},
    CharsetAlias{"cp852", "ibm-852"},
    CharsetAlias{"cp866", "ibm-866"},
    CharsetAlias{"ibm866", "ibm-866"},
    CharsetAlias{"dos-720", "ibm-720"},
    CharsetAlias{"dos-862", "ibm-862"},
    CharsetAlias{"ibm437", "ibm-437"},
    CharsetAlias{"cp437", "ibm-437"},
    CharsetAlias{"macintosh", "macintosh"},
};

// Folds only `name`, so `lower` must already be lower case: an alias holding a capital would never
// match.
bool EqualsLowerAscii(TextView name, std::string_view lower) {
    if (name.size() != lower.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        // The cast through uint8_t keeps a char of 0x80 or above from being sign-extended where
        // char is signed.
        if (AsciiLower(name[i]) != char16_t(uint8_t(lower[i]))) return false;
    }
    return true;
}

}  // namespace

// Built on the first call and kept for the rest of the run, so the reference stays valid. The
// opening CR LF lets the first row be found like the others, by a key starting with a line break.
// Each charset name here except _autodetect also needs an entry in kCharsets, or its code page
// ends up without a converter.
const Text& CodePageTable() {
    static const Text table =
        u"\r\n"
        u"708,ASMO-708,阿拉伯字符 (ASMO 708)\r\n"
        u"720,DOS-720,阿拉伯字符 (DOS)\r\n"
        u"28596,iso-8859-6,阿拉伯字符 (ISO)\r\n"
        u"1256,windows-1256,阿拉伯字符 (Windows)\r\n"
        u"1257,windows-1257,波罗的海字符 (Windows)\r\n"
        u"852,ibm852,中欧字符 (DOS)\r\n"
        u"28592,iso-8859-2,中欧字符 (ISO)\r\n"
        u"1250,windows-1250,中欧字符 (Windows)\r\n"
        u"936,gbk,简体中文 (GB2312)\r\n"
        u"950,big5,繁体中文 (Big5)\r\n"
        u"862,DOS-862,希伯来字符 (DOS)\r\n"
        u"866,cp866,西里尔字符 (DOS)\r\n"
        u"874,windows-874,泰语 (Windows)\r\n"
        u"932,shift_jis,日语 (Shift-JIS)\r\n"
        u"949,ks_c_5601-1987,朝鲜语\r\n"
        u"1251,windows-1251,西里尔字符 (Windows)\r\n"
        u"1252,iso-8859-1,西欧字符\r\n"
        u"1253,windows-1253,希腊字符 (Windows)\r\n"
        u"1254,iso-8859-9,土耳其字符 (Windows)\r\n"
        u"1255,windows-1255,希伯来字符 (Windows)\r\n"
        u"1258,windows-1258,越南字符 (Windows)\r\n"
        u"20866,koi8-r,西里尔字符 (KOI8-R)\r\n"
        u"21866,koi8-ru,西里尔字符 (KOI8-U)\r\n"
        u"28595,iso-8859-5,西里尔字符 (ISO)\r\n"
        u"28597,iso-8859-7,希腊字符 (ISO)\r\n"
        u"28598,iso-8859-8,希伯来字符 (ISO-Visual)\r\n"
        u"38598,iso-8859-8-i,希伯来字符 (ISO-Logical)\r\n"
        u"50932,_autodetect,日语 (自动选择)\r\n"
        u"51932,euc-jp,日语 (EUC)\r\n"
        u"52936,hz-gb-2312,简体中文 (HZ)\r\n"
        u"65001,utf-8,Unicode (UTF-8) \r\n";
    return table;
}

// Cuts the second field out of the row whose first field is the number. For 936 the key is CR LF,
// 936 and a comma, and the result is GBK. A number without a row, such as 0, gives an empty Text.
Text CharsetNameForCodePage(int32_t codePage) {
    const Text& table = CodePageTable();
    // The leading CR LF and the comma make the match exact: 936 does not match 9360.
    Text key = u"\r\n" + IntToText(codePage) + u",";
    int32_t start = TextFind(table, key, 0, true);
    if (start < 0) return {};
    // Steps from the row's CR past the six units of the key for 936, onto the g of gbk.
    start += int32_t(key.size());
    // The name runs to the next comma, so a name can't contain one, and a row lacking its second
    // comma would run on into the next row.
    int32_t end = TextFind(table, u",", start);
    if (end < 0) return {};
    Text name = table.substr(size_t(start), size_t(end - start));
    // Capitals do no harm to later lookups, since EqualsLowerAscii folds them back.
    for (char16_t& c : name) c = AsciiUpper(c);
    return name;
}

// Scans the aliases in order and takes the first match, so a repeated alias further down would
// have no effect. Spaces aren't trimmed: "gbk " with a trailing space finds nothing.
const char* ConverterForCharset(TextView name) {
    auto it = std::find_if(kCharsets.begin(), kCharsets.end(),
                           [&](const CharsetAlias& a) { return EqualsLowerAscii(name, a.name); });
    // The result points to a string literal: it stays valid for the whole run and must not be
    // freed.
    return it == kCharsets.end() ? nullptr : it->converter;
}

// Also accepts the upper-cased _AUTODETECT that CharsetNameForCodePage returns for 50932. A caller
// has to ask this separately, because ConverterForCharset answers nullptr both for this name and
// for an unknown one.
bool IsJapaneseAutoDetectName(TextView name) {
    return EqualsLowerAscii(name, "_autodetect");
}
