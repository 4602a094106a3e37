// Runs one batch over a folder in a fresh process the way the program runs it (files read ahead and
// run side by side on worker threads, results written and put in place), with a function group that
// changes nothing; or reads one file as an article of a batch. For timing the whole process and its
// peak memory from outside.
//
//   ReaderBatchOnce batch FOLDER   every *.txt below FOLDER, results into FOLDER/排版结果 (replaced
//                                  by the next run)
//   ReaderBatchOnce read FILE      reads FILE as a batch reads it; prints what came of it
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/ArticleReader.h"
#include "engine/BatchRun.h"

namespace {

struct UnchangingHost : BatchHost {
    BatchOptions options;
    BatchSummary summary;
    std::vector<ArticleProcessor> ConcurrentProcessors(int32_t count) override {
        return std::vector<ArticleProcessor>(size_t(std::max(count, 1)), [](Text&, Text&, int32_t) {});
    }
    BatchOptions ReadOptions() override { return options; }
    void ShowSummary(const BatchSummary& s) override { summary = s; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "batch") == 0) {
        UnchangingHost host;
        host.options.recursive = true;
        host.options.filePattern = u"*.txt";
        BatchRun batch(host);
        batch.StartOrStopBatch({}, {ToText(argv[2])});
        std::fprintf(stderr, "%d converted, %d skipped, %d failed\n", host.summary.converted,
                     int(host.summary.skipped.size()), host.summary.failed);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "read") == 0) {
        const Article a = ReadArticle(ToText(argv[2]), BatchOptions());
        std::fprintf(stderr, "%s: %s%s, %zu code units\n", ToUtf8(a.encodingName).c_str(),
                     a.read ? "read" : "not read: ", ToUtf8(a.read.message).c_str(), a.content.size());
        return 0;
    }
    std::fprintf(stderr, "usage: %s batch FOLDER | read FILE\n", argv[0]);
    return 2;
}
