// The six-step group of the large-article benchmarks: web page tags removed, replacements, keywords
// inserted, paragraph lines, blank lines and a width conversion, each set to find work in the web
// page of bench_article::MakeHtmlPage.
#pragma once

#include "BenchEntries.h"

namespace bench_six_steps {

inline void AddWebPage(EntryList& list) {
    auto& s = AddEntry(list, kWebPageType).webPageSettings;
    s.删除HTML = 1;
    s.标签本身 = u"所有标签";
}
inline void AddReplace(EntryList& list) {
    auto& s = AddEntry(list, kReplaceType).replaceSettings;
    s.欲替换 = u"的\r\n我们\r\n系统";
    s.替换成 = u"之\r\n咱们\r\n體系";
    s.分隔符号 = u"\\n";
}
inline void AddKeywordInsert(EntryList& list) {
    auto& s = AddEntry(list, kKeywordInsertType).keywordInsertSettings;
    s.关键词列表 = u"关键词一\r\n关键词二\r\n关键词三";
    s.插入的次数 = u"50";
    s.插入到正文 = 1;
    s.每次换词 = 1;
    s.避开HTML = 1;
}
inline void AddParagraph(EntryList& list) {
    auto& s = AddEntry(list, kParagraphType).paragraphSettings;
    s.删除行包含 = 1;
    s.行包含 = u"广告|推广";
    s.删除行头空白 = 1;
    s.添加行头缩进 = 1;
}
inline void AddBlankLines(EntryList& list) {
    auto& s = AddEntry(list, kBlankLineType).blankLineSettings;
    s.空行处理 = 1;
    s.空格处理 = 1;
}
inline void AddWidth(EntryList& list) {
    AddEntry(list, kConversionType).conversionSettings.转换类型 = 5;
}

// The six steps in their order.
inline void AddSixSteps(EntryList& list) {
    AddWebPage(list);
    AddReplace(list);
    AddKeywordInsert(list);
    AddParagraph(list);
    AddBlankLines(list);
    AddWidth(list);
}

}  // namespace bench_six_steps
