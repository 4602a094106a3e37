// Runs one keyword tool over UTF-8 files in a fresh process and writes the result as UTF-8, so that
// scripts/bench-keyword-tools.sh can time it beside the commands a user would otherwise run.
//
//   KeywordToolsOnce product GROUP1 GROUP2 GROUP3 OUT   every combination, "-" between keywords
//   KeywordToolsOnce dedupe LINES OUT                   the first occurrence of each line
//   KeywordToolsOnce filter LINES KEYWORDS OUT          the lines holding none of the keywords
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

#include "base/core/Files.h"
#include "functions/KeywordTools.h"

namespace {

bool ReadUtf8(const char* path, Text& text) {
    ByteBuffer bytes;
    if (!ReadWholeFile(ToText(path), bytes)) return false;
    text = ToText(bytes);
    return true;
}

// Line breaks as the tool windows' editors give them: CR LF. Copies the runs between LFs whole.
Text WithCrLf(const Text& text) {
    Text out;
    out.reserve(text.size() + text.size() / 16);
    size_t start = 0;
    for (size_t lf = text.find(u'\n'); lf != Text::npos; lf = text.find(u'\n', lf + 1)) {
        if (lf > 0 && text[lf - 1] == u'\r') continue;
        out.append(text, start, lf - start);
        out += u'\r';
        start = lf;
    }
    out.append(text, start, Text::npos);
    return out;
}

// The time of the tool itself, without start-up and file reading, on standard error.
struct ToolTimer {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    ~ToolTimer() {
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        std::fprintf(stderr, "tool: %.1f ms\n", us.count() / 1000.0);
    }
};

int Write(const char* path, const Text& text) {
    const Utf8Text bytes = ToUtf8(text);
    return WriteFileAtomically(ToText(path), bytes.data(), bytes.size()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    Text a, b, c;
    if (mode == "product" && argc == 6 && ReadUtf8(argv[2], a) && ReadUtf8(argv[3], b) && ReadUtf8(argv[4], c)) {
        Text out;
        {
            ToolTimer timer;
            CombineByTraversal(CollectKeywordGroups({a, b, c}, false), {u"-"}, out);
        }
        return Write(argv[5], out);
    }
    if (mode == "dedupe" && argc == 4 && ReadUtf8(argv[2], a)) {
        a = WithCrLf(a);
        {
            ToolTimer timer;
            DedupeResultLines(a);
        }
        return Write(argv[3], a);
    }
    if (mode == "filter" && argc == 5 && ReadUtf8(argv[2], a) && ReadUtf8(argv[3], b)) {
        a = WithCrLf(a), b = WithCrLf(b);
        Text kept;
        {
            ToolTimer timer;
            kept = FilterLinesByKeywords(std::move(a), b, Text(), kLineFilterDelete);
        }
        return Write(argv[4], kept);
    }
    std::fprintf(stderr, "usage: %s product G1 G2 G3 OUT | dedupe LINES OUT | filter LINES KEYWORDS OUT\n", argv[0]);
    return 2;
}
