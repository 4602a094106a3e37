// The group commands on a group of 1,000 entries in 50 groups, one of which holds 100 entries: moving
// that group, copying and pasting it and deleting it; and export and import of a 200-entry scheme
// beside writing and reading the same files with the settings store alone.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "../tests/engine/FakeEngineHost.h"
#include "base/core/MessageBox.h"
#include "base/core/PlatformHooks.h"
#include "engine/GroupTree.h"
#include "engine/Schemes.h"

namespace fs = std::filesystem;

namespace {

// 49 groups of 18 or 19 entries and, tenth, one of 100: 1,000 entries.
struct BigGroup {
    // The order of these members matters: the engine is built from the host and the tree from the
    // engine, so each must be declared after the one it uses.
    FakeEngineHost host;
    RunEngine engine{host};
    GroupTree tree{engine};
    int32_t bigGroupRow = -1;
    // Answers each message box with OK, so a command that asks for confirmation goes on without a
    // user.
    ScopedPlatformHooks answers{[](PlatformHooks& h) {
        h.messageBox = [](const Text&, int32_t, const Text&, void*) { return IDOK; };
    }};

    BigGroup() {
        int32_t made = 0;
        for (int32_t g = 0; g < 50; ++g) {
            // 39 groups of 18, two of 19, eight of 20 and the one of 100 make 702 + 38 + 160 + 100
            // = 1,000 entries.
            const int32_t count = g == 9 ? 100 : g < 40 ? 18 : g < 42 ? 19 : 20;
            const Text name = u"组" + IntToText(g);
            for (int32_t k = 0; k < count && made < 1000; ++k, ++made)
                engine.entryList.Add(MakeEntry(k % 15, u"功能" + IntToText(made), name));
        }
        host.ShowGroup(engine.entryList);
        // groups goes up only on rows with tag 1, the group rows, so the match is the tenth of
        // them, the group with g == 9. The row has to be searched for because entry rows lie
        // between the group rows.
        for (int32_t r = 0, groups = 0; r < host.TreeNodeCount(); ++r)
            if (host.TreeRowTag(r) == 1 && groups++ == 9) bigGroupRow = r;
    }
};

void BM_MoveGroupOf100DownAndUp(benchmark::State& state) {
    BigGroup b;
    for (auto _ : state) {
        // The selection is set again on each pass, so the pass doesn't depend on where the moves
        // left it. Down and then up restores the order, so every pass does the same work, and the
        // reported time covers two moves.
        b.host.selected = b.bigGroupRow;
        b.tree.MoveSelectionDown();
        b.tree.MoveSelectionUp();  // back where it was
    }
    state.counters["entries"] = b.engine.entryList.Count();
}
BENCHMARK(BM_MoveGroupOf100DownAndUp)->Unit(benchmark::kMillisecond);

void BM_CopyAndPasteGroupOf100(benchmark::State& state) {
    BigGroup b;
    for (auto _ : state) {
        b.host.selected = b.bigGroupRow;
        b.tree.CopyEntries(0);
        b.host.selected = 0;
        b.tree.PasteEntries();
        state.PauseTiming();
        // Each removal shifts the next pasted entry to index 18, so the same index is removed 100
        // times. Without this the list would grow by 100 entries per pass.
        for (int32_t k = 0; k < 100; ++k) b.engine.entryList.Remove(18);  // the pasted ones, after group 0's 18
        // The tree rows are rebuilt to match the shortened list, since bigGroupRow is a row number
        // and must still point at the same group.
        b.host.ShowGroup(b.engine.entryList);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CopyAndPasteGroupOf100)->Unit(benchmark::kMillisecond);

void BM_DeleteGroupOf100(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // A deletion uses up its group, so each pass builds a new one. It is held by pointer so
        // that reset() can destroy it while the timer is stopped; a local object would be
        // destroyed at the end of the pass, inside the measured time.
        auto b = std::make_unique<BigGroup>();
        b->host.selected = b->bigGroupRow;
        state.ResumeTiming();
        b->tree.DeleteSelection();
        state.PauseTiming();
        if (b->engine.entryList.Count() != 900) state.SkipWithError("the group was not deleted");
        b.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteGroupOf100)->Unit(benchmark::kMillisecond);

// ---- schemes ----------------------------------------------------------------------------------------------

struct SchemeFiles {
    // The process id keeps two runs at the same time from sharing, and clearing, one folder.
    fs::path folder = fs::temp_directory_path() / ("zt-bench-schemes-" + std::to_string(::getpid()));
    FakeEngineHost host;
    RunEngine engine{host};
    GroupTree tree{engine};
    Schemes schemes{engine, tree};
    Text path;
    SchemeFiles() {
        fs::create_directories(folder);
        path = ToText((folder / "方案.ini").string());
        for (int32_t i = 0; i < 200; ++i) {
            // Ten groups of 20 entries, with the types going round from 0 to 14: entry 47 has type
            // 2 and is in 组2.
            rg_PaiBanGongNeng e = MakeEntry(i % 15, u"功能" + IntToText(i), u"组" + IntToText(i / 20));
            e.replaceSettings.欲替换 = u"甲乙丙\r\n" + IntToText(i);
            e.wordListReplaceSettings.原始词 = u"猫\r\n狗" + IntToText(i);
            engine.entryList.Add(e);
        }
        host.ShowGroup(engine.entryList);
    }
    ~SchemeFiles() { fs::remove_all(folder); }
    // Empties the folder, so that each timed write starts with no files from the one before.
    void Clear() {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
};

void BM_ExportScheme200(benchmark::State& state) {
    SchemeFiles s;
    for (auto _ : state) {
        state.PauseTiming();
        s.Clear();
        state.ResumeTiming();
        if (!s.schemes.ExportTo(s.path, 0)) state.SkipWithError("export failed");
    }
}
BENCHMARK(BM_ExportScheme200)->Unit(benchmark::kMillisecond);

// The side files of an exported scheme as (section, key) from their names "方案[section]key".
std::vector<std::pair<Text, Text>> SideKeys(const fs::path& folder) {
    std::vector<std::pair<Text, Text>> keys;
    for (const auto& e : fs::directory_iterator(folder / "ini")) {
        const Text name = ToText(e.path().filename().string());
        // For a name such as "方案[功能组]0_名称" the brackets are at 2 and 6, which gives the section
        // 功能组 and the key 0_名称. Names without both brackets are left out.
        const size_t open = name.find(u'['), close = name.find(u']');
        if (open != Text::npos && close != Text::npos)
            keys.push_back({name.substr(open + 1, close - open - 1), name.substr(close + 1)});
    }
    return keys;
}

// The same files written by the store alone: the sections as the export left them, the side files
// as long texts.
void BM_StoreWritesTheSameFiles(benchmark::State& state) {
    SchemeFiles s;
    if (!s.schemes.ExportTo(s.path, 0)) {
        state.SkipWithError("the scheme could not be exported");
        return;
    }
    rg_VarnixPeiZhiLei exported;
    exported.LoadFromFile(s.path);
    std::vector<std::pair<Text, Text>> keys = SideKeys(s.folder);
    // The long texts are read into memory before the loop because Clear() deletes the files they
    // come from. texts[k] belongs to keys[k].
    std::vector<Text> texts;
    for (const auto& [section, key] : keys) {
        // ReadLongText takes only a key, so the section has to be selected first.
        exported.currentSection = section;
        texts.push_back(exported.ReadLongText(key));
    }
    for (auto _ : state) {
        state.PauseTiming();
        s.Clear();
        state.ResumeTiming();
        rg_VarnixPeiZhiLei store;
        // The file was just cleared away, so nothing is loaded here; the call gives the store its
        // path, as SaveToFile takes none.
        store.LoadFromFile(s.path);
        store.sectionMaps = exported.sectionMaps;
        store.sectionIndex = exported.sectionIndex;
        for (size_t k = 0; k < keys.size(); ++k) {
            store.currentSection = keys[k].first;
            (void)store.WriteLongText(keys[k].second, texts[k]);
        }
        if (!store.SaveToFile()) state.SkipWithError("write failed");
    }
    state.counters["sideFiles"] = double(keys.size());
}
BENCHMARK(BM_StoreWritesTheSameFiles)->Unit(benchmark::kMillisecond);

void BM_ImportScheme200(benchmark::State& state) {
    SchemeFiles s;
    if (!s.schemes.ExportTo(s.path, 0)) {
        state.SkipWithError("the scheme could not be exported");
        return;
    }
    // Importing goes into an engine of its own, so the 200 entries that were exported from cannot
    // be mistaken for imported ones. The same engine serves all passes, so the count stays at 200
    // only if each import replaces the entries of the one before.
    FakeEngineHost host;
    RunEngine engine{host};
    GroupTree tree{engine};
    Schemes schemes{engine, tree};
    for (auto _ : state)
        if (!schemes.ImportSchemeFile(s.path) || engine.entryList.Count() != 200) state.SkipWithError("import failed");
}
BENCHMARK(BM_ImportScheme200)->Unit(benchmark::kMillisecond);

void BM_StoreReadsTheSameFiles(benchmark::State& state) {
    SchemeFiles s;
    if (!s.schemes.ExportTo(s.path, 0)) {
        state.SkipWithError("the scheme could not be exported");
        return;
    }
    const auto keys = SideKeys(s.folder);
    for (auto _ : state) {
        rg_VarnixPeiZhiLei store;
        store.LoadFromFile(s.path);
        // The sizes are summed and handed to DoNotOptimize so that the reads have a used result.
        size_t total = 0;
        for (const auto& [section, key] : keys) {
            store.currentSection = section;
            total += store.ReadLongText(key).size();
        }
        // After the side files, the name of each of the 200 entries is read from the main section,
        // with keys from 0_名称 to 199_名称.
        store.currentSection = u"功能组";
        for (int32_t i = 0; i < 200; ++i) total += store.ReadText(IntToText(i) + u"_名称").size();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_StoreReadsTheSameFiles)->Unit(benchmark::kMillisecond);

}  // namespace
