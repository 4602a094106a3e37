// A tree of real-sized articles for the batch benchmarks: 5-50 KB each, half GBK and half UTF-8,
// text from the Chinese Debian FAQ (see BenchArticle.h), in twenty folders.
#pragma once

#include <filesystem>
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

}  // namespace bench_batch
