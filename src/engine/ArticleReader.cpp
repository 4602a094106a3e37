#include "engine/ArticleReader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <chrono>
#include <exception>
#include <string_view>

#include "base/core/MessagePump.h"
#include "base/core/NativePath.h"
#include "text/ArticleLimit.h"
#include "text/Encoding.h"
#include "text/FileNames.h"
#include "text/TextEvidence.h"
#include "text/TextHelpers.h"

namespace {

// How far the workers read ahead: a few files each, and not much memory for very large ones.
constexpr size_t kFilesAhead = 4;
constexpr size_t kFilesAheadPerWorker = 8;
constexpr size_t kBytesAhead = 64u << 20;
// How many characters an encoding failure names.
constexpr size_t kLostCharactersNamed = 5;

std::atomic<int32_t> g_failThreadStarts{0};

// The characters as a reader can tell them apart, separated by spaces: each as itself, or, when it
// shows nothing, as its code point ("U+00A0").
Text NameCharacters(const std::u32string& characters) {
    Text named;
    for (char32_t c : characters) {
        if (!named.empty()) named += u' ';
        if (ShowsNothing(c)) {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "U+%04X", unsigned(c));
            named += ToText(std::string_view(buffer));
        } else if (c >= 0x10000) {
            named += char16_t(0xD800 + ((c - 0x10000) >> 10));
            named += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            named += char16_t(c);
        }
    }
    return named;
}

// Encodings whose units are two or four bytes: their text is judged by its units, not its bytes.
bool IsWideUnitEncoding(const Text& name) {
    const Text lower = AsciiLowerText(name);
    return lower == u"utf-16" || lower == u"utf-16le" || lower == u"utf-16be" || lower == u"utf-32le" ||
           lower == u"utf-32be";
}

// Whether the text holds a U+0000, looked for four units at a time: with a mark, UTF-16 text of
// hundreds of megabytes is checked for nothing else.
bool HasNulUnit(TextView text) {
    const char16_t* units = text.data();
    const size_t n = text.size();
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint64_t word;
        std::memcpy(&word, units + i, 8);
        if ((word - 0x0001000100010001ull) & ~word & 0x8000800080008000ull) return true;
    }
    for (; i < n; ++i)
        if (units[i] == 0) return true;
    return false;
}

// A character of a two-byte code page that its bytes give but that is written back as other bytes
// (Big5 holds a few characters twice): the character, else nothing.
Text CharacterNotWrittenBack(std::string_view pair, const Text& encodingName) {
    if (pair.size() != 2 || uint8_t(pair[0]) < 0x81 || uint8_t(pair[0]) == 0xFF) return {};
    Text name = encodingName;
    const Text character = DecodeTextFile(pair, name, nullptr, Text());
    if (character.size() != 1 || character[0] < 0x80 || character[0] == 0xFFFD) return {};
    Text again = name;
    return EncodeTextFile(character, again, false) != pair ? character : Text();
}

// Why an article is left alone whose byte at `offset` does not come back from its text: "第 N 字节
// 不是有效的 GB18030，未改动", N counted from 1, the encoding as the program names it; for a valid
// character that is written back as other bytes, that it is one. `at`: the bytes from the offset on.
// `look`: what the bytes look like where that is not the encoding (a choice of 读入编码 they are not in).
Text NotBackText(size_t offset, size_t byteCount, const Text& encodingName, std::string_view at, const Text& look = {}) {
    const Text looks = look.empty() ? Text() : u"，看起来是" + look;
    Text shown = encodingName;
    for (char16_t& c : shown) c = AsciiUpper(c);
    if (shown == u"UTF-16") shown = u"UTF-16LE";
    if (const Text character = CharacterNotWrittenBack(at, encodingName); !character.empty())
        return u"第 " + IntToText(int64_t(offset) + 1) + u" 字节起的“" + character + u"”在 " + shown +
               u" 中有两个编码，写回时会变成另一个" + looks + u"，未改动";
    Text why = u"第 " + IntToText(int64_t(offset) + 1) + u" 字节不是有效的 " + shown;
    // Units of two or four bytes: a file that ends inside its last one.
    if (IsWideUnitEncoding(encodingName)) {
        const size_t unit = shown.starts_with(u"UTF-16") ? 2 : 4;
        if (byteCount % unit != 0 && offset >= byteCount - byteCount % unit)
            why += unit == 2 ? u"（字节数是奇数，最后一个字符只剩半个）" : u"（最后一个字符不完整）";
    }
    return why + looks + u"，未改动";
}

// Shown for the choice of 读入编码 the options hold.
Text ChosenEncodingShown(int32_t inputEncoding) {
    switch (inputEncoding) {
        case 1:
            return u"ANSI（GBK）";
        case 3:
            return u"Unicode（UTF-16LE）";
        case 4:
            return u"Unicode BE（UTF-16BE）";
        case 5:
            return u"Big5（繁体）";
        default:
            return BatchEncodingName(inputEncoding);
    }
}

// The bytes look like `look`, not the chosen encoding: what the summary says of an article processed
// all the same, or, where its result would take the place of the only copy, why it is left alone.
Text DoubtText(const Text& look, const BatchOptions& options, bool leftAlone) {
    const Text chosen = ChosenEncodingShown(options.inputEncoding);
    if (!leftAlone) return u"看起来是" + look + u"，已按所选的读入编码 " + chosen + u" 处理，结果可能是乱码，请核对";
    return u"看起来是" + look + u"，按所选的读入编码 " + chosen +
           u" 读出来会是乱码，而现在的设置不留原文件的副本，未改动（确实是 " + chosen +
           u" 时，请取消“不允许备份”后再处理）";
}

bool HasPrivateUse(TextView text) {
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= 0xE000 && c <= 0xF8FF; });
}

}  // namespace

namespace {
Text UndecidedText(std::string_view bytes, const TextFinding& found);
}  // namespace

Text UndecidedEncodingText(std::string_view bytes) {
    return UndecidedText(bytes, FindTextEncoding(bytes));
}

namespace {

// The choice of 读入编码 that reads text in this reading; nullptr where none does.
const char16_t* InputChoiceFor(Reading reading) {
    switch (reading) {
        case Reading::Utf8:
            return u"UTF-8";
        case Reading::Utf16Le:
            return u"Unicode";
        case Reading::Utf16Be:
            return u"Unicode BE";
        case Reading::Gbk:
            return u"ANSI";
        case Reading::Big5:
            return u"Big5（繁体）";
        default:
            return nullptr;
    }
}

Text UndecidedText(std::string_view bytes, const TextFinding& found) {
    const Text reason = UndecidedReason(bytes, found);
    const ReadingVerdict& v = found.verdict;
    switch (found.look) {
        case TextLook::Named:
        case TextLook::Unclear:
            return kUndecidedEncodingText;
        case TextLook::Undecided: {
            // Only a way out that works: a choice of 读入编码 for each reading the program reads (the
            // check of a chosen encoding takes it, as no other reading leads it by the margin).
            Text ways;
            for (const Reading r : {v.best, v.second}) {
                const ReadingScore& s = v.scores[size_t(r)];
                const bool ascii = v.ascii && r == Reading::Utf8;
                const char16_t* choice = ascii ? u"ANSI" : s.Clean() ? InputChoiceFor(r) : nullptr;
                const Text label = ascii ? Text(u"ASCII 文本") : DescribeReading(v, r);
                if (!ways.empty()) ways += u"，";
                ways += u"是" + Text(label.front() < 0x80 ? u" " : u"") + label + (label.back() < 0x80 ? u" " : u"");
                if (choice)
                    ways += u"时在读入编码中选 " + Text(choice);
                else if (s.defects > 0)
                    ways += u"时其中有读不通的字节，需先修正";
                else
                    ways += u"时可先另存为 UTF-8 再处理";
            }
            return reason + u"，未改动（" + ways + u"）";
        }
        case TextLook::Mixed:
            return reason + u"，未改动（可先改成一种编码、另存为 UTF-8 再处理）";
        case TextLook::PrivateUse:
            // The reading stands: choosing it in 读入编码 takes it, with its private-use characters.
            if (const char16_t* choice = InputChoiceFor(v.best))
                return reason + u"，未改动（确是" + DescribeReading(v, v.best) + u"时在读入编码中选 " + choice + u"）";
            return reason + u"，未改动";
        default:
            return reason + u"，未改动（可先另存为 UTF-8 再处理）";
    }
}

}  // namespace

FileIdentity IdentityOfStatus(const struct stat& st) {
    FileIdentity id;
    id.device = uint64_t(st.st_dev);
    id.inode = uint64_t(st.st_ino);
    id.size = int64_t(st.st_size);
    id.modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.changed = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return id;
}

std::optional<FileIdentity> IdentityOf(const Text& path) {
    struct stat st {};
    if (::stat(PathToNative(path).c_str(), &st) != 0) return std::nullopt;
    return IdentityOfStatus(st);
}

void OpenArticle(const Text& path, OpenedArticle& into) {
    struct stat st {};
    into.opened = into.file.Open(path, st);
    into.identity = into.opened ? std::optional<FileIdentity>(IdentityOfStatus(st)) : std::nullopt;
}

Article ReadArticle(const Text& path, const BatchOptions& options, OpenedArticle* opened) {
    Article a;
    a.options = options;
    // Taken before the bytes, from the file opened to read them: a change during the read shows at the
    // article's turn.
    OpenedArticle own;
    if (!opened) OpenArticle(path, own);
    OpenedArticle& at = opened ? *opened : own;
    if (!at.opened) {
        a.read = at.opened;
        return a;
    }
    const std::optional<FileIdentity>& identity = at.identity;
    if (identity) a.identity = *identity;
    const Text chosen = BatchEncodingName(options.inputEncoding);
    // Past the program's limit the article is refused, not cut: a file too large for any encoding to
    // fit (at most four bytes make a code unit) is not even read, and a large one only as far as it
    // takes to show it.
    const size_t limit = ArticleUnitLimit();
    if (identity && identity->size > 0) {
        const uint64_t size = uint64_t(identity->size);
        if (size / 4 > limit) {
            a.read = FileResult::Failure(EFBIG, ArticleFileTooLargeText(size));
            return a;
        }
        if (Text refused = ArticlePastLimitInFile(path, size, chosen); !refused.empty()) {
            a.read = FileResult::Failure(EFBIG, refused);
            return a;
        }
    }
    // Decoded straight into the article's text, the file's bytes given back as they are read.
    FileBytes& file = at.file;
    a.read = file.ReadAfterOpen();
    if (!a.read) return a;
    const std::string_view bytes = file.View();
    a.digest = std::hash<std::string_view>{}(bytes);
    const TextFinding found = chosen.empty() ? FindTextEncoding(bytes) : TextFinding{chosen, TextLook::Named, {}};
    a.encodingName = found.name;
    // A chosen encoding the bytes contradict is not taken silently, and never where the result would
    // take the place of the only copy (once the bytes come back from it: else that says more).
    const Text contradicting = chosen.empty() ? Text() : ContradictingLook(bytes, chosen);
    // Text in one-byte units may hold a stray NUL byte or two; a binary holds many of them, or of
    // the other controls text never uses.
    const bool wideUnits = IsWideUnitEncoding(a.encodingName);
    if (!wideUnits && std::memchr(bytes.data(), 0, bytes.size()) != nullptr && !FewBinaryControls(bytes)) {
        a.notText = true;
        a.notTextReason = u"不是文本文件（含有空字节），未改动";
        return a;
    }
    // No reading is clearly right: the file is left alone rather than guessed; the user may choose
    // its encoding.
    if (a.encodingName.empty()) {
        a.notBack = FileResult::Failure(EILSEQ, UndecidedText(bytes, found));
        return a;
    }
    BoolBox bom;
    size_t notBack = kAllBytesBack;
    const size_t byteCount = bytes.size();
    a.content = DecodeTextFile(bytes, a.encodingName, &bom, Text(), &file, &notBack);
    a.hadBom = bom.value;
    if (notBack != kAllBytesBack) {
        // A chosen encoding the bytes are not in: what they look like, too.
        a.notBack = FileResult::Failure(
            EILSEQ, NotBackText(notBack, byteCount, a.encodingName, bytes.substr(notBack, 2), contradicting));
        a.content = Text();
        return a;
    }
    if (!contradicting.empty()) {
        if (ResultReplacesOnlyCopy(options)) {
            a.notBack = FileResult::Failure(EILSEQ, DoubtText(contradicting, options, true));
            a.content = Text();
            return a;
        }
        a.doubt = DoubtText(contradicting, options, false);
    }
    // Detection decides a reading in GBK or Big5 before the end of a long text: private use further on
    // (a vendor's or a user's own characters, Hong Kong's in code page 950) shows in the text, and no
    // reading with private use is taken.
    if (chosen.empty() && !wideUnits && a.encodingName != u"UTF-8" && HasPrivateUse(a.content)) {
        a.notBack = FileResult::Failure(EILSEQ, UndecidedText(bytes, PrivateUseFinding(bytes, found)));
        a.content = Text();
        return a;
    }
    // Units of two or four bytes that are no text: a NUL unit (which no text holds, even with a mark:
    // FF FE 00 00 is UTF-32's), or without a mark anything IsTextUnits refuses.
    if (wideUnits && (a.hadBom ? HasNulUnit(a.content) : !IsTextUnits(a.content))) {
        a.notText = true;
        a.notTextReason = HasNulUnit(a.content)
                              ? u"不是文本文件（按 " + a.encodingName + u" 读出来含有空字符），未改动"
                              : u"不是文本文件（按 " + a.encodingName + u" 读出来含有落单的代理项或大量控制字符），未改动";
        a.content = Text();
        return a;
    }
    if (a.content.size() > limit) {
        a.read = FileResult::Failure(EFBIG, ArticleTooLongText(u"文章", a.content.size()));
        a.content = Text();
        return a;
    }
    if (options.normalizeLineBreaks) NormalizeLineBreaks(a.content, u"\r\n");
    return a;
}

bool SameReadOptions(const BatchOptions& a, const BatchOptions& b) {
    return a.inputEncoding == b.inputEncoding && a.normalizeLineBreaks == b.normalizeLineBreaks &&
           ResultReplacesOnlyCopy(a) == ResultReplacesOnlyCopy(b);
}

void BeginProcessing(Article& article, const Text& fileTitle, const BatchOptions& options) {
    article.processed = true;
    article.options = options;
    article.title = fileTitle;
}

bool RunOverArticle(Article& article, const ArticleProcessor& process) {
    try {
        process(article.content, article.title, ArticleEncodingCode(article.encodingName));
        return true;
    } catch (const RunStopped&) {
        throw;
    } catch (const std::exception& e) {
        article.processFailure = FileResult::Failure(EINVAL, ToText(e.what()));
    } catch (...) {
        article.processFailure = FileResult::Failure(EINVAL, u"未知错误");
    }
    return false;
}

void FinishProcessing(Article& article, const BatchOptions& options, bool keepText) {
    if (keepText) article.processedText = article.content;
    EncodeArticle(article, options);
}

void ProcessArticle(Article& article, const Text& fileTitle, const ArticleProcessor& process,
                    const BatchOptions& options, bool keepText) {
    BeginProcessing(article, fileTitle, options);
    if (RunOverArticle(article, process)) FinishProcessing(article, options, keepText);
}

void EncodeArticle(Article& article, const BatchOptions& options) {
    Text outputName = BatchEncodingName(options.outputEncoding);
    if (outputName.empty()) outputName = article.encodingName;
    if (outputName.empty()) outputName = u"UTF-8";
    const bool wantBom = options.bomMode == 1 ? true : options.bomMode == 2 ? false : article.hadBom;
    if (EncodeTextFileHeld(article.content, outputName, wantBom, article.bytes)) {
        article.content = Text();
        return;
    }
    // Never a "?" in place of a character: a result the encoding cannot hold is not written at all.
    const std::u32string lost = UnencodableInEncoding(article.content, outputName, kLostCharactersNamed);
    if (!lost.empty()) {
        const Text named = NameCharacters(lost);
        Text shownName = outputName;
        Text normalised = outputName;
        (void)EncodeTextFile(Text(), normalised, false);  // the name the encoder would use ("ANSI": GBK…)
        if (AsciiLowerText(normalised) != AsciiLowerText(shownName)) shownName += u"（" + normalised + u"）";
        article.encodeFailure = FileResult::Failure(EILSEQ, u"保存编码 " + shownName + u" 无法表示这些字符：" + named);
        article.content = Text();
        return;
    }
    article.bytes = EncodeTextFile(article.content, outputName, wantBom);
    article.content = Text();
}

void ArticleReader::FailThreadStartsForTests(int32_t count) {
    g_failThreadStarts.store(count);
}

void ArticleReader::Start(std::vector<Text> paths, const BatchOptions& options, size_t workers, Work work,
                          const std::atomic<int32_t>* stop, size_t turnStages) {
    Stop();
    std::lock_guard<std::mutex> guard(lock_);
    paths_ = std::move(paths);
    turns_.clear();
    for (size_t k = 0; k < turnStages; ++k) turns_.push_back(Turns{0, std::vector<char>(paths_.size(), 0), {}});
    phaseCount_ = 2 * turnStages + 1;
    queued_.clear();
    nextToRead_ = nextToTake_ = 0;
    ready_.clear();
    readyBytes_ = inFlightBytes_ = 0;
    stopping_ = false;
    options_ = options;
    work_ = std::move(work);
    stop_ = stop;
    if (paths_.empty()) return;
    workerCount_ = std::max<size_t>(1, workers);
    window_ = std::max(kFilesAhead, kFilesAheadPerWorker * workerCount_);
    takeRun_ = std::max<size_t>(1, window_ / 4);
    for (size_t worker = 0; worker < workerCount_; ++worker) {
        // A refused thread leaves the reading to the workers that started, or, without any, to the
        // caller's own thread (Take finds nothing ahead).
        try {
            if (g_failThreadStarts.load() > 0 && g_failThreadStarts.fetch_sub(1) > 0)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            workers_.emplace_back([this, worker] { Read(worker); });
        } catch (const std::system_error&) {
            break;
        }
    }
}

size_t ArticleReader::WorkerCount() {
    std::lock_guard<std::mutex> guard(lock_);
    return workers_.size();
}

void ArticleReader::Read(size_t worker) {
    // Every worker may be a few files into the window, the files waiting to be taken filling the
    // rest: an article that takes long at the head keeps no worker waiting for room, and the workers
    // seldom sleep and wake between articles.
    const size_t window = window_;
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        // Parts of articles already read go first, the one nearest the head first. Then the next file
        // to take is always read; files after it while the window and memory allow.
        const auto workFound = [&] {
            return stopping_ || !queued_.empty() ||
                   (nextToRead_ < paths_.size() &&
                    (nextToRead_ == nextToTake_ || (nextToRead_ < nextToTake_ + window && readyBytes_ < kBytesAhead)));
        };
        if (!workFound()) {
            // Nothing to do until Take moves on: a Take waiting for more in a row goes on now.
            ++idleWorkers_;
            WakeTakerLocked();
            workWaiting_.wait(guard, workFound);
            --idleWorkers_;
        }
        if (stopping_) return;
        if (!queued_.empty()) {
            RunQueued(worker, guard);
            continue;
        }
        Job job;
        job.index = nextToRead_++;
        job.path = paths_[job.index];
        guard.unlock();
        // What the article will hold while it is worked on: its text, and its result after it. The
        // file is opened here and its status taken: one look at the name for both.
        OpenedArticle file;
        OpenArticle(job.path, file);
        const std::optional<FileIdentity>& identity = file.identity;
        job.cost = identity && identity->size > 0 ? size_t(identity->size) * 4 : 0;
        guard.lock();
        // Large files wait for memory, so workers never hold many at once; the next one to be taken
        // never waits. Meanwhile the worker runs the phases of articles it may hold already.
        ++budgetWaiters_;
        for (;;) {
            if (stopping_ || job.index <= nextToTake_ || readyBytes_ + inFlightBytes_ + job.cost <= kBytesAhead) break;
            if (!queued_.empty()) {
                RunQueued(worker, guard);
                continue;
            }
            WakeTakerLocked();
            workWaiting_.wait(guard);
        }
        --budgetWaiters_;
        if (stopping_) return;
        inFlightBytes_ += job.cost;
        guard.unlock();
        job.article = ReadArticle(job.path, options_, &file);
        if (work_ && job.article.Taken()) {
            Advance(worker, std::move(job), guard);
        } else {
            guard.lock();
            FinishLocked(std::move(job));
        }
    }
}

bool ArticleReader::RunPhase(size_t worker, Job& job) {
    try {
        return work_(worker, job.phase, job.index, job.path, job.article);
    } catch (...) {
        // Stopped, or anything else: the article is done again at its turn.
        job.article.processed = false;
        job.article.content.clear();
        job.article.read = FileResult::Failure(ECANCELED);
        return false;
    }
}

void ArticleReader::Advance(size_t worker, Job job, std::unique_lock<std::mutex>& guard) {
    for (;;) {
        if (job.phase % 2 == 1 && !RunTurns(worker, job, guard)) break;
        // A phase side by side.
        if (!RunPhase(worker, job) || job.phase + 1 >= phaseCount_) break;
        ++job.phase;
        guard.lock();
        if (stopping_) break;
        Turns& turns = turns_[job.phase / 2];
        if (turns.next != job.index) {
            // Not its turn yet: it waits aside, and the worker goes on with other work.
            const size_t index = job.index;
            turns.waiting.emplace(index, std::move(job));
            return;
        }
        guard.unlock();
    }
    if (!guard.owns_lock()) guard.lock();
    FinishLocked(std::move(job));
}

bool ArticleReader::RunTurns(size_t worker, Job& job, std::unique_lock<std::mutex>& guard) {
    const size_t stage = job.phase / 2;
    const bool more = RunPhase(worker, job);
    guard.lock();
    PassTurnLocked(stage, job.index);
    ++job.phase;
    // The articles that waited for this turn take it here, one after another, at once: their worker
    // may be busy with another article.
    for (;;) {
        Turns& turns = turns_[stage];
        auto head = turns.waiting.find(turns.next);
        if (stopping_ || head == turns.waiting.end()) break;
        Job next = std::move(head->second);
        turns.waiting.erase(head);
        guard.unlock();
        const bool nextMore = RunPhase(worker, next);
        guard.lock();
        PassTurnLocked(stage, next.index);
        ++next.phase;
        if (!nextMore) {
            FinishLocked(std::move(next));
            continue;
        }
        const size_t index = next.index;
        queued_.emplace(index, std::move(next));
        workWaiting_.notify_one();
    }
    guard.unlock();
    return more;
}

void ArticleReader::RunQueued(size_t worker, std::unique_lock<std::mutex>& guard) {
    Job job = std::move(queued_.begin()->second);
    queued_.erase(queued_.begin());
    guard.unlock();
    Advance(worker, std::move(job), guard);
}

void ArticleReader::FinishLocked(Job job) {
    // Whatever became of it (worked, failed, not read), the article has had its turns.
    PassTurnsLocked(job.index, job.index + 1);
    inFlightBytes_ -= job.cost;
    if (job.cost > 0 && budgetWaiters_ > 0) workWaiting_.notify_all();
    if (stopping_ || job.index < nextToTake_) return;  // passed over meanwhile
    readyBytes_ += Footprint(job.article);
    const size_t index = job.index;
    ready_.emplace(index, std::move(job.article));
    if (index >= nextToTake_ && index < nextToTake_ + takeRun_) WakeTakerLocked();
}

bool ArticleReader::TakeMayGoOnLocked(size_t index, size_t run) const {
    auto at = ready_.find(index);
    if (at == ready_.end()) return false;
    // A worker that waits (for room in the window, or for memory) waits for Take: it goes on with
    // what is there. Else it waits until a few articles are ready in a row, so that it sleeps and
    // wakes once for them rather than once for each.
    if (idleWorkers_ > 0 || budgetWaiters_ > 0 || index + run > paths_.size()) return true;
    for (size_t next = index + 1; next < index + run; ++next)
        if (++at == ready_.end() || at->first != next) return false;
    return true;
}

void ArticleReader::WakeTakerLocked() {
    if (takerWants_ > 0 && TakeMayGoOnLocked(nextToTake_, takerWants_)) arrived_.notify_one();
}

void ArticleReader::DropBefore(size_t index) {
    while (!ready_.empty() && ready_.begin()->first < index) {
        readyBytes_ -= Footprint(ready_.begin()->second);
        ready_.erase(ready_.begin());
    }
}

std::optional<Article> ArticleReader::Take(const Text& path) {
    std::unique_lock<std::mutex> guard(lock_);
    if (workers_.empty()) return std::nullopt;
    // Usually the next path; files the conversion passed over (gone, or after a stop) are skipped.
    size_t index = nextToTake_;
    while (index < paths_.size() && paths_[index] != path) ++index;
    if (index == paths_.size()) return std::nullopt;
    const bool skipped = index != nextToTake_;
    nextToTake_ = index;
    DropBefore(index);
    if (nextToRead_ < index) {
        // Files no worker took are left out of every turn.
        PassTurnsLocked(nextToRead_, index);
        nextToRead_ = index;
    }
    if (skipped) workWaiting_.notify_all();
    // The workers are at most a file away; the wait keeps the window's messages flowing (as other
    // waits of the window's thread do, every 10 ms: a wait that wakes each millisecond wakes
    // thousands of times in a batch) and ends with a stop of the batch.
    auto stopped = [&] { return stop_ && stop_->load() != 0; };
    // It waits for a few articles in a row at first; after a wait, work that waits for this Take
    // (the window's messages, say) may hold them up: the next article alone will do.
    size_t run = takeRun_;
    auto arrived = [&] { return stopping_ || stopped() || TakeMayGoOnLocked(index, run); };
    while (!arrived()) {
        takerWants_ = run;
        const bool woken = arrived_.wait_for(guard, std::chrono::milliseconds(10), arrived);
        takerWants_ = 0;
        run = 1;
        if (woken) break;
        guard.unlock();
        ProcessPendingMessages();
        guard.lock();
        if (nextToTake_ != index) return std::nullopt;  // taken by a call made while messages ran
    }
    auto found = ready_.find(index);
    if (found == ready_.end()) return std::nullopt;
    Article article = std::move(found->second);
    const bool wasFull = readyBytes_ >= kBytesAhead;
    readyBytes_ -= Footprint(article);
    ready_.erase(found);
    nextToTake_ = index + 1;
    // The window moved on by one file. Workers that found it full sleep until half of it is taken
    // and then all go on at once, each reading a few files in a row, rather than one waking for
    // every file taken; so do those that waited for memory once there is some.
    const size_t ahead = nextToRead_ > nextToTake_ ? nextToRead_ - nextToTake_ : 0;
    if (wasFull || budgetWaiters_ > 0 || ahead <= window_ / 2) workWaiting_.notify_all();
    return article;
}

void ArticleReader::PassTurnLocked(size_t stage, size_t index) {
    Turns& t = turns_[stage];
    if (index >= t.passed.size()) return;
    t.passed[index] = 1;
    while (t.next < t.passed.size() && t.passed[t.next]) ++t.next;
}

void ArticleReader::PassTurnsLocked(size_t first, size_t end) {
    for (Turns& t : turns_) {
        for (size_t i = first; i < end && i < t.passed.size(); ++i) t.passed[i] = 1;
        while (t.next < t.passed.size() && t.passed[t.next]) ++t.next;
        // The article whose turn came takes it on the next free worker.
        auto head = t.waiting.find(t.next);
        if (head == t.waiting.end()) continue;
        const size_t index = head->first;
        queued_.emplace(index, std::move(head->second));
        t.waiting.erase(head);
        workWaiting_.notify_one();
    }
}

void ArticleReader::Stop() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    workWaiting_.notify_all();
    arrived_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    std::lock_guard<std::mutex> guard(lock_);
    workers_.clear();
    work_ = nullptr;
    ready_.clear();
    readyBytes_ = 0;
    paths_.clear();
    turns_.clear();
    queued_.clear();
}
