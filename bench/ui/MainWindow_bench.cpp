// The main window's runs beside the same runs without windows, in one process. Each iteration runs
// both arms, the window's and the headless one, in turn (which goes first alternates), so a change
// of load on the machine reaches both; every window result is compared with the headless one, and a
// difference fails the benchmark. The time is the window arm's; the counters give the best time of
// each arm and their ratio.
// - the preview of a 1 MB article through a 10-step group (replacements, keyword insertion, blank
//   lines, width and simplified-to-traditional conversion), from the click to the result shown in
//   the result box, beside the run engine's PreviewText of the same group and text; the counters
//   also give the conversion step's own time on its input and its share of the window's time;
//   beside it a bare editor taking that result and painting it;
// - the preview of a one-line article of 2 and 20 MB through replacements;
// - a batch over 10,000 articles (the batch core's benchmark tree and group) started from the batch
//   button with the folder given, to its summary, beside BatchRun over the run engine alone; every
//   result file is compared with the headless run's.
// The window runs on the offscreen platform with a settings folder of its own.
#include <benchmark/benchmark.h>

#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "../BatchTree.h"
#include "../BenchArticle.h"
#include "../BenchProcess.h"
#include "BenchMain.h"
#include "../../tests/engine/FakeEngineHost.h"
#include "base/core/Files.h"
#include "base/core/MessageBox.h"
#include "base/core/PlatformHooks.h"
#include "base/ui/ModalServices.h"
#include "base/ui/WindowLayer.h"
#include "engine/EngineBatchHost.h"
#include "windows/ControlStateConfig.h"
#include "windows/MainWindow.h"

namespace fs = std::filesystem;

namespace {

constexpr int kArticles = 10000;

void AddReplacements(EntryList& list, size_t count) {
    const char16_t* const pairs[][2] = {{u"的", u"之"},         {u"我们", u"咱们"}, {u"系统", u"體系"},
                                        {u"Debian", u"德"},     {u"。", u"。\r\n"}, {u"，", u", "},
                                        {u"软件", u"軟件"},     {u"问题", u"疑問"}};
    for (size_t i = 0; i < count && i < std::size(pairs); ++i) {
        auto& s = AddEntry(list, kReplaceType).replaceSettings;
        s.欲替换 = pairs[i][0];
        s.替换成 = pairs[i][1];
        s.全局匹配 = 1;
    }
}

// Ten steps: six replacements, keyword insertion, blank lines, a width conversion and a conversion
// to traditional characters (last). The keywords go in turn, one every 500 characters, so the
// result is the same in every run.
void AddPreviewGroup(EntryList& list) {
    AddReplacements(list, 6);
    auto& keywords = AddEntry(list, kKeywordInsertType).keywordInsertSettings;
    keywords.关键词列表 = u"排版工具\r\n文章整理\r\n批量处理";
    keywords.插入的次数 = u"100";
    keywords.插入到正文 = 3;  // every n characters
    keywords.每隔字数 = u"500";
    keywords.每次换词 = 1;
    keywords.顺序调用 = 1;
    AddEntry(list, kBlankLineType).blankLineSettings.空行处理 = 1;
    AddEntry(list, kConversionType).conversionSettings.转换类型 = 5;
    AddEntry(list, kConversionType).conversionSettings.转换类型 = 0;
}

// The one-line previews' group: replacements that find nothing in that text, so its length shows
// whether the result box lost any.
void AddOneLineGroup(EntryList& list) {
    AddReplacements(list, 8);
}

// The batch core benchmark's group: a word list, a regular replacement, blank lines, a conversion.
struct BatchTree {
    bench_process::TempFolder temp{"zt-bench-window-batch"};
    fs::path articles = temp.path / "文章";
    size_t bytes = 0;
    Text sourceWords, replacementWords;
    BatchTree() {
        bytes = bench_batch::MakeArticleTree(articles, kArticles);
        for (const Text& w : bench_article::MakeWords(bench_article::MakeRealChineseText(600000), 200)) {
            sourceWords += w + u"\r\n";
            replacementWords += u"【" + w + u"】\r\n";
        }
    }
    void AddGroup(EntryList& list) const { bench_batch::AddBatchGroup(list, sourceWords, replacementWords); }
};
BatchTree& SharedBatchTree() {
    static BatchTree tree;
    return tree;
}

const Text& Article() {
    static const Text text = bench_article::MakeRealChineseText(1024 * 1024 / 2);  // 1 MB of UTF-16
    return text;
}

// The main window with its own settings folder; message boxes answered with Cancel.
struct Window {
    bench_process::TempFolder folder{"zt-bench-window"};
    ScopedPlatformHooks hooks{[](PlatformHooks& h) {
        h.messageBox = [](const Text&, int32_t, const Text&, void*) { return IDCANCEL; };
        h.isKeyDown = [](int32_t) { return false; };
    }};
    std::unique_ptr<rg_ZhuChuangKouLei> w;
    explicit Window(const std::function<void(EntryList&)>& group) {
        SetProgramFolderForTests(ToText(folder.path.string()));
        ControlStateConfiguration().LoadFromFile(ToText((folder.path / "软件配置.ini").string()));
        w = std::make_unique<rg_ZhuChuangKouLei>();
        w->FormCreate(nullptr, 0, 0, w->DesignWidth(), w->DesignHeight());
        w->Window()->show();
        group(w->entryList);
        rg_VarnixPeiZhiLei scratch;
        (void)w->SaveFunctionGroup(scratch, 0);  // the tree is made from the keys; no side files needed
        const EntryList entries = w->entryList;
        w->LoadFunctionGroup(scratch, 0, -1, 0);
        w->entryList = entries;  // the long texts, which lived in side files the scratch store has not
        w->SetRunMode(1);
        QApplication::processEvents();
    }
    ~Window() {
        w.reset();
        SetProgramFolderForTests(Text());
    }
};

// Handles events until the editors' work while idle (wrapping lays out lines in slices) is done, as
// a user's click finds the window: until the display line counts stay the same for a while.
void SettleEditors(rg_ZhuChuangKouLei& w) {
    const auto displayLines = [](CodeEditBox& box) {
        return box.SendScintilla(QsciScintillaBase::SCI_VISIBLEFROMDOCLINE,
                                 uintptr_t(box.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT)));
    };
    QElapsedTimer clock;
    clock.start();
    intptr_t last = -1;
    for (int same = 0; same < 20 && clock.elapsed() < 30000;) {
        QApplication::processEvents();
        const intptr_t now = displayLines(w.sourceBox) + displayLines(w.resultBox);
        same = now == last ? same + 1 : 0;
        last = now;
    }
}

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The best time of each arm over the iterations, and how the window's compares with the headless.
struct ArmTimes {
    double window = 1e300, headless = 1e300;
    void Add(double windowMs, double headlessMs) {
        window = std::min(window, windowMs);
        headless = std::min(headless, headlessMs);
    }
    void Report(benchmark::State& state) const {
        state.counters["window_min_ms"] = window;
        state.counters["headless_min_ms"] = headless;
        state.counters["window_x"] = window / headless;
    }
};

// The preview group in a run engine over a fake host, as the headless references use it.
struct HeadlessPreview {
    FakeEngineHost host;
    RunEngine engine{host};
    explicit HeadlessPreview(const std::function<void(EntryList&)>& group) {
        host.SetMode(RunMode::FunctionGroup);
        group(engine.entryList);
        host.InsertTreeRow(-1, u"默认组", 1, 3);
        for (int32_t i = 0; i < engine.entryList.Count(); ++i) host.InsertTreeRow(0, u"替换", 0, 1);
    }
};

// The preview of article through group in the window and headless, in turn, each iteration: from
// the click to the result box painted, and PreviewText. The window's result must be the headless one.
void RunPreviewPair(benchmark::State& state, const Text& article, const std::function<void(EntryList&)>& group,
                    ArmTimes& times) {
    Window window(group);
    auto& w = *window.w;
    w.sourceBox.CodeEditSetText(article);
    w.sourceBox.Window()->repaint();
    SettleEditors(w);
    HeadlessPreview headless(group);
    bool windowFirst = true;
    for (auto _ : state) {
        double windowMs = 0, headlessMs = 0;
        for (int arm = 0; arm < 2; ++arm) {
            const Clock::time_point start = Clock::now();
            if ((arm == 0) == windowFirst) {
                w.OnCommandClick(w.previewButton, 0);
                w.resultBox.Window()->repaint();
                QApplication::processEvents();  // the result box painted
                windowMs = MillisecondsSince(start);
            } else {
                if (!headless.engine.PreviewText(article, false, true)) state.SkipWithError("the preview did not run");
                headlessMs = MillisecondsSince(start);
            }
        }
        windowFirst = !windowFirst;
        state.SetIterationTime(windowMs / 1000);
        times.Add(windowMs, headlessMs);
        if (w.resultBox.CodeEditGetText() != headless.engine.contentText)
            state.SkipWithError("the window's result differs from the headless result");
        w.resultBox.CodeEditSetText(Text());
        headless.engine.contentText = Text();
        SettleEditors(w);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(article.size() * 2));
}

void BM_PreviewWindowAndHeadless(benchmark::State& state) {
    // The conversion to traditional on its own input (the text after the other nine steps).
    EntryList conversion;
    AddEntry(conversion, kConversionType).conversionSettings.转换类型 = 0;
    Text converted;
    {
        HeadlessPreview nine([](EntryList& list) {
            AddPreviewGroup(list);
            list.Remove(list.Count() - 1);
        });
        if (!nine.engine.PreviewText(Article(), false, true)) return state.SkipWithError("the preview did not run");
        converted = nine.engine.contentText;
    }
    ArmTimes times;
    RunPreviewPair(state, Article(), AddPreviewGroup, times);
    times.Report(state);
    FakeEngineHost host;
    RunEngine engine(host);
    engine.PreparePass(conversion);
    double conversionMs = 1e300;
    for (int i = 0; i < 5; ++i) {
        Text content = converted, title;
        const Clock::time_point start = Clock::now();
        engine.ApplyPass(conversion, content, title, 1, -1);
        conversionMs = std::min(conversionMs, MillisecondsSince(start));
    }
    state.counters["conversion_min_ms"] = conversionMs;
    state.counters["conversion_share"] = conversionMs / times.window;
}
BENCHMARK(BM_PreviewWindowAndHeadless)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

// The floor under the preview in the window: a bare editor of the result box's size, wrap mode and
// font, taking the preview's result (already UTF-8) as one undo step and painting it. No program
// code runs in the timed part.
void BM_PreviewEditorFloor(benchmark::State& state) {
    HeadlessPreview preview(AddPreviewGroup);
    if (!preview.engine.PreviewText(Article(), false, true)) return state.SkipWithError("the preview did not run");
    const Utf8Text result = ToUtf8(preview.engine.contentText);
    Window window(AddPreviewGroup);
    CodeEditBox& box = window.w->resultBox;
    using S = QsciScintillaBase;
    S bare;
    bare.resize(box.Window()->size());
    char face[256] = {};
    box.SendScintilla(S::SCI_STYLEGETFONT, S::STYLE_DEFAULT, intptr_t(face));
    for (unsigned long style : {static_cast<unsigned long>(S::STYLE_DEFAULT), 0UL}) {
        bare.SendScintilla(S::SCI_STYLESETFONT, style, face);
        bare.SendScintilla(S::SCI_STYLESETSIZE, style, long(box.SendScintilla(S::SCI_STYLEGETSIZE, S::STYLE_DEFAULT)));
    }
    bare.SendScintilla(S::SCI_SETCODEPAGE, S::SC_CP_UTF8);
    bare.SendScintilla(S::SCI_SETWRAPMODE, static_cast<unsigned long>(box.CodeEditGetWrapMode()));
    bare.SendScintilla(S::SCI_SETMODEVENTMASK, 0UL);
    bare.show();
    QApplication::processEvents();
    for (auto _ : state) {
        bare.SendScintilla(S::SCI_BEGINUNDOACTION);
        bare.SendScintilla(S::SCI_DELETERANGE, 0UL, bare.SendScintilla(S::SCI_GETLENGTH));
        bare.SendScintilla(S::SCI_APPENDTEXT, static_cast<unsigned long>(result.size()), result.data());
        bare.SendScintilla(S::SCI_ENDUNDOACTION);
        QApplication::processEvents();
        state.PauseTiming();
        bare.SendScintilla(S::SCI_DELETERANGE, 0UL, bare.SendScintilla(S::SCI_GETLENGTH));
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["wrap_mode"] = double(box.CodeEditGetWrapMode());
}
BENCHMARK(BM_PreviewEditorFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// An article of n MB (UTF-8) in one line, ending in a mark that a cut-off text would lose.
Text OneLineArticle(int64_t megabytes) {
    const Text piece = u"排版ab";  // 8 bytes in UTF-8
    Text t;
    t.reserve(size_t(megabytes) * 1024 * 1024 / 2);
    while (int64_t(t.size()) / 4 * 8 < megabytes * 1024 * 1024) t += piece;
    return t + u"完";
}

void BM_PreviewOneLineWindowAndHeadless(benchmark::State& state) {
    const Text article = OneLineArticle(state.range(0));
    ArmTimes times;
    RunPreviewPair(state, article, AddOneLineGroup, times);
    times.Report(state);
}
BENCHMARK(BM_PreviewOneLineWindowAndHeadless)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2)
    ->Arg(2)
    ->Arg(20);

struct HeadlessBatchHost : EngineBatchHost {
    int32_t converted = 0;
    explicit HeadlessBatchHost(RunEngine& engine) : EngineBatchHost(engine) { options.recursive = true; }
    void ShowSummary(const BatchSummary& summary) override { converted = summary.converted; }
};

std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// How many files under reference are missing under other or differ from their namesake there, and
// how many files other holds that reference does not.
int64_t TreeDifferences(const fs::path& reference, const fs::path& other) {
    int64_t differences = 0, files = 0;
    for (const auto& e : fs::recursive_directory_iterator(reference)) {
        if (!e.is_regular_file()) continue;
        ++files;
        const fs::path twin = other / fs::relative(e.path(), reference);
        if (!fs::is_regular_file(twin) || FileBytes(e.path()) != FileBytes(twin)) ++differences;
    }
    for (const auto& e : fs::recursive_directory_iterator(other))
        if (e.is_regular_file()) --files;
    return differences + (files < 0 ? -files : files);
}

// The batch from the window's button and BatchRun headless, in turn, over the same tree; the
// window's results (inside the chosen folder) must equal the headless run's (beside the folder).
void BM_BatchWindowAndHeadless(benchmark::State& state) {
    BatchTree& tree = SharedBatchTree();
    Window window([&](EntryList& list) { tree.AddGroup(list); });
    auto& w = *window.w;
    w.recursiveBox.SetChecked(1);
    w.newLocationBox.SetChecked(1);
    ModalServices modal;
    modal.folderBrowser = [&](const Text&, const Text&, Text& chosen) {
        chosen = ToText(tree.articles.string());
        return true;
    };
    ScopedModalServices answers(modal);
    BenchGroupHost host;
    RunEngine engine(host);
    tree.AddGroup(engine.entryList);
    host.rows = 1 + engine.entryList.Count();
    const fs::path windowResults = tree.articles / "排版结果", headlessResults = tree.temp.path / "排版结果";
    ArmTimes times;
    bool windowFirst = true;
    for (auto _ : state) {
        double windowMs = 0, headlessMs = 0;
        int32_t headlessConverted = 0;
        for (int arm = 0; arm < 2; ++arm) {
            const Clock::time_point start = Clock::now();
            if ((arm == 0) == windowFirst) {
                w.OnCommandClick(w.batchButton, 0);
                windowMs = MillisecondsSince(start);
            } else {
                HeadlessBatchHost batchHost(engine);
                BatchRun batch(batchHost);
                batch.StartOrStopBatch({}, {ToText(tree.articles.string())});
                headlessMs = MillisecondsSince(start);
                headlessConverted = batchHost.converted;
            }
        }
        windowFirst = !windowFirst;
        state.SetIterationTime(windowMs / 1000);
        times.Add(windowMs, headlessMs);
        if (w.batch.processedCount != kArticles || headlessConverted != kArticles)
            state.SkipWithError("not every article was converted");
        else if (const int64_t d = TreeDifferences(headlessResults / "文章", windowResults); d != 0)
            state.SkipWithError(("the window's results differ from the headless results in " + std::to_string(d) +
                                 " files")
                                    .c_str());
        // A chosen folder is its own base: the window's results lie inside it. Left there, the next
        // run would replace them one by one, which costs the file system far more than new files.
        if (!fs::remove_all(windowResults) || !fs::remove_all(headlessResults))
            state.SkipWithError("no results where expected");
    }
    times.Report(state);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tree.bytes));
}
BENCHMARK(BM_BatchWindowAndHeadless)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);

}  // namespace

int main(int argc, char** argv) {
    return RunWindowBenchmarks(argc, argv);
}
