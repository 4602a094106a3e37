// The built-in simplified/traditional tables against their sources: regenerating them gives the
// committed file, and real Chinese text converts as OpenCC's own library converts it.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#ifdef ZT_HAVE_OPENCC
#include <opencc/SimpleConverter.hpp>
#endif

#include "functions/ConversionFunction.h"
#include "support/SourceDir.h"

namespace {

namespace fs = std::filesystem;

// The standard output of a shell command, and its exit status.
std::string CommandOutput(const std::string& command, int& status) {
    std::string output;
    status = -1;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    status = pclose(pipe);
    return output;
}

TEST(ChineseScriptData, RegeneratingGivesTheCommittedFiles) {
    const std::string script = TestSourceDir() + "/tools/script-data/generate.py";
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "/usr/bin/python3 is not installed";
    ASSERT_TRUE(fs::exists(script)) << script;
    int status = 0;
    const std::string output = CommandOutput("/usr/bin/python3 '" + script + "' --verify 2>&1", status);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    // 77: the dictionaries or opencc_dict are not installed, or are other versions than the data was made
    // from.
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
}

#ifdef ZT_HAVE_OPENCC

// About `bytes` bytes of the manual pages of one language (UTF-8), through the system's gzip.
std::string ManualPages(const char* language, size_t bytes) {
    std::vector<fs::path> pages;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path("/usr/share/man") / language / "man1", ec))
        if (e.path().string().ends_with(".1.gz")) pages.push_back(e.path());
    std::sort(pages.begin(), pages.end());
    std::string command = "gzip -dc";
    for (size_t i = 0; i < pages.size() && i < 120; ++i) command += " '" + pages[i].string() + "'";
    int status = 0;
    std::string text = pages.empty() ? std::string() : CommandOutput(command + " 2>/dev/null", status);
    size_t end = std::min(bytes, text.size());
    while (end > 0 && end < text.size() && (uint8_t(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

// The same characters in another order: pieces of one to four characters taken from anywhere, so that
// phrases meet in every way (a phrase inside, across or at the end of another).
std::string Shuffled(const std::string& utf8, size_t characters) {
    const Text source = ToText(utf8);
    std::vector<size_t> starts;  // where each character begins
    for (size_t i = 0; i < source.size(); ++i)
        if (source[i] < 0xDC00 || source[i] > 0xDFFF) starts.push_back(i);
    starts.push_back(source.size());
    Text out;
    std::mt19937 random(45);
    for (size_t taken = 0; taken < characters && starts.size() > 5; taken += 4) {
        const size_t at = random() % (starts.size() - 5), length = 1 + random() % 4;
        for (char16_t c : source.substr(starts[at], starts[at + length] - starts[at]))
            if (c != u'\n') out += c;
        if (random() % 16 == 0) out += u'\n';
    }
    return ToUtf8(out);
}

std::vector<Text> LinesOf(const Text& text) {
    std::vector<Text> lines(1);
    for (char16_t c : text) {
        if (c == u'\n')
            lines.emplace_back();
        else
            lines.back().push_back(c);
    }
    return lines;
}

// Line by line, every line whose reference result keeps its length in code units must be the same;
// a line the reference lengthens or shortens (a candidate of another length, which the program does
// not take) must keep its length. Returns how many lines the reference changed in length.
size_t ExpectSameAsReference(const std::string& utf8, bool toTraditional, const char* what) {
    const opencc::SimpleConverter reference(std::string("/usr/share/opencc/") +
                                            (toTraditional ? "s2t.json" : "t2s.json"));
    const Text source = ToText(utf8);
    Text converted = source;
    EXPECT_TRUE(ConvertChineseScript(converted, toTraditional));
    const std::vector<Text> sources = LinesOf(source), expected = LinesOf(ToText(reference.Convert(utf8))),
                            actual = LinesOf(converted);
    EXPECT_EQ(expected.size(), sources.size()) << what;
    EXPECT_EQ(actual.size(), sources.size()) << what;
    size_t differing = 0, lengthChanged = 0;
    for (size_t i = 0; i < sources.size() && i < expected.size() && i < actual.size(); ++i) {
        if (expected[i].size() != sources[i].size()) {
            ++lengthChanged;
            EXPECT_EQ(actual[i].size(), sources[i].size()) << what << ": " << ToUtf8(sources[i]);
        } else if (actual[i] != expected[i] && ++differing <= 5) {
            ADD_FAILURE() << what << " line " << i + 1 << "\n  source:   " << ToUtf8(sources[i])
                          << "\n  expected: " << ToUtf8(expected[i]) << "\n  actual:   " << ToUtf8(actual[i]);
        }
    }
    EXPECT_EQ(differing, 0u) << what << ": lines unlike the reference";
    return lengthChanged;
}

TEST(ChineseScriptReference, RealTextConvertsAsTheLibraryConvertsIt) {
    // Whole characters only (ManualPages cuts before a character it would split): the library reads
    // on past the end of a text that ends in part of one.
    const std::string simplified = ManualPages("zh_CN", 300000), traditional = ManualPages("zh_TW", 300000);
    if (simplified.size() < 100000 || traditional.size() < 100000)
        GTEST_SKIP() << "the Chinese manual pages (manpages-zh) are not installed";
    if (!fs::exists("/usr/share/opencc/s2t.json"))
        GTEST_SKIP() << "OpenCC's data (libopencc-data) is not installed";
    const struct {
        const char* what;
        std::string text;
        bool toTraditional;
    } cases[] = {
        {"simplified pages to traditional", simplified, true},
        {"traditional pages to simplified", traditional, false},
        {"traditional pages to traditional", ManualPages("zh_TW", 100000), true},
        {"simplified pages to simplified", ManualPages("zh_CN", 100000), false},
        {"shuffled simplified to traditional", Shuffled(simplified, 100000), true},
        {"shuffled traditional to simplified", Shuffled(traditional, 100000), false},
    };
    for (const auto& c : cases) {
        const size_t lines = std::count(c.text.begin(), c.text.end(), '\n');
        // Candidates of another length are rare in real text: nearly every line is compared.
        EXPECT_LT(ExpectSameAsReference(c.text, c.toTraditional, c.what), lines / 200 + 1) << c.what;
    }
}

#endif  // ZT_HAVE_OPENCC

}  // namespace
