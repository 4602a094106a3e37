// The article reader over a corpus made from this machine's own files at test time
// (tools/reader-corpus/make-corpus.py): real texts in every encoding the reader takes, one line and
// many, texts with stray NUL bytes, and real binaries. A batch in place (no result folder, no backup)
// whose group changes nothing gives every file back byte for byte or leaves it untouched and names it;
// with line breaks corrected, only line breaks differ: the result is the file with its line breaks made
// CR LF in the encoding it was made in. The test prints the counts per kind, and the encodings the
// reader took the files it converted for.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "engine/ArticleReader.h"
#include "engine/BatchRun.h"
#include "engine/BatchTree.h"
#include "support/SourceDir.h"
#include "text/Encoding.h"
#include "text/TextHelpers.h"

namespace {

struct UnchangingHost : BatchHost {
    BatchOptions options;
    std::vector<BatchSummary> summaries;
    BatchOptions ReadOptions() override { return options; }
    void ShowSummary(const BatchSummary& summary) override { summaries.push_back(summary); }
};

// The charset (ICU's name) a corpus file was made in, by its kind (folder) and name; nullptr for a
// binary.
const char* MadeIn(const std::string& kind, const std::string& name) {
    if (kind == "stray-nul") return name.rfind("gbk-", 0) == 0 ? "windows-936" : "UTF-8";
    if (kind == "logs" || kind == "data") return "UTF-8";
    if (kind.rfind("text-", 0) != 0 && kind.rfind("line-", 0) != 0) return nullptr;
    for (const auto& [part, charset] : {std::pair{"utf16le", "UTF-16LE"},
                                        {"utf16be", "UTF-16BE"},
                                        {"utf32le", "UTF-32LE"},
                                        {"gb18030", "gb18030"},
                                        {"gbk", "windows-936"},
                                        {"big5", "windows-950"}})
        if (kind.find(part) != std::string::npos) return charset;
    return "UTF-8";
}

// The bytes with their line breaks made CR LF in the charset they were made in, the mark the kind
// gives them kept; empty when they do not decode.
ByteBuffer WithCrLf(const ByteBuffer& bytes, const std::string& kind, const char* charset) {
    size_t mark = 0;
    if (kind.find("bom") != std::string::npos)
        mark = std::string_view(charset) == "UTF-8" ? 3 : std::string_view(charset) == "UTF-32LE" ? 4 : 2;
    Text text;
    if (!DecodeCharset(std::string_view(bytes).substr(mark), charset, text)) return {};
    NormalizeLineBreaks(text, u"\r\n");
    ByteBuffer out;
    if (!EncodeCharset(text, charset, out)) return {};
    return bytes.substr(0, mark) + out;
}
struct KindCounts {
    int files = 0, converted = 0, notText = 0, otherSkip = 0, failed = 0, changed = 0;
    std::map<std::string, int> readAs;
};

}  // namespace

TEST(ReaderCorpus, ABatchThatChangesNothingGivesEveryFileBack) {
    if (!std::filesystem::exists("/usr/bin/python3"))
        GTEST_SKIP() << "the corpus is made with /usr/bin/python3, which is not installed";
    TempFolder scratch;
    const std::filesystem::path corpus = scratch.path / "corpus";
    // Five files of each kind keep the test short; ZT_CORPUS_PER_KIND asks for more.
    const char* perKind = std::getenv("ZT_CORPUS_PER_KIND");
    const std::string command = "PER_KIND=" + std::string(perKind ? perKind : "5") + " /usr/bin/python3 '" +
                                TestSourceDir() + "/tools/reader-corpus/make-corpus.py' '" + corpus.string() +
                                "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const auto original = BatchTree::Files(ToText(corpus.string()));
    if (original.empty())
        GTEST_SKIP() << "this machine has none of the corpus's inputs (manual pages, logs, binaries)";

    for (const bool lineBreaks : {false, true}) {
        BatchTree tree;
        for (const auto& [relative, bytes] : original) tree.Put(relative, bytes);
        UnchangingHost host;
        host.options.saveToNewLocation = false;
        host.options.noBackup = true;
        host.options.recursive = true;
        host.options.normalizeLineBreaks = lineBreaks;
        BatchRun batch(host);
        batch.StartOrStopBatch({}, {tree.base});
        ASSERT_EQ(host.summaries.size(), 1u);
        const BatchSummary& s = host.summaries[0];
        std::map<Text, const FileOutcome*> outcomes;
        for (const FileOutcome& f : s.skipped) outcomes[f.source] = &f;
        for (const FileOutcome& f : s.failures) outcomes[f.source] = &f;

        std::map<std::string, KindCounts> kinds;
        int changed = 0;
        for (const auto& [relative, bytes] : original) {
            const std::string kind = relative.substr(0, relative.find('/'));
            const std::string name = relative.substr(relative.find('/') + 1);
            KindCounts& k = kinds[kind];
            ++k.files;
            const ByteBuffer after = tree.Read(relative);
            const auto found = outcomes.find(tree.Path(relative));
            bool same = after == bytes;
            if (found == outcomes.end()) {
                ++k.converted;
                // Converted: byte for byte, or with line breaks corrected only they differ in the
                // encoding the file was made in. A binary taken for text has no such encoding.
                if (const char* made = MadeIn(kind, name); lineBreaks && !same && made)
                    same = WithCrLf(bytes, kind, made) == after;
            } else if (found->second->kind == FileOutcome::NotText) {
                ++k.notText;
            } else if (found->second->Skipped()) {
                ++k.otherSkip;
            } else {
                ++k.failed;
            }
            if (!same) {
                ++k.changed;
                ++changed;
                ADD_FAILURE() << relative << " changed (line breaks " << lineBreaks << "): " << bytes.size()
                              << " -> " << after.size() << " bytes";
            }
        }
        // The encodings the reader took, per kind, for the table.
        BatchTree probe;
        BatchOptions read;
        read.normalizeLineBreaks = false;
        for (const auto& [relative, bytes] : original) {
            if (outcomes.count(tree.Path(relative))) continue;
            probe.Put("a.txt", bytes);
            ++kinds[relative.substr(0, relative.find('/'))]
                  .readAs[ToUtf8(ReadArticle(probe.Path("a.txt"), read).encodingName)];
        }
        std::printf("\n自动矫正换行 %s: %d files, %d converted, %d skipped, %d failed, %d changed\n",
                    lineBreaks ? "on" : "off", int(original.size()), s.converted, int(s.skipped.size()),
                    s.failed, changed);
        std::printf("%-26s %5s %9s %8s %10s %6s %7s  %s\n", "kind", "files", "converted", "not text",
                    "other skip", "failed", "changed", "read as");
        for (const auto& [kind, k] : kinds) {
            std::string readAs;
            for (const auto& [n, count] : k.readAs)
                readAs += (readAs.empty() ? "" : ", ") + n + " " + std::to_string(count);
            std::printf("%-26s %5d %9d %8d %10d %6d %7d  %s\n", kind.c_str(), k.files, k.converted, k.notText,
                        k.otherSkip, k.failed, k.changed, readAs.c_str());
        }
        for (const FileOutcome& f : s.failures)
            std::printf("failed: %s: %s\n", ToUtf8(f.source).c_str(), ToUtf8(f.Reason()).c_str());
        EXPECT_EQ(changed, 0);
    }
}
