// What a batch never does to a file, and how it always ends: results its encoding cannot hold, files
// that are no text or no regular file, refused threads, errors out of the host, the stop inside an
// article, and results that have no name before they are complete.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FakeEngineHost.h"
#include "base/core/ConfinedFolder.h"
#include "base/core/Files.h"
#include "engine/ArticleReader.h"
#include "engine/BatchRun.h"
#include "engine/BatchTree.h"
#include "engine/EngineBatchHost.h"
#include "support/EventWait.h"
#include "support/KilledChild.h"
#include "support/LoopbackHttpServer.h"
#include "support/LowArticleLimit.h"

namespace {

struct SafetyHost : BatchHost {
    BatchOptions options;
    std::vector<BatchSummary> summaries;
    ArticleProcessor group = [](Text& content, Text&, int32_t) { content += u"【改】"; };
    bool sideBySide = false;
    std::function<void()> onOptions;
    std::atomic<int32_t> calls{0};
    int finished = 0;

    void ProcessArticle(Text& content, Text& title, int32_t code) override {
        ++calls;
        group(content, title, code);
    }
    std::vector<ArticleProcessor> ConcurrentProcessors(int32_t count) override {
        if (!sideBySide) return {};
        return std::vector<ArticleProcessor>(size_t(std::max(count, 2)), [this](Text& c, Text& t, int32_t code) {
            ++calls;
            group(c, t, code);
        });
    }
    void FinishRun() override { ++finished; }
    BatchOptions ReadOptions() override {
        if (onOptions) onOptions();
        return options;
    }
    void ShowSummary(const BatchSummary& summary) override { summaries.push_back(summary); }
};

BatchOptions InPlaceWithoutBackup() {
    BatchOptions o;
    o.saveToNewLocation = false;
    o.noBackup = true;
    return o;
}

}  // namespace

// A result the output encoding cannot hold is written nowhere, and nothing of its file changes.
TEST(BatchSafety, AResultTheEncodingCannotHoldIsNotWritten) {
    for (bool inPlace : {true, false}) {
        BatchTree tree;
        const ByteBuffer gbk = TextToAnsi(u"正文");
        tree.Put("a.txt", gbk);
        SafetyHost host;
        host.options = inPlace ? InPlaceWithoutBackup() : BatchOptions();
        host.options.deleteSource = true;
        host.options.outputEncoding = 1;  // ANSI
        // A character that shows nothing is named by its code point, a visible one as it is.
        host.group = [](Text& content, Text&, int32_t) { content += u"\u00A0\U0001F600\u200B"; };
        BatchRun batch(host);
        batch.StartOrStopBatch({tree.Path("a.txt")}, {});
        EXPECT_EQ(tree.Files(), (std::map<std::string, ByteBuffer>{{"a.txt", gbk}}));
        ASSERT_EQ(host.summaries.size(), 1u);
        const BatchSummary& s = host.summaries[0];
        EXPECT_EQ(s.converted, 0);
        ASSERT_EQ(s.failed, 1);
        EXPECT_EQ(s.failures[0].kind, FileOutcome::EncodeFailed);
        EXPECT_NE(s.text.find(u"无法表示这些字符：U+00A0 \U0001F600 U+200B"), Text::npos) << ToUtf8(s.text);
        EXPECT_EQ(s.text.find(u'\u00A0'), Text::npos) << ToUtf8(s.text);
        EXPECT_NE(s.text.find(u"ANSI"), Text::npos) << ToUtf8(s.text);
    }
}

// Binaries and named pipes are left alone and named; the batch goes on with the rest.
TEST(BatchSafety, FilesThatAreNoTextOrNoRegularFileAreSkipped) {
    BatchTree tree;
    const ByteBuffer binary("ab\0\x01\x02" "cd", 7);
    tree.Put("bin.txt", binary);
    tree.Put("ok.txt", Utf8(u"正文"));
    ASSERT_EQ(::mkfifo(ToUtf8(tree.Path("pipe.txt")).c_str(), 0600), 0);
    SafetyHost host;
    host.options = InPlaceWithoutBackup();
    BatchRun batch(host);
    batch.StartOrStopBatch({tree.Path("bin.txt"), tree.Path("pipe.txt"), tree.Path("ok.txt")}, {});
    EXPECT_EQ(tree.Read("bin.txt"), binary);
    EXPECT_EQ(tree.Read("ok.txt"), Utf8(u"正文【改】"));
    ASSERT_EQ(host.summaries.size(), 1u);
    const BatchSummary& s = host.summaries[0];
    EXPECT_EQ(s.converted, 1);
    EXPECT_EQ(s.failed, 0);
    ASSERT_EQ(s.skipped.size(), 2u);
    EXPECT_EQ(s.skipped[0].kind, FileOutcome::NotText);
    EXPECT_EQ(s.skipped[1].kind, FileOutcome::NotRegular);
    EXPECT_NE(s.text.find(tree.Path("bin.txt") + u"：不是文本文件"), Text::npos) << ToUtf8(s.text);
    EXPECT_NE(s.text.find(u"命名管道"), Text::npos) << ToUtf8(s.text);
}

// What a folder walk finds: a program named .txt (whose zero bytes could pass for UTF-16 without a
// byte order mark) stays byte for byte, even in place without a backup; a pipe and a socket are named
// with the reason; text in UTF-16 without a mark is still converted.
TEST(BatchSafety, AWalkLeavesProgramsPipesAndSocketsAloneAndNamesThem) {
    BatchTree tree;
    ByteBuffer program;
    ASSERT_TRUE(ReadWholeFile(u"/bin/true", program));
    tree.Put("x.txt", program);
    tree.Put("ok.txt", Utf8(u"正文"));
    tree.Put("utf16.txt", Utf16Le(u"Plain text\r\n正文\r\n", false));
    ASSERT_EQ(::mkfifo(ToUtf8(tree.Path("pipe.txt")).c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string sockPath = ToUtf8(tree.Path("sock.txt"));
    ASSERT_LT(sockPath.size(), sizeof(address.sun_path));
    std::memcpy(address.sun_path, sockPath.c_str(), sockPath.size() + 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(sock);

    SafetyHost host;
    host.options = InPlaceWithoutBackup();
    BatchRun batch(host);
    batch.StartOrStopBatch({}, {tree.base});
    EXPECT_EQ(tree.Read("x.txt"), program);
    EXPECT_EQ(tree.Read("ok.txt"), Utf8(u"正文【改】"));
    EXPECT_EQ(tree.Read("utf16.txt"), Utf16Le(u"Plain text\r\n正文\r\n【改】", false));
    ASSERT_EQ(host.summaries.size(), 1u);
    const BatchSummary& s = host.summaries[0];
    EXPECT_EQ(s.converted, 2);
    EXPECT_EQ(s.failed, 0);
    std::map<Text, FileOutcome::Kind> skipped;
    for (const FileOutcome& f : s.skipped) skipped[f.source] = f.kind;
    EXPECT_EQ(skipped, (std::map<Text, FileOutcome::Kind>{{tree.Path("x.txt"), FileOutcome::NotText},
                                                          {tree.Path("pipe.txt"), FileOutcome::NotRegular},
                                                          {tree.Path("sock.txt"), FileOutcome::NotRegular}}));
    for (const Text& named : {tree.Path("x.txt") + u"：不是文本文件",
                              tree.Path("pipe.txt") + u"：这是一个命名管道，不是普通文件，未改动",
                              tree.Path("sock.txt") + u"：这是一个套接字，不是普通文件，未改动"})
        EXPECT_NE(s.text.find(named), Text::npos) << ToUtf8(named) << "\n" << ToUtf8(s.text);
}

namespace {

// Files of the kinds a folder of articles may hold by mistake, named .txt: a program, an image, an
// archive, a document and a database, in their real layouts (small).
std::vector<std::pair<std::string, ByteBuffer>> BinariesNamedTxt() {
    using namespace std::string_literals;
    std::vector<std::pair<std::string, ByteBuffer>> files;
    ByteBuffer program;
    EXPECT_TRUE(ReadWholeFile(u"/bin/true", program));
    files.push_back({"elf.txt", program});
    files.push_back({"png.txt", "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x30\0\0\0\x30\x08\x06\0\0\0\x57\x02\xF9\x87"
                                "\0\0\0\x0BIDATx\x9C\x63\xD8\xDC\x10\x3E\x05\x00\x07\xE4\x01\x8F\xA1\x1F\xDD\x00"
                                "\0\0\0\0IEND\xAE\x42\x60\x82"s});
    files.push_back({"zip.txt", "PK\x03\x04\x0A\0\0\0\0\0\x21\x5B\x8F\x57\x86\xA6\x10\x36\x05\0\0\0\x05\0\0\0"
                                "\x05\0\0\0a.txthello"
                                "PK\x01\x02\x14\x03\x0A\0\0\0\0\0\x21\x5B\x8F\x57\x86\xA6\x10\x36\x05\0\0\0\x05\0\0\0"
                                "\x05\0\0\0\0\0\0\0\0\0\0\0\xA4\x81\0\0\0\0a.txt"
                                "PK\x05\x06\0\0\0\0\x01\0\x01\0\x33\0\0\0\x26\0\0\0\0\0"s});
    files.push_back({"pdf.txt", "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<</Length 12/Filter/FlateDecode>>\nstream\n"
                                "x\x9C\x03\0\0\0\0\x01\xD8\x3E\xDC\xFF\nendstream\nendobj\n"
                                "trailer\n<</Root 1 0 R>>\n%%EOF\n"s});
    ByteBuffer database = "SQLite format 3\0\x10\0\x01\x01\0\x40\x20\x20\0\0\0\x01"s;
    database.resize(4096, '\0');
    files.push_back({"sqlite.txt", database});
    return files;
}

}  // namespace

// UTF-16 without a byte order mark is told from a binary by what real text never holds: saved
// terminal output (colour codes, overstrike, bells, vertical tabs) converts in either byte order, with
// or without a mark, while binaries named .txt stay byte for byte and are named.
TEST(BatchSafety, TerminalOutputInUtf16ConvertsAndBinariesAreSkipped) {
    const Text texts[] = {
        u"\x1B[1m名称\x1B[0m\r\n    ab - Apache HTTP 服务器性能测试工具\r\n\x1B[33m选项\x1B[0m：-n 请求数\r\n",
        u"N\bNA\bAM\bME\bE\r\n总\b总览\b览 \x1B[4m用法\x1B[24m\r\n",
        u"完成\a\r\n\v第二页\r\n",
    };
    BatchTree tree;
    std::map<std::string, ByteBuffer> expected;
    for (size_t i = 0; i < std::size(texts); ++i) {
        for (bool bom : {false, true}) {
            const std::string n = std::to_string(i) + (bom ? "-bom" : "");
            tree.Put("le" + n + ".txt", Utf16Le(texts[i], bom));
            tree.Put("be" + n + ".txt", Utf16Be(texts[i], bom));
            expected["le" + n + ".txt"] = Utf16Le(texts[i] + u"【改】", bom);
            expected["be" + n + ".txt"] = Utf16Be(texts[i] + u"【改】", bom);
        }
    }
    const auto binaries = BinariesNamedTxt();
    for (const auto& [name, bytes] : binaries) {
        tree.Put(name, bytes);
        expected[name] = bytes;
    }
    SafetyHost host;
    host.options = InPlaceWithoutBackup();
    BatchRun batch(host);
    batch.StartOrStopBatch({}, {tree.base});
    for (const auto& [name, bytes] : expected) EXPECT_TRUE(tree.Read(name) == bytes) << name;
    ASSERT_EQ(host.summaries.size(), 1u);
    const BatchSummary& s = host.summaries[0];
    EXPECT_EQ(s.converted, int32_t(std::size(texts) * 4));
    EXPECT_EQ(s.failed, 0);
    ASSERT_EQ(s.skipped.size(), binaries.size());
    for (const auto& [name, bytes] : binaries)
        EXPECT_NE(s.text.find(tree.Path(name) + u"：不是文本文件"), Text::npos) << name << "\n" << ToUtf8(s.text);
}

// An article longer than the program holds is refused when it is read, with the limit in the
// summary, and stays as it was; one at the limit converts. (The limit is lowered for the test.)
TEST(BatchSafety, ArticlesPastTheLimitAreRefusedWhenRead) {
    const LowArticleLimit lowLimit(100);
    const Text hundred(100, u'字');
    for (bool sideBySide : {false, true}) {
        BatchTree tree;
        tree.Put("at-limit.txt", Utf8(hundred));
        tree.Put("long.txt", Utf8(hundred + u"字"));                 // 303 bytes, 101 units
        tree.Put("long16.txt", Utf16Le(hundred + u"字", true));      // the mark is no unit
        tree.Put("large.txt", ByteBuffer(404, 'a'));                 // refused by its size alone
        SafetyHost host;
        host.options = InPlaceWithoutBackup();
        host.sideBySide = sideBySide;
        BatchRun batch(host);
        batch.StartOrStopBatch({}, {tree.base});
        EXPECT_TRUE(tree.Read("at-limit.txt") == Utf8(hundred + u"【改】"));
        EXPECT_TRUE(tree.Read("long.txt") == Utf8(hundred + u"字"));
        EXPECT_TRUE(tree.Read("long16.txt") == Utf16Le(hundred + u"字", true));
        EXPECT_TRUE(tree.Read("large.txt") == ByteBuffer(404, 'a'));
        ASSERT_EQ(host.summaries.size(), 1u);
        const BatchSummary& s = host.summaries[0];
        EXPECT_EQ(s.converted, 1);
        EXPECT_EQ(s.failed, 3);
        for (const FileOutcome& f : s.failures) EXPECT_EQ(f.kind, FileOutcome::ReadFailed) << ToUtf8(f.source);
        const Text limit = u"，本程序一篇文章最多 100 个字符（UTF-16 编码单元）";
        // Refused from its first bytes, before it is read whole (see ArticlePastLimitInFile).
        for (const Text& named :
             {tree.Path("long.txt") + u"：读取失败：文章太长（读到第 303 字节已超过上限）" + limit,
              tree.Path("long16.txt") + u"：读取失败：文章太长（101 个字符）" + limit,
              tree.Path("large.txt") + u"：读取失败：文件太大（404 字节）" + limit})
            EXPECT_NE(s.text.find(named), Text::npos) << ToUtf8(named) << "\n" << ToUtf8(s.text);
    }
}

// A function that makes an article longer than an article may be (the limit lowered for the test)
// fails that article: it stays as it was, the summary names it with the entry and the reason, and
// the batch goes on with the next one. So one article at a time, and side by side on workers with a
// stage in order after the one that grows it.
TEST(BatchSafety, AnArticleAFunctionMakesTooLongStaysAsItWas) {
    const LowArticleLimit lowLimit(100);
    struct LimitHost : EngineBatchHost {
        using EngineBatchHost::EngineBatchHost;
        bool sideBySide = false;
        std::vector<BatchSummary> summaries;
        ArticlePipeline BatchPipeline(int32_t count) override {
            return sideBySide ? EngineBatchHost::BatchPipeline(std::max(count, 2)) : ArticlePipeline();
        }
        void ShowSummary(const BatchSummary& summary) override { summaries.push_back(summary); }
    };
    for (bool sideBySide : {false, true}) {
        SCOPED_TRACE(sideBySide ? "side by side" : "one at a time");
        BatchTree tree;
        tree.Put("1.txt", Utf8(Text(10, u'a')));
        tree.Put("2.txt", Utf8(Text(30, u'a')));  // 120 units after the replace
        tree.Put("3.txt", Utf8(Text(24, u'a')));  // 97 with its line number: under the limit
        FakeEngineHost host;
        host.SetMode(RunMode::FunctionGroup);
        RunEngine engine(host);
        rg_PaiBanGongNeng grow = MakeEntry(kReplaceType, u"加长");
        grow.replaceSettings.欲替换 = u"a";
        grow.replaceSettings.替换成 = u"aaaa";
        engine.entryList.Add(grow);
        rg_PaiBanGongNeng mark = MakeEntry(kLineInsertType);  // goes one article at a time
        mark.lineInsertSettings.行尾内容 = u"#数字编号#";
        engine.entryList.Add(mark);
        host.ShowGroup(engine.entryList);
        LimitHost batchHost(engine);
        batchHost.sideBySide = sideBySide;
        batchHost.options = InPlaceWithoutBackup();
        BatchRun batch(batchHost);
        batch.StartOrStopBatch({}, {tree.base});

        EXPECT_TRUE(tree.Read("1.txt") == Utf8(Text(40, u'a') + u"1"));
        EXPECT_TRUE(tree.Read("2.txt") == Utf8(Text(30, u'a')));
        EXPECT_TRUE(tree.Read("3.txt") == Utf8(Text(96, u'a') + u"2"));
        ASSERT_EQ(batchHost.summaries.size(), 1u);
        const BatchSummary& s = batchHost.summaries[0];
        EXPECT_EQ(s.converted, 2);
        ASSERT_EQ(s.failed, 1);
        EXPECT_EQ(s.failures[0].kind, FileOutcome::ProcessFailed);
        const Text named = tree.Path("2.txt") + u"：处理失败：功能“加长”处理后，文章太长（120 个字符），本程序一篇文章最多 100 "
                                                u"个字符（UTF-16 编码单元）";
        EXPECT_NE(s.text.find(named), Text::npos) << ToUtf8(s.text);
        EXPECT_TRUE(s.interruption.empty());
        EXPECT_FALSE(engine.IsRunActive());
    }
}

// A result written beside a source that could not be removed is named as such.
TEST(BatchSafety, SummaryNamesAWrittenResultWhoseSourceStayed) {
    FileOutcome deleteFailed;
    deleteFailed.kind = FileOutcome::DeleteFailed;
    deleteFailed.source = u"/in/a.txt";
    deleteFailed.result = u"/in/排版结果/a.txt";
    deleteFailed.error = FileResult::Failure(EACCES);
    EXPECT_EQ(deleteFailed.Reason(), u"结果已写入 /in/排版结果/a.txt，原文件无法删除：没有权限");
}

// A refused thread: the files are read on the batch's own thread, and all are converted.
TEST(BatchSafety, RefusedThreadsFallBackToTheBatchThread) {
    for (bool sideBySide : {false, true}) {
        BatchTree tree;
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) tree.Put(name, Utf8(u"正文"));
        SafetyHost host;
        host.sideBySide = sideBySide;
        ArticleReader::FailThreadStartsForTests(100);
        BatchRun batch(host);
        batch.StartOrStopBatch({}, {tree.base});
        ArticleReader::FailThreadStartsForTests(0);
        ASSERT_EQ(host.summaries.size(), 1u);
        EXPECT_EQ(host.summaries[0].converted, 3);
        EXPECT_EQ(batch.State(), BatchState::Idle);
    }
}

// An error out of the host ends the batch as a batch ends: idle, flags cleared, run given back.
TEST(BatchSafety, AnExceptionEndsTheBatchCleanly) {
    BatchTree tree;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) tree.Put(name, Utf8(u"正文"));
    SafetyHost host;
    int reads = 0;
    host.onOptions = [&] {
        if (++reads == 3) throw std::runtime_error("panel gone");
    };
    BatchRun batch(host);
    batch.StartOrStopBatch({}, {tree.base});
    EXPECT_EQ(batch.State(), BatchState::Idle);
    EXPECT_EQ(batch.stopRequested.load(), 0);
    EXPECT_EQ(batch.folderWalker.CancelFlag, 0);
    EXPECT_EQ(host.finished, 1);
    ASSERT_EQ(host.summaries.size(), 1u);
    EXPECT_NE(host.summaries[0].text.find(u"panel gone"), Text::npos);
    // The next batch runs.
    host.onOptions = nullptr;
    batch.StartOrStopBatch({}, {tree.base});
    EXPECT_EQ(host.summaries.size(), 2u);
}

// Work done ahead with other options is done again, whichever option changed.
TEST(BatchSafety, WorkAheadIsRedoneWhenAnyOptionChanged) {
    BatchTree tree;
    for (int i = 0; i < 6; ++i) tree.Put("f" + std::to_string(i) + ".txt", Utf8(u"正文"));
    SafetyHost host;
    host.sideBySide = true;
    int reads = 0;
    host.onOptions = [&] {
        // After the first file the user ticks an option none of the earlier checks looked at, once the
        // workers have run an article beyond it.
        if (++reads == 3) {
            ASSERT_TRUE(WaitUntil([&] { return host.calls.load() >= 2; })) << "the workers never got ahead";
            host.options.recursive = !host.options.recursive;
        }
    };
    BatchRun batch(host);
    batch.StartOrStopBatch({}, {tree.base});
    ASSERT_EQ(host.summaries.size(), 1u);
    EXPECT_EQ(host.summaries[0].converted, 6);
    EXPECT_GT(host.calls.load(), 6);
}

// A result has no name in its folder until it is put in place.
TEST(BatchSafety, AStagedResultHasNoNameBeforeItsCommit) {
    BatchTree tree;
    StagedFile staged;
    ASSERT_TRUE(staged.Stage(tree.Path("r.txt"), ByteBuffer("abc"), false));
    if (!staged.Anonymous()) GTEST_SKIP() << "the file system cannot make nameless files";
    EXPECT_TRUE(tree.Files().empty());
    EXPECT_TRUE(staged.Verify(ByteBuffer("abc")));
    ASSERT_TRUE(staged.Commit(tree.Path("r.txt"), false));
    EXPECT_EQ(tree.Files(), (std::map<std::string, ByteBuffer>{{"r.txt", ByteBuffer("abc")}}));
    // Replacing keeps no second name either.
    StagedFile again;
    ASSERT_TRUE(again.Stage(tree.Path("r.txt"), ByteBuffer("xyz"), true));
    EXPECT_EQ(again.Commit(tree.Path("r.txt"), false).error, EEXIST);
    ASSERT_TRUE(again.Commit(tree.Path("r.txt"), true));
    EXPECT_EQ(tree.Files(), (std::map<std::string, ByteBuffer>{{"r.txt", ByteBuffer("xyz")}}));
}

namespace {

// An engine whose shown page is image replacement with the given settings.
struct ImageRun {
    FakeEngineHost host;
    RunEngine engine{host};
    explicit ImageRun(const rg_TuPianTiHuanGongNeng& settings) {
        host.shownType = 12;
        host.pages[12].imageReplaceSettings.AssignFrom(settings);
    }
    // Runs the preview on another thread's stop after 300 ms; the seconds it took.
    double PreviewStoppedAfterAMoment(const Text& source) {
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            engine.RequestStop();
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(engine.PreviewText(source, false, false));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        stopper.join();
        return seconds;
    }
};

}  // namespace

// A stop ends an article's web checks against a server that never answers, and its pauses; the
// article is left as it was.
TEST(BatchSafety, AStopReachesTheWaitsInsideAnArticle) {
    LoopbackHttpServer silent([](const ReceivedRequest&) {
        Reply r;
        r.kind = Reply::Kind::NeverAnswer;
        return r;
    });
    rg_TuPianTiHuanGongNeng check;
    check.替换目标 = 0;
    check.替换动作 = 0;
    const Text page = u"<p>a</p><img src=\"" + ToText(silent.BaseUrl()) + u"/x.png\"><p>b</p>";
    {
        ImageRun run(check);
        // Unstopped, the first attempt's time-out would be followed by a second request: one at
        // most says that the stop ended the wait, however long the machine took.
        run.PreviewStoppedAfterAMoment(page);
        EXPECT_LE(silent.RequestCount(), 1);
        EXPECT_EQ(run.engine.contentText, page);
    }
    check.间隔秒 = u"60";
    {
        ImageRun run(check);
        const Text local = u"<img src=\"x.png\">";
        EXPECT_LT(run.PreviewStoppedAfterAMoment(local), 60.0);  // the pause alone lasts a minute
        EXPECT_EQ(run.engine.contentText, local);
    }
}

namespace {
size_t OpenDescriptorCount() {
    return size_t(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

// Hidden names in the result folder of the tree's folder "today" (a dropped folder's results go under its parent).
std::vector<std::string> HiddenResults(const BatchTree& tree) {
    std::vector<std::string> hidden;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(ToUtf8(tree.Path("排版结果/today")), ec))
        if (e.path().filename().string()[0] == '.') hidden.push_back(e.path().filename().string());
    return hidden;
}
}  // namespace

// A batch into a full result folder while the system refuses every thread: the earlier results it
// replaces are given back on the batch's own thread, every file converts, and no descriptor stays open.
TEST(BatchSafety, RefusedThreadsInAFullResultFolderCostNoFile) {
    BatchTree tree;
    for (int i = 0; i < 80; ++i) tree.Put("today/f" + std::to_string(i) + ".txt", Utf8(u"正文"));
    SafetyHost host;
    BatchRun batch(host);
    batch.StartOrStopBatch({}, {tree.Path("today/")});  // the result folder fills
    const size_t before = OpenDescriptorCount();
    ArticleReader::FailThreadStartsForTests(1000);
    ReplacedFiles::FailThreadStartsForTests(1000);
    batch.StartOrStopBatch({}, {tree.Path("today/")});
    ReplacedFiles::FailThreadStartsForTests(0);
    ArticleReader::FailThreadStartsForTests(0);
    ASSERT_EQ(host.summaries.size(), 2u);
    EXPECT_EQ(host.summaries[1].converted, 80) << ToUtf8(host.summaries[1].text);
    EXPECT_EQ(host.summaries[1].text.find(u"中断"), Text::npos) << ToUtf8(host.summaries[1].text);
    EXPECT_EQ(OpenDescriptorCount(), before);
    EXPECT_EQ(tree.Read("排版结果/today/f79.txt"), Utf8(u"正文【改】"));
    EXPECT_TRUE(HiddenResults(tree).empty());
}

// A batch into a full result folder killed while it places results leaves hidden results behind; the
// next batch clears them, as its record names them, also while another live instance writes results
// there: that one's own hidden file stays until it has ended (and then goes with the next batch).
TEST(BatchSafety, WhatAKilledBatchLeftInTheResultFolderIsClearedByTheNextOne) {
    BatchTree tree;
    for (int i = 0; i < 60; ++i) tree.Put("today/f" + std::to_string(i) + ".txt", Utf8(u"正文" + IntToText(i)));
    SafetyHost host;
    host.sideBySide = true;  // workers write results ahead, under hidden names beside earlier ones
    BatchRun(host).StartOrStopBatch({}, {tree.Path("today/")});
    size_t leftBehind = 0;
    for (int k : {5, 20, 40}) {
        const int result = RunInChildKilledAtStep(1000, [&] {
            int placed = 0;
            SetFileErrorForTests([&](FileAccess access, const Text&) {
                if (access == FileAccess::Place && ++placed == k) ::raise(SIGKILL);
                return 0;
            });
            SafetyHost child;
            child.sideBySide = true;
            BatchRun(child).StartOrStopBatch({}, {tree.Path("today/")});
        });
        ASSERT_EQ(result, -SIGKILL);
        leftBehind = std::max(leftBehind, HiddenResults(tree).size());
    }
    EXPECT_GT(leftBehind, 0u);
    ASSERT_FALSE(HiddenResults(tree).empty());

    // Another instance writing results there now, with a result of its own under a hidden name.
    const std::vector<std::string> killed = HiddenResults(tree);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t other = ::fork();
    if (other == 0) {
        FolderUse use(tree.Path("排版结果/today"), FolderUseKind::Results);
        auto folder = std::make_shared<ConfinedFolder>();
        StagedFile own;
        if (!folder->Open(tree.Path("排版结果"), u"today", false) || !own.Stage(folder, u"f0.txt", ByteBuffer("other"), false) ||
            !own.Park() || ::write(ready[1], "r", 1) != 1)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    std::vector<std::string> others;
    for (const std::string& name : HiddenResults(tree))
        if (std::find(killed.begin(), killed.end(), name) == killed.end()) others.push_back(name);
    ASSERT_EQ(others.size(), 1u);
    BatchRun(host).StartOrStopBatch({}, {tree.Path("today/")});
    EXPECT_EQ(HiddenResults(tree), others);
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);

    BatchRun(host).StartOrStopBatch({}, {tree.Path("today/")});
    EXPECT_TRUE(HiddenResults(tree).empty());
    ASSERT_EQ(host.summaries.size(), 3u);
    EXPECT_EQ(host.summaries.back().converted, 60);
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(tree.Read("排版结果/today/f" + std::to_string(i) + ".txt"), Utf8(u"正文" + IntToText(i) + u"【改】"));
}

namespace {
// What the second program of the test below found: reads by name that were no whole result, and bytes
// read through a descriptor or mapping it held that were not the bytes it read when it took them.
struct HolderCounts {
    int64_t reads = 0, mixed = 0, held = 0, foreign = 0;
};

// The second program: reads every result by name again and again, takes hold of every result (a
// descriptor and a shared mapping) at each 'h' on `commands`, and at 'e' reads through all it holds
// and writes its counts to `answers`.
[[noreturn]] void HoldAndReadResults(const std::vector<std::string>& names, const std::vector<std::set<ByteBuffer>>& whole,
                                     int commands, int answers) {
    struct Held {
        int fd;
        const char* mapped;
        ByteBuffer bytes;
    };
    std::vector<Held> held;
    HolderCounts counts;
    const auto readAll = [](int fd, ByteBuffer& bytes) {
        bytes.clear();
        char chunk[1 << 14];
        for (ssize_t n; (n = ::pread(fd, chunk, sizeof chunk, off_t(bytes.size()))) > 0;) bytes.append(chunk, size_t(n));
    };
    for (;;) {
        for (size_t i = 0; i < names.size(); ++i) {
            const int fd = ::open(names[i].c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            ByteBuffer bytes;
            readAll(fd, bytes);
            ::close(fd);
            ++counts.reads;
            counts.mixed += whole[i].count(bytes) == 0;
        }
        pollfd p{commands, POLLIN, 0};
        if (::poll(&p, 1, 0) != 1) continue;
        char c = 0;
        if (::read(commands, &c, 1) != 1) ::_exit(2);
        if (c == 'h') {
            for (const std::string& name : names) {
                const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0) continue;
                Held h{fd, nullptr, {}};
                readAll(fd, h.bytes);
                if (!h.bytes.empty())
                    h.mapped = static_cast<const char*>(::mmap(nullptr, h.bytes.size(), PROT_READ, MAP_SHARED, fd, 0));
                held.push_back(std::move(h));
            }
            if (::write(answers, "h", 1) != 1) ::_exit(2);
        } else {
            for (const Held& h : held) {
                ByteBuffer now;
                readAll(h.fd, now);
                ++counts.held;
                counts.foreign += now != h.bytes;
                if (h.mapped && h.mapped != MAP_FAILED) counts.foreign += ByteBuffer(h.mapped, h.bytes.size()) != h.bytes;
            }
            if (::write(answers, &counts, sizeof counts) != ssize_t(sizeof counts)) ::_exit(2);
            ::_exit(0);
        }
    }
}
}  // namespace

// Batches into a full result folder, workers writing results ahead, while a second program holds every
// result the last batch wrote (a descriptor and a shared mapping of each) and reads every result by
// name all the while: no result a batch replaced is ever written again, so what the second program
// holds never changes, and each read by name is one batch's whole result.
TEST(BatchSafety, AResultAnotherProgramHoldsOrReadsByNameIsNeverWrittenAgain) {
    constexpr int kArticles = 36, kBatches = 5;
    BatchTree tree;
    std::vector<Text> bodies;
    std::vector<std::string> names;
    std::vector<std::set<ByteBuffer>> whole(kArticles);
    for (int i = 0; i < kArticles; ++i) {
        Text body = u"第" + IntToText(i) + u"篇：";
        // From a few hundred bytes to several pages.
        while (body.size() < size_t(100 + 700 * (i % 12))) body += u"这是用来检查结果文件有没有被再次写入的一段正文。";
        bodies.push_back(body);
        const std::string relative = "d" + std::to_string(i % 3) + "/a" + std::to_string(i) + ".txt";
        tree.Put("arts/" + relative, Utf8(body));
        names.push_back(ToUtf8(tree.Path("排版结果/arts/" + relative)));
        for (int r = 0; r < kBatches; ++r) whole[i].insert(Utf8(body + u"【第" + IntToText(r) + u"次】"));
    }
    SafetyHost host;
    host.sideBySide = true;
    host.options.recursive = true;
    int round = 0;
    host.group = [&round](Text& content, Text&, int32_t) { content += u"【第" + IntToText(round) + u"次】"; };
    BatchRun(host).StartOrStopBatch({}, {tree.Path("arts")});

    int commands[2], answers[2];
    ASSERT_EQ(::pipe(commands), 0);
    ASSERT_EQ(::pipe(answers), 0);
    std::fflush(nullptr);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::close(commands[1]);
        ::close(answers[0]);
        HoldAndReadResults(names, whole, commands[0], answers[1]);
    }
    ::close(commands[0]);
    ::close(answers[1]);
    // A second program that is gone (a mapping of a result cut short under it ends it with SIGBUS)
    // answers nothing more.
    bool answered = true;
    for (round = 1; round < kBatches && answered; ++round) {
        char c = 'h';
        answered = ::write(commands[1], &c, 1) == 1 && ::read(answers[0], &c, 1) == 1;
        BatchRun(host).StartOrStopBatch({}, {tree.Path("arts")});
    }
    HolderCounts counts;
    answered = answered && ::write(commands[1], "e", 1) == 1 &&
               ::read(answers[0], &counts, sizeof counts) == ssize_t(sizeof counts);
    ::close(commands[1]);
    ::close(answers[0]);
    int status = 0;
    ::waitpid(holder, &status, 0);
    ASSERT_TRUE(answered) << "the second program ended early"
                          << (WIFSIGNALED(status) ? ", by signal " + std::to_string(WTERMSIG(status)) : std::string());

    EXPECT_EQ(counts.held, int64_t(kArticles) * (kBatches - 1));
    EXPECT_EQ(counts.foreign, 0) << "bytes that changed under a descriptor or mapping of a replaced result";
    EXPECT_GT(counts.reads, int64_t(kArticles) * kBatches);
    EXPECT_EQ(counts.mixed, 0) << "reads by name that were no whole result, of " << counts.reads;
    std::cerr << counts.reads << " reads by name, " << counts.mixed << " of no whole result; " << counts.held
              << " results held, " << counts.foreign << " reads through them that changed\n";
    ASSERT_EQ(host.summaries.size(), size_t(kBatches));
    for (const BatchSummary& s : host.summaries) EXPECT_EQ(s.converted, kArticles) << ToUtf8(s.text);
    for (int i = 0; i < kArticles; ++i)
        EXPECT_EQ(tree.Read("排版结果/arts/d" + std::to_string(i % 3) + "/a" + std::to_string(i) + ".txt"),
                  Utf8(bodies[i] + u"【第" + IntToText(kBatches - 1) + u"次】"));
}
