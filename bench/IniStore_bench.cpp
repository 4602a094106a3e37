// Load and save of a settings file the size of a 200-entry function group (about 7,000 keys).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "base/core/Files.h"
#include "engine/Config.h"

namespace {
// One settings file shared by the benchmarks here: the constructor writes it through the same
// class that is measured, in a fresh folder, and the destructor removes that folder.
struct BenchFile {
    std::filesystem::path folder;
    Text path;
    BenchFile() {
        char tmpl[] = "/tmp/zt-bench-XXXXXX";
        folder = ::mkdtemp(tmpl);
        path = ToText((folder / "软件配置.ini").string());
        // The load comes before the file exists because SaveToFile takes no path of its own.
        rg_VarnixPeiZhiLei config;
        config.LoadFromFile(path);
        config.currentSection = u"功能组";
        // 200 entries of 35 keys give 7,000 values, each with its own number: entry 2, key 3 holds
        // 2 * 35 + 3 = 73.
        for (int entry = 0; entry < 200; ++entry) {
            const Text prefix = IntToText(entry) + u"_";
            for (int key = 0; key < 35; ++key)
                config.WriteText(prefix + u"设置项" + IntToText(key),
                                 u"取值 " + IntToText(entry * 35 + key) + u" 替换为\r\n第二行的内容");
        }
        (void)config.SaveToFile();
    }
    ~BenchFile() {
        // The error_code form does not throw on failure; an exception leaving this destructor
        // would end the program.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

BenchFile& File() {
    static BenchFile file;
    return file;
}

void BM_Load(benchmark::State& state) {
    rg_VarnixPeiZhiLei config;
    for (auto _ : state) config.LoadFromFile(File().path);
    state.counters["keys"] = double(config.sectionMaps[0].size());
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

void BM_SaveUnchanged(benchmark::State& state) {
    rg_VarnixPeiZhiLei config;
    config.LoadFromFile(File().path);
    for (auto _ : state) benchmark::DoNotOptimize(config.SaveToFile());
}
BENCHMARK(BM_SaveUnchanged)->Unit(benchmark::kMillisecond);

void BM_SaveOneChange(benchmark::State& state) {
    rg_VarnixPeiZhiLei config;
    config.LoadFromFile(File().path);
    config.currentSection = u"功能组";
    int32_t n = 0;
    for (auto _ : state) {
        // Incrementing before the write means consecutive iterations never save the same value.
        config.WriteInt(u"功能组选中项", ++n);
        benchmark::DoNotOptimize(config.SaveToFile());
    }
}
BENCHMARK(BM_SaveOneChange)->Unit(benchmark::kMillisecond);
}  // namespace
