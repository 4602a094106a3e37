// A batch whose group carries something from one article to the next (line insertion with keywords in
// turn, paragraph numbers that go on) runs as a pipeline on workers: its results are byte for byte
// those of a run one article at a time, also with a file that fails and one that is no text, and a
// stop halfway leaves every source whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>

#include "FakeEngineHost.h"
#include "base/core/SafeWrite.h"
#include "engine/ArticleReader.h"
#include "engine/BatchTree.h"
#include "engine/EngineBatchHost.h"
#include "support/EventWait.h"
#include "support/SanitizerRounds.h"

namespace {

// The group: side by side, in turn, side by side, in turn, side by side.
void BuildGroup(RunEngine& engine) {
    rg_PaiBanGongNeng regex = MakeEntry(kReplaceType, u"行尾空白");
    regex.replaceSettings.替换引擎 = 3;
    regex.replaceSettings.欲替换 = u"[ \\t]+(?=\\r\\n)";
    regex.replaceSettings.全局匹配 = 1;
    rg_PaiBanGongNeng lines = MakeEntry(kLineInsertType, u"轮流插入");
    lines.lineInsertSettings.行首内容 = u"【#关键词#】";
    lines.lineInsertSettings.行尾内容 = u"（#数字编号#）";
    lines.lineInsertSettings.关键词 = u"甲\r\n乙\r\n丙\r\n丁\r\n戊";
    lines.lineInsertSettings.关键词每次更换 = 1;
    lines.lineInsertSettings.仅限非空行 = 1;
    rg_PaiBanGongNeng blank = MakeEntry(kBlankLineType, u"删空行");
    blank.blankLineSettings.空行处理 = 1;
    rg_PaiBanGongNeng numbers = MakeEntry(kParagraphType, u"段落序号");
    numbers.paragraphSettings.重置段落序号 = 1;
    numbers.paragraphSettings.删除行序再添加 = 1;
    rg_PaiBanGongNeng width = MakeEntry(kConversionType, u"到半角");
    width.conversionSettings.转换类型 = 5;
    for (rg_PaiBanGongNeng* e : {&regex, &lines, &blank, &numbers, &width}) engine.entryList.Add(*e);
}

// The tree every run starts from: articles in two folders, half GBK, half UTF-8, one that makes the
// group fail, one that is no text, and some slow ones among the fast.
void FillTree(const BatchTree& tree) {
    for (int i = 0; i < 48; ++i) {
        Text text;
        for (int line = 0; line < 3 + i % 5; ++line)
            text += u"第" + IntToText(i) + u"篇第" + IntToText(line) + u"段，全角ＡＢＣ文字。  \r\n\r\n";
        if (i == 17) text += u"坏";
        if (i % 7 == 1) text += u"慢";
        const std::string name = (i % 3 == 0 ? "子/" : "") + std::to_string(i) + ".txt";
        tree.Put(name, i % 2 ? Gbk(text) : Utf8(text));
    }
    tree.Put("子/零.txt", ByteBuffer("ab\0\x01\x02" "cd", 7));
}

struct Host : EngineBatchHost {
    using EngineBatchHost::EngineBatchHost;
    bool oneAtATime = false;
    std::function<void()> onFile;
    std::vector<BatchSummary> summaries;
    int32_t workersAskedFor = -1;
    ArticlePipeline BatchPipeline(int32_t count) override {
        workersAskedFor = count;
        return oneAtATime ? ArticlePipeline{} : EngineBatchHost::BatchPipeline(count);
    }
    void SetTitleTip(const Text& tip) override {
        EngineBatchHost::SetTitleTip(tip);
        if (!tip.empty() && onFile) onFile();
    }
    void ShowSummary(const BatchSummary& summary) override { summaries.push_back(summary); }
};

struct BatchResult {
    std::map<std::string, ByteBuffer> files;  // relative to the batch's base folder
    BatchSummary summary;
    bool inTurnOnWorker = false;  // the entry in turn ran on a thread other than the batch's
    int32_t workersAskedFor = -1;
};

// What a batch does at a file's turn (counted from 1), before the file is converted.
using AtFile = std::function<void(int file, BatchRun& batch, BatchOptions& options, const BatchTree& tree)>;

// One batch over a fresh tree.
BatchResult RunBatch(bool oneAtATime, const BatchOptions& options, const AtFile& atFile = nullptr) {
    BatchTree tree;
    FillTree(tree);
    FakeEngineHost engineHost;
    RunEngine engine(engineHost);
    BuildGroup(engine);
    engineHost.ShowGroup(engine.entryList);
    engineHost.SetMode(RunMode::FunctionGroup);

    BatchResult run;
    std::atomic<bool> onWorker{false};
    const std::thread::id batchThread = std::this_thread::get_id();
    FunctionTypeTable table = BuiltFunctionTypes();
    auto replace = table[kReplaceType].apply;
    table[kReplaceType].apply = [replace](RunEngine& e, ObjectBase& s, Text& content, Text& title, int32_t code) {
        if (content.find(u"坏") != Text::npos) throw std::runtime_error("bad article");
        if (content.find(u"慢") != Text::npos) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        replace(e, s, content, title, code);
    };
    auto lines = table[kLineInsertType].apply;
    table[kLineInsertType].apply = [&, lines](RunEngine& e, ObjectBase& s, Text& content, Text& title, int32_t code) {
        if (std::this_thread::get_id() != batchThread) onWorker = true;
        lines(e, s, content, title, code);
    };
    engine.SetFunctionTypes(table);

    Host host(engine);
    host.options = options;
    host.options.recursive = true;
    host.oneAtATime = oneAtATime;
    BatchRun batch(host);
    int files = 0;
    host.onFile = [&] {
        if (atFile) atFile(++files, batch, host.options, tree);
    };
    batch.StartOrStopBatch({}, {tree.base});
    EXPECT_EQ(host.summaries.size(), 1u);
    if (!host.summaries.empty()) run.summary = host.summaries[0];
    run.files = BatchTree::Files(tree.temp.Join());  // the tree, its result and backup folders
    run.inTurnOnWorker = onWorker;
    run.workersAskedFor = host.workersAskedFor;
    return run;
}

// The cores this thread may run on (and the threads it starts).
cpu_set_t AllowedCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) CPU_ZERO(&allowed);
    return allowed;
}

bool MoreThanOneCore() {
    const cpu_set_t allowed = AllowedCores();
    return CPU_COUNT(&allowed) > 1;
}

}  // namespace

// The run list is cut where entries that keep nothing meet entries that carry something; a group
// with dedupe or image replacement stays on the engine's thread.
TEST(BatchPipeline, StagesFollowTheEntries) {
    FakeEngineHost host;
    RunEngine engine(host);
    BuildGroup(engine);
    host.ShowGroup(engine.entryList);
    host.SetMode(RunMode::FunctionGroup);
    ASSERT_TRUE(engine.BeginBatch());
    const ArticlePipeline pipeline = engine.BatchPipeline(3);
    EXPECT_EQ(pipeline.workers, 3u);
    std::vector<std::pair<bool, size_t>> shape;
    for (const ArticleStage& stage : pipeline.stages) shape.push_back({stage.inOrder, stage.processors.size()});
    EXPECT_EQ(shape, (std::vector<std::pair<bool, size_t>>{{false, 3}, {true, 1}, {false, 3}, {true, 1}, {false, 3}}));
    EXPECT_TRUE(engine.ConcurrentBatchProcessors(3).empty());
    EXPECT_EQ(engine.BatchPipeline(0).workers, 0u);
    engine.EndBatch();

    for (int32_t type : {kDedupeSortType, kImageReplaceType}) {
        engine.entryList.Add(MakeEntry(type, u"引擎线程"));
        host.ShowGroup(engine.entryList);
        ASSERT_TRUE(engine.BeginBatch());
        EXPECT_EQ(engine.BatchPipeline(3).workers, 0u) << type;
        engine.EndBatch();
        engine.entryList.Remove(engine.entryList.Count() - 1);
    }
}

// A process bound to some cores (taskset, a container's CPU set) runs a worker per core it may use,
// not per core of the machine: more workers than cores only take turns on them.
TEST(BatchPipeline, TheWorkersAreAsManyAsTheCoresTheProcessMayUse) {
    const cpu_set_t before = AllowedCores();
    if (CPU_COUNT(&before) < 2) GTEST_SKIP() << "fewer than two cores to bind to";
    for (int keep : {2, 1}) {
        SCOPED_TRACE(keep);
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < keep; ++cpu) {
            if (!CPU_ISSET(cpu, &before)) continue;
            CPU_SET(cpu, &some);
            ++kept;
        }
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        const BatchResult run = RunBatch(false, BatchOptions{});
        ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
        // One core: the batch's own thread does it all.
        EXPECT_EQ(run.workersAskedFor, keep == 1 ? 0 : keep);
        EXPECT_EQ(run.inTurnOnWorker, keep > 1);
        EXPECT_EQ(run.summary.converted, 47);
    }
}

// Results in the result folder and in place, also when the output options change halfway: the same
// bytes, the same failures and skips.
TEST(BatchPipeline, ResultsAreThoseOfARunOneArticleAtATime) {
    if (!MoreThanOneCore()) GTEST_SKIP() << "one core: no workers";
    const AtFile toUtf16 = [](int file, BatchRun&, BatchOptions& options, const BatchTree&) {
        if (file == 10) options.outputEncoding = 3;
    };
    struct Case {
        const char* what;
        bool inPlace;
        AtFile atFile;
    } cases[] = {{"result folder", false, nullptr},
                 {"in place", true, nullptr},
                 {"UTF-16 from the 10th file", false, toUtf16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BatchOptions options;
        options.saveToNewLocation = !c.inPlace;
        const BatchResult single = RunBatch(true, options, c.atFile);
        const BatchResult pipelined = RunBatch(false, options, c.atFile);
        EXPECT_FALSE(single.inTurnOnWorker);
        EXPECT_TRUE(pipelined.inTurnOnWorker);
        EXPECT_EQ(single.summary.converted, 47);
        EXPECT_EQ(single.summary.failed, 1);
        EXPECT_EQ(single.summary.skipped.size(), 1u);
        EXPECT_EQ(pipelined.summary.converted, single.summary.converted);
        EXPECT_EQ(pipelined.summary.failed, single.summary.failed);
        EXPECT_EQ(pipelined.summary.skipped.size(), single.summary.skipped.size());
        ASSERT_EQ(pipelined.files.size(), single.files.size());
        for (const auto& [name, bytes] : single.files) {
            ASSERT_TRUE(pipelined.files.count(name)) << name;
            EXPECT_EQ(pipelined.files.at(name), bytes) << name;
        }
    }
}

// Sources touched during the batch (times changed, bytes the same) keep the work the workers did on
// them; one rewritten is read again, and neither takes a second turn of the entries in turn: every
// other result is byte for byte that of a run one article at a time over the untouched tree.
TEST(BatchPipeline, FilesChangedDuringTheBatchTakeOneTurn) {
    if (!MoreThanOneCore()) GTEST_SKIP() << "one core: no workers";
    const AtFile touchAll = [](int file, BatchRun&, BatchOptions&, const BatchTree& tree) {
        if (file != 5) return;
        for (const auto& [name, bytes] : tree.Files()) {
            // The batch's own lock and temporary files come and go as its workers write.
            if (IsTemporaryFileName(ToText(std::filesystem::path(name).filename().string()))) continue;
            const timespec later[2] = {{0, UTIME_NOW}, {std::time(nullptr) + 3600, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, ToUtf8(tree.Path(name)).c_str(), later, 0), 0) << name;
        }
    };
    // Written anew after the workers most likely ran it (9th in the order of paths): other words in
    // as many lines, so that a run one article at a time gives the others the same turns.
    const AtFile rewrite = [](int file, BatchRun&, BatchOptions&, const BatchTree& tree) {
        if (file != 5) return;
        Text text;
        for (int line = 0; line < 5; ++line) text += u"改写过的第" + IntToText(line) + u"段。\r\n\r\n";
        tree.Put("2.txt", Utf8(text));
    };
    // In place: results replace their sources, which go to the backup folder.
    BatchOptions options;
    options.saveToNewLocation = false;
    const BatchResult single = RunBatch(true, options);
    const BatchResult touched = RunBatch(false, options, touchAll);
    const BatchResult rewritten = RunBatch(false, options, rewrite);
    for (const BatchResult* run : {&touched, &rewritten}) {
        EXPECT_EQ(run->summary.converted, 47);
        EXPECT_EQ(run->summary.failed, 1);
        ASSERT_EQ(run->files.size(), single.files.size());
    }
    const std::string changed = "in/2.txt", changedBackup = ToUtf8(Text(kBackupFolderName)) + "/in/2.txt";
    int differing = 0;
    for (const auto& [name, bytes] : single.files) {
        ASSERT_TRUE(touched.files.count(name) && rewritten.files.count(name)) << name;
        differing += touched.files.at(name) != bytes;
        if (name != changed && name != changedBackup) {
            EXPECT_EQ(rewritten.files.at(name), bytes) << name;
        }
    }
    EXPECT_EQ(differing, 0) << "of " << single.files.size() << " files";
    const Text result = ToText(rewritten.files.at(changed));
    EXPECT_NE(result.find(u"改写过的第4段"), Text::npos) << ToUtf8(result);
}

// A stop halfway: every source is at its place as it was, or its result is there and the source in
// the backup folder; what was converted is what a run one article at a time makes of it, and nothing
// is left under a temporary name.
TEST(BatchPipeline, AStopHalfwayLeavesEverySourceWhole) {
    if (!MoreThanOneCore()) GTEST_SKIP() << "one core: no workers";
    BatchOptions options;
    options.saveToNewLocation = false;
    const BatchResult single = RunBatch(true, options);
    const BatchResult stopped = RunBatch(false, options, [](int file, BatchRun& batch, BatchOptions&, const BatchTree&) {
        if (file == 20) batch.RequestStop();
    });
    EXPECT_GT(stopped.summary.converted, 0);
    EXPECT_LT(stopped.summary.converted, 47);

    BatchTree original;
    FillTree(original);
    int converted = 0;
    for (const auto& [relative, bytes] : original.Files()) {
        SCOPED_TRACE(relative);
        const std::string name = "in/" + relative, backup = ToUtf8(Text(kBackupFolderName)) + "/" + name;
        ASSERT_TRUE(stopped.files.count(name));
        if (stopped.files.count(backup)) {
            ++converted;
            EXPECT_EQ(stopped.files.at(backup), bytes);
            EXPECT_EQ(stopped.files.at(name), single.files.at(name));
        } else {
            EXPECT_EQ(stopped.files.at(name), bytes);
        }
    }
    EXPECT_EQ(converted, stopped.summary.converted);
    EXPECT_EQ(stopped.files.size(), original.Files().size() + size_t(converted)) << "no file left over";
}

// Read options changed halfway end the workers: the rest of the batch goes one article at a time,
// every file converted once, nothing left under a temporary name.
TEST(BatchPipeline, NewReadOptionsHalfwayLeaveNoFileBehind) {
    if (!MoreThanOneCore()) GTEST_SKIP() << "one core: no workers";
    const BatchResult run = RunBatch(false, BatchOptions(), [](int file, BatchRun&, BatchOptions& options, const BatchTree&) {
        if (file == 10) options.normalizeLineBreaks = false;
    });
    EXPECT_EQ(run.summary.converted, 47);
    EXPECT_EQ(run.summary.failed, 1);
    BatchTree original;
    FillTree(original);
    EXPECT_EQ(run.files.size(), 2 * original.Files().size() - 2) << "a result for each but the two left alone";
}

// A slow article holds up no worker but its own: the other worker goes on with the articles after it,
// which wait aside for their turn, and the worker that passes the turn runs theirs. Turns go in the
// order of the paths, past an article whose work failed and a file that could not be read.
TEST(BatchPipeline, ArticlesWaitingForTheirTurnLeaveTheirWorkerFree) {
    BatchTree tree;
    std::vector<Text> paths;
    for (int i = 0; i < 8; ++i) {
        const std::string name = std::to_string(i) + ".txt";
        if (i != 4) tree.Put(name, Utf8(u"文"));
        paths.push_back(tree.Path(name));
    }
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    int firstPartsDone = 0;  // of the articles after the slow one
    std::thread::id slowWorker;
    std::vector<size_t> turns;
    std::map<size_t, std::thread::id> turnTakenOn;
    ArticleReader reader;
    reader.Start(
        paths, BatchOptions(), 2,
        [&](size_t, size_t phase, size_t index, const Text&, Article& article) {
            std::unique_lock<std::mutex> guard(lock);
            if (phase == 0 && index == 0) {
                slowWorker = std::this_thread::get_id();
                changed.wait(guard, [&] { return released; });
            } else if (phase == 0) {
                ++firstPartsDone;
                changed.notify_all();
                if (index == 2) return false;
            } else if (phase == 1) {
                turns.push_back(index);
                turnTakenOn[index] = std::this_thread::get_id();
                article.content += u"轮";
            }
            return true;
        },
        nullptr, 1);
    {
        // The reader's window holds four articles before the first is taken: the other worker
        // reads and works on the three after the slow one.
        std::unique_lock<std::mutex> guard(lock);
        EXPECT_TRUE(changed.wait_for(guard, kEventWait, [&] { return firstPartsDone >= 3; }))
            << "the other worker waited for the slow article's turn";
        released = true;
        changed.notify_all();
    }
    for (size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(i);
        std::optional<Article> article = reader.Take(paths[i]);
        ASSERT_TRUE(article);
        if (i == 4) {
            EXPECT_TRUE(article->read.Missing());
            continue;
        }
        EXPECT_EQ(article->content, i == 2 ? Text(u"文") : Text(u"文轮"));
    }
    reader.Stop();
    EXPECT_EQ(turns, (std::vector<size_t>{0, 1, 3, 5, 6, 7}));
    // Article 1 waited aside before its worker went on: the slow article's worker took its turn.
    EXPECT_EQ(turnTakenOn[1], slowWorker);
}

// A Take that waits for a few articles in a row goes on with the next one alone when the articles after
// it wait for that Take (work that needs the window's thread, say): it never waits for them.
TEST(BatchPipeline, TakeGoesOnWhileTheArticlesAfterTheNextWaitForIt) {
    BatchTree tree;
    std::vector<Text> paths;
    for (int i = 0; i < 12; ++i) {
        tree.Put(std::to_string(i) + ".txt", Utf8(u"文"));
        paths.push_back(tree.Path(std::to_string(i) + ".txt"));
    }
    std::mutex lock;
    std::condition_variable changed;
    bool firstTaken = false, waitedOut = false;
    ArticleReader reader;
    reader.Start(paths, BatchOptions(), 3, [&](size_t, size_t, size_t index, const Text&, Article&) {
        if (index == 0) return true;
        std::unique_lock<std::mutex> guard(lock);
        if (!changed.wait_for(guard, kEventWait, [&] { return firstTaken; })) waitedOut = true;
        return true;
    });
    ASSERT_TRUE(reader.Take(paths[0]));
    {
        std::lock_guard<std::mutex> guard(lock);
        firstTaken = true;
    }
    changed.notify_all();
    for (size_t i = 1; i < paths.size(); ++i) EXPECT_TRUE(reader.Take(paths[i])) << i;
    reader.Stop();
    EXPECT_FALSE(waitedOut) << "the first Take waited for work that waited for it";
}

// Generated: any number of workers, stages in turn or not, work of any length, files missing, a taker
// slower or faster than the workers and passing over some paths, large files that wait for memory.
// Every Take of a path gets that file's article with every phase run once, in the order of the paths;
// none waits for good (the suite's time limit would end it).
TEST(BatchPipeline, EveryTakeGetsItsArticleWorkedOnceWhateverTheWorkersPace) {
    std::mt19937 random(8686);
    const int rounds = RoundsUnderSanitizers(30);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        BatchTree tree;
        const size_t count = round == 1 ? 6 : 1 + random() % 30;
        const size_t workers = 1 + random() % 4;
        const size_t turnStages = random() % 2;
        std::vector<Text> paths;
        std::vector<Text> texts(count);
        std::vector<bool> present(count);
        // In one round, a file large enough (it counts four times its size) to wait for memory until
        // it is the next to take.
        const size_t large = round == 1 ? 2 : count;
        for (size_t i = 0; i < count; ++i) {
            const std::string name = std::to_string(i) + ".txt";
            paths.push_back(tree.Path(name));
            present[i] = i == large || random() % 10 != 0;
            if (!present[i]) continue;
            const size_t repeat = i == large ? (17u << 20) : 1 + random() % 50;
            texts[i] = u"篇" + IntToText(int32_t(i)) + Text(repeat, u'a');
            // The large one with its mark, which spares it the weighing of encodings.
            tree.Put(name, (i == large ? ByteBuffer("\xEF\xBB\xBF") : ByteBuffer()) + Utf8(texts[i]));
        }
        std::vector<int> delays(count);  // microseconds of work per phase
        for (int& d : delays) d = random() % 4 == 0 ? int(random() % 400) : 0;
        std::mutex lock;
        std::map<std::pair<size_t, size_t>, int> phasesRun;
        ArticleReader reader;
        reader.Start(
            paths, BatchOptions(), workers,
            [&](size_t, size_t phase, size_t index, const Text&, Article& article) {
                if (delays[index] > 0) std::this_thread::sleep_for(std::chrono::microseconds(delays[index]));
                {
                    std::lock_guard<std::mutex> guard(lock);
                    ++phasesRun[{index, phase}];
                }
                article.content += Text(u"·") + IntToText(int32_t(phase));
                return true;
            },
            nullptr, turnStages);
        const int takerDelay = random() % 3 == 0 ? int(random() % 300) : 0;
        for (size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            if (random() % 15 == 0) continue;  // passed over: the next Take skips it
            if (takerDelay > 0) std::this_thread::sleep_for(std::chrono::microseconds(takerDelay));
            std::optional<Article> article = reader.Take(paths[i]);
            ASSERT_TRUE(article);
            if (!present[i]) {
                EXPECT_TRUE(article->read.Missing());
                continue;
            }
            Text expected = texts[i];
            for (size_t phase = 0; phase < 2 * turnStages + 1; ++phase)
                expected += Text(u"·") + IntToText(int32_t(phase));
            EXPECT_TRUE(article->content == expected) << "article " << i << " holds what another file or run left";
        }
        reader.Stop();
        for (const auto& [key, times] : phasesRun) EXPECT_EQ(times, 1) << "article " << key.first << " phase " << key.second;
    }
}
