// Parsing a 5 MB JSON document (UTF-8 file of generated records: strings with Chinese text and
// escapes, numbers, literals, nested objects and arrays), beside Python's json module (its C parser)
// on the same file. The Python case is a child process: wall time includes start-up; the counter
// parse_s is its own timing of reading and parsing the file. The file case here also reads and
// decodes the file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

#include "BenchProcess.h"
#include "base/core/Files.h"
#include "text/Json.h"

namespace {

// A lower bound: the record that crosses it is still completed, so the file ends slightly above
// 5,000,000 bytes.
constexpr size_t kBytes = 5 * 1000 * 1000;

// Holds one document both as a file and as decoded text, so all cases parse the same data. The
// folder is declared first and therefore outlives the other members.
struct Fixture {
    bench_process::TempFolder folder{"zt-json-bench"};
    std::string path;
    Text text;
    int records = 0;
    Fixture() {
        path = (folder.path / "data.json").string();
        std::string json = "{\"version\":3,\"generated\":\"2024-01-01T00:00:00Z\",\"records\":[";
        uint32_t seed = 1;
        // A linear congruential generator whose product wraps at 32 bits. The shift drops the low
        // bits, which repeat with short periods, and leaves 24-bit values; from seed 1 the first
        // is 1015568748 >> 8 = 3967065.
        auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
        while (json.size() < kBytes) {
            const int i = records++;
            // A comma goes before every record but the first, so the array has no trailing comma.
            // Ids run from 0 to records - 1.
            if (i) json += ",";
            json += "{\"id\":" + std::to_string(i) + ",\"name\":\"用户" + std::to_string(next() % 100000) +
                    "\",\"score\":" + std::to_string(next() % 10000) + "." + std::to_string(next() % 100) +
                    ",\"ratio\":-1.5e-3,\"active\":" + (next() % 2 ? "true" : "false") + ",\"note\":\"第" +
                    std::to_string(i) +
                    "行\\n\\\"引号\\\" \\u4e2d\\u6587 tab\\t end\",\"tags\":[\"a\",\"bb\",\"ccc\"],"
                    "\"address\":{\"city\":\"北京\",\"zip\":\"100000\",\"geo\":[116.4,39.9]},\"parent\":null,"
                    "\"history\":[" +
                    std::to_string(next() % 50) + "," + std::to_string(next() % 50) + "," +
                    std::to_string(next() % 50) + "]}";
        }
        json += "]}";
        (void)WriteFileAtomically(ToText(path), json);
        text = ToText(json);
    }
};

Fixture& Data() {
    static Fixture f;
    return f;
}

void BM_JsonLoadText(benchmark::State& state) {
    Fixture& f = Data();
    rg_VarnixJSONLei doc;
    for (auto _ : state) {
        // The copy is timed with the parse and leaves the shared text unchanged for the other
        // cases.
        Text source = f.text;
        benchmark::DoNotOptimize(doc.LoadText(source));
    }
    // A parse that stopped early would lack the last record, so finding its city shows that the
    // whole array was read.
    if (doc.FindNodeAtPath(u"records.[" + IntToText(f.records - 1) + u"].address.city") == nullptr)
        state.SkipWithError("last record not found");
    // The rate uses the file's UTF-8 size, not the size of the UTF-16 text, to compare with the
    // cases that read the file.
    state.SetBytesProcessed(state.iterations() * int64_t(std::filesystem::file_size(f.path)));
}
BENCHMARK(BM_JsonLoadText)->Unit(benchmark::kMillisecond);

void BM_JsonReadFileAndLoad(benchmark::State& state) {
    Fixture& f = Data();
    for (auto _ : state) {
        ByteBuffer bytes;
        (void)ReadWholeFile(ToText(f.path), bytes);
        Text source = ToText(bytes);
        // A new document per iteration puts its construction and destruction in the timing, while
        // the case above reuses one.
        rg_VarnixJSONLei doc;
        benchmark::DoNotOptimize(doc.LoadText(source));
    }
    state.SetBytesProcessed(state.iterations() * int64_t(std::filesystem::file_size(f.path)));
}
BENCHMARK(BM_JsonReadFileAndLoad)->Unit(benchmark::kMillisecond);

void BM_JsonPathQueries(benchmark::State& state) {
    Fixture& f = Data();
    rg_VarnixJSONLei doc;
    Text source = f.text;
    doc.LoadText(source);
    for (auto _ : state) {
        for (int i = 0; i < f.records; i += 97)
            benchmark::DoNotOptimize(doc.GetTextAtPath(u"records[" + IntToText(i) + u"].address.geo[1]"));
    }
    // Rounds up to the number of queries per iteration: 200 records would be asked at 0, 97 and
    // 194, and (200 + 96) / 97 = 3.
    state.SetItemsProcessed(state.iterations() * ((f.records + 96) / 97));
}
BENCHMARK(BM_JsonPathQueries)->Unit(benchmark::kMillisecond);

// Runs the code in a new interpreter per iteration, with the data file as sys.argv[1]. The code
// must print a number, which becomes parse_s; the value kept is that of the last iteration, not an
// average.
void RunPython(benchmark::State& state, const std::string& code) {
    Fixture& f = Data();
    double inner = 0;
    for (auto _ : state) {
        std::string out;
        if (!bench_process::Run({"/usr/bin/python3", "-c", code, f.path}, out)) {
            // After SkipWithError the loop must be left at once, so the counter is not set.
            state.SkipWithError("python3 failed");
            return;
        }
        std::istringstream(out) >> inner;
    }
    state.counters["parse_s"] = inner;
}

void BM_PythonJsonLoad(benchmark::State& state) {
    RunPython(state,
              "import json, sys, time\n"
              "t = time.perf_counter()\n"
              "with open(sys.argv[1], 'rb') as f: json.loads(f.read())\n"
              "print(time.perf_counter() - t)\n");
    state.SetBytesProcessed(state.iterations() * int64_t(std::filesystem::file_size(Data().path)));
}
BENCHMARK(BM_PythonJsonLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// Python's start-up and import alone, to read the process figure above.
void BM_PythonStartup(benchmark::State& state) {
    // The printed 0 satisfies RunPython, which expects a number; the file argument is ignored.
    RunPython(state, "import json, sys, time\nprint(0)\n");
}
BENCHMARK(BM_PythonStartup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
