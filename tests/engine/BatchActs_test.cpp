// A batch acts on the file it read: a newer file saved under an article's name (by an editor that
// renames a new file over it, or one that writes the same file again) while the batch works on it is
// never removed or replaced, and the summary names the article.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/core/NativePath.h"
#include "engine/BatchRun.h"
#include "engine/BatchTree.h"

namespace {

struct ActHost : BatchHost {
    BatchOptions options;
    std::vector<BatchSummary> summaries;
    std::function<void(Text& content, Text& title)> group = [](Text& content, Text&) { content += u"【改】"; };
    void ProcessArticle(Text& content, Text& title, int32_t) override { group(content, title); }
    BatchOptions ReadOptions() override { return options; }
    void ShowSummary(const BatchSummary& summary) override { summaries.push_back(summary); }
};

// Another program's save: a new file renamed over the name, or the same file written again.
void SaveByRename(const Text& path, const ByteBuffer& bytes) {
    const std::string native = PathToNative(path);
    const std::string temporary = native + ".saving";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    ::close(fd);
    ASSERT_EQ(std::rename(temporary.c_str(), native.c_str()), 0);
}
void RewriteInPlace(const Text& path, const ByteBuffer& bytes) {
    const int fd = ::open(PathToNative(path).c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    ::close(fd);
}

struct Mode {
    const char* name;
    BatchOptions options;
    bool renamed;       // the result gets another name than its source ("b.txt")
    const char* left;   // what the summary says was left undone
    std::map<std::string, std::string> kept;  // besides "a.txt" (the newer file): what else is there
};

std::vector<Mode> Modes() {
    return {
        {"result folder, source deleted, backup", SavingOptions(true, true, false), false, "未删除",
         {{"排版结果/a.txt", "正文【改】"}, {"原文件备份/a.txt", "正文"}}},
        {"result folder, source deleted, no backup", SavingOptions(true, true, true), false, "未删除",
         {{"排版结果/a.txt", "正文【改】"}}},
        {"in place, backup", SavingOptions(false, false, false), false, "未替换", {{"原文件备份/a.txt", "正文"}}},
        {"in place, no backup", SavingOptions(false, false, true), false, "未替换", {}},
        {"in place under a new name, backup", SavingOptions(false, false, false), true, "未删除",
         {{"b.txt", "正文【改】"}, {"原文件备份/a.txt", "正文"}}},
    };
}

}  // namespace

// The save lands at the last moment before the act on the name (the move aside or the exchange), and,
// as a second test, just before the result is put in place.
TEST(BatchActs, ANewerFileSavedAtTheActIsNeverLost) {
    const ByteBuffer newer = Utf8(u"另一个窗口保存的新内容");
    for (const bool atTheAct : {false, true}) {
        for (const bool byRename : {true, false}) {
            for (const Mode& mode : Modes()) {
                SCOPED_TRACE(std::string(mode.name) + (byRename ? ", saved by rename" : ", written in place") +
                             (atTheAct ? ", at the act" : ", as the result is placed"));
                BatchTree tree;
                tree.Put("a.txt", Utf8(u"正文"));
                const Text article = tree.Path("a.txt");
                bool saved = false;
                const auto save = [&] {
                    if (saved) return;
                    saved = true;
                    if (byRename)
                        SaveByRename(article, newer);
                    else
                        RewriteInPlace(article, newer);
                };
                SetSourceActHookForTests([&](const Text& source) {
                    if (atTheAct && source == article) save();
                });
                ScopedFileErrorForTests seam([&](FileAccess access, const Text&) {
                    if (!atTheAct && access == FileAccess::Place) save();
                    return 0;
                });
                ActHost host;
                host.options = mode.options;
                if (mode.renamed) host.group = [](Text& content, Text& title) { content += u"【改】", title = u"b"; };
                BatchRun batch(host);
                batch.StartOrStopBatch({article}, {});
                SetSourceActHookForTests(nullptr);
                EXPECT_TRUE(saved);

                // The newer file is where it was saved, and nothing else of the article's is anywhere
                // but what the mode keeps: a result already written, a backup of the file read (none
                // where the file read is the newer one, written in place).
                std::map<std::string, ByteBuffer> expected{{"a.txt", newer}};
                for (const auto& [name, text] : mode.kept)
                    if (byRename || name.find("原文件备份") == std::string::npos) expected[name] = Utf8(ToText(text));
                EXPECT_EQ(tree.Files(), expected);
                ASSERT_EQ(host.summaries.size(), 1u);
                const BatchSummary& s = host.summaries[0];
                EXPECT_EQ(s.converted, 0);
                EXPECT_EQ(s.failures.size(), 1u);
                if (!s.failures.empty()) {
                    EXPECT_EQ(s.failures[0].kind, FileOutcome::Changed);
                }
                const Text why = Text(byRename ? u"读取后被另一个文件替换了，" : u"读取后被改写了，") + ToText(mode.left);
                EXPECT_NE(s.text.find(article + u"："), Text::npos) << ToUtf8(s.text);
                EXPECT_NE(s.text.find(why), Text::npos) << ToUtf8(s.text);
            }
        }
    }
}

// An article written again while its function group runs (read at its turn, so never compared when
// read ahead) is seen before anything is written: it stays as the newer text and is named.
TEST(BatchActs, AnArticleWrittenWhileItIsProcessedStaysAsWritten) {
    const ByteBuffer newer = Utf8(u"处理期间写入的新内容，长一些");
    for (const bool byRename : {true, false}) {
        for (const Mode& mode : Modes()) {
            SCOPED_TRACE(std::string(mode.name) + (byRename ? ", saved by rename" : ", written in place"));
            BatchTree tree;
            tree.Put("a.txt", Utf8(u"正文"));
            const Text article = tree.Path("a.txt");
            ActHost host;
            host.options = mode.options;
            host.group = [&](Text& content, Text& title) {
                content += u"【改】";
                if (mode.renamed) title = u"b";
                if (byRename)
                    SaveByRename(article, newer);
                else
                    RewriteInPlace(article, newer);
            };
            BatchRun batch(host);
            batch.StartOrStopBatch({article}, {});
            EXPECT_EQ(tree.Files(), (std::map<std::string, ByteBuffer>{{"a.txt", newer}}));
            ASSERT_EQ(host.summaries.size(), 1u);
            const Text why = Text(byRename ? u"读取后被另一个文件替换了，" : u"读取后被改写了，") + ToText(mode.left);
            EXPECT_EQ(host.summaries[0].failures.size(), 1u);
            if (!host.summaries[0].failures.empty()) {
                EXPECT_EQ(host.summaries[0].failures[0].Reason(), why);
            }
        }
    }
}
