// The settings of the fifteen function types. Each class lists its fields once, in declaration order,
// which is also the order of the stream form, of copies and of comparison:
//   - user fields, named by their ini key (ZT_SETTING): the settings page edits them, the group's ini
//     layout saves and loads them under that key; texts marked LongText live in a side file;
//   - working fields (plain names): filled by the type's preparation in the run copy, never saved.
// Booleans are int32_t holding 0 or 1 and are stored as "真"/"假".
//
// Copies are deep and carry the working fields, so a clone of a prepared entry is prepared too.
// Equality is by value for the classes without member objects (types 6, 9, 13 and 14) and by
// identity for the others.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "base/core/Containers.h"
#include "base/core/ObjectBase.h"
#include "text/KeywordFilter.h"
#include "text/NonRepeatingRandom.h"
#include "text/ScriptRegex.h"
#include "text/TextList.h"
#include "text/WordListReplace.h"

// A settings field whose ini key is its own name, with its type's zero as default. A boolean holds 0
// or 1; ZT_SETTING_IN gives a number the range its function works with. Read from an ini file, a
// value outside its range is brought to the nearest end; read from a stream, it fails the read. So
// no arithmetic of a function sees a value it was not made for (a scheme's "0_排序类型=-2147483648").
#define ZT_SETTING(member) ZT_INI(member, u"" #member, std::remove_cvref_t<decltype(member)>{})
#define ZT_SETTING_AS(kind, member)                                                       \
    ZT_INI_AS(kind, member, u"" #member, std::remove_cvref_t<decltype(member)>{},         \
              ::zt_detail::ValueRange{::IniKind::kind == ::IniKind::Bool ? 0 : INT64_MIN, \
                                      ::IniKind::kind == ::IniKind::Bool ? 1 : INT64_MAX})
#define ZT_SETTING_IN(member, lo, hi) \
    ZT_INI(member, u"" #member, std::remove_cvref_t<decltype(member)>{}, ::zt_detail::ValueRange{lo, hi})
// A choice of the options 0 to last, as a settings page shows it in a combo box or an option group;
// -1 is none. Read from an ini file, a value outside them is none, never a neighbouring option (a
// scheme's "0_字符格式=9"); a page's own "no selection" (-1) comes back as it was saved.
#define ZT_CHOICE_IN(member, last) \
    ZT_INI(member, u"" #member, std::remove_cvref_t<decltype(member)>{}, ::zt_detail::ValueRange{-1, last, true})

// The bound of line numbers, character counts and positions (either sign): far beyond any article,
// and far enough from the ends of int32_t that adding, subtracting or negating one stays exact.
constexpr int64_t kSettingNumberLimit = 1'000'000'000;
constexpr int64_t kMinNumber = -kSettingNumberLimit, kMaxNumber = kSettingNumberLimit;

// A running number handed to the paragraph numbering as an IntBox: 4 bytes in a stream.
inline void StreamWrite(BinaryStream& s, const IntBox& box) {
    s.WriteInt32(box.value);
}
inline void StreamRead(BinaryStream& s, IntBox& box) {
    box.value = s.ReadInt32();
}
// Fixed-size groups of counters: the values one after another, no count.
template <size_t N>
void StreamWrite(BinaryStream& s, const std::array<int32_t, N>& values) {
    for (int32_t v : values) s.WriteInt32(v);
}
template <size_t N>
void StreamRead(BinaryStream& s, std::array<int32_t, N>& values) {
    for (int32_t& v : values) v = s.ReadInt32();
}

// Type 0, "替换": replace.
class rg_TiHuanGongNeng : public Object<rg_TiHuanGongNeng> {
  public:
    Text 欲替换, 替换成;
    int32_t 替换引擎 = 0, 极速模式 = 0;
    Text 分隔符号, 替换次数, 替换组合;
    int32_t 空组用首组 = 0, 忽略大小写 = 0, 全局匹配 = 0, 匹配多行 = 0, 替换目标 = 0;
    rg_VarnixZhengZeBiaoDaShiLei ScriptRegex;   // the find text as an expression with the three flags
    rg_VarnixWenBenCiKuGuoLuLei KeywordFilter;  // the filter of the filter-style engines
    TextArray FindList, ReplaceList;            // the find items and one replacement per item

    ZT_OBJECT(, rg_TiHuanGongNeng, ZT_SETTING_AS(LongText, 欲替换), ZT_SETTING_AS(LongText, 替换成),
              ZT_CHOICE_IN(替换引擎, 9), ZT_SETTING_AS(Bool, 极速模式), ZT_SETTING(分隔符号),
              ZT_SETTING(替换次数), ZT_SETTING(替换组合), ZT_SETTING_AS(Bool, 空组用首组),
              ZT_SETTING_AS(Bool, 忽略大小写), ZT_SETTING_AS(Bool, 全局匹配), ZT_SETTING_AS(Bool, 匹配多行),
              ZT_CHOICE_IN(替换目标, 2), ScriptRegex, KeywordFilter, FindList, ReplaceList)
};

// Type 1, "网页": web page.
class rg_WangYeGongNeng : public Object<rg_WangYeGongNeng> {
  public:
    int32_t 删除标签范围 = 0;
    Text 标签范围;
    int32_t 参数包含匹配 = 0, 所有参数匹配 = 0, 一个标签 = 0, 提取 = 0, 概率 = 0, 删除HTML = 0;
    Text 标签本身;
    int32_t 空行处理 = 0, 空格处理 = 0, 缩进处理 = 0, 加入段落标签 = 0, 删除标签属性 = 0;
    Text 标签属性;
    int32_t 网页转义符解码 = 0, UCS2解码 = 0, URL解码 = 0, URLUTF8解码 = 0;
    int32_t TagRemovalMode = 0;  // from 标签本身: 0 all tags but the kept ones, 1 only the listed ones
    Text KeptTagNames, RemovedTagNames;
    int32_t AttributeRemovalMode = 0;  // the same for 标签属性
    Text KeptAttributeNames, RemovedAttributeNames, AttributeTagNames;
    int32_t IndentUnitKind = 0, IndentUnitCount = 0;  // from 缩进处理
    int32_t 替换锚链 = 0;
    Text 输入锚链;
    int32_t 替换数量 = 0, 替换目标 = 0, 输入按顺序调用 = 0, 目标按顺序替换 = 0;
    TextArray AnchorList;
    rg_VarnixSuiJiShuBuChongFuLei AnchorPicker, TargetPicker;
    int32_t NextAnchorIndex = 0;
    int32_t Img加标题 = 0;

    ZT_OBJECT(, rg_WangYeGongNeng, ZT_SETTING_AS(Bool, 删除标签范围), ZT_SETTING(标签范围),
              ZT_SETTING_AS(Bool, 参数包含匹配), ZT_SETTING_AS(Bool, 所有参数匹配),
              ZT_SETTING_AS(Bool, 一个标签), ZT_SETTING_AS(Bool, 提取), ZT_SETTING_IN(概率, 0, 100),
              ZT_SETTING_AS(Bool, 删除HTML), ZT_SETTING(标签本身), ZT_CHOICE_IN(空行处理, 2),
              ZT_CHOICE_IN(空格处理, 4), ZT_CHOICE_IN(缩进处理, 10),
              ZT_SETTING_AS(Bool, 加入段落标签), ZT_SETTING_AS(Bool, 删除标签属性), ZT_SETTING(标签属性),
              ZT_SETTING_AS(Bool, 网页转义符解码), ZT_SETTING_AS(Bool, UCS2解码),
              ZT_SETTING_AS(Bool, URL解码), ZT_SETTING_AS(Bool, URLUTF8解码), ZT_RANGED(TagRemovalMode, 0, 1),
              KeptTagNames, RemovedTagNames, ZT_RANGED(AttributeRemovalMode, 0, 1), KeptAttributeNames,
              RemovedAttributeNames, AttributeTagNames, ZT_RANGED(IndentUnitKind, 0, 4),
              ZT_RANGED(IndentUnitCount, 0, 8), ZT_SETTING_AS(Bool, 替换锚链),
              ZT_SETTING_AS(LongText, 输入锚链), ZT_SETTING_IN(替换数量, 0, kMaxNumber),
              ZT_CHOICE_IN(替换目标, 2), ZT_SETTING_AS(Bool, 输入按顺序调用),
              ZT_SETTING_AS(Bool, 目标按顺序替换), AnchorList, AnchorPicker, TargetPicker,
              ZT_RANGED(NextAnchorIndex, -1, kMaxNumber), ZT_SETTING_AS(Bool, Img加标题))
};

// Type 2, "词插": keyword insertion.
class rg_CiChaGongNeng : public Object<rg_CiChaGongNeng> {
  public:
    int32_t 取词自 = 0;
    Text 关键词列表, 关键词再组合, 插入的次数;
    int32_t 插入到正文 = 0;
    Text 定位符号组;
    int32_t 插入符号位置 = 0;
    Text 每隔字数;
    int32_t 插入到标题 = 0;
    Text 标题间隔符;
    int32_t 标题仅插一次 = 0, 每次换词 = 0, 避开单词 = 0, 避开HTML = 0, 标题插入首行 = 0;
    int32_t InsertCountMin = 0, InsertCountMax = 0;  // from 插入的次数
    int32_t IntervalLow = 0, IntervalHigh = 0;       // from 每隔字数
    rg_VarnixWenBenShuZuLei KeywordList;  // the keywords of 关键词列表, with their reading state
    int32_t 顺序调用 = 0;
    TextArray TitleSeparators;  // 定位符号组 split into its symbols
    int32_t 百分比1 = 0, 百分比2 = 0;

    ZT_OBJECT(, rg_CiChaGongNeng, ZT_CHOICE_IN(取词自, 3), ZT_SETTING_AS(LongText, 关键词列表),
              ZT_SETTING(关键词再组合), ZT_SETTING(插入的次数), ZT_CHOICE_IN(插入到正文, 9),
              ZT_SETTING(定位符号组), ZT_CHOICE_IN(插入符号位置, 2), ZT_SETTING(每隔字数),
              ZT_CHOICE_IN(插入到标题, 5), ZT_SETTING(标题间隔符), ZT_SETTING_AS(Bool, 标题仅插一次),
              ZT_SETTING_AS(Bool, 每次换词), ZT_SETTING_AS(Bool, 避开单词), ZT_SETTING_AS(Bool, 避开HTML),
              ZT_SETTING_AS(Bool, 标题插入首行), ZT_RANGED(InsertCountMin, kMinNumber, kMaxNumber),
              ZT_RANGED(InsertCountMax, kMinNumber, kMaxNumber),
              ZT_RANGED(IntervalLow, kMinNumber, kMaxNumber), ZT_RANGED(IntervalHigh, kMinNumber, kMaxNumber),
              KeywordList, ZT_SETTING_AS(Bool, 顺序调用), TitleSeparators, ZT_SETTING_IN(百分比1, 0, 100),
              ZT_SETTING_IN(百分比2, 0, 100))
};

// Type 3, "位插": insertion at positions.
class rg_WeiChaGongNeng : public Object<rg_WeiChaGongNeng> {
  public:
    int32_t 数据来源 = 0;
    Text 固定内容, 随机内容, 随机数量;
    int32_t RandomCountMin = 0, RandomCountMax = 0;  // from 随机数量
    Text 顺序内容, 顺序数量;
    int32_t SequenceCountMin = 0, SequenceCountMax = 0;  // from 顺序数量
    int32_t 某行号 = 0, 非空某行号 = 0;
    Text 关键词, 关键词行间隔符, 内容提取方式;
    int32_t 插入位置 = 0, 指定行 = 0, 插入行类型 = 0;
    Text 定位字符;
    int32_t 定位位置 = 0, 全部字符 = 0;
    TextArray ContentItems;  // the items cut from the random or sequential content
    rg_VarnixSuiJiShuBuChongFuLei ItemPicker;
    int32_t SequenceIndex = -1;                          // the item taken last in order
    int32_t LineInsertKind = 0, LineInsertNonEmpty = 0;  // from 插入行类型

    ZT_OBJECT(, rg_WeiChaGongNeng, ZT_CHOICE_IN(数据来源, 5), ZT_SETTING_AS(LongText, 固定内容),
              ZT_SETTING_AS(LongText, 随机内容), ZT_SETTING(随机数量),
              ZT_RANGED(RandomCountMin, kMinNumber, kMaxNumber),
              ZT_RANGED(RandomCountMax, kMinNumber, kMaxNumber), ZT_SETTING_AS(LongText, 顺序内容),
              ZT_SETTING(顺序数量), ZT_RANGED(SequenceCountMin, kMinNumber, kMaxNumber),
              ZT_RANGED(SequenceCountMax, kMinNumber, kMaxNumber),
              ZT_SETTING_IN(某行号, kMinNumber, kMaxNumber),
              ZT_SETTING_IN(非空某行号, kMinNumber, kMaxNumber), ZT_SETTING(关键词),
              ZT_SETTING(关键词行间隔符), ZT_SETTING(内容提取方式), ZT_CHOICE_IN(插入位置, 12),
              ZT_SETTING_IN(指定行, kMinNumber, kMaxNumber), ZT_CHOICE_IN(插入行类型, 5),
              ZT_SETTING(定位字符), ZT_SETTING_IN(定位位置, kMinNumber, kMaxNumber),
              ZT_SETTING_AS(Bool, 全部字符), ContentItems, ItemPicker,
              ZT_RANGED(SequenceIndex, -1, kMaxNumber), ZT_RANGED(LineInsertKind, 0, 2),
              ZT_RANGED(LineInsertNonEmpty, 0, 1))
};

// Type 4, "行插": line insertion.
class rg_HangChaGongNeng : public Object<rg_HangChaGongNeng> {
  public:
    Text 行首内容, 行尾内容;
    int32_t 仅限非空行 = 0, 仅插第一行 = 0, 编号每篇重置 = 0, 关键词每次更换 = 0, 行包含 = 0;
    Text 包含内容;
    int32_t 行不含 = 0;
    Text 不含内容, 藏头, 关键词;
    int32_t HeadPlaceholders = 0, TailPlaceholders = 0;  // bit sets of the placeholders found
    // The running numbers of #数字编号#, #字母编号#, #简体编号#, #繁体编号#, #罗马编号# and #藏头#.
    std::array<int32_t, 6> LineCounters{};
    int32_t KeywordIndex = 0;
    TextArray Keywords;  // 关键词 split at CR LF
    int32_t HeadKeywordCount = 0, TailKeywordCount = 0;
    rg_VarnixWenBenShuZuLei ContainsWords, ExcludesWords;

    ZT_OBJECT(, rg_HangChaGongNeng, ZT_SETTING(行首内容), ZT_SETTING(行尾内容),
              ZT_SETTING_AS(Bool, 仅限非空行), ZT_SETTING_AS(Bool, 仅插第一行),
              ZT_SETTING_AS(Bool, 编号每篇重置), ZT_SETTING_AS(Bool, 关键词每次更换),
              ZT_SETTING_AS(Bool, 行包含), ZT_SETTING(包含内容), ZT_SETTING_AS(Bool, 行不含),
              ZT_SETTING(不含内容), ZT_SETTING(藏头), ZT_SETTING(关键词), ZT_RANGED(HeadPlaceholders, 0, 127),
              ZT_RANGED(TailPlaceholders, 0, 127), LineCounters, ZT_RANGED(KeywordIndex, -1, kMaxNumber),
              Keywords, ZT_RANGED(HeadKeywordCount, 0, kMaxNumber),
              ZT_RANGED(TailKeywordCount, 0, kMaxNumber), ContainsWords, ExcludesWords)
};

// Type 5, "段落": paragraph.
class rg_DuanLaGongNeng : public Object<rg_DuanLaGongNeng> {
  public:
    int32_t 删除行行号 = 0, 行号 = 0, 行号非空 = 0, 删除行包含 = 0;
    Text 行包含;
    int32_t 删除行不含 = 0;
    Text 行不含;
    int32_t 删除行字数 = 0, 行字数 = 0, 行字数大小 = 0, 行字数忽略空 = 0, 删除行左右 = 0, 左边删除数 = 0,
            右边删除数 = 0, 摘取段落 = 0, 摘取类型 = 0, 比例值 = 0, 段落数1 = 0, 段落数2 = 0, 摘取位置 = 0,
            打乱段落 = 0, 按符号打乱 = 0;
    Text 打乱符号;
    int32_t 删除最后段落 = 0, 删除指定段落 = 0, 指定段落序号 = 0, 重置段落序号 = 0, 删除行头空白 = 0,
            删除行序再添加 = 0, 添加行头缩进 = 0, 自定义序号格式 = 0;
    Text 序号格式;
    int32_t 序号每篇重置 = 0;
    Text 忽略标签, 归零标签;
    IntBox NumberCounter;  // the last paragraph number given, carried from article to article
    TextArray ContainWordList, ExcludeWordList;

    ZT_OBJECT(, rg_DuanLaGongNeng, ZT_SETTING_AS(Bool, 删除行行号),
              ZT_SETTING_IN(行号, kMinNumber, kMaxNumber), ZT_SETTING_AS(Bool, 行号非空),
              ZT_SETTING_AS(Bool, 删除行包含), ZT_SETTING_AS(LongText, 行包含),
              ZT_SETTING_AS(Bool, 删除行不含), ZT_SETTING_AS(LongText, 行不含),
              ZT_SETTING_AS(Bool, 删除行字数), ZT_SETTING_IN(行字数, kMinNumber, kMaxNumber),
              ZT_CHOICE_IN(行字数大小, 3), ZT_SETTING_AS(Bool, 行字数忽略空),
              ZT_SETTING_AS(Bool, 删除行左右), ZT_SETTING_IN(左边删除数, kMinNumber, kMaxNumber),
              ZT_SETTING_IN(右边删除数, kMinNumber, kMaxNumber), ZT_SETTING_AS(Bool, 摘取段落),
              ZT_CHOICE_IN(摘取类型, 1), ZT_SETTING_IN(比例值, 0, 100),
              ZT_SETTING_IN(段落数1, kMinNumber, kMaxNumber), ZT_SETTING_IN(段落数2, kMinNumber, kMaxNumber),
              ZT_CHOICE_IN(摘取位置, 3), ZT_SETTING_AS(Bool, 打乱段落), ZT_SETTING_AS(Bool, 按符号打乱),
              ZT_SETTING(打乱符号), ZT_SETTING_AS(Bool, 删除最后段落), ZT_SETTING_AS(Bool, 删除指定段落),
              ZT_SETTING_IN(指定段落序号, kMinNumber, kMaxNumber), ZT_SETTING_AS(Bool, 重置段落序号),
              ZT_SETTING_AS(Bool, 删除行头空白), ZT_SETTING_AS(Bool, 删除行序再添加),
              ZT_SETTING_AS(Bool, 添加行头缩进), ZT_SETTING_AS(Bool, 自定义序号格式), ZT_SETTING(序号格式),
              ZT_SETTING_AS(Bool, 序号每篇重置), ZT_SETTING(忽略标签), ZT_SETTING(归零标签), NumberCounter,
              ContainWordList, ExcludeWordList)
};

// Type 6, "转换": conversion.
class rg_ZhuaiHuanGongNeng : public Object<rg_ZhuaiHuanGongNeng> {
  public:
    static constexpr bool kValueEquality = true;
    int32_t 转换类型 = 0, 字符格式 = 0, 逐行转换 = 0, ASCII字符 = 0, 换行 = 0, 连接符 = 0, 拼音概率 = 0,
            带音调 = 0, 首字母大写 = 0, 自定义替换格式 = 0;
    Text 替换格式;
    int32_t 同时转换文件名 = 0;

    ZT_OBJECT(, rg_ZhuaiHuanGongNeng, ZT_CHOICE_IN(转换类型, 24), ZT_CHOICE_IN(字符格式, 4),
              ZT_SETTING_AS(Bool, 逐行转换), ZT_SETTING_AS(Bool, ASCII字符), ZT_SETTING_AS(Bool, 换行),
              ZT_SETTING_AS(Bool, 连接符), ZT_SETTING_IN(拼音概率, 0, 100), ZT_SETTING_AS(Bool, 带音调),
              ZT_SETTING_AS(Bool, 首字母大写), ZT_SETTING_AS(Bool, 自定义替换格式), ZT_SETTING(替换格式),
              ZT_SETTING_AS(Bool, 同时转换文件名))
};

// Type 7, "删除": delete.
class rg_ShanChuGongNeng : public Object<rg_ShanChuGongNeng> {
  public:
    int32_t 删文本网址 = 0, 删超链接 = 0, 删邮箱 = 0, 删电话号码 = 0, 删数字 = 0, 删字母 = 0, 删汉字 = 0,
            删常见标点 = 0, 删常见符号 = 0, 删非数母汉 = 0;
    Text 其它保留字符;
    int32_t 删连续数字 = 0, 连续数字 = 0, 删指定单字 = 0;
    Text 指定单字;
    int32_t 删指定内容 = 0;
    Text 指定内容;
    int32_t 指定内容类型 = 0, 逐行删除 = 0, 删之间内容 = 0, 之间模式 = 0;
    Text 左边内容, 右边内容;
    int32_t 先找右边 = 0;
    Text 替换内容;
    TextArray ContentList;  // the items of 指定内容

    ZT_OBJECT(, rg_ShanChuGongNeng, ZT_SETTING_AS(Bool, 删文本网址), ZT_SETTING_AS(Bool, 删超链接),
              ZT_SETTING_AS(Bool, 删邮箱), ZT_SETTING_AS(Bool, 删电话号码), ZT_SETTING_AS(Bool, 删数字),
              ZT_SETTING_AS(Bool, 删字母), ZT_SETTING_AS(Bool, 删汉字), ZT_SETTING_AS(Bool, 删常见标点),
              ZT_SETTING_AS(Bool, 删常见符号), ZT_SETTING_AS(Bool, 删非数母汉), ZT_SETTING(其它保留字符),
              ZT_SETTING_AS(Bool, 删连续数字), ZT_SETTING_IN(连续数字, 0, 65535),
              ZT_SETTING_AS(Bool, 删指定单字), ZT_SETTING(指定单字), ZT_SETTING_AS(Bool, 删指定内容),
              ZT_SETTING(指定内容), ZT_CHOICE_IN(指定内容类型, 4), ZT_SETTING_AS(Bool, 逐行删除),
              ZT_SETTING_AS(Bool, 删之间内容), ZT_CHOICE_IN(之间模式, 3), ZT_SETTING(左边内容),
              ZT_SETTING(右边内容), ZT_SETTING_AS(Bool, 先找右边), ZT_SETTING(替换内容), ContentList)
};

// Type 8, "提取": extract.
class rg_DiQuGongNeng : public Object<rg_DiQuGongNeng> {
  public:
    int32_t 提取方法 = 0;
    Text 头标记, 尾标记;
    int32_t 先找尾标记 = 0, 提取时包含标记 = 0;
    Text 提取数量;
    int32_t ItemNumber = 0;  // 提取数量 as a number
    int32_t 提取删除 = 0;
    rg_VarnixZhengZeBiaoDaShiLei Regex;
    Text JsonArrayPath, JsonItemPath;  // 头标记 before and after "[]"
    IntArray TemplateGroups;           // the group numbers written as <n> in 尾标记

    ZT_OBJECT(, rg_DiQuGongNeng, ZT_CHOICE_IN(提取方法, 4), ZT_SETTING(头标记), ZT_SETTING(尾标记),
              ZT_SETTING_AS(Bool, 先找尾标记), ZT_SETTING_AS(Bool, 提取时包含标记), ZT_SETTING(提取数量),
              ZT_RANGED(ItemNumber, kMinNumber, kMaxNumber), ZT_SETTING_AS(Bool, 提取删除), Regex,
              JsonArrayPath, JsonItemPath, TemplateGroups)
};

// Type 9, "去重排序": dedupe and sort.
class rg_QuChongPaiXuGongNeng : public Object<rg_QuChongPaiXuGongNeng> {
  public:
    static constexpr bool kValueEquality = true;
    int32_t 去重类型 = 0;
    Text 分隔符, 子分隔符;
    int32_t 子序号 = 0, 删除首尾空 = 0, 删除空行 = 0, 排序类型 = 0, 指定序号 = 0, 排序方向 = 0;
    Text 排序分隔符;
    int32_t SortKeyKind = 0;  // derived from 排序类型 by the preparation

    ZT_OBJECT(, rg_QuChongPaiXuGongNeng, ZT_CHOICE_IN(去重类型, 3), ZT_SETTING(分隔符),
              ZT_SETTING(子分隔符), ZT_SETTING_IN(子序号, kMinNumber, kMaxNumber),
              ZT_SETTING_AS(Bool, 删除首尾空), ZT_SETTING_AS(Bool, 删除空行), ZT_CHOICE_IN(排序类型, 6),
              ZT_SETTING_IN(指定序号, kMinNumber, kMaxNumber), ZT_SETTING_AS(Bool, 排序方向),
              ZT_SETTING(排序分隔符), ZT_RANGED(SortKeyKind, 0, 8))
};

// Type 10, "换行标点": line breaks and punctuation.
class rg_HuanHangBiaoDianGongNeng : public Object<rg_HuanHangBiaoDianGongNeng> {
  public:
    Text 换行操作;
    int32_t 标点句子 = 0, 英文文章 = 0;
    Text 插入换行数;
    int32_t 删除原文换行 = 0, 删除原文换行自动补充句号 = 0, 标点操作 = 0;
    Text 更多标点, 忽略内置;
    Text IgnoredPunct;  // scratch while the punctuation lists are built
    int32_t SentenceCountMin = 0, SentenceCountMax = 0, BreakCountMin = 0, BreakCountMax = 0;
    rg_VarnixZhengZeBiaoDaShiLei UrlRegex, SentenceRegex;
    Text ExtraPunct, ExtraPunctConverted;  // the marks to convert and what each becomes
    rg_VarnixZhengZeBiaoDaShiLei RepeatedPunctRegex;

    ZT_OBJECT(, rg_HuanHangBiaoDianGongNeng, ZT_SETTING(换行操作), ZT_SETTING_AS(Bool, 标点句子),
              ZT_SETTING_AS(Bool, 英文文章), ZT_SETTING(插入换行数), ZT_SETTING_AS(Bool, 删除原文换行),
              ZT_SETTING_AS(Bool, 删除原文换行自动补充句号), ZT_CHOICE_IN(标点操作, 3),
              ZT_SETTING(更多标点), ZT_SETTING(忽略内置), IgnoredPunct,
              ZT_RANGED(SentenceCountMin, kMinNumber, kMaxNumber),
              ZT_RANGED(SentenceCountMax, kMinNumber, kMaxNumber),
              ZT_RANGED(BreakCountMin, kMinNumber, kMaxNumber),
              ZT_RANGED(BreakCountMax, kMinNumber, kMaxNumber), UrlRegex, SentenceRegex, ExtraPunct,
              ExtraPunctConverted, RepeatedPunctRegex)
};

// Type 11, "词替换": word-list replacement.
class rg_CiTiHuanGongNeng : public Object<rg_CiTiHuanGongNeng> {
  public:
    Text 原始词, 替换词, 子分隔符, 两词分隔符;
    rg_VarnixCiTiHuanLei WordReplacer;  // prepared from the four fields

    ZT_OBJECT(, rg_CiTiHuanGongNeng, ZT_SETTING_AS(LongText, 原始词), ZT_SETTING_AS(LongText, 替换词),
              ZT_SETTING(子分隔符), ZT_SETTING(两词分隔符), WordReplacer)
};

// Type 12, "图片替换": image replacement.
class rg_TuPianTiHuanGongNeng : public Object<rg_TuPianTiHuanGongNeng> {
  public:
    int32_t 替换目标 = 0;
    Text 随机数量;
    int32_t RandomCountMin = 0, RandomCountMax = 0;  // from 随机数量, for target 3
    int32_t 指定序号 = 0, 替换动作 = 0;
    Text 新图片;
    TextArray NewImageList;  // 新图片 split at CR and LF, trimmed, empty pieces dropped
    rg_VarnixSuiJiShuBuChongFuLei NewImagePicker;
    int32_t 中文图片地址 = 0;
    Text 父地址;
    int32_t 来路 = 0;
    Text 指定来路, 间隔秒;

    ZT_OBJECT(, rg_TuPianTiHuanGongNeng, ZT_CHOICE_IN(替换目标, 3), ZT_SETTING(随机数量),
              ZT_RANGED(RandomCountMin, kMinNumber, kMaxNumber),
              ZT_RANGED(RandomCountMax, kMinNumber, kMaxNumber),
              ZT_SETTING_IN(指定序号, kMinNumber, kMaxNumber), ZT_CHOICE_IN(替换动作, 3),
              ZT_SETTING_AS(LongText, 新图片), NewImageList, NewImagePicker,
              ZT_CHOICE_IN(中文图片地址, 3), ZT_SETTING(父地址), ZT_CHOICE_IN(来路, 2),
              ZT_SETTING(指定来路), ZT_SETTING(间隔秒))
};

// Type 13, "无": none. No fields; equal when the null flags and the tags are.
class rg_MoGongNeng : public Object<rg_MoGongNeng> {
  public:
    static constexpr bool kValueEquality = true;
    ZT_OBJECT(, rg_MoGongNeng)
};

// Type 14, "空行": blank lines.
class rg_KongHangGongNeng : public Object<rg_KongHangGongNeng> {
  public:
    static constexpr bool kValueEquality = true;
    int32_t 空行处理 = 0, 空格处理 = 0, 逐行处理 = 1, 缩进处理 = 0, 加入段落标签 = 0;

    ZT_OBJECT(, rg_KongHangGongNeng, ZT_CHOICE_IN(空行处理, 2), ZT_CHOICE_IN(空格处理, 4),
              ZT_INI_AS(Bool, 逐行处理, u"逐行处理", 1, ::zt_detail::ValueRange{0, 1}),
              ZT_CHOICE_IN(缩进处理, 8), ZT_SETTING_AS(Bool, 加入段落标签))
};

// The object model of each settings class (copies, streams, dumps, comparison) is compiled once, in
// FunctionSettings.cpp: an entry holds all fifteen, and instantiating them in every file that makes or
// copies an entry made those files several times slower to compile.
#define ZT_FUNCTION_SETTINGS_CLASSES(X)                                                                  \
    X(rg_TiHuanGongNeng) X(rg_WangYeGongNeng) X(rg_CiChaGongNeng) X(rg_WeiChaGongNeng)                  \
    X(rg_HangChaGongNeng) X(rg_DuanLaGongNeng) X(rg_ZhuaiHuanGongNeng) X(rg_ShanChuGongNeng)            \
    X(rg_DiQuGongNeng) X(rg_QuChongPaiXuGongNeng) X(rg_HuanHangBiaoDianGongNeng) X(rg_CiTiHuanGongNeng) \
    X(rg_TuPianTiHuanGongNeng) X(rg_MoGongNeng) X(rg_KongHangGongNeng)
#define ZT_EXTERN_OBJECT(Class) extern template class Object<Class>;
ZT_FUNCTION_SETTINGS_CLASSES(ZT_EXTERN_OBJECT)
#undef ZT_EXTERN_OBJECT
