#include "engine/RunEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "FakeEngineHost.h"
#include "base/core/Charset.h"
#include "base/core/Files.h"
#include "base/core/MessagePump.h"
#include "base/core/PlatformHooks.h"
#include "support/LowArticleLimit.h"
#include "support/TempFolder.h"

namespace {

using namespace std::chrono_literals;

// Hooks for every type but "无" that log "P<type>:<name>" and "A<type>:<name>" (the name of the entry whose
// settings run, found through the settings' address) and mark the content.
struct Recorder {
    explicit Recorder(RunEngine& e) : engine(e) {}
    RunEngine& engine;
    std::vector<Text> log;

    Text NameOf(const ObjectBase& settings) {
        for (EntryList* list : {&engine.workingCopy, &engine.runList.entries, &engine.entryList})
            for (auto& e : *list)
                if (e->SettingsOfType(e->functionType) == &settings) return e->name;
        return u"?";
    }
    void Install() {
        FunctionTypeTable table;
        for (int32_t t = 0; t < kFunctionTypeCount; ++t) {
            if (t == kNoneType) continue;
            table[size_t(t)].prepare = [this, t](RunEngine&, ObjectBase& s) {
                log.push_back(u"P" + IntToText(t) + u":" + NameOf(s));
            };
            table[size_t(t)].apply = [this, t](RunEngine&, ObjectBase& s, Text& content, Text&, int32_t) {
                log.push_back(u"A" + IntToText(t) + u":" + NameOf(s));
                content += IntToText(t);
            };
        }
        engine.SetFunctionTypes(table);
    }
    std::vector<Text> Applied() const {
        std::vector<Text> out;
        for (const auto& l : log)
            if (l[0] == u'A') out.push_back(l);
        return out;
    }
};

struct Fixture {
    FakeEngineHost host;
    RunEngine engine{host};
    Recorder rec{engine};
    Fixture() { rec.Install(); }
    rg_PaiBanGongNeng& Add(rg_PaiBanGongNeng e) { return engine.entryList[engine.entryList.Add(e)]; }
};

// A message pump for the length of a test, on this (the UI) thread.
struct PumpScope : ScopedPlatformHooks {
    explicit PumpScope(std::function<void()> pump)
        : ScopedPlatformHooks([&](PlatformHooks& hooks) { hooks.pumpMessages = std::move(pump); }) {}
};

TEST(RunEngine, PreparesEachResolvedEntryOnceAndAppliesInOrderOnTheRunCopy) {
    Fixture f;
    f.Add(MakeEntry(0, u"A")).sourceMark = 11;
    f.Add(MakeEntry(2, u"B", u"", 0));
    f.Add(MakeEntry(13, u"reuses A")).reuseMark = 11;
    f.Add(MakeEntry(5, u"C"));
    f.Add(MakeEntry(13, u"missing source")).reuseMark = 99;
    f.Add(MakeEntry(13, u"reuses D")).reuseMark = 22;
    f.Add(MakeEntry(8, u"D", u"", 0)).sourceMark = 22;
    f.host.ShowGroup(f.engine.entryList);
    f.host.SetMode(RunMode::FunctionGroup);
    f.rec.Install();
    auto& settingsA = f.engine.entryList[0].replaceSettings;
    f.engine.SetFunctionTypes([&] {
        FunctionTypeTable t = f.engine.FunctionTypes();
        auto log = t[0].prepare;
        t[0].prepare = [log](RunEngine& e, ObjectBase& s) {
            log(e, s);
            static_cast<rg_TiHuanGongNeng&>(s).替换次数 = u"prepared";
        };
        return t;
    }());

    ASSERT_TRUE(f.engine.PreviewText(u"text:", false, false));
    const std::vector<Text> expected = {u"P0:A", u"P5:C", u"P8:D", u"A0:A", u"A0:A", u"A5:C", u"A8:D"};
    EXPECT_EQ(f.rec.log, expected);
    EXPECT_EQ(f.engine.contentText, u"text:0058");
    EXPECT_EQ(f.engine.titleText, u"这是测试标题，用于预览使用，ABC123!");
    EXPECT_EQ(f.engine.workingCopy[0].replaceSettings.替换次数, u"prepared");
    EXPECT_EQ(settingsA.替换次数, u"");  // the user's entries are never prepared
    EXPECT_EQ(f.host.uiStateSaves, 1);

    // Every type unbuilt: the article passes unchanged.
    Fixture g;
    g.engine.SetFunctionTypes(FunctionTypeTable{});
    for (int32_t t = 0; t < kFunctionTypeCount; ++t) g.Add(MakeEntry(t));
    g.host.ShowGroup(g.engine.entryList);
    g.host.SetMode(RunMode::FunctionGroup);
    g.engine.previewTitle = u"标题";
    ASSERT_TRUE(g.engine.PreviewText(u"一\n二\r三", false, true));
    EXPECT_EQ(g.engine.contentText, u"一\r\n二\r\n三");
    EXPECT_EQ(g.engine.titleText, u"标题");
}

TEST(RunEngine, RunListAndSingleStepBoundByRunMode) {
    struct Case {
        RunMode mode;
        int32_t selected;
        bool singleStep;
        const char16_t* content;  // the type ids of the entries applied
    };
    // Rows: 甲(0) a(1, type 0) b(2, type 1, disabled) 乙(3) c(4, type 3) d(5, type 4). Page 6 is shown.
    const Case cases[] = {
        {RunMode::FunctionGroup, -1, true, u"034"}, {RunMode::FunctionGroup, 4, true, u"03"},
        {RunMode::FunctionGroup, 3, true, u"0"},    {RunMode::FunctionGroup, 0, true, u"034"},
        {RunMode::FunctionGroup, 2, true, u"0"},    {RunMode::FunctionGroup, 4, false, u"034"},
        {RunMode::FocusGroup, 5, true, u"34"},      {RunMode::FocusGroup, 4, true, u"3"},
        {RunMode::FocusGroup, 3, true, u"34"},      {RunMode::FocusGroup, 2, true, u"0"},
        {RunMode::FocusGroup, 1, false, u"0"},      {RunMode::FocusGroup, -1, false, u"034"},
        {RunMode::FocusGroup, 17, false, u"034"},   {RunMode::CurrentFunction, 4, true, u"6"},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.Add(MakeEntry(0, u"a", u"甲"));
        f.Add(MakeEntry(1, u"b", u"甲", 0));
        f.Add(MakeEntry(3, u"c", u"乙"));
        f.Add(MakeEntry(4, u"d", u"乙"));
        f.host.ShowGroup(f.engine.entryList);
        f.host.SetMode(c.mode);
        f.host.selected = c.selected;
        f.host.shownType = 6;
        f.host.pages[6].conversionSettings.转换类型 = 9;
        ASSERT_TRUE(f.engine.PreviewText(u"", c.singleStep, false));
        EXPECT_EQ(f.engine.contentText, c.content) << int32_t(c.mode) << " row " << c.selected << " single " << c.singleStep;
        if (c.mode == RunMode::CurrentFunction) {
            ASSERT_EQ(f.engine.workingCopy.Count(), 0);
            EXPECT_EQ(f.rec.log.back(), u"A6:?");
        }
        if (c.selected == 17) {
            EXPECT_EQ(f.host.selected, -1);
        }
    }

    // A run mode over an empty tree runs the shown page's settings, enabled.
    Fixture f;
    f.host.SetMode(RunMode::FocusGroup);
    f.host.shownType = 14;
    f.host.pages[14].blankLineSettings.空行处理 = 2;
    ASSERT_TRUE(f.engine.PreviewText(u"x", false, false));
    EXPECT_EQ(f.engine.contentText, u"x14");
}

TEST(RunEngine, DedupeSortAndImagePreparation) {
    struct Case {
        int32_t sortOption;
        int32_t sortKind;  // -1: untouched
    };
    // None (-1) and any other negative value sort nothing.
    const Case cases[] = {{0, -1}, {1, 5}, {2, 6}, {3, 0}, {4, 8}, {5, 1}, {6, 4}, {7, 4}, {40, 4}, {-1, -1}, {-3, -1}};
    for (const auto& c : cases) {
        rg_PaiBanGongNeng e = MakeEntry(9);
        e.dedupeSortSettings.排序类型 = c.sortOption;
        e.dedupeSortSettings.SortKeyKind = -1;
        EntryList list;
        list.Add(e);
        FakeEngineHost host;
        RunEngine engine(host);
        engine.PreparePass(list);
        const auto& s = list[0].dedupeSortSettings;
        EXPECT_EQ(s.SortKeyKind, c.sortKind) << c.sortOption;
        EXPECT_EQ(s.排序分隔符, c.sortKind == -1 ? u"" : u"\r\n") << c.sortOption;
    }
    for (auto [kind, prepared] : {std::pair{0, 0}, {1, 1}, {2, 3}, {3, 2}}) {
        EntryList list;
        list.Add(MakeEntry(9));
        list[0].dedupeSortSettings.去重类型 = kind;
        list[0].dedupeSortSettings.排序类型 = 3;
        list[0].dedupeSortSettings.排序分隔符 = u",";
        FakeEngineHost host;
        RunEngine engine(host);
        engine.PreparePass(list);
        EXPECT_EQ(list[0].dedupeSortSettings.去重类型, prepared);
        EXPECT_EQ(list[0].dedupeSortSettings.排序分隔符, u",");
    }

    EntryList list;
    list.Add(MakeEntry(12));
    list.Add(MakeEntry(12));
    auto& image = list[0].imageReplaceSettings;
    image.替换目标 = 3;
    image.随机数量 = u"5-2";
    image.替换动作 = 3;
    image.新图片 = u" a.png \r\n\r\n b.png\n \r";
    image.NewImagePicker.Next(0, 3);
    list[1].imageReplaceSettings.替换动作 = 3;
    list[1].imageReplaceSettings.新图片 = u" \r\n\r\n";
    FakeEngineHost host;
    RunEngine engine(host);
    engine.PreparePass(list);
    EXPECT_EQ(image.RandomCountMin, 2);
    EXPECT_EQ(image.RandomCountMax, 5);
    EXPECT_EQ(image.NewImageList, (TextArray{u"a.png", u"b.png"}));
    EXPECT_TRUE(image.NewImagePicker.Pool.empty());
    EXPECT_TRUE(list[1].imageReplaceSettings.NewImageList.empty());
}

TEST(RunEngine, DedupeRunsOnTheWorkerWhileTheCallerPumps) {
    Fixture f;
    f.Add(MakeEntry(9, u"S")).sourceMark = 5;
    f.engine.entryList[0].dedupeSortSettings.去重类型 = 2;
    f.Add(MakeEntry(13, u"R")).reuseMark = 5;
    f.Add(MakeEntry(0, u"after"));
    f.host.ShowGroup(f.engine.entryList);
    f.host.SetMode(RunMode::FunctionGroup);

    const auto caller = std::this_thread::get_id();
    std::vector<std::thread::id> jobThreads;
    std::vector<int32_t> kinds;
    FunctionTypeTable table = f.engine.FunctionTypes();
    table[kDedupeSortType].apply = [&](RunEngine&, ObjectBase& s, Text& content, Text&, int32_t) {
        jobThreads.push_back(std::this_thread::get_id());
        kinds.push_back(static_cast<rg_QuChongPaiXuGongNeng&>(s).去重类型);
        std::this_thread::sleep_for(20ms);
        content += u"[去重]";
    };
    f.engine.SetFunctionTypes(table);

    int32_t pumps = 0;
    bool previewRefused = false, batchRefused = false;
    PumpScope pump([&] {
        ++pumps;
        // A handler that runs while the job is waited for cannot start a second run.
        previewRefused = !f.engine.PreviewText(u"again", false, false);
        batchRefused = !f.engine.BeginBatch();
    });
    ASSERT_TRUE(f.engine.PreviewText(u"x", false, false));
    EXPECT_EQ(f.engine.contentText, u"x[去重][去重]0");
    ASSERT_EQ(jobThreads.size(), 2u);
    EXPECT_NE(jobThreads[0], caller);
    EXPECT_EQ(kinds, (std::vector<int32_t>{3, 3}));  // prepared once, for both entries that run it
    EXPECT_GT(pumps, 2);
    EXPECT_TRUE(previewRefused);
    EXPECT_TRUE(batchRefused);
    EXPECT_EQ(f.engine.threadPool.StartedThreadCount(), 1);
    EXPECT_EQ(f.engine.dedupeDone.load(), 1);
}

// A stop while the caller waits for the dedupe job ends the wait at once: the preview shows its
// source, and the job, still held up, finishes later on its own copies.
TEST(RunEngine, AStopEndsTheWaitForTheDedupeJob) {
    Fixture f;
    f.Add(MakeEntry(9, u"S"));
    f.host.ShowGroup(f.engine.entryList);
    f.host.SetMode(RunMode::FunctionGroup);
    std::mutex lock;
    std::condition_variable changed;
    bool released = false, finished = false;
    FunctionTypeTable table = f.engine.FunctionTypes();
    table[kDedupeSortType].apply = [&](RunEngine&, ObjectBase&, Text& content, Text&, int32_t) {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait_for(guard, 20s, [&] { return released; });
        content += u"[去重]";
        finished = true;
        changed.notify_all();
    };
    f.engine.SetFunctionTypes(table);
    {
        PumpScope pump([&] { f.engine.RequestStop(); });
        ASSERT_TRUE(f.engine.PreviewText(u"x", false, false));
    }
    EXPECT_EQ(f.engine.contentText, u"x");
    std::unique_lock<std::mutex> guard(lock);
    EXPECT_FALSE(finished);  // the wait ended while the job was still held up
    released = true;
    changed.notify_all();
    EXPECT_TRUE(changed.wait_for(guard, 20s, [&] { return finished; }));
}

// A preview given its source to take over runs on that very text, no copy of it; one that stops
// (by a stop, or by a result too long) shows the source as its holder gives it again, its line
// breaks made CR LF as asked, and only then asks for it.
TEST(RunEngine, APreviewTakesItsSourceOverAndAStoppedOneAsksForItAgain) {
    enum class End { Through, Stopped, TooLong };
    Fixture f;
    f.Add(MakeEntry(kReplaceType, u"R"));
    f.host.ShowGroup(f.engine.entryList);
    f.host.SetMode(RunMode::FunctionGroup);
    End end = End::Through;
    const char16_t* ranOn = nullptr;
    FunctionTypeTable table = f.engine.FunctionTypes();
    table[kReplaceType].apply = [&](RunEngine&, ObjectBase&, Text& content, Text&, int32_t) {
        ranOn = content.data();
        if (end == End::Stopped) throw RunStopped();
        if (end == End::TooLong) throw FunctionResultTooLong(u"R", 200, false);
        content += u"!";
    };
    f.engine.SetFunctionTypes(table);
    const Text source = Text(100, u'文') + u"\r\n";  // longer than a string holds in place
    for (const End e : {End::Through, End::Stopped, End::TooLong}) {
        SCOPED_TRACE(int(e));
        end = e;
        Text given = source;
        const char16_t* const givenAt = given.data();
        int asked = 0;
        ASSERT_TRUE(f.engine.PreviewText(std::move(given), [&] { return ++asked, Text(u"又\n一"); }, false, true));
        EXPECT_EQ(ranOn, givenAt);
        EXPECT_EQ(f.engine.contentText, e == End::Through ? source + u"!" : Text(u"又\r\n一"));
        EXPECT_EQ(asked, e == End::Through ? 0 : 1);
        EXPECT_EQ(f.engine.previewStopReason.empty(), e != End::TooLong);
    }
}

TEST(RunEngine, DedupeJobRunsInlineWithoutAWorkerAndPassesFailuresOn) {
    Fixture f;
    f.Add(MakeEntry(9));
    f.host.ShowGroup(f.engine.entryList);
    f.host.SetMode(RunMode::FunctionGroup);
    std::thread::id jobThread;
    bool fail = false;
    FunctionTypeTable table;
    table[kDedupeSortType].apply = [&](RunEngine&, ObjectBase&, Text& content, Text&, int32_t) {
        jobThread = std::this_thread::get_id();
        if (fail) throw std::runtime_error("job failed");
        content = u"done";
    };
    f.engine.SetFunctionTypes(table);

    FailThreadStartsForTests(1);
    ASSERT_TRUE(f.engine.PreviewText(u"x", false, false));
    EXPECT_EQ(f.engine.contentText, u"done");
    EXPECT_EQ(jobThread, std::this_thread::get_id());

    fail = true;  // now on a worker: the failure reaches the caller, and the run guard is released
    EXPECT_THROW(f.engine.PreviewText(u"x", false, false), std::runtime_error);
    EXPECT_NE(jobThread, std::this_thread::get_id());
    EXPECT_FALSE(f.engine.IsRunActive());
    fail = false;
    EXPECT_TRUE(f.engine.PreviewText(u"x", false, false));
}

// A function (the real ones) that makes the article or its title longer than an article may be stops
// the preview there, the limit lowered for the test: the message names the entry as the group shows
// it, the preview shows its source and title, and no later entry runs. Also where the text passed the
// limit inside the function only (a pair that grows it before one that shrinks it again), and where
// the dedupe job on the worker made it.
TEST(RunEngine, AResultPastTheArticleLimitStopsThePreview) {
    const LowArticleLimit lowLimit(100);
    const auto replace = [](const Text& name, const Text& find, const Text& with, const Text& separator = Text()) {
        rg_PaiBanGongNeng e = MakeEntry(kReplaceType, name);
        e.replaceSettings.欲替换 = find;
        e.replaceSettings.替换成 = with;
        e.replaceSettings.分隔符号 = separator;
        return e;
    };
    rg_PaiBanGongNeng longTitle = MakeEntry(kPositionInsertType, u"长标题");
    longTitle.positionInsertSettings.固定内容 = Text(100, u'题');
    longTitle.positionInsertSettings.插入位置 = 6;  // after the title
    rg_PaiBanGongNeng sorted = MakeEntry(kDedupeSortType);
    sorted.dedupeSortSettings.排序类型 = 3;
    sorted.dedupeSortSettings.排序分隔符 = u"|#";  // items split at either unit, joined by both
    Text items;
    for (int i = 0; i < 40; ++i) items += u"x|";

    const Text limit = u"，本程序一篇文章最多 100 个字符（UTF-16 编码单元）";
    struct Case {
        const char* what;
        std::vector<rg_PaiBanGongNeng> group;
        Text source;
        Text message;  // empty: the preview runs through
        Text result;
    } cases[] = {
        {"at the limit", {replace(u"", u"a", u"aaaa")}, Text(25, u'a'), Text(), Text(100, u'a')},
        {"past it, named", {replace(u"改写", u"x", u"y"), replace(u"加长", u"a", u"aaaa"), replace(u"", u"a", u"")},
         u"x" + Text(30, u'a'), u"功能“加长”处理后，文章太长（121 个字符）" + limit, u"x" + Text(30, u'a')},
        {"past it, unnamed", {replace(u"", u"a", u"aaaa")}, Text(26, u'a'), u"功能“替换”处理后，文章太长（104 个字符）" + limit,
         Text(26, u'a')},
        {"inside the function only", {replace(u"成对", u"a|bbbb", u"bbbb|c", u"|")}, Text(30, u'a'),
         u"功能“成对”处理后，文章太长（120 个字符）" + limit, Text(30, u'a')},
        {"the title", {longTitle}, u"正文", u"功能“长标题”处理后，标题太长（101 个字符）" + limit, u"正文"},
        {"the dedupe job", {sorted}, items, u"功能“去重排序”处理后，文章太长（118 个字符）" + limit, items},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeEngineHost host;
        RunEngine engine(host);
        for (const rg_PaiBanGongNeng& e : c.group) engine.entryList.Add(e);
        host.ShowGroup(engine.entryList);
        host.SetMode(RunMode::FunctionGroup);
        engine.previewTitle = u"题";
        ASSERT_TRUE(engine.PreviewText(c.source, false, false));
        EXPECT_EQ(engine.previewStopReason, c.message);
        EXPECT_EQ(engine.contentText, c.result);
        if (!c.message.empty()) {
            EXPECT_EQ(engine.titleText, u"题");
        }
        EXPECT_FALSE(engine.IsRunActive());
    }
}

// A list file whose encoding detection cannot decide (Korean bytes, which GBK reads byte-wise; one word
// either Chinese reading reads) stops the preview with a message that names it, the source shown; a
// list in GBK is taken, a short one too.
ByteBuffer ToEncodedForTest(const Text& text, const char* converter) {
    ByteBuffer bytes;
    EXPECT_TRUE(EncodeCharset(text, converter, bytes));
    return bytes;
}

TEST(RunEngine, AListFileOfNoClearEncodingStopsThePreview) {
    TempFolder folder;
    const Text path = folder.Join("词表.txt");
    rg_PaiBanGongNeng e = MakeEntry(kReplaceType, u"替换词表");
    e.replaceSettings.欲替换 = path;
    e.replaceSettings.替换成 = u"X";
    e.replaceSettings.分隔符号 = u"\\n";
    ByteBuffer korean;
    ASSERT_TRUE(EncodeCharset(u"대한민국은 민주공화국이다.\r\n모든 권력은 국민으로부터 나온다.\r\n",
                              "windows-949", korean));
    const struct {
        const char* what;
        ByteBuffer list;
        Text message;
        Text result;
    } cases[] = {
        {"korean", korean,
         u"列表文件“" + path + u"”看起来是韩文（EUC-KR），本程序不处理这种编码（请把它另存为 UTF-8）",
         u"中文标题"},
        // A list of one word that Big5 and GBK both read as common characters: what each reads, and
        // the way out that helps.
        {"one-word big5 list", ToEncodedForTest(u"總攬\r\n", "windows-950"),
         u"列表文件“" + path +
             u"”繁体中文（Big5）读作“總攬”，简体中文（GBK）读作“羆朋”，两种读法的可能性相近，未能确定编码（请把它另存为 "
             u"UTF-8）",
         u"中文标题"},
        // One word whose other reading is no word (保存 against 悵湔): taken.
        {"one-word gbk list", TextToAnsi(u"保存\r\n"), Text(), u"中文标题"},
        // A short list is judged by its words: GBK's are words, Big5's are not. Taken, it replaces
        // nothing in this title.
        {"short gbk list", TextToAnsi(u"垃圾\r\n广告\r\n链接"), Text(), u"中文标题"},
        {"gbk", TextToAnsi(u"中文\r\n标题\r\n"), Text(), u"X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFileAtomically(path, c.list));
        FakeEngineHost host;
        RunEngine engine(host);
        engine.entryList.Add(e);
        host.ShowGroup(engine.entryList);
        host.SetMode(RunMode::FunctionGroup);
        ASSERT_TRUE(engine.PreviewText(u"中文标题", false, false));
        EXPECT_EQ(engine.previewStopReason, c.message);
        EXPECT_EQ(engine.contentText, c.result);
        EXPECT_FALSE(engine.IsRunActive());
    }
}

TEST(RunEngine, FocusGroupCopiedAsReuseStubs) {
    Fixture f;
    f.Add(MakeEntry(0, u"a", u"甲"));
    f.Add(MakeEntry(5, u"b", u"乙"));
    f.Add(MakeEntry(7, u"c", u"乙", 0));
    f.host.ShowGroup(f.engine.entryList);  // 甲(0) a(1) 乙(2) b(3) c(4)
    f.host.selected = 2;
    f.engine.CollectFocusGroupEntries(f.engine.copiedEntries, -1, 1, 1);
    ASSERT_EQ(f.engine.copiedEntries.Count(), 2);
    const rg_PaiBanGongNeng& stub = f.engine.copiedEntries[1];
    EXPECT_EQ(stub.functionType, 13);
    EXPECT_EQ(stub.name, u"");
    EXPECT_EQ(stub.enabled, 0);
    EXPECT_NE(f.engine.entryList[2].sourceMark, 0);  // made on the user's entry
    EXPECT_EQ(stub.reuseMark, f.engine.entryList[2].sourceMark);
    EXPECT_EQ(f.engine.entryList[0].sourceMark, 0);

    f.host.selected = 4;
    f.engine.CollectFocusGroupEntries(f.engine.copiedEntries, -1, 0, 0);
    ASSERT_EQ(f.engine.copiedEntries.Count(), 1);
    EXPECT_EQ(f.engine.copiedEntries[0].name, u"b");
    f.host.selected = -1;
    f.engine.CollectFocusGroupEntries(f.engine.copiedEntries, -1, 0, 0);
    EXPECT_EQ(f.engine.copiedEntries.Count(), 0);
}

}  // namespace

namespace {

// Function code written as members of a class derived from the engine, plugged in by the adapters.
class WindowWithFunctions : public RunEngine {
  public:
    using RunEngine::RunEngine;
    void PrepareTwice(rg_TiHuanGongNeng& s) { s.替换次数 += u"p"; }
    void ApplyWithTitle(rg_TiHuanGongNeng& s, Text& content, Text& title) {
        content += s.替换次数;
        title += u"t";
    }
    void ApplyContentOnly(rg_KongHangGongNeng& s, Text& content) { content += IntToText(s.逐行处理); }
    void ApplyWithEncoding(rg_ZhuaiHuanGongNeng&, Text& content, Text&, int32_t encoding) {
        content += u"e" + IntToText(encoding);
    }
};

TEST(RunEngine, HooksFromMemberFunctions) {
    FakeEngineHost host;
    WindowWithFunctions window(host);
    FunctionTypeTable table;
    table[kReplaceType] = {PrepareHook<&WindowWithFunctions::PrepareTwice>(),
                           ApplyHook<&WindowWithFunctions::ApplyWithTitle>(), nullptr};
    table[kBlankLineType].apply = ApplyHook<&WindowWithFunctions::ApplyContentOnly>();
    table[kConversionType].apply = ApplyHook<&WindowWithFunctions::ApplyWithEncoding>();
    window.SetFunctionTypes(table);
    for (int32_t type : {0, 14, 6}) window.entryList.Add(MakeEntry(type));
    host.ShowGroup(window.entryList);
    host.SetMode(RunMode::FunctionGroup);
    window.previewTitle = u"T";
    ASSERT_TRUE(window.PreviewText(u">", false, false));
    EXPECT_EQ(window.contentText, u">p1e2");
    EXPECT_EQ(window.titleText, u"Tt");

    // A table made for the derived class does nothing in an engine of another class.
    FakeEngineHost other;
    RunEngine plain(other);
    plain.SetFunctionTypes(table);
    plain.entryList.Add(MakeEntry(14));
    other.ShowGroup(plain.entryList);
    other.SetMode(RunMode::FunctionGroup);
    ASSERT_TRUE(plain.PreviewText(u">", false, false));
    EXPECT_EQ(plain.contentText, u">");
}

}  // namespace

// A batch runs articles side by side only when every enabled entry's type and settings keep nothing
// from one article to the next.
TEST(RunEngine, ConcurrentBatchProcessorsFollowTypesAndSettings) {
    using Set = std::function<void(rg_PaiBanGongNeng&)>;
    struct Case {
        const char* what;
        int32_t type;
        Set set;
        bool allowed;
    } cases[] = {
        {"regular expression replace", kReplaceType, [](auto& e) { e.replaceSettings.替换引擎 = 3; }, true},
        {"random words", kReplaceType, [](auto& e) { e.replaceSettings.替换引擎 = 6; }, false},
        {"filter that picks",
         kReplaceType,
         [](auto& e) {
             e.replaceSettings.替换引擎 = 1;
             e.replaceSettings.替换组合 = u"[?]";
         },
         false},
        {"filter that does not pick",
         kReplaceType,
         [](auto& e) {
             e.replaceSettings.替换引擎 = 1;
             e.replaceSettings.替换组合 = u"[原词]★";
         },
         true},
        {"filter that picks by default", kReplaceType, [](auto& e) { e.replaceSettings.替换引擎 = 1; }, false},
        {"anchors in turn", kWebPageType, [](auto& e) { e.webPageSettings.替换锚链 = 1; }, false},
        {"web page cleaning", kWebPageType, [](auto&) {}, true},
        {"keywords from the list in turn", kKeywordInsertType, [](auto&) {}, false},
        {"keywords from each article", kKeywordInsertType, [](auto& e) { e.keywordInsertSettings.取词自 = 1; }, true},
        {"items picked without repeats", kPositionInsertType, [](auto& e) { e.positionInsertSettings.数据来源 = 1; },
         false},
        {"fixed content", kPositionInsertType, [](auto&) {}, true},
        {"numbers going on between articles",
         kParagraphType,
         [](auto& e) {
             e.paragraphSettings.重置段落序号 = 1;
             e.paragraphSettings.删除行序再添加 = 1;
         },
         false},
        {"line insertion", kLineInsertType, [](auto&) {}, false},
        {"dedupe", kDedupeSortType, [](auto&) {}, false},
        {"image replacement", kImageReplaceType, [](auto&) {}, false},
        {"width conversion", kConversionType, [](auto&) {}, true},
        {"blank lines", kBlankLineType, [](auto&) {}, true},
        {"line insertion, disabled", kLineInsertType, [](auto& e) { e.enabled = 0; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeEngineHost host;
        RunEngine engine(host);
        rg_PaiBanGongNeng words = MakeEntry(kWordListReplaceType, u"词");
        engine.entryList.Add(words);
        rg_PaiBanGongNeng entry = MakeEntry(c.type, u"项");
        c.set(entry);
        engine.entryList.Add(entry);
        host.ShowGroup(engine.entryList);
        host.SetMode(RunMode::FunctionGroup);
        ASSERT_TRUE(engine.BeginBatch());
        EXPECT_EQ(engine.ConcurrentBatchProcessors(3).size(), c.allowed ? 3u : 0u);
        engine.EndBatch();
    }
}

// Every worker applies the run list to copies of its own; what a function reports on a worker
// reaches the host once, from the engine's thread.
TEST(RunEngine, ConcurrentBatchProcessorsWorkOnCopiesAndReportOnce) {
    FakeEngineHost host;
    RunEngine engine(host);
    engine.entryList.Add(MakeEntry(kDeleteType, u"D"));
    host.ShowGroup(engine.entryList);
    host.SetMode(RunMode::FunctionGroup);
    std::mutex lock;
    std::set<const ObjectBase*> settingsSeen;
    FunctionTypeTable table;
    table[kDeleteType].apply = [&](RunEngine& e, ObjectBase& settings, Text& content, Text& title, int32_t code) {
        {
            std::lock_guard<std::mutex> guard(lock);
            settingsSeen.insert(&settings);
        }
        content += u"!" + IntToText(code);
        title += u"?";
        e.ReportFunctionError(kDeleteType, u"坏");
    };
    table[kDeleteType].concurrent = [](const ObjectBase&) { return true; };
    engine.SetFunctionTypes(table);
    ASSERT_TRUE(engine.BeginBatch());
    auto processors = engine.ConcurrentBatchProcessors(2);
    ASSERT_EQ(processors.size(), 2u);
    std::vector<std::thread> workers;
    std::vector<Text> results(2);
    for (size_t w = 0; w < 2; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; i < 50; ++i) {
                Text content = u"文", title = u"题";
                processors[w](content, title, 1);
                if (content + title != u"文!1题?") results[w] = content + title;
            }
        });
    for (std::thread& t : workers) t.join();
    EXPECT_EQ(results, (std::vector<Text>{Text(), Text()}));
    EXPECT_TRUE(host.runProblems.empty()) << "nothing reaches the host from a worker";
    engine.EndBatch();
    EXPECT_EQ(host.runProblems.size(), 1u);
    EXPECT_EQ(settingsSeen.size(), 2u);
    EXPECT_FALSE(settingsSeen.count(engine.workingCopy[0].SettingsOfType(kDeleteType)));
}
