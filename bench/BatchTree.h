// A tree of real-sized articles for the batch benchmarks: 5-50 KB each, half GBK and half UTF-8,
// text from the Chinese Debian FAQ (see BenchArticle.h), in twenty folders.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "BenchArticle.h"
#include "BenchEntries.h"
#include "base/core/Charset.h"
#include "base/core/Files.h"

namespace bench_batch {

// Writes `count` articles under folder; returns the bytes written.
inline size_t MakeArticleTree(const std::filesystem::path& folder, int count) {
    bool real = false;
    const Text prose = bench_article::MakeRealChineseText(600000, &real);
    bench_article::Lcg rng(2024);
    size_t total = 0;
    for (int i = 0; i < count; ++i) {
        const bool gbk = i % 2 == 0;
        const size_t bytes = 5000 + rng.Next() % 45001;
        const size_t units = bytes / (gbk ? 2 : 3);
        const size_t start = rng.Next() % (prose.size() - units);
        Text text = prose.substr(start, units);
        const ByteBuffer content = gbk ? TextToAnsi(text) : ByteBuffer(ToUtf8(text));
        const std::filesystem::path dir = folder / ("栏目" + std::to_string(i % 20));
        std::filesystem::create_directories(dir);
        const std::string name = "文章" + std::to_string(i) + (i % 5 == 0 ? ".htm" : ".txt");
        FILE* f = fopen((dir / name).c_str(), "wb");
        if (!f) continue;
        fwrite(content.data(), 1, content.size(), f);
        fclose(f);
        total += content.size();
    }
    return total;
}

// The word list of the batch benchmarks: 200 words of the articles' own prose, each replaced by itself
// with a mark; one a line in sourceWords and replacementWords, and, unless path is empty, as
// "word TAB replacement" lines of UTF-8 in the file at path (the reference script's list).
inline void MakeWordList(Text& sourceWords, Text& replacementWords, const std::filesystem::path& path = {}) {
    const TextList words = bench_article::MakeWords(bench_article::MakeRealChineseText(600000), 200);
    std::ofstream list;
    if (!path.empty()) list.open(path, std::ios::binary);
    for (const Text& w : words) {
        sourceWords += w + u"\r\n";
        replacementWords += u"【" + w + u"】\r\n";
        if (list.is_open()) list << ToUtf8(w) << '\t' << ToUtf8(u"【" + w + u"】") << '\n';
    }
}

// The batch benchmarks' four-entry group: a word-list replacement of sourceWords by
// replacementWords (one per line), a regular-expression replacement of the blanks at line ends,
// blank lines and a width conversion.
inline void AddBatchGroup(EntryList& list, const Text& sourceWords, const Text& replacementWords) {
    auto& words = AddEntry(list, kWordListReplaceType).wordListReplaceSettings;
    words.原始词 = sourceWords;
    words.替换词 = replacementWords;
    words.子分隔符 = u"没有";
    auto& regex = AddEntry(list, kReplaceType).replaceSettings;
    regex.替换引擎 = 3;
    regex.欲替换 = u"[ \\t]+(?=\\r\\n)";
    regex.全局匹配 = 1;
    AddEntry(list, kBlankLineType).blankLineSettings.空行处理 = 1;
    AddEntry(list, kConversionType).conversionSettings.转换类型 = 5;
}

// The six-step group: HTML tags removed, the four entries, and keywords from each article's top
// words inserted into its text.
inline void AddSixStepGroup(EntryList& list, const Text& sourceWords, const Text& replacementWords) {
    AddEntry(list, kWebPageType).webPageSettings.删除HTML = 1;
    AddBatchGroup(list, sourceWords, replacementWords);
    auto& keywords = AddEntry(list, kKeywordInsertType).keywordInsertSettings;
    keywords.取词自 = 2;
    keywords.插入的次数 = u"1";
    keywords.插入到正文 = 4;
}

}  // namespace bench_batch
