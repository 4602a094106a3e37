// A batch killed at random moments loses nothing: every article is complete at its place, in the
// backup folder or as its result, and what a killed batch leaves behind never disturbs the next one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "base/core/Files.h"
#include "base/core/LeftoverRecord.h"
#include "engine/BatchRun.h"
#include "engine/BatchTree.h"
#include "base/core/Charset.h"
#include "support/SanitizerRounds.h"

namespace fs = std::filesystem;

namespace {

const Text kCrashMark = u"【已处理】";
// Every article of a run goes through the same steps, and a kill lands at a random moment of the run
// whatever its length: under the sanitizers, whose checks make each article several times slower, a
// run of fewer articles is killed in the same places of an article's way.
constexpr int kArticles = kSanitizerRoundDivisor > 1 ? 150 : 500;

struct Sample {
    std::string path;          // relative to the dropped folder
    std::string renamedTo;     // the result's file name when the run renames it, else empty
    ByteBuffer original;
    ByteBuffer result;         // the complete result
    std::string ResultName() const {
        return renamedTo.empty() ? fs::path(path).filename().string() : renamedTo;
    }
};

void Process(Text& content, Text& title, int32_t) {
    if (title.empty()) _exit(3);  // only a leftover temporary file (".zt…") has no title here
    content += kCrashMark;
    if (title.ends_with(u"7")) title = u"改" + title;  // some articles get a new name
}

// The same without new names, and once only: a batch over articles processed already (in place) leaves
// them as they are.
void ProcessOnce(Text& content, Text& title, int32_t) {
    if (title.empty()) _exit(3);
    if (!content.ends_with(kCrashMark)) content += kCrashMark;
}

struct CrashHost : BatchHost {
    BatchOptions options;
    bool sideBySide = false;  // articles on worker threads, results written ahead
    ArticleProcessor process = Process;
    BatchSummary* summary = nullptr;  // where the summary goes, when wanted
    BatchOptions ReadOptions() override { return options; }
    void ProcessArticle(Text& content, Text& title, int32_t code) override { process(content, title, code); }
    std::vector<ArticleProcessor> ConcurrentProcessors(int32_t count) override {
        return sideBySide ? std::vector<ArticleProcessor>(size_t(count), process) : std::vector<ArticleProcessor>{};
    }
    void ShowSummary(const BatchSummary& s) override {
        if (summary) *summary = s;
    }
};

std::vector<Sample> MakeArticles(bool renames = true) {
    std::vector<Sample> articles;
    std::mt19937 rng(17);
    for (int i = 0; i < kArticles; ++i) {
        Sample a;
        a.path = "d" + std::to_string(i % 5) + "/s" + std::to_string(i % 3) + "/文章" + std::to_string(i) + ".txt";
        // Characters of running Chinese text, lines of sixty.
        static const ByteBuffer common = TextToAnsi(
            u"的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子"
            u"说"
            u"产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当"
            u"使点");
        ByteBuffer gbk;
        const size_t length = 500 + rng() % 2500;
        for (size_t n = 0; n < length; ++n) {
            if (n % 60 == 59) {
                gbk += "\r\n";
            } else {
                gbk += common.substr(rng() % (common.size() / 2) * 2, 2);
            }
        }
        const Text text = AnsiToText(gbk);
        a.original = i % 2 ? ByteBuffer(ToUtf8(text)) : TextToAnsi(text);
        a.result = i % 2 ? ByteBuffer(ToUtf8(text + kCrashMark)) : TextToAnsi(text + kCrashMark);
        if (renames && std::to_string(i).ends_with("7")) a.renamedTo = "改文章" + std::to_string(i) + ".txt";
        articles.push_back(std::move(a));
    }
    return articles;
}

// A tmpfs when there is one this user may write to: a killed batch is about the process, not the
// disk, and 20 runs over 500 files would otherwise spend their time flushing. ZT_CRASH_DIR names
// another folder, for a run by hand on a disk file system.
fs::path ScratchRoot() {
    if (const char* dir = std::getenv("ZT_CRASH_DIR"); dir && *dir) return fs::path(dir);
    std::error_code ec;
    const bool shm = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0;
    return shm ? fs::path("/dev/shm") : fs::temp_directory_path();
}

// Whether the scratch file system keeps the extended attributes the program's marks are.
bool ScratchKeepsMarks() {
    const fs::path probe = ScratchRoot() / ("zt-crash-probe-" + std::to_string(::getpid()));
    std::ofstream(probe) << "x";
    const bool keeps = ::setxattr(probe.c_str(), "user.zeltrac.probe", "1", 1, 0) == 0;
    fs::remove(probe);
    return keeps;
}

BatchOptions CrashMode(int mode) {
    BatchOptions o;
    o.filePattern = u"*.*";  // a leftover temporary file would match: it must be skipped
    o.recursive = true;
    o.saveToNewLocation = mode < 2;
    o.deleteSource = mode < 2;
    o.noBackup = mode == 1 || mode == 3;
    return o;
}

// Runs the batch over the folder in a child process; kills it after `delay` unless negative.
// Returns true when the child ran to its end.
// With `clean`, the child's exit code says whether the summary named nothing left (5 otherwise).
bool RunBatchInChild(const Text& folder, const BatchOptions& options, bool sideBySide,
                     std::chrono::microseconds delay, ArticleProcessor process = Process, bool clean = false) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        CrashHost host;
        host.options = options;
        host.sideBySide = sideBySide;
        host.process = std::move(process);
        BatchSummary summary;
        host.summary = &summary;
        BatchRun batch(host);
        batch.StartOrStopBatch({}, {folder});
        _exit(clean && !(summary.keptHidden.empty() && summary.unclearedFolders.empty() && summary.failed == 0) ? 5 : 0);
    }
    if (delay.count() >= 0) {
        std::this_thread::sleep_for(delay);
        kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ByteBuffer ReadOr(const fs::path& path, bool& exists) {
    ByteBuffer bytes;
    exists = bool(ReadWholeFile(ToText(path.string()), bytes));
    return bytes;
}

// The earlier result of an article, put in a full result folder before a run.
ByteBuffer EarlierResult(const Sample& a) {
    return ByteBuffer("earlier " + a.path);
}

// The state after a killed run, checked article by article; with `full`, the result folder held every
// earlier result (EarlierResult) before the run.
void ExpectNothingLostAfterCrash(const fs::path& base, const std::vector<Sample>& articles, int mode, bool full = false) {
    const BatchOptions o = CrashMode(mode);
    const bool backups = !o.noBackup;
    for (const Sample& a : articles) {
        SCOPED_TRACE(a.path);
        const fs::path source = base / "drop" / a.path;
        const fs::path folder = source.parent_path();
        const fs::path relativeFolder = fs::path("drop") / fs::path(a.path).parent_path();
        const fs::path result = o.saveToNewLocation ? base / "排版结果" / relativeFolder / a.ResultName()
                                                    : folder / a.ResultName();
        const fs::path backup = base / "原文件备份" / "drop" / a.path;
        bool sourceThere = false, resultThere = false, backupThere = false;
        const ByteBuffer atSource = ReadOr(source, sourceThere);
        const ByteBuffer atResult = ReadOr(result, resultThere);
        const ByteBuffer atBackup = ReadOr(backup, backupThere);
        // Whatever is there is complete.
        if (backupThere) {
            EXPECT_TRUE(atBackup == a.original) << "backup changed";
        }
        if (resultThere && result != source) {
            EXPECT_TRUE(atResult == a.result || (full && atResult == EarlierResult(a))) << "result incomplete";
        }
        if (sourceThere && result == source) {
            EXPECT_TRUE(atSource == a.original || atSource == a.result) << "source torn";
        } else if (sourceThere) {
            EXPECT_TRUE(atSource == a.original) << "source changed";
        }
        // And the article is somewhere: untouched, or converted with its backup when one was asked for.
        const bool untouched = sourceThere && atSource == a.original;
        const bool converted = (resultThere && atResult == a.result) && (!backups || backupThere);
        EXPECT_TRUE(untouched || converted) << "lost";
    }
}

}  // namespace

TEST(BatchCrash, KilledAtRandomMomentsLosesNothing) {
    const std::vector<Sample> articles = MakeArticles();
    std::mt19937 rng(std::random_device{}());
    int leftovers = 0;
    // Results go to the result folder under new names there: with nameless staged files a kill
    // leaves nothing behind in it. (Replacing a file in place takes a hidden name for a moment, and so
    // does a source's name between the look at what it holds and its removal.)
    int leftoversBesideNewResults = 0;
    bool nameless = false;
    {
        StagedFile probe;
        nameless = probe.Stage(ToText((ScratchRoot() / "probe").string()), ByteBuffer("x"), false) && probe.Anonymous();
    }
    const bool marks = ScratchKeepsMarks();
    // How long a whole run takes, per mode, so the kills land anywhere in it. Modes 4-7 are modes 0-3
    // with the articles side by side on worker threads.
    std::map<int, std::chrono::microseconds> duration;
    for (int run = 0; run < 8 + RoundsUnderSanitizers(20); ++run) {
        const int variant = run % 8;
        const int mode = variant % 4;
        const bool sideBySide = variant >= 4;
        const bool calibrating = run < 8;
        SCOPED_TRACE("run " + std::to_string(run) + ", mode " + std::to_string(mode) +
                     (sideBySide ? ", side by side" : ""));
        std::string folder = (ScratchRoot() / "zt-crash-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(folder.data()));
        const fs::path base(folder);
        for (const Sample& a : articles) {
            const Text path = ToText((base / "drop" / a.path).string());
            (void)CreateFolders(path.substr(0, path.rfind(u'/')));
            ASSERT_TRUE(WriteFileAtomically(path, a.original));
        }
        // A folder save lock's file that a killed holder left among the articles is no article.
        ASSERT_TRUE(WriteFileAtomically(ToText((base / "drop" / "d0" / ".ztlock").string()), ByteBuffer("1 0\n")));
        const Text drop = ToText((base / "drop").string());
        if (calibrating) {
            const auto start = std::chrono::steady_clock::now();
            ASSERT_TRUE(RunBatchInChild(drop, CrashMode(mode), sideBySide, std::chrono::microseconds(-1)));
            duration[variant] =
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
            std::cerr << "variant " << variant << ": " << duration[variant].count() << " us\n";
            ExpectNothingLostAfterCrash(base, articles, mode);
        } else {
            const auto delay = std::chrono::microseconds(rng() % (duration[variant].count() + 1));
            RunBatchInChild(drop, CrashMode(mode), sideBySide, delay);
            ExpectNothingLostAfterCrash(base, articles, mode);
            for (const auto& e : fs::recursive_directory_iterator(base))
                if (IsTemporaryFileName(ToText(e.path().filename().string())) && e.path().filename() != ".ztlock") {
                    ++leftovers;
                    if (CrashMode(mode).saveToNewLocation && e.path().string().starts_with((base / "排版结果").string()))
                        ++leftoversBesideNewResults;
                }
            // The next batch over the same folder ignores what the killed one left, completes it and
            // clears it (where the file system keeps the program's marks).
            ASSERT_TRUE(RunBatchInChild(drop, CrashMode(mode), sideBySide, std::chrono::microseconds(-1)));
            if (marks) {
                for (const auto& e : fs::recursive_directory_iterator(base))
                    EXPECT_FALSE(IsTemporaryFileName(ToText(e.path().filename().string())) && e.path().filename() != ".ztlock")
                        << "left after the next batch: " << e.path();
            }
            if (CrashMode(mode).saveToNewLocation) {
                for (const Sample& a : articles) {
                    bool there = false;
                    const fs::path result = base / "排版结果" / "drop" / fs::path(a.path).parent_path() / a.ResultName();
                    EXPECT_TRUE(ReadOr(result, there) == a.result) << a.path;
                }
            }
        }
        if (HasFailure()) {
            std::cerr << "kept for inspection: " << base << "\n";
            return;
        }
        fs::remove_all(base);
    }
    std::cerr << "temporary files left by killed runs (all skipped): " << leftovers << "\n";
    if (nameless) {
        EXPECT_EQ(leftoversBesideNewResults, 0);
    }
}

// A batch into a result folder that holds earlier results, killed at random moments while it replaces
// them: every result is whole, the earlier one or the new one, and the next batch clears whatever the
// kill left under hidden names and leaves every result the new one.
TEST(BatchCrash, KilledWhileReplacingEarlierResultsLeavesEachWhole) {
    const std::vector<Sample> articles = MakeArticles();
    std::mt19937 rng(8621);
    BatchOptions o;
    o.filePattern = u"*.*";
    o.recursive = true;
    o.saveToNewLocation = true;
    const bool marks = ScratchKeepsMarks();
    std::chrono::microseconds duration{0};
    int leftovers = 0;
    for (int run = 0; run < 2 + RoundsUnderSanitizers(16); ++run) {
        const bool calibrating = run < 2;
        const bool sideBySide = run % 2 == 1;
        SCOPED_TRACE("run " + std::to_string(run) + (sideBySide ? ", side by side" : ""));
        std::string folder = (ScratchRoot() / "zt-crash-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(folder.data()));
        const fs::path base(folder);
        const auto resultOf = [&](const Sample& a) {
            return base / "排版结果" / "drop" / fs::path(a.path).parent_path() / a.ResultName();
        };
        for (const Sample& a : articles) {
            const Text path = ToText((base / "drop" / a.path).string());
            (void)CreateFolders(path.substr(0, path.rfind(u'/')));
            ASSERT_TRUE(WriteFileAtomically(path, a.original));
        }
        const Text drop = ToText((base / "drop").string());
        ASSERT_TRUE(RunBatchInChild(drop, o, sideBySide, std::chrono::microseconds(-1)));
        // The earlier results differ from the new ones, so that each is known for what it is.
        for (const Sample& a : articles)
            ASSERT_TRUE(WriteFileAtomically(ToText(resultOf(a).string()), ByteBuffer("earlier " + a.path)));
        if (calibrating) {
            const auto start = std::chrono::steady_clock::now();
            ASSERT_TRUE(RunBatchInChild(drop, o, sideBySide, std::chrono::microseconds(-1)));
            duration = std::max(duration, std::chrono::duration_cast<std::chrono::microseconds>(
                                              std::chrono::steady_clock::now() - start));
        } else {
            RunBatchInChild(drop, o, sideBySide, std::chrono::microseconds(rng() % (duration.count() + 1)));
        }
        for (const Sample& a : articles) {
            bool there = false;
            const ByteBuffer result = ReadOr(resultOf(a), there);
            EXPECT_TRUE(there && (result == a.result || result == ByteBuffer("earlier " + a.path))) << a.path;
            EXPECT_TRUE(ReadOr(base / "drop" / a.path, there) == a.original) << a.path;
        }
        for (const auto& e : fs::recursive_directory_iterator(base))
            leftovers += IsTemporaryFileName(ToText(e.path().filename().string()));
        ASSERT_TRUE(RunBatchInChild(drop, o, sideBySide, std::chrono::microseconds(-1)));
        for (const Sample& a : articles) {
            bool there = false;
            EXPECT_TRUE(ReadOr(resultOf(a), there) == a.result) << a.path;
        }
        if (marks) {
            for (const auto& e : fs::recursive_directory_iterator(base))
                EXPECT_FALSE(IsTemporaryFileName(ToText(e.path().filename().string())))
                    << "left after the next batch: " << e.path();
        }
        if (HasFailure()) {
            std::cerr << "kept for inspection: " << base << "\n";
            return;
        }
        fs::remove_all(base);
    }
    std::cerr << "hidden files left by killed runs, all cleared by the next: " << leftovers << "\n";
}

namespace {
// The hidden names of the program's form under the folder (a lock file's left out), and the names a
// user sees whose file bears the program's mark.
struct Traces {
    std::vector<std::string> hidden, markedVisible;
};
Traces TracesUnder(const fs::path& folder) {
    Traces t;
    char value[128];
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (IsTemporaryFileName(ToText(name))) {
            if (name != ".ztlock") t.hidden.push_back(e.path().string());
        } else if (e.is_regular_file() && ::lgetxattr(e.path().c_str(), "user.zeltrac.temporary", value, sizeof value) >= 0) {
            t.markedVisible.push_back(e.path().string());
        }
    }
    return t;
}
}  // namespace

// Batches in each of the four ways of saving, into an empty and into a full result folder (every
// earlier result there), workers writing results ahead, killed at random moments (40 kills): nothing is
// lost, no name a user sees ever bears the program's mark, and whatever hidden files a kill left, in
// whichever folder (also result folders of articles the killed batch had deleted already), go with the
// next start (every other kill) or else with the next batch over the folder, which names nothing.
TEST(BatchCrash, KilledOverEmptyAndFullResultFoldersLeavesNothingAfterTheNextBatchOrStart) {
    const std::vector<Sample> articles = MakeArticles(false);
    std::mt19937 rng(std::random_device{}());
    const bool marks = ScratchKeepsMarks();
    std::map<int, std::chrono::microseconds> duration;
    int kills = 0, leftByKills = 0, leftAfterStart = 0, leftAfterNext = 0, marked = 0;
    const int runs = 8 + RoundsUnderSanitizers(40);
    for (int run = 0; run < runs; ++run) {
        const int variant = run % 8, mode = variant % 4;
        const bool full = variant >= 4, calibrating = run < 8;
        SCOPED_TRACE("run " + std::to_string(run) + ", mode " + std::to_string(mode) + (full ? ", full" : ", empty"));
        std::string folder = (ScratchRoot() / "zt-crash-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(folder.data()));
        const fs::path base(folder);
        const BatchOptions o = CrashMode(mode);
        const auto resultOf = [&](const Sample& a) {
            const fs::path relative = fs::path("drop") / fs::path(a.path).parent_path() / a.ResultName();
            return o.saveToNewLocation ? base / "排版结果" / relative : base / relative;
        };
        for (const Sample& a : articles) {
            const Text path = ToText((base / "drop" / a.path).string());
            (void)CreateFolders(path.substr(0, path.rfind(u'/')));
            ASSERT_TRUE(WriteFileAtomically(path, a.original));
            if (full && o.saveToNewLocation) {
                const Text earlier = ToText(resultOf(a).string());
                (void)CreateFolders(earlier.substr(0, earlier.rfind(u'/')));
                ASSERT_TRUE(WriteFileAtomically(earlier, EarlierResult(a)));
            }
        }
        const Text drop = ToText((base / "drop").string());
        if (calibrating) {
            const auto start = std::chrono::steady_clock::now();
            ASSERT_TRUE(RunBatchInChild(drop, o, true, std::chrono::microseconds(-1), ProcessOnce));
            duration[variant] = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        } else {
            ++kills;
            RunBatchInChild(drop, o, true, std::chrono::microseconds(rng() % (duration[variant].count() + 1)), ProcessOnce);
            ExpectNothingLostAfterCrash(base, articles, mode, full && o.saveToNewLocation);
            Traces t = TracesUnder(base);
            leftByKills += int(t.hidden.size());
            marked += int(t.markedVisible.size());
            EXPECT_EQ(t.markedVisible, std::vector<std::string>()) << "after the kill";
            if (run % 2 == 0) {
                // The next start: the records of killed batches are gone through before anything else.
                const LeftoverSweep sweep = ClearLeftoversOfKilledRuns();
                EXPECT_TRUE(sweep.kept.empty());
                t = TracesUnder(base);
                leftAfterStart += int(t.hidden.size());
                if (marks) {
                    EXPECT_EQ(t.hidden, std::vector<std::string>()) << "after the next start";
                }
            }
        }
        // The next batch over the folder completes the work, names nothing, and leaves no trace.
        EXPECT_TRUE(RunBatchInChild(drop, o, true, std::chrono::microseconds(-1), ProcessOnce, true))
            << "the next batch named what it left or failed";
        const Traces after = TracesUnder(base);
        leftAfterNext += int(after.hidden.size());
        if (marks) {
            EXPECT_EQ(after.hidden, std::vector<std::string>()) << "after the next batch";
        }
        EXPECT_EQ(after.markedVisible, std::vector<std::string>()) << "after the next batch";
        for (const Sample& a : articles) {
            bool there = false;
            EXPECT_TRUE(ReadOr(resultOf(a), there) == a.result) << a.path;
        }
        if (HasFailure()) {
            std::cerr << "kept for inspection: " << base << "\n";
            break;
        }
        fs::remove_all(base);
    }
    std::cerr << kills << " kills: " << leftByKills << " hidden files left by them, " << leftAfterStart
              << " after the next start (every other kill), " << leftAfterNext << " after the next batch; " << marked
              << " names a user sees that bore the mark\n";
}
