// Reading 10 MB articles with encoding detection and writing them back, against the iconv command
// doing the same conversions on the same files in the same run. Wall-clock time throughout: the
// iconv cases spend their time in a child process (its start-up is included).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/core/Charset.h"
#include "base/core/Files.h"
#include "text/Encoding.h"

// Times three kinds of work on one generated article: reading a file with its encoding detected,
// detecting alone over bytes already in memory, and converting UTF-16 bytes to GBK or UTF-8. The
// cases share one set of files through Files(), built when a case first asks for it and removed at
// program exit. The BM_ functions only pick files and encoding names; the timed loops are in
// ReadWithDetection, EncodeBack, DetectFile and RunIconv. The UTF-16 data is in the host's byte
// order, so the UTF-16LE named to iconv requires a little-endian machine.
extern char** environ;

namespace {

constexpr size_t kFileBytes = 10 * 1024 * 1024;

// One paragraph of an ordinary article: Chinese with punctuation, digits, Latin words and CR LF.
const char16_t kParagraph[] =
    u"　　春天来了，城市边上的小河又开始流动起来。早上七点，我沿着河岸散步，看见很多老人在打太极拳，"
    u"孩子们背着书包去上学。路过早点铺的时候，我买了两个包子和一杯豆浆，一共花了6元（about 1 USD）。"
    u"老板说今年的生意比去年好一些，因为附近新开了一家工厂，来吃饭的工人多了。\r\n";

struct BenchFiles {
    std::filesystem::path folder;
    Text gbkPath, utf8Path, utf16Path;
    Text text;
    ByteBuffer utf16;

    BenchFiles() {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/zt-encoding-bench-XXXXXX";
        folder = mkdtemp(pattern);
        ByteBuffer gbkParagraph = TextToAnsi(kParagraph), utf8Paragraph = ToUtf8(kParagraph);
        ByteBuffer gbk, utf8;
        // text grows in step with gbk, so the GBK and UTF-16 files hold the same paragraphs. UTF-8
        // needs three bytes for a Chinese character where GBK needs two, so the UTF-8 file reaches
        // kFileBytes with fewer paragraphs. Only whole paragraphs are added, so no character is
        // cut at the limit.
        while (gbk.size() < kFileBytes) {
            text += kParagraph;
            gbk += gbkParagraph;
        }
        while (utf8.size() < kFileBytes) utf8 += utf8Paragraph;
        // Two bytes per code unit, with no byte order mark in front.
        utf16 = ByteBuffer(reinterpret_cast<const char*>(text.data()), text.size() * 2);
        gbkPath = ToText((folder / "article-gbk.txt").string());
        utf8Path = ToText((folder / "article-utf8.txt").string());
        utf16Path = ToText((folder / "article-utf16le.txt").string());
        (void)WriteFileAtomically(gbkPath, gbk);
        (void)WriteFileAtomically(utf8Path, utf8);
        (void)WriteFileAtomically(utf16Path, utf16);
    }
    ~BenchFiles() {
        // The error_code overload reports a failed removal in ec; an exception leaving a
        // destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

BenchFiles& Files() {
    static BenchFiles files;
    return files;
}

int64_t FileSize(const Text& path) {
    return int64_t(std::filesystem::file_size(ToUtf8(path)));
}

void ReadWithDetection(benchmark::State& state, const Text& path, const char16_t* expectedName) {
    for (auto _ : state) {
        // Starts empty on each pass, so a name left from the pass before cannot satisfy the check
        // below.
        Text name;
        Text text = ReadTextFile(path, name);
        if (name != expectedName || text.empty()) state.SkipWithError("wrong encoding detected");
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * FileSize(path));
}

void EncodeBack(benchmark::State& state, const char16_t* toName) {
    const ByteBuffer& source = Files().utf16;
    for (auto _ : state) {
        // The conversion works in place, so each pass needs a fresh copy; the copying is part of
        // the measured time.
        ByteBuffer bytes = source;
        ConvertTextEncoding(bytes, u"UTF-16", toName, 0);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(source.size()));
}

// Runs `iconv -f from -t to path` with its output going to /dev/null.
void RunIconv(benchmark::State& state, const char* from, const char* to, const Text& path) {
    std::string file = ToUtf8(path);
    std::vector<std::string> args{"iconv", "-f", from, "-t", to, file};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay unchanged until the last spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "iconv", &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("iconv could not be started");
            break;
        }
        int status = 0;
        // Waiting inside the loop counts the child's whole run and reaps it before the next one
        // starts.
        waitpid(pid, &status, 0);
        // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is tested first and
        // also catches a child killed by a signal.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("iconv failed");
            break;
        }
    }
    // The breaks above leave only the loop, so the actions are released after a failure too.
    posix_spawn_file_actions_destroy(&actions);
    state.SetBytesProcessed(state.iterations() * FileSize(path));
}

void BM_ReadGbkFileDetected(benchmark::State& state) {
    ReadWithDetection(state, Files().gbkPath, u"GBK");
}
void BM_ReadUtf8FileDetected(benchmark::State& state) {
    ReadWithDetection(state, Files().utf8Path, u"UTF-8");
}
void BM_EncodeBackToGbk(benchmark::State& state) {
    EncodeBack(state, u"GBK");
}
void BM_EncodeBackToUtf8(benchmark::State& state) {
    EncodeBack(state, u"UTF-8");
}

void DetectFile(benchmark::State& state, const Text& path) {
    // Read once before the loop, so disk access stays out of the figure.
    ByteBuffer bytes;
    (void)ReadWholeFile(path, bytes);
    for (auto _ : state) benchmark::DoNotOptimize(DetectTextEncoding(bytes, false, nullptr, {}));
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
void BM_DetectGbk(benchmark::State& state) {
    DetectFile(state, Files().gbkPath);
}
// A UTF-8 article: its UTF-8 sequences are counted over most of the file.
void BM_DetectUtf8(benchmark::State& state) {
    DetectFile(state, Files().utf8Path);
}

void BM_IconvGbkToUtf16(benchmark::State& state) {
    RunIconv(state, "GBK", "UTF-16LE", Files().gbkPath);
}
void BM_IconvUtf8ToUtf16(benchmark::State& state) {
    RunIconv(state, "UTF-8", "UTF-16LE", Files().utf8Path);
}
void BM_IconvUtf16ToGbk(benchmark::State& state) {
    RunIconv(state, "UTF-16LE", "GBK", Files().utf16Path);
}
void BM_IconvUtf16ToUtf8(benchmark::State& state) {
    RunIconv(state, "UTF-16LE", "UTF-8", Files().utf16Path);
}

}  // namespace

// UseRealTime bases the iteration count and byte rate on elapsed time; by this process's own CPU
// time the iconv cases would look almost free.
BENCHMARK(BM_ReadGbkFileDetected)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IconvGbkToUtf16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadUtf8FileDetected)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IconvUtf8ToUtf16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeBackToGbk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IconvUtf16ToGbk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeBackToUtf8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IconvUtf16ToUtf8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DetectGbk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DetectUtf8)->Unit(benchmark::kMillisecond)->UseRealTime();
