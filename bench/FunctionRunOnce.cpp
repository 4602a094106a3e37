// Runs one function group over one UTF-8 article in a fresh process and writes the result as UTF-8,
// so that scripts/bench-functions.sh can time it beside a Python script and the opencc command
// doing the same work. Prints to standard error how long the run took in process: for s2t and t2s the
// first conversion of the process (one character: the tables made ready) and then the whole article.
//
//   FunctionRunOnce MODE ARTICLE PAIRS OUT
//     MODE  pairs        replace engine 0, the pairs one a line, each on the result of the ones before
//           pairs-fast   the same in fast mode (all pairs found in the unchanged article)
//           regex        replace engine 2: one expression, the finds as an alternation, each hit
//                        wrapped in 【】
//           whole        one entry of replace engine 5 per pair
//           s2t, t2s     conversion to traditional or simplified Chinese (PAIRS unused)
//     PAIRS lines "find TAB replacement" (UTF-8)
#include <chrono>
#include <cstdio>
#include <cstring>

#include "base/core/Files.h"
#include "BenchEntries.h"
#include "engine/RunEngine.h"
#include "functions/ConversionFunction.h"
#include "text/ScriptRegex.h"

namespace {

bool ReadUtf8(const char* path, Text& text) {
    ByteBuffer bytes;
    if (!ReadWholeFile(ToText(path), bytes)) return false;
    text = ToText(bytes);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s pairs|pairs-fast|regex|whole|s2t|t2s ARTICLE PAIRS OUT\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    Text article, pairText;
    if (!ReadUtf8(argv[2], article) || (mode != "s2t" && mode != "t2s" && !ReadUtf8(argv[3], pairText))) {
        std::fprintf(stderr, "cannot read the input\n");
        return 1;
    }
    TextArray finds, replacements;
    for (const Text& line : TextSplitChars(pairText, u"\r\n", false, true)) {
        const size_t tab = line.find(u'\t');
        if (tab == Text::npos) continue;
        finds.push_back(line.substr(0, tab));
        replacements.push_back(line.substr(tab + 1));
    }

    EngineHost host;
    RunEngine engine(host);
    EntryList list;
    if (mode == "pairs" || mode == "pairs-fast") {
        auto& s = AddEntry(list, kReplaceType).replaceSettings;
        s.分隔符号 = u"\\n";
        for (size_t i = 0; i < finds.size(); ++i) {
            s.欲替换 += (i ? u"\r\n" : u"") + finds[i];
            s.替换成 += (i ? u"\r\n" : u"") + replacements[i];
        }
        s.极速模式 = mode == "pairs-fast";
    } else if (mode == "regex") {
        auto& s = AddEntry(list, kReplaceType).replaceSettings;
        s.替换引擎 = 2;
        for (size_t i = 0; i < finds.size(); ++i) s.欲替换 += (i ? u"|" : u"") + EscapeRegexSpecialChars(finds[i], 0);
        s.替换成 = u"【$&】";
        s.全局匹配 = 1;
    } else if (mode == "whole") {
        for (size_t i = 0; i < finds.size(); ++i) {
            auto& s = AddEntry(list, kReplaceType).replaceSettings;
            s.替换引擎 = 5;
            s.欲替换 = finds[i];
            s.替换成 = replacements[i];
        }
    } else if (mode == "s2t" || mode == "t2s") {
        AddEntry(list, kConversionType).conversionSettings.转换类型 = mode == "s2t" ? 0 : 1;
    } else {
        std::fprintf(stderr, "unknown mode %s\n", argv[1]);
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    Text title;
    const Clock::time_point start = Clock::now();
    if (mode == "s2t" || mode == "t2s") {
        Text one = u"发";
        ConvertChineseScript(one, mode == "s2t");
    }
    const Clock::time_point firstDone = Clock::now();
    engine.PreparePass(list);
    engine.ApplyPass(list, article, title, 1, -1);
    const Clock::time_point end = Clock::now();
    std::fprintf(stderr, "in process: first call %.3f ms, article %.3f ms, together %.3f ms\n", ms(firstDone - start),
                 ms(end - firstDone), ms(end - start));
    for (const Text& problem : engine.functionErrors) std::fprintf(stderr, "%s\n", ToUtf8(problem).c_str());
    const Utf8Text out = ToUtf8(article);
    return WriteFileAtomically(ToText(argv[4]), out.data(), out.size()) ? 0 : 1;
}
