// The main window's runs beside the same runs without windows, in one process:
// - the preview of a 1 MB article through a 10-step group, from the click to the result shown in the
//   result box, beside the run engine's PreviewText of the same group and text, and beside a bare
//   editor taking that result and painting it;
// - a batch over 10,000 articles (the batch core's benchmark tree and group) started from the batch
//   button with the folder given, to its summary, beside BatchRun over the run engine alone.
// The window runs on the offscreen platform with a settings folder of its own.
#include <benchmark/benchmark.h>

#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QElapsedTimer>
#include <filesystem>
#include <memory>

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

// Ten steps: eight replacements (plain and regular), blank lines and a width conversion.
void AddPreviewGroup(EntryList& list) {
    const char16_t* const pairs[][2] = {{u"的", u"之"},         {u"我们", u"咱们"}, {u"系统", u"體系"},
                                        {u"Debian", u"德"},     {u"。", u"。\r\n"}, {u"，", u", "},
                                        {u"软件", u"軟件"},     {u"问题", u"疑問"}};
    for (const auto& p : pairs) {
        rg_PaiBanGongNeng e;
        e.enabled = 1;
        e.functionType = kReplaceType;
        e.replaceSettings.欲替换 = p[0];
        e.replaceSettings.替换成 = p[1];
        e.replaceSettings.全局匹配 = 1;
        list.Add(e);
    }
    rg_PaiBanGongNeng blank, width;
    blank.functionType = kBlankLineType;
    blank.blankLineSettings.空行处理 = 1;
    width.functionType = kConversionType;
    width.conversionSettings.转换类型 = 5;
    for (rg_PaiBanGongNeng* e : {&blank, &width}) {
        e->enabled = 1;
        list.Add(*e);
    }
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

void BM_PreviewInWindow(benchmark::State& state) {
    Window window(AddPreviewGroup);
    auto& w = *window.w;
    w.sourceBox.CodeEditSetText(Article());
    SettleEditors(w);
    for (auto _ : state) {
        w.OnCommandClick(w.previewButton, 0);
        QApplication::processEvents();  // the result box painted
        state.PauseTiming();
        if (w.resultBox.CodeEditGetText().empty()) state.SkipWithError("no result shown");
        w.resultBox.CodeEditSetText(Text());
        SettleEditors(w);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Article().size() * 2));
}
BENCHMARK(BM_PreviewInWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The preview group in a run engine over a fake host, as the headless references use it.
struct HeadlessPreview {
    FakeEngineHost host;
    RunEngine engine{host};
    HeadlessPreview() {
        host.SetMode(RunMode::FunctionGroup);
        AddPreviewGroup(engine.entryList);
        host.InsertTreeRow(-1, u"默认组", 1, 3);
        for (int32_t i = 0; i < engine.entryList.Count(); ++i) host.InsertTreeRow(0, u"替换", 0, 1);
    }
};

void BM_PreviewHeadless(benchmark::State& state) {
    HeadlessPreview preview;
    RunEngine& engine = preview.engine;
    for (auto _ : state) {
        if (!engine.PreviewText(Article(), false, true)) state.SkipWithError("the preview did not run");
        state.PauseTiming();
        engine.contentText.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Article().size() * 2));
}
BENCHMARK(BM_PreviewHeadless)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The floor under the preview in the window: a bare editor of the result box's size, wrap mode and
// font, taking the preview's result (already UTF-8) as one undo step and painting it. No program
// code runs in the timed part.
void BM_PreviewEditorFloor(benchmark::State& state) {
    HeadlessPreview preview;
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

// From the click to the result box painted (the source box was painted before: "source_ms").
void BM_PreviewOneLineInWindow(benchmark::State& state) {
    const Text article = OneLineArticle(state.range(0));
    Window window(AddPreviewGroup);
    auto& w = *window.w;
    QElapsedTimer clock;
    clock.start();
    w.sourceBox.CodeEditSetText(article);
    w.sourceBox.Window()->repaint();
    SettleEditors(w);
    state.counters["source_ms"] = double(clock.elapsed());
    for (auto _ : state) {
        w.OnCommandClick(w.previewButton, 0);
        w.resultBox.Window()->repaint();
        QApplication::processEvents();
        state.PauseTiming();
        if (w.resultBox.SendScintilla(QsciScintillaBase::SCI_GETLENGTH) != state.range(0) * 1024 * 1024 + 3)
            state.SkipWithError("the result box lost text");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PreviewOneLineInWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Arg(2)->Arg(20);

void BM_PreviewOneLineHeadless(benchmark::State& state) {
    const Text article = OneLineArticle(state.range(0));
    HeadlessPreview preview;
    RunEngine& engine = preview.engine;
    for (auto _ : state) {
        if (!engine.PreviewText(article, false, true)) state.SkipWithError("the preview did not run");
        state.PauseTiming();
        engine.contentText.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PreviewOneLineHeadless)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Arg(2)->Arg(20);

void BM_BatchInWindow(benchmark::State& state) {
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
    for (auto _ : state) {
        w.OnCommandClick(w.batchButton, 0);
        state.PauseTiming();
        if (w.batch.processedCount != kArticles) state.SkipWithError("not every article was converted");
        // A chosen folder is its own base: the results lie inside it. Left there, the next run would
        // replace them one by one, which costs the file system far more than writing new files.
        if (!fs::remove_all(tree.articles / "排版结果")) state.SkipWithError("no results where expected");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tree.bytes));
}
BENCHMARK(BM_BatchInWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

struct HeadlessBatchHost : EngineBatchHost {
    int32_t converted = 0;
    explicit HeadlessBatchHost(RunEngine& engine) : EngineBatchHost(engine) { options.recursive = true; }
    void ShowSummary(const BatchSummary& summary) override { converted = summary.converted; }
};

void BM_BatchHeadless(benchmark::State& state) {
    BatchTree& tree = SharedBatchTree();
    BenchGroupHost host;
    RunEngine engine(host);
    tree.AddGroup(engine.entryList);
    host.rows = 1 + engine.entryList.Count();
    for (auto _ : state) {
        HeadlessBatchHost batchHost(engine);
        BatchRun batch(batchHost);
        batch.StartOrStopBatch({}, {ToText(tree.articles.string())});
        state.PauseTiming();
        if (batchHost.converted != kArticles) state.SkipWithError("not every article was converted");
        fs::remove_all(tree.temp.path / "排版结果");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tree.bytes));
}
BENCHMARK(BM_BatchHeadless)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    return RunWindowBenchmarks(argc, argv);
}
