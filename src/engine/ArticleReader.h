// Reading the articles of a batch: the bytes of a file decoded with the chosen input encoding, and
// worker threads that do this a few files ahead of the conversion. A lone worker reads and decodes,
// which overlaps with running the function group over the current article; several workers also do
// the work the conversion gives them (run the group, encode and write the result under a temporary
// name), several articles at once, and the conversion only puts the results in place. Entries that
// carry something from one article to the next run on the workers too, one article at a time in the
// batch's order, between the stretches that run side by side: an article whose turn has not come yet
// waits aside while its worker goes on with another one.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "base/core/Files.h"
#include "base/core/Text.h"
#include "engine/BatchOptions.h"

// Runs the prepared function group over one article: content and title in place, with the
// article's encoding code (1 UTF-8, 2 UTF-16LE, 3 UTF-16BE, 0 other).
using ArticleProcessor = std::function<void(Text& content, Text& title, int32_t encodingCode)>;

// A function group cut for worker threads: its stages run one after another over each article. A
// stage side by side has one processor per worker, each with its own copies of the settings; a stage
// in order has one processor that sees the articles one at a time, in the batch's order, as a run
// one article at a time would (its entries carry something from one article to the next).
struct ArticleStage {
    bool inOrder = false;
    std::vector<ArticleProcessor> processors;
};
struct ArticlePipeline {
    size_t workers = 0;  // 0: no workers run the group; every article goes through the host's own
    std::vector<ArticleStage> stages;
    // With stages in order: the whole group over an article that has had its turns already (its file
    // changed after the workers ran it), those stages on copies of what they carry, which stays as it
    // is. Empty: the host's own processor.
    ArticleProcessor again;
};

// What a file was when it was read: a file changed since (another size, another modification or
// change time, another file under the name) is read again at its turn.
struct FileIdentity {
    uint64_t device = 0, inode = 0;
    int64_t size = -1;
    int64_t modified = 0, changed = 0;  // nanoseconds
    bool operator==(const FileIdentity&) const = default;
};
// The identity of the file a path names now (links followed); nullopt when there is none.
std::optional<FileIdentity> IdentityOf(const Text& path);
// The identity a status taken of a file gives.
FileIdentity IdentityOfStatus(const struct stat& st);
// A file opened for ReadArticle (links followed, regular files only): the open's result and, when it
// opened, the file's identity then, taken from the very file that is read.
struct OpenedArticle {
    FileBytes file;
    FileResult opened;
    std::optional<FileIdentity> identity;
};
void OpenArticle(const Text& path, OpenedArticle& into);

// Why a file is left alone when no encoding reads it clearly and none was chosen, and nothing more can
// be said of it (see UndecidedEncodingText).
inline constexpr const char16_t* kUndecidedEncodingText = u"未能确定编码，未改动";
// Why a file that no encoding reads clearly is left alone: what it looks like, and only the ways out
// that help (another program's encoding: save it as UTF-8; two readings about as likely: the choice in
// 读入编码 for each the program reads).
Text UndecidedEncodingText(std::string_view bytes);

struct Article {
    FileResult read;  // the read's failure, if any
    // No text, left alone: read in one-byte units, it holds NUL bytes and more than a few controls
    // text never uses (FewBinaryControls); read as UTF-16 or UTF-32 without a byte order mark, it does
    // not read as text (IsTextUnits), or with one it holds a NUL unit.
    bool notText = false;
    Text notTextReason;  // what the summary says of it
    // The text would not give back the bytes read: encoded again in the encoding it was read in, with
    // its mark, some byte would differ (an invalid sequence, a byte without its partner, a character
    // the code page maps one way only). No text, left alone; the message names the encoding and the
    // byte ("第 1234 字节不是有效的 GB18030，未改动"). Also an article whose encoding detection could
    // not decide (kUndecidedEncodingText).
    FileResult notBack;
    // Whether the article holds a text to work on.
    bool Taken() const { return read && !notText && notBack; }
    Text content;
    Text encodingName;  // as given, or detected
    // Read in the chosen encoding, though the bytes look like another one: what the summary says of
    // it. (Where the result would take the place of the only copy, the article is left alone instead.)
    Text doubt;
    bool hadBom = false;
    FileIdentity identity;
    // A digest of the bytes read: a file whose times changed but whose bytes did not keeps its work.
    size_t digest = 0;
    // The options it was read with, and processed and encoded with (ahead of its turn: the batch's
    // options when the reading started).
    BatchOptions options;

    // After ProcessArticle: the group ran (or failed), the title is the processed one, and the
    // content has become the encoded result.
    bool processed = false;
    Text title;
    FileResult processFailure;
    // The output encoding cannot hold some characters of the result: nothing of it may be written.
    FileResult encodeFailure;
    ByteBuffer bytes;
    // With keepText: the processed text beside its encoding, so that other output options need no
    // second run of the group.
    Text processedText;

    // The result written ahead under a temporary name (or none) in stagedFolder, as the options ask.
    // Removed when the article goes unused.
    std::unique_ptr<StagedFile> staged;
    Text stagedFolder;
};

// Reads and decodes one file: the options' input encoding (0 detects), line breaks made CR LF when
// they ask. opened: the file as OpenArticle opened it (its failure is the read's), else it is opened
// here. Only regular files are
// read (see ReadWholeFile). An article is taken only when its text, encoded back in the encoding it
// was read in (chosen or detected, its mark included), gives exactly the bytes read; else it is left
// alone (notBack), and so is a file that is no text (notText); neither has content. An article
// longer than the program holds (ArticleUnitLimit) fails to read (EFBIG, the reason naming the
// limit), without its content, refused from the byte count or from as few of its bytes as show it
// (ArticlePastLimitInFile) before the file is read whole.
Article ReadArticle(const Text& path, const BatchOptions& options, OpenedArticle* opened = nullptr);

// Runs the group over a read article whose file title is fileTitle, and encodes the result as the
// options ask (output encoding, byte order mark); a group that throws leaves processFailure set, and
// a result the output encoding cannot hold encodeFailure (naming the encoding and the characters).
// A group stopped by the batch's stop (RunStopped) passes the exception on. keepText keeps the
// processed text in processedText.
void ProcessArticle(Article& article, const Text& fileTitle, const ArticleProcessor& process,
                    const BatchOptions& options, bool keepText = false);
// ProcessArticle in steps: BeginProcessing marks the article processed with these options and the
// file title as its title; RunOverArticle runs (a phase of) the group over it, false when it threw
// (processFailure set; RunStopped passes on); FinishProcessing encodes what the group made.
void BeginProcessing(Article& article, const Text& fileTitle, const BatchOptions& options);
bool RunOverArticle(Article& article, const ArticleProcessor& process);
void FinishProcessing(Article& article, const BatchOptions& options, bool keepText);
// Encodes the processed text in content as the options ask (see ProcessArticle).
void EncodeArticle(Article& article, const BatchOptions& options);
// The options a read and a run of the group depend on are the same (the input encoding, the line
// breaks, whether the result takes the place of the only copy); the others only change how the result
// is encoded and placed.
bool SameReadOptions(const BatchOptions& a, const BatchOptions& b);

class ArticleReader {
  public:
    ArticleReader() = default;
    ~ArticleReader() { Stop(); }
    ArticleReader(const ArticleReader&) = delete;
    ArticleReader& operator=(const ArticleReader&) = delete;

    // What the workers do with an article they read, in phases (worker: 0 to workers - 1, the thread
    // that runs the phase; index: in the paths). Phase 0 runs right after the read. With turnStages
    // stages taken in turn, phase 2k + 1 is the article's turn of stage k: every article before it has
    // passed that stage, ran it or was left out, and no other article's phase 2k + 1 runs meanwhile;
    // phase 2k + 2 runs side by side after it. The last phase is 2 * turnStages. The answer: false when
    // the article is done before its last phase (its remaining turns pass). An article whose turn has
    // not come waits aside while its worker goes on with another; the worker that passes the turn runs
    // the turns of the articles waiting for it, and their next phases go back to any worker.
    using Work = std::function<bool(size_t worker, size_t phase, size_t index, const Text& path, Article& article)>;

    // Starts reading the paths in order on worker threads, a few files ahead of Take, with the
    // options' input encoding and line breaks; with work, the workers do it to what they read. When
    // the system refuses a thread, fewer workers read (none: Take finds nothing, and the caller
    // reads itself). stop: while it is non-zero, Take waits for nothing. turnStages: how many stages
    // of the work take the articles in turn.
    void Start(std::vector<Text> paths, const BatchOptions& options, size_t workers = 1, Work work = nullptr,
               const std::atomic<int32_t>* stop = nullptr, size_t turnStages = 0);
    // The article of the path when it is the next one read ahead (waiting for the worker, with the
    // message pump running); nullopt when the path is not next, nothing is read ahead, or the stop
    // is set.
    std::optional<Article> Take(const Text& path);
    // How many workers the last Start got.
    size_t WorkerCount();

    // Tests: the next `count` worker threads fail to start, as if the system refused them.
    static void FailThreadStartsForTests(int32_t count);
    // Ends the worker and forgets what it read.
    void Stop();

  private:
    // An article between the phases of its work.
    struct Job {
        size_t index = 0;
        size_t phase = 0;  // the next phase to run
        size_t cost = 0;  // its share of inFlightBytes_
        Text path;
        Article article;
    };

    void Read(size_t worker);
    // Runs the phases of the job from job.phase on, until it is done or waits for its turn (unlocked
    // on entry; locked on return).
    void Advance(size_t worker, Job job, std::unique_lock<std::mutex>& guard);
    // Runs one phase of the job's work (unlocked); false when the article is done.
    bool RunPhase(size_t worker, Job& job);
    // The job's turn of its stage (job.phase odd): runs it, passes the turn, and runs the turns of the
    // articles that waited for it, their next phases queued for any worker. False when the job is done
    // (unlocked on entry and return).
    bool RunTurns(size_t worker, Job& job, std::unique_lock<std::mutex>& guard);
    // Pops the queued phase nearest the head and advances it (locked on entry and return).
    void RunQueued(size_t worker, std::unique_lock<std::mutex>& guard);
    // The article is done: its turns pass, and it is ready for Take (under lock_).
    void FinishLocked(Job job);
    // Whether a Take of the article at index may stop waiting: it is ready, and so are the articles
    // after it up to run in all, or a worker waits for Take (under lock_).
    bool TakeMayGoOnLocked(size_t index, size_t run) const;
    // Wakes a waiting Take that may go on (under lock_).
    void WakeTakerLocked();
    void DropBefore(size_t index);
    // The turn of one stage of the article at index passed (under lock_).
    void PassTurnLocked(size_t stage, size_t index);
    // Every stage's turn of the articles at first up to end passed; articles whose turn came meanwhile
    // are queued for the workers (under lock_).
    void PassTurnsLocked(size_t first, size_t end);
    static size_t Footprint(const Article& article) {
        return (article.content.size() + article.processedText.size()) * 2 + article.bytes.size();
    }

    std::mutex lock_;
    std::condition_variable workWaiting_;  // for the workers: a file may be read, or stop
    std::condition_variable arrived_;      // for Take: an article is ready, or stop
    std::vector<Text> paths_;
    size_t nextToRead_ = 0;   // worker's position in paths_
    size_t nextToTake_ = 0;   // consumer's position in paths_
    std::map<size_t, Article> ready_;  // read ahead, by index in paths_
    size_t readyBytes_ = 0;
    size_t inFlightBytes_ = 0;  // estimated memory of the articles the workers hold
    size_t budgetWaiters_ = 0;  // workers waiting for memory
    bool stopping_ = false;
    BatchOptions options_;
    Work work_;
    size_t workerCount_ = 0;
    size_t window_ = 0;  // how many files past the next one to take the workers may hold
    // How many articles in a row a waiting Take waits for at first while every worker is busy.
    size_t takeRun_ = 1;
    size_t takerWants_ = 0;  // that of the Take waiting now (0: none waits)
    size_t idleWorkers_ = 0;  // workers asleep for want of work
    const std::atomic<int32_t>* stop_ = nullptr;
    std::vector<std::thread> workers_;
    // Per stage taken in turn: the first article that has not passed it, which have, and the
    // articles waiting for their turn of it.
    struct Turns {
        size_t next = 0;
        std::vector<char> passed;
        std::map<size_t, Job> waiting;
    };
    std::vector<Turns> turns_;
    size_t phaseCount_ = 1;
    std::map<size_t, Job> queued_;  // phases any worker may run, by index: the head's first
};
