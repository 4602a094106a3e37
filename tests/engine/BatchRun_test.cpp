#include "engine/BatchRun.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/core/KeyState.h"
#include "base/core/PlatformHooks.h"
#include "engine/BatchTree.h"
#include "text/NumberText.h"

namespace {

const Text kRunMark = u"【已处理】";

// The window side of a batch, as the tests see it.
struct FakeHost : BatchHost {
    BatchOptions options;
    std::vector<BatchState> states;
    std::vector<Text> tips;
    std::vector<BatchSummary> summaries;
    TextList chosenFiles;  // the file dialog's answer
    Text chosenFolder;     // the folder browser's answer
    std::vector<Text> dialogStarts;
    std::function<void(Text& title)> onArticle;  // runs inside the conversion of each article
    std::function<void()> onPrepare;
    int prepared = 0, finished = 0;

    void BatchStateChanged(BatchState state) override { states.push_back(state); }
    bool PrepareRun() override {
        ++prepared;
        if (onPrepare) onPrepare();
        return true;
    }
    // When set, the articles run through it instead (it must be safe to run on several threads at
    // once), and with sideBySide on workers, several at once.
    ArticleProcessor group;
    bool sideBySide = false;
    void ProcessArticle(Text& content, Text& title, int32_t code) override {
        if (group) return group(content, title, code);
        content += kRunMark;
        if (onArticle) onArticle(title);
    }
    std::vector<ArticleProcessor> ConcurrentProcessors(int32_t count) override {
        if (!group || !sideBySide) return {};
        return std::vector<ArticleProcessor>(size_t(count), group);
    }
    void FinishRun() override { ++finished; }
    BatchOptions ReadOptions() override { return options; }
    void SetTitleTip(const Text& tip) override {
        tips.push_back(tip);
        if (onTip) onTip(tip);
    }
    std::function<void(const Text& tip)> onTip;
    TextList ChooseFiles(const Text& start) override {
        dialogStarts.push_back(start);
        return chosenFiles;
    }
    Text ChooseFolder(const Text& start) override {
        dialogStarts.push_back(start);
        return chosenFolder;
    }
    void ShowSummary(const BatchSummary& summary) override {
        summaries.push_back(summary);
        if (onSummary) onSummary();
    }
    std::function<void()> onSummary;
};

const ByteBuffer kRunSource = Utf8(u"正文");
const ByteBuffer kRunResult = Utf8(u"正文" + kRunMark);

// The relative paths of a tree's files, without their content.
std::vector<std::string> Names(const BatchTree& tree) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : tree.Files()) names.push_back(name);
    return names;
}

}  // namespace

// A dropped folder: its parent is the base folder; the summary names the result folder.
TEST(BatchRun, DroppedFolderConvertsUnderItsParent) {
    BatchTree tree;
    for (const char* name : {"today/a.txt", "today/b.htm", "today/c.doc", "today/sub/d.txt"}) tree.Put(name, kRunSource);
    FakeHost host;
    BatchRun batch(host);
    batch.StartOrStopBatch({}, {tree.Path("today/")});
    EXPECT_EQ(batch.batchBaseFolder, tree.base);
    EXPECT_EQ(Names(tree), (std::vector<std::string>{"today/a.txt", "today/b.htm", "today/c.doc", "today/sub/d.txt",
                                                     "排版结果/today/a.txt", "排版结果/today/b.htm"}));
    EXPECT_EQ(tree.Read("排版结果/today/a.txt"), kRunResult);
    EXPECT_EQ(host.states, (std::vector<BatchState>{BatchState::Initialising, BatchState::Running,
                                                    BatchState::Ending, BatchState::Idle}));
    EXPECT_EQ(host.prepared, 1);
    EXPECT_EQ(host.finished, 1);
    ASSERT_EQ(host.summaries.size(), 1u);
    const BatchSummary& s = host.summaries[0];
    EXPECT_EQ(s.converted, 2);
    EXPECT_TRUE(s.text.starts_with(u"已处理 2 个！用时 ")) << ToUtf8(s.text);
    EXPECT_TRUE(s.text.ends_with(u"\r\n确定后可以打开排版结果所在目录：" + tree.base + u"/排版结果")) << ToUtf8(s.text);
    EXPECT_EQ(s.folderToOpen, tree.base + u"/排版结果");
    EXPECT_EQ(s.boxFlags, 0x3041);
    // Files come in the filter's pattern order.
    EXPECT_EQ(host.tips, (std::vector<Text>{u"(2/1) 正在转换第 1 个。文件名：b.htm",
                                            u"(2/2) 正在转换第 2 个。文件名：a.txt", u""}));
}

// The walk: recursion by the option, the result and backup folders never walked, the filter, and
// the hidden temporary files of an interrupted write never taken for articles.
TEST(BatchRun, WalksWhatTheOptionsSay) {
    struct Case {
        bool recursive;
        const char16_t* pattern;
        std::vector<std::string> converted;
    } cases[] = {
        {false, u"*.htm|*.html|*.txt", {"a.txt"}},
        {true, u"*.htm|*.html|*.txt", {"a.txt", "sub/b.HTML"}},
        {true, u"*.*", {"a.txt", "c", "sub/b.HTML"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.recursive) + ToUtf8(c.pattern));
        BatchTree tree;
        for (const char* name : {"a.txt", "c", ".zt0a1b2c", "sub/b.HTML", "排版结果/old.txt", "原文件备份/old.txt",
                                 "sub/排版结果/old.txt"})
            tree.Put(name, kRunSource);
        FakeHost host;
        host.options.recursive = c.recursive;
        host.options.filePattern = c.pattern;
        host.chosenFolder = tree.base;
        BatchRun batch(host);
        batch.StartOrStopBatch({}, {});
        EXPECT_EQ(host.dialogStarts, std::vector<Text>{Text()});
        EXPECT_EQ(batch.rememberedFolder, tree.base);
        ASSERT_EQ(host.summaries.size(), 1u);
        EXPECT_EQ(host.summaries[0].converted, int32_t(c.converted.size()));
        for (const std::string& name : c.converted) EXPECT_EQ(tree.Read("排版结果/" + name), kRunResult) << name;
        EXPECT_EQ(tree.Read("排版结果/old.txt"), kRunSource);  // never walked, so never converted again
    }
}

// A batch that wrote nothing (its articles lie in a subfolder it does not walk) offers no result
// folder to open, since none was made.
TEST(BatchRun, NothingWrittenOffersNoFolder) {
    BatchTree tree;
    tree.Put("sub/a.txt", kRunSource);
    FakeHost host;
    host.chosenFolder = tree.base;
    BatchRun batch(host);
    batch.StartOrStopBatch({}, {});
    ASSERT_EQ(host.summaries.size(), 1u);
    const BatchSummary& s = host.summaries[0];
    EXPECT_EQ(s.converted, 0);
    EXPECT_TRUE(s.folderToOpen.empty());
    EXPECT_EQ(s.boxFlags, 0x3040);
    EXPECT_EQ(s.text.find(u"确定后可以打开"), Text::npos) << ToUtf8(s.text);
    EXPECT_EQ(Names(tree), std::vector<std::string>{"sub/a.txt"});
}

// Files chosen with Ctrl held; dropped folders and files from different parents each go under
// their own item's parent, never over themselves.
TEST(BatchRun, ChosenAndDroppedFilesFromAnywhere) {
    BatchTree tree;
    for (const char* name : {"x/one/a.txt", "y/two/b.txt", "z/c.txt", "w/d.txt"}) tree.Put(name, kRunSource);
    FakeHost host;
    BatchRun batch(host);
    batch.StartOrStopBatch({tree.Path("z/c.txt")}, {tree.Path("x/one"), tree.Path("y/two")});
    EXPECT_EQ(batch.batchBaseFolder, tree.Path("x"));
    EXPECT_EQ(host.summaries.at(0).converted, 3);
    EXPECT_EQ(tree.Read("x/排版结果/one/a.txt"), kRunResult);
    EXPECT_EQ(tree.Read("y/排版结果/two/b.txt"), kRunResult);
    EXPECT_EQ(tree.Read("z/排版结果/c.txt"), kRunResult);
    EXPECT_EQ(tree.Read("z/c.txt"), kRunSource);

    bool ctrl = true;
    ScopedPlatformHooks keys([&](PlatformHooks& h) { h.isKeyDown = [&](int32_t key) { return ctrl && key == kKeyControl; }; });
    host.chosenFiles = {tree.Path("w/d.txt")};
    batch.rememberedFolder = tree.Path("w");
    batch.StartOrStopBatch({}, {});
    EXPECT_EQ(host.dialogStarts, std::vector<Text>{tree.Path("w")});
    EXPECT_EQ(batch.batchBaseFolder, tree.Path("w"));
    EXPECT_EQ(tree.Read("w/排版结果/d.txt"), kRunResult);
    EXPECT_EQ(host.summaries.size(), 2u);
}

// A second click stops the batch after the current file; cancelled dialogs show no summary and
// leave no stop flag behind for the next batch.
TEST(BatchRun, StopsAndCancelsCleanly) {
    BatchTree tree;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) tree.Put(name, kRunSource);
    FakeHost host;
    BatchRun batch(host);
    host.onArticle = [&](Text&) { batch.StartOrStopBatch({}, {}); };  // clicked while the first file runs
    batch.StartOrStopBatch({}, {tree.base});
    EXPECT_EQ(host.states, (std::vector<BatchState>{BatchState::Initialising, BatchState::Running, BatchState::Stopping,
                                                    BatchState::Ending, BatchState::Idle}));
    ASSERT_EQ(host.summaries.size(), 1u);
    EXPECT_EQ(host.summaries[0].converted, 1);
    // The summary says that it was stopped and how many files were left.
    EXPECT_TRUE(host.summaries[0].stopped);
    EXPECT_EQ(host.summaries[0].left, 2);
    EXPECT_NE(host.summaries[0].text.find(u"\r\n批量处理已停止，还有 2 个文件没有处理"), Text::npos)
        << ToUtf8(host.summaries[0].text);
    EXPECT_EQ(batch.stopRequested.load(), 0);
    EXPECT_EQ(batch.folderWalker.CancelFlag, 0);

    // Stop clicked while the run list is prepared, then nothing to choose: no dialog, no summary.
    host.onArticle = nullptr;
    host.states.clear();
    host.onPrepare = [&] { batch.StartOrStopBatch({}, {}); };
    batch.StartOrStopBatch({}, {});
    EXPECT_TRUE(host.dialogStarts.empty());
    EXPECT_EQ(host.states.back(), BatchState::Idle);
    // The folder browser cancelled.
    host.onPrepare = nullptr;
    batch.StartOrStopBatch({}, {});
    EXPECT_EQ(host.dialogStarts.size(), 1u);
    EXPECT_EQ(host.summaries.size(), 1u);
    EXPECT_EQ(batch.stopRequested.load(), 0);
    EXPECT_EQ(batch.folderWalker.CancelFlag, 0);
    EXPECT_EQ(host.finished, host.prepared);  // every prepared run ended, cancelled ones too

    // The next batch runs in full.
    host.chosenFolder = tree.base;
    batch.StartOrStopBatch({}, {});
    ASSERT_EQ(host.summaries.size(), 2u);
    EXPECT_EQ(host.summaries[1].converted, 3);
    EXPECT_FALSE(host.summaries[1].stopped);
    EXPECT_EQ(host.summaries[1].text.find(u"停止"), Text::npos);
}

// Every file has an outcome: the summary counts converted files, names the failed ones with the
// reason, tells the skipped ones, and offers no folder when results were saved in place.
TEST(BatchRun, SummaryTellsEveryOutcome) {
    BatchTree tree;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) tree.Put(name, kRunSource);
    FakeHost host;
    host.options.saveToNewLocation = false;
    host.options.noBackup = true;
    host.onArticle = [&](Text& title) {
        if (title == u"a") (void)RemoveFile(tree.Path("b.txt"));  // gone before its turn: no tip for it
    };
    ScopedFileErrorForTests failing([](FileAccess access, const Text& path) {
        return access == FileAccess::Write && path.ends_with(u"/c.txt") ? ENOSPC : 0;
    });
    BatchRun batch(host);
    batch.StartOrStopBatch({}, {tree.base});
    ASSERT_EQ(host.summaries.size(), 1u);
    const BatchSummary& s = host.summaries[0];
    EXPECT_EQ(s.converted, 1);
    EXPECT_EQ(s.failed, 1);
    EXPECT_EQ(s.missing, 1);
    EXPECT_EQ(batch.processedCount, 1);
    const Text expectedEnd = u"\r\n失败 1 个，原文件都在原处：\r\n" + tree.Path("c.txt") +
                             u"：写入失败：磁盘空间不足\r\n跳过 1 个，文件已不存在：\r\n" + tree.Path("b.txt");
    EXPECT_TRUE(s.text.ends_with(expectedEnd)) << ToUtf8(s.text);
    EXPECT_TRUE(s.folderToOpen.empty());
    EXPECT_EQ(s.boxFlags, 0x3040);
    EXPECT_EQ(host.tips, (std::vector<Text>{u"(3/1) 正在转换第 1 个。文件名：a.txt",
                                            u"(3/3) 正在转换第 2 个。文件名：c.txt", u""}));
    EXPECT_EQ(tree.Read("a.txt"), kRunResult);
    EXPECT_EQ(tree.Read("c.txt"), kRunSource);
}

// A file name that is not UTF-8 (a GBK name from an old archive) is converted under the same bytes.
TEST(BatchRun, KeepsFileNamesThatAreNotUtf8) {
    BatchTree tree;
    const std::string gbkName = "\xB0\xA1\xB0\xA2.txt";  // "啊阿" in GBK
    const std::string folder = ToUtf8(tree.base);
    {
        FILE* f = fopen((folder + "/" + gbkName).c_str(), "wb");
        ASSERT_TRUE(f);
        fwrite(kRunSource.data(), 1, kRunSource.size(), f);
        fclose(f);
    }
    FakeHost host;
    BatchRun batch(host);
    batch.StartOrStopBatch({}, {tree.base});
    ASSERT_EQ(host.summaries.at(0).converted, 1) << ToUtf8(host.summaries[0].text);
    // The progress tip names it by its bytes, as messages do.
    EXPECT_EQ(host.tips.front(), u"(1/1) 正在转换第 1 个。文件名：<0xB0><0xA1><0xB0><0xA2>.txt");
    FILE* f = fopen((ToUtf8(tree.temp.Join()) + "/排版结果/in/" + gbkName).c_str(), "rb");
    ASSERT_TRUE(f);
    char buffer[64] = {};
    const size_t n = fread(buffer, 1, sizeof buffer, f);
    fclose(f);
    EXPECT_EQ(ByteBuffer(buffer, n), kRunResult);
}

// Articles run side by side on workers (which also write the results ahead) end up exactly as one
// at a time: same names, clash numbers in the same order, same contents, same backups.
TEST(BatchRun, SideBySideEndsAsOneAtATime) {
    // Titles of even numbers all become one title, so results clash and get numbers.
    const ArticleProcessor group = [](Text& content, Text& title, int32_t) {
        content = u"【" + title + u"】" + content + kRunMark;
        if ((title.back() - u'0') % 2 == 0) title = u"同题";
    };
    struct Case {
        const char* what;
        bool newLocation, deleteSource, noBackup;
        int32_t output;
    } cases[] = {
        {"result folder", true, false, false, 0},
        {"result folder, sources deleted without backup", true, true, true, 3},
        {"in place with backups", false, false, false, 2},
        {"in place without backups", false, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, ByteBuffer> ends[2];
        for (bool sideBySide : {false, true}) {
            BatchTree tree;
            for (int i = 0; i < 40; ++i)
                tree.Put("子" + std::to_string(i % 3) + "/文" + std::to_string(i) + (i % 4 ? ".txt" : ".htm"),
                         i % 2 ? Gbk(u"正文" + IntToText(i)) : Utf8(u"正文" + IntToText(i), i % 3 == 0));
            FakeHost host;
            host.options.recursive = true;
            host.options.saveToNewLocation = c.newLocation;
            host.options.deleteSource = c.deleteSource;
            host.options.noBackup = c.noBackup;
            host.options.outputEncoding = c.output;
            host.options.extension = u"txt";
            host.group = group;
            host.sideBySide = sideBySide;
            BatchRun batch(host);
            batch.StartOrStopBatch({}, {tree.base});
            ASSERT_EQ(host.summaries.size(), 1u);
            EXPECT_EQ(host.summaries[0].converted, 40) << ToUtf8(host.summaries[0].text);
            // Results and backups lie beside the dropped folder: the whole temporary folder counts.
            ends[sideBySide] = BatchTree::Files(tree.temp.Join());
        }
        EXPECT_GE(ends[0].size(), 40u);
        EXPECT_EQ(ends[0].size(), ends[1].size());
        for (const auto& [name, bytes] : ends[1])
            EXPECT_TRUE(ends[0].count(name) && ends[0].at(name) == bytes) << name;
    }
}

// A batch run again over the same folder replaces the results of the first (written ahead on workers,
// more than are handed to the threads that free the earlier ones at a time): when the summary comes,
// every result holds its new bytes whole and no temporary file is left; a result's permission bits
// stay its own; once the batch goes, so has every descriptor of a replaced file.
TEST(BatchRun, RunAgainReplacesEveryResultBeforeItsSummary) {
    const auto openDescriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
    };
    const auto before = openDescriptors();
    BatchTree tree;
    constexpr int kFiles = 300;
    for (int i = 0; i < kFiles; ++i) tree.Put("today/文" + std::to_string(i) + ".txt", kRunSource);
    const auto mode = [&](const char* name) {
        struct stat st {};
        return ::stat(ToUtf8(tree.Path(name)).c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    for (const Text round : {u"一", u"二"}) {
        SCOPED_TRACE(ToUtf8(round));
        FakeHost host;
        host.group = [&](Text& content, Text&, int32_t) { content += round; };
        host.sideBySide = true;
        int checked = 0;
        host.onSummary = [&] {
            int results = 0, temporaries = 0;
            for (const auto& [name, bytes] : tree.Files()) {
                temporaries += IsTemporaryFileName(ToText(name.substr(name.rfind('/') + 1)));
                results += name.rfind("排版结果/today/", 0) == 0 && bytes == Utf8(u"正文" + round);
            }
            EXPECT_EQ(results, kFiles);
            EXPECT_EQ(temporaries, 0);
            ++checked;
        };
        {
            BatchRun batch(host);
            batch.StartOrStopBatch({}, {tree.Path("today")});
        }
        EXPECT_EQ(checked, 1);
        EXPECT_EQ(host.summaries.at(0).converted, kFiles);
        EXPECT_EQ(openDescriptors(), before);
        // The second run keeps the bits of a result the user changed, and those of the others.
        if (round == Text(u"一")) ::chmod(ToUtf8(tree.Path("排版结果/today/文7.txt")).c_str(), 0600);
    }
    EXPECT_EQ(mode("排版结果/today/文7.txt"), 0600u);
    EXPECT_EQ(mode("排版结果/today/文8.txt"), mode("today/文8.txt") & 0666);
}

// Results written ahead that are not used (a stop, options changed meanwhile) go again: no temporary
// file is left, and every result follows the options of its own turn.
TEST(BatchRun, ResultsWrittenAheadThatGoUnusedLeaveNothing) {
    auto temporaries = [](const BatchTree& tree) {
        int n = 0;
        for (const auto& [name, bytes] : tree.Files())
            n += IsTemporaryFileName(ToText(name.substr(name.rfind('/') + 1)));
        return n;
    };
    {
        SCOPED_TRACE("stopped at the third file, in place");
        BatchTree tree;
        for (int i = 0; i < 30; ++i) tree.Put("文" + std::to_string(i) + ".txt", kRunSource);
        FakeHost host;
        host.group = [](Text& content, Text&, int32_t) { content += kRunMark; };
        host.sideBySide = true;
        host.options.saveToNewLocation = false;
        BatchRun batch(host);
        host.onTip = [&](const Text&) {
            if (host.tips.size() == 3) batch.RequestStop();
        };
        batch.StartOrStopBatch({}, {tree.base});
        ASSERT_EQ(host.summaries.size(), 1u);
        EXPECT_EQ(host.summaries[0].converted, 3);
        EXPECT_EQ(temporaries(tree), 0);
        int results = 0, sources = 0;
        for (const auto& [name, bytes] : tree.Files()) {
            results += bytes == kRunResult;
            sources += bytes == kRunSource;
        }
        EXPECT_EQ(results, 3);
        EXPECT_EQ(sources, 27);
    }
    {
        SCOPED_TRACE("options changed before the first file");
        BatchTree tree;
        for (int i = 0; i < 30; ++i) tree.Put("文" + std::to_string(i) + ".txt", kRunSource);
        FakeHost host;
        host.group = [](Text& content, Text&, int32_t) { content += kRunMark; };
        host.sideBySide = true;
        host.onTip = [&](const Text&) {
            if (host.tips.size() != 1) return;
            host.options.saveToNewLocation = false;
            host.options.outputEncoding = 3;
            host.options.bomMode = 1;
        };
        BatchRun batch(host);
        batch.StartOrStopBatch({}, {tree.base});
        ASSERT_EQ(host.summaries.size(), 1u);
        EXPECT_EQ(host.summaries[0].converted, 30);
        EXPECT_EQ(temporaries(tree), 0);
        for (int i = 0; i < 30; ++i) {
            const std::string name = "文" + std::to_string(i) + ".txt";
            EXPECT_TRUE(tree.Read(name) == Utf16Le(u"正文" + kRunMark)) << name;
            ByteBuffer backup;
            (void)ReadWholeFile(tree.temp.Join("原文件备份/in/" + name), backup);
            EXPECT_TRUE(backup == kRunSource) << name;
        }
    }
}

// Files too large for the workers' memory to hold several at once still all convert, one by one.
TEST(BatchRun, LargeFilesTakeTheirTurnSideBySide) {
    BatchTree tree;
    const ByteBuffer large(17u << 20, 'a');  // more than the memory the workers may use ahead
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) tree.Put(name, large);
    tree.Put("d.txt", kRunSource);
    FakeHost host;
    host.group = [](Text& content, Text&, int32_t) { content += kRunMark; };
    host.sideBySide = true;
    BatchRun batch(host);
    batch.StartOrStopBatch({}, {tree.base});
    ASSERT_EQ(host.summaries.size(), 1u);
    EXPECT_EQ(host.summaries[0].converted, 4);
    ByteBuffer result;
    (void)ReadWholeFile(tree.temp.Join("排版结果/in/c.txt"), result);
    EXPECT_EQ(result.size(), large.size() + Gbk(kRunMark).size());  // plain ASCII reads as ANSI
}
