// Runs one batch over a folder in a fresh process the way the program runs it (files read ahead and
// run side by side on worker threads, results written and put in place), with a function group that
// changes nothing; or reads one file as an article of a batch. For timing the whole process and its
// peak memory from outside.
//
//   ReaderBatchOnce batch FOLDER   every *.txt below FOLDER, results into FOLDER/排版结果 (replaced
//                                  by the next run)
//   ReaderBatchOnce read FILE      reads FILE as a batch reads it; prints what came of it
//   ReaderBatchOnce judge          reads every file named on a line of the standard input as a batch
//                                  reads it, and prints per file a line: the path, what came of it
//                                  (taken, skipped, not-text, not-read), the encoding taken or the
//                                  reason, and the best guess of ICU's charset detector (for
//                                  tools/reader-corpus/compare-detectors.py)
//   ReaderBatchOnce scores FILE    prints what the encoding judge makes of FILE: every reading's cost
//   ReaderBatchOnce leads          per file named on the standard input: the judge's best and second
//                                  reading, the lead in bits, whether the best is clean (for tuning)
//   ReaderBatchOnce verdicts       per file named on the standard input: every field of the judge's
//                                  verdict, costs to the last bit (to compare two builds' judges)
//   ReaderBatchOnce detect ROUNDS   reads every file named on a line of the standard input into
//                                  memory, then detects the encoding of each ROUNDS times; prints
//                                  the bytes and the seconds detection took
//   ReaderBatchOnce names          per file named on the standard input: reads it and prints the
//                                  encoding detection names (empty: left alone), one file after the
//                                  other, as a detector's command does (to time the whole process)
//   ReaderBatchOnce costs ROUNDS   per file named on the standard input: the microseconds detection
//                                  takes at the least over ROUNDS runs, and the name it gives
//   ReaderBatchOnce cold           reads every file named on the standard input into memory, then
//                                  detects each five times, its caches emptied before each (16 MB
//                                  written over), as a batch meets it between its other steps; prints
//                                  the seconds detection took
#include <unicode/ucsdet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/ArticleReader.h"
#include "engine/BatchRun.h"
#include "base/core/Files.h"
#include "text/Encoding.h"
#include "text/ReadingJudge.h"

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

// ICU's best guess for the bytes, or "-".
std::string IcuGuess(const ByteBuffer& bytes) {
    UErrorCode err = U_ZERO_ERROR;
    UCharsetDetector* detector = ucsdet_open(&err);
    std::string name = "-";
    ucsdet_setText(detector, bytes.data(), int32_t(bytes.size()), &err);
    const UCharsetMatch* match = ucsdet_detect(detector, &err);
    if (U_SUCCESS(err) && match) {
        const char* found = ucsdet_getName(match, &err);
        if (U_SUCCESS(err) && found) name = found;
    }
    ucsdet_close(detector);
    return name;
}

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
        std::fprintf(stderr, "%s: %s%s, %zu code units%s%s\n", ToUtf8(a.encodingName).c_str(),
                     a.read ? "read" : "not read: ", ToUtf8(a.read.message).c_str(), a.content.size(),
                     a.notBack ? "" : "; left alone: ", ToUtf8(a.notBack.message).c_str());
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "scores") == 0) {
        ByteBuffer bytes;
        (void)ReadWholeFile(ToText(argv[2]), bytes);
        const ReadingVerdict v = JudgeReadings(bytes);
        std::printf("best %s, second %s, lead %.1f bits%s\n", ToUtf8(ReadingEncodingName(v, v.best)).c_str(),
                    v.second == Reading::Count ? "-" : ToUtf8(ReadingEncodingName(v, v.second)).c_str(),
                    v.Lead(v.best, v.second), v.ascii ? ", ASCII" : "");
        for (size_t r = 0; r < kReadingCount; ++r) {
            const ReadingScore& s = v.scores[r];
            std::printf("  %-14s %8.1f bits, %zu characters, %zu defects, %zu private%s\n",
                        ToUtf8(ReadingEncodingName(v, Reading(r))).c_str(), s.bits, s.characters, s.defects,
                        s.privateUse, s.cut ? ", cut" : "");
        }
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "leads") == 0) {
        std::string line;
        while (std::getline(std::cin, line)) {
            ByteBuffer bytes;
            (void)ReadWholeFile(ToText(line), bytes);
            const ReadingVerdict v = JudgeReadings(bytes);
            std::printf("%s\t%s\t%s\t%.2f\t%d\n", line.c_str(),
                        v.ascii && v.best == Reading::Utf8 ? "ascii" : ToUtf8(ReadingEncodingName(v, v.best)).c_str(),
                        v.second == Reading::Count ? "-" : ToUtf8(ReadingEncodingName(v, v.second)).c_str(),
                        std::min(v.Lead(v.best, v.second), 999.0), int(v.scores[size_t(v.best)].Clean()));
        }
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "verdicts") == 0) {
        std::string line;
        while (std::getline(std::cin, line)) {
            ByteBuffer bytes;
            (void)ReadWholeFile(ToText(line), bytes);
            const ReadingVerdict v = JudgeReadings(bytes);
            std::printf("%s\t%d %d %d", line.c_str(), int(v.ascii), int(v.best), int(v.second));
            for (const ReadingScore& s : v.scores)
                std::printf("\t%a %zu %zu %zu %zu %d %d %s %llx", s.bits, s.defects, s.nonText, s.privateUse,
                            s.characters, int(s.cut), int(s.gb18030), s.codePage ? s.codePage : "-",
                            static_cast<unsigned long long>(s.textDigest));
            std::printf("\n");
        }
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "judge") == 0) {
        std::string line;
        while (std::getline(std::cin, line)) {
            const Text path = ToText(line);
            const Article a = ReadArticle(path, BatchOptions());
            const char* outcome = !a.read      ? "not-read"
                                  : a.notText  ? "not-text"
                                  : !a.notBack ? "skipped"
                                               : "taken";
            const Text said = a.Taken() ? a.encodingName : !a.notBack ? a.notBack.message : a.read.message;
            ByteBuffer bytes;
            (void)ReadWholeFile(path, bytes);
            std::printf("%s\t%s\t%s\t%s\n", line.c_str(), outcome, ToUtf8(said).c_str(),
                        IcuGuess(bytes).c_str());
        }
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "detect") == 0) {
        std::vector<ByteBuffer> files;
        size_t total = 0;
        std::string line;
        while (std::getline(std::cin, line)) {
            ByteBuffer bytes;
            if (!ReadWholeFile(ToText(line), bytes)) continue;
            total += bytes.size();
            files.push_back(std::move(bytes));
        }
        const int rounds = std::max(1, std::atoi(argv[2]));
        size_t named = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int round = 0; round < rounds; ++round)
            for (const ByteBuffer& bytes : files)
                named += DetectTextEncoding(bytes, false, nullptr, {}).size();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%zu files, %zu bytes, %d rounds: %.3f s (%.0f MB/s) [%zu]\n", files.size(), total,
                    rounds, seconds, double(total) * rounds / seconds / 1e6, named);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "cold") == 0) {
        std::vector<ByteBuffer> files;
        std::string line;
        while (std::getline(std::cin, line)) {
            ByteBuffer bytes;
            if (ReadWholeFile(ToText(line), bytes)) files.push_back(std::move(bytes));
        }
        std::vector<char> evict(16 << 20);
        double seconds = 0;
        size_t named = 0;
        for (int round = 0; round < 5; ++round)
            for (const ByteBuffer& bytes : files) {
                for (size_t i = 0; i < evict.size(); i += 64) evict[i] = char(evict[i] + 1);
                const auto start = std::chrono::steady_clock::now();
                named += DetectTextEncoding(bytes, false, nullptr, {}).size();
                seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            }
        std::printf("%zu files, 5 rounds, caches emptied before each: %.3f s [%zu %d]\n", files.size(), seconds, named, int(evict[0]));
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "names") == 0) {
        std::string line;
        ByteBuffer bytes;
        while (std::getline(std::cin, line)) {
            if (!ReadWholeFile(ToText(line), bytes)) continue;
            std::printf("%s: %s\n", line.c_str(), ToUtf8(DetectTextEncoding(bytes, false, nullptr, {})).c_str());
        }
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "costs") == 0) {
        const int rounds = std::max(1, std::atoi(argv[2]));
        std::string line;
        ByteBuffer bytes;
        while (std::getline(std::cin, line)) {
            if (!ReadWholeFile(ToText(line), bytes)) continue;
            double least = 1e9;
            Text name;
            for (int round = 0; round < rounds; ++round) {
                const auto start = std::chrono::steady_clock::now();
                name = DetectTextEncoding(bytes, false, nullptr, {});
                least = std::min(least, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            }
            std::printf("%s\t%zu\t%.1f\t%s\n", line.c_str(), bytes.size(), least, ToUtf8(name).c_str());
        }
        return 0;
    }
    std::fprintf(stderr, "usage: %s batch FOLDER | read FILE | scores FILE | leads | verdicts | judge | detect ROUNDS | names | costs ROUNDS | cold\n", argv[0]);
    return 2;
}
