// The batch benchmark's six-step batch in a fresh process, for counting its system calls, profiling
// it and timing it beside the reference script from outside, and for comparing its results file by
// file with another build's.
//
//   BatchSixStepsOnce make FOLDER COUNT   writes COUNT articles under FOLDER/文章 and the word list
//                                         FOLDER/词表.txt (the script's WORDLIST)
//   BatchSixStepsOnce run FOLDER [four]   runs the six steps (or the four entries the reference
//                                         script also runs) over FOLDER/文章 (results in
//                                         FOLDER/排版结果, which must not exist yet)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "BatchTree.h"
#include "engine/EngineBatchHost.h"
#include "engine/RunEngine.h"

namespace {

struct SummaryHost : EngineBatchHost {
    BatchSummary summary;
    explicit SummaryHost(RunEngine& engine) : EngineBatchHost(engine) { options.recursive = true; }
    void ShowSummary(const BatchSummary& s) override { summary = s; }
};

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc == 4 && std::strcmp(argv[1], "make") == 0) {
        const fs::path folder = argv[2];
        Text sourceWords, replacementWords;
        const size_t bytes = bench_batch::MakeArticleTree(folder / "文章", std::atoi(argv[3]));
        bench_batch::MakeWordList(sourceWords, replacementWords, folder / "词表.txt");
        std::fprintf(stderr, "%zu bytes of articles\n", bytes);
        return 0;
    }
    const bool four = argc == 4 && std::strcmp(argv[3], "four") == 0;
    if ((argc != 3 && !four) || std::strcmp(argv[1], "run") != 0) {
        std::fprintf(stderr, "usage: %s make FOLDER COUNT | run FOLDER [four]\n", argv[0]);
        return 2;
    }
    const fs::path folder = argv[2];
    // The same words the make step wrote: the list is made again from the same prose.
    Text sourceWords, replacementWords;
    bench_batch::MakeWordList(sourceWords, replacementWords);
    BenchGroupHost groupHost;
    RunEngine engine(groupHost);
    if (four)
        bench_batch::AddBatchGroup(engine.entryList, sourceWords, replacementWords);
    else
        bench_batch::AddSixStepGroup(engine.entryList, sourceWords, replacementWords);
    groupHost.rows = 1 + engine.entryList.Count();
    SummaryHost host(engine);
    BatchRun batch(host);
    batch.StartOrStopBatch({}, {ToText((folder / "文章").string())});
    std::fprintf(stderr, "%d converted, %zu skipped, %d failed\n", host.summary.converted, host.summary.skipped.size(),
                 host.summary.failed);
    return host.summary.failed == 0 ? 0 : 1;
}
