// The delete, extract and dedupe-and-sort pages beside the blank-lines page: a page's first show and
// one entry loaded into the page and read back (BenchPages.h).
#include "BenchMain.h"
#include "BenchPages.h"

int main(int argc, char** argv) {
    return RunWindowBenchmarks(argc, argv, [] {
        bench_pages::RegisterPages({kDeleteType, kExtractType, kDedupeSortType});
    });
}
