// The run engine: the function group and the lists a run works on, the run passes (assemble, prepare,
// apply, the batch file loop), the group's ini layout and the hand-off of the dedupe job to the
// worker thread. Its members and operations carry the main window's names, and the main window derives
// from it; everything it asks of the windows goes through the EngineHost, so it runs without one.
//
// The prepare and apply code of the function types plugs in through a table indexed by type id
// (FunctionTypeHooks): src/functions fills BuiltFunctionTypes() with the types it has built, typically
// from the Prepare…Function and Apply…Function members declared below (PrepareHook and ApplyHook
// adapt them). A type without apply code leaves the text unchanged.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/Config.h"
#include "engine/EngineHost.h"
#include "engine/FunctionEntry.h"
#include "services/ThreadPool.h"

class RunEngine;
struct ArticlePipeline;  // engine/ArticleReader.h

struct FunctionTypeHooks {
    // Prepares the settings object of the type once per run (in the run copy).
    std::function<void(RunEngine& engine, ObjectBase& settings)> prepare;
    // Applies it to one article; content and title are edited in place.
    std::function<void(RunEngine& engine, ObjectBase& settings, Text& content, Text& title, int32_t sourceEncoding)>
        apply;
    // True for prepared settings with which the apply keeps nothing from one article to the next and
    // touches nothing but the settings (and ReportFunctionError): a batch may then run several
    // articles at once on worker threads, each through its own copy of the settings. Empty: never.
    std::function<bool(const ObjectBase& settings)> concurrent;
};
using FunctionTypeTable = std::array<FunctionTypeHooks, kFunctionTypeCount>;

// The function types whose code is built (defined in src/functions).
FunctionTypeTable BuiltFunctionTypes();

// Thrown out of the apply pass when an entry's function made the article (or its title) longer than
// an article may be (TextPastLimit, text/ArticleLimit.h): the run stops there. The message names the
// entry as the function group shows it; what() is the same message in UTF-8. A batch takes it as the
// article's failure and leaves the article as it was; a preview shows its source.
class FunctionResultTooLong : public std::exception {
  public:
    FunctionResultTooLong(const Text& entryName, uint64_t units, bool title);
    const Text& Message() const { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

  private:
    Text message_;
    std::string utf8_;
};

// A run list: its entries, or, when it stands for the whole run copy, a redirect to it.
struct RunList {
    EntryList entries;
    bool usesWorkingCopy = false;
};

class RunEngine {
  public:
    explicit RunEngine(EngineHost& host);
    virtual ~RunEngine();
    RunEngine(const RunEngine&) = delete;
    RunEngine& operator=(const RunEngine&) = delete;

    EngineHost& Host() { return host_; }

    // ---- state (the main window's members) ----
    EntryList entryList;      // the function group, in tree order
    EntryList workingCopy;    // clones of the group for the current run; reuse resolves against it
    RunList runList;          // the batch run list
    EntryList copiedEntries;  // the copy buffer of the group commands
    // The article of the current run. While a dedupe job runs, the text it rewrites belongs to the
    // worker: handlers that run while the caller pumps messages leave it alone.
    Text contentText, titleText;
    Text previewTitle;                       // empty: DefaultPreviewTitle()
    std::atomic<int32_t> dedupeDone{0};      // set by the dedupe job on the worker (release)
    rg_VarnixXianChengChiLei threadPool;     // runs the dedupe job; one worker, started on first use
    std::atomic<int32_t> stopRequested{0};   // a stop of the running batch was asked for
    Text batchBaseFolder;
    int32_t processedCount = 0;
    // What the functions of the current run reported (ReportFunctionError), oldest first; emptied
    // when a run list is assembled.
    TextArray functionErrors;
    // Why the last preview stopped before its end (FunctionResultTooLong's message); empty when it ran
    // through.
    Text previewStopReason;

    // ---- run passes ----
    // Builds the run list by run mode and prepares it.
    void AssembleRunList(RunList& list, int32_t includeDisabled);
    // The entries (clones, or reuse stubs of type 13) of the group that holds the selected tree row.
    void CollectFocusGroupEntries(EntryList& list, int32_t groupRow, int32_t includeDisabled, int32_t asReuseStubs);
    void PreparePass(EntryList& list);
    // Applies entries 0 to lastIndex (negative: all) to content and title.
    void ApplyPass(EntryList& list, Text& content, Text& title, int32_t sourceEncoding, int32_t lastIndex);
    // The list a run list stands for.
    EntryList& EntriesToRun(RunList& list) { return list.usesWorkingCopy ? workingCopy : list.entries; }
    // The batch run list over contentText and titleText (one article of a batch).
    void ApplyBatchRunList(int32_t sourceEncoding);
    // Up to count article processors for worker threads, each running the prepared batch run list
    // over its own copies of the prepared settings; none when an enabled entry's type must see the
    // articles one at a time. Made on the engine's thread after BeginBatch; valid until EndBatch.
    std::vector<std::function<void(Text& content, Text& title, int32_t sourceEncoding)>> ConcurrentBatchProcessors(
        int32_t count);
    // The batch run list cut for count worker threads: each stretch of entries that keep nothing from
    // one article to the next becomes a stage side by side (every worker with its own copies of the
    // prepared settings), each stretch of entries that carry something on a stage in order, which
    // runs the run's own settings one article at a time (ApplyBatchRunList waits for it meanwhile).
    // No workers when an entry must run on the engine's thread (dedupe, image replacement) or count
    // is below 1. With entries that carry something, its `again` runs the list over an article read
    // anew after its turns, those entries on copies. Made on the engine's thread after BeginBatch;
    // valid until EndBatch.
    ArticlePipeline BatchPipeline(int32_t count);

    // ---- whole runs, under the one run guard ----
    // False when a run is active (the new one is refused).
    bool IsRunActive() const { return runActive_; }
    // A preview: the run list of the run mode, contentText := source (line breaks made CR LF when
    // asked), titleText := the preview title, the apply pass with encoding 2. The single-step preview
    // includes disabled entries and stops at the selected entry.
    bool PreviewText(const Text& source, bool singleStep, bool normalizeLineBreaks);
    // The same with the source taken over instead of copied: the run starts on it, so no second
    // whole copy of a large text is held beside it. A stopped run shows `sourceAgain()` instead
    // (the source as its holder has it then).
    bool PreviewText(Text&& source, const std::function<Text()>& sourceAgain, bool singleStep, bool normalizeLineBreaks);
    // The apply-pass bound of the single-step preview.
    int32_t SingleStepLastIndex();
    // A batch that BatchRun drives (EngineBatchHost): BeginBatch takes the run guard, resets the batch
    // state and assembles and prepares the batch run list; false refuses the batch while another run
    // is active. EndBatch empties contentText and gives the guard back.
    bool BeginBatch();
    void EndBatch();
    void RequestStop() { stopRequested.store(1); }

    // ---- the group's ini layout ----
    // Writes the group (or only the focus group) and the contents of every created page. The result
    // is the first side file (a long text: replace list, keyword list, word list…) that could not be
    // written; the keys are all written regardless. With a batch the side files are staged into it
    // and go to the disk at its Commit (with the configuration file itself, for a save that must land
    // whole); without one they are written before this returns.
    FileResult SaveFunctionGroup(rg_VarnixPeiZhiLei& config, int32_t focusOnly, SafeWriteBatch* batch = nullptr);
    // The settings save: the configuration file and the whole group's side files, placed together
    // under the folder's save lock. When another instance saved these settings since this one read
    // or saved them, every file is written again, so that this save replaces that one whole.
    FileResult SaveSettingsWithGroup(rg_VarnixPeiZhiLei& config);
    // The same into a batch placed Together on the configuration file that already holds other side
    // files of this save (a window's texts); commits it.
    FileResult SaveSettingsWithGroup(rg_VarnixPeiZhiLei& config, SafeWriteBatch& files);
    // type -1: the whole group (replacing or appending; refused, returning false, while a run is
    // active); 0-14: section "索引" + type into that page.
    bool LoadFunctionGroup(rg_VarnixPeiZhiLei& config, int32_t keepExisting, int32_t type, int32_t fromScheme);

    // ---- pages, tree and run mode ----
    // A fresh entry of the type (-2: the type shown) read from the pages (-1: every created page);
    // enabled 1 with enabledSource 0, else the check state of the selected tree row.
    rg_PaiBanGongNeng& ReadEntryFromPanel(rg_PaiBanGongNeng& entry, int32_t type, int32_t enabledSource);
    // Shows the entry's type (unless keep is 1) and copies its settings into that page when it exists.
    void LoadEntryToPanel(const rg_PaiBanGongNeng& entry, int32_t keep);
    // The index in the group of the entry at a tree row (-1: the selected row); for a group row the
    // index of its first entry minus 1.
    int32_t TreeRowToEntryIndex(int32_t row);
    RunMode CurrentRunMode();
    // The selected tree row, reset to -1 (also in the tree) when out of range.
    int32_t ValidSelectedRow();

    // ---- function types ----
    const FunctionTypeTable& FunctionTypes() const { return functionTypes_; }
    // For an apply that left the article unchanged because it could not do its work: the type's
    // caption and the reason go to the host's status and to functionErrors. The same message is
    // passed on once per run (a batch would otherwise repeat it for every file). Called on a worker
    // thread, the message waits for DeliverWorkerReports on the engine's thread.
    void ReportFunctionError(int32_t type, const Text& reason);
    // Passes on what functions running on worker threads reported (on the engine's thread).
    void DeliverWorkerReports();
    void SetFunctionTypes(FunctionTypeTable table) { functionTypes_ = std::move(table); }

    // The prepare and apply code of the function types (defined in src/functions).
    void PrepareReplaceFunction(rg_TiHuanGongNeng& settings);
    void PrepareWebPageFunction(rg_WangYeGongNeng& settings);
    void PrepareKeywordInsertFunction(rg_CiChaGongNeng& settings);
    void PreparePositionInsertFunction(rg_WeiChaGongNeng& settings);
    void PrepareLineInsertFunction(rg_HangChaGongNeng& settings);
    void PrepareParagraphFunction(rg_DuanLaGongNeng& settings);
    void PrepareDeleteFunction(rg_ShanChuGongNeng& settings);
    void PrepareExtractFunction(rg_DiQuGongNeng& settings);
    void PrepareLineBreakPunctFunction(rg_HuanHangBiaoDianGongNeng& settings);
    void PrepareWordListReplaceFunction(rg_CiTiHuanGongNeng& settings);
    void PrepareImageReplaceFunction(rg_TuPianTiHuanGongNeng& settings);
    void ApplyReplaceFunction(rg_TiHuanGongNeng& settings, Text& content, Text& title);
    void ApplyWebPageFunction(rg_WangYeGongNeng& settings, Text& content, Text& title);
    void ApplyKeywordInsertFunction(rg_CiChaGongNeng& settings, Text& content, Text& title);
    void ApplyPositionInsertFunction(rg_WeiChaGongNeng& settings, Text& content, Text& title);
    void ApplyLineInsertFunction(rg_HangChaGongNeng& settings, Text& content);
    void ApplyParagraphFunction(rg_DuanLaGongNeng& settings, Text& content);
    void ApplyConversionFunction(rg_ZhuaiHuanGongNeng& settings, Text& content, Text& title, int32_t sourceEncoding);
    void ApplyDeleteFunction(rg_ShanChuGongNeng& settings, Text& content, Text& title);
    void ApplyExtractFunction(rg_DiQuGongNeng& settings, Text& content, Text& title);
    void ApplyDedupeSortFunction(rg_QuChongPaiXuGongNeng& settings, Text& content);
    void ApplyLineBreakPunctFunction(rg_HuanHangBiaoDianGongNeng& settings, Text& content, Text& title);
    void ApplyImageReplaceFunction(rg_TuPianTiHuanGongNeng& settings, Text& content, Text& title,
                                   int32_t sourceEncoding);
    void ApplyBlankLineFunction(rg_KongHangGongNeng& settings, Text& content);

    // What the image checks use: the host's page objects, else the engine's own.
    rg_VarnixWangYeFangWenLei& ImageCheckWebAccess();
    ImageCheckStatus& ImageCheckStatusLabel();

    // The handler of the pool's task event, on the worker: integer 1 is the dedupe job that
    // RunDedupeJob handed over (its own copies of the settings and the text; the handler releases
    // it). Sets dedupeDone when the text is complete.
    int OnDedupeJob(rg_VarnixXianChengChiLei& sender, int64_t job, int64_t unused);

  private:
    class RunScope;
    struct DedupeJob;
    // One entry's function over an article, its result taken only within the article limit: past it,
    // FunctionResultTooLong names the entry (name() is asked only then).
    template <class Apply, class Name>
    static void ApplyWithinLimit(const Apply& apply, Text& content, Text& title, const Name& name);
    // The apply of a function type, within the limit, for an entry whose name is known.
    void ApplyStep(size_t type, ObjectBase& settings, const Text& name, Text& content, Text& title,
                   int32_t sourceEncoding);
    // To functionErrors and the host, unless the run has passed the message on already.
    void PassOnFunctionError(const Text& message);
    void RunDedupeJob(rg_QuChongPaiXuGongNeng& settings, Text& content);
    void PrepareDedupeSort(rg_QuChongPaiXuGongNeng& settings);
    void WriteHeadKeys(rg_VarnixPeiZhiLei& config, int32_t entryCount, int32_t selectedRow);
    void RebuildTreeRows(int32_t firstNewEntry);
    void ReadRunModeKey(rg_VarnixPeiZhiLei& config);
    void LoadPageSection(rg_VarnixPeiZhiLei& config, int32_t type);
    bool FocusGroup(int32_t selectedRow, int32_t& groupRow, int32_t& firstEntry, int32_t& entryCount);

    EngineHost& host_;
    FunctionTypeTable functionTypes_;
    bool runActive_ = false;
    std::mutex dedupeLock_;
    std::condition_variable dedupeFinished_;
    EventTargetRef events_;
    std::unique_ptr<rg_VarnixWangYeFangWenLei> ownWebAccess_;  // made on first use
    std::unique_ptr<ImageCheckStatus> ownStatus_;
    const std::thread::id ownThread_ = std::this_thread::get_id();
    std::mutex workerReportsLock_;
    TextArray workerReports_;
    // Held while the run's own settings of a batch's stages in order are used (null: no such stage).
    std::shared_ptr<std::mutex> inOrderLock_;
};

// Hooks from member functions of the engine (or of a class derived from it):
//     table[kReplaceType] = {PrepareHook<&RunEngine::PrepareReplaceFunction>(),
//                            ApplyHook<&RunEngine::ApplyReplaceFunction>()};
// An apply member takes (settings, content), (settings, content, title) or (settings, content, title,
// source encoding).
template <auto Member>
struct FunctionHookAdapter;

template <class C, class S, class... A, void (C::*Member)(S&, A...)>
struct FunctionHookAdapter<Member> {
    static C* Engine(RunEngine& engine) {
        if constexpr (std::is_same_v<C, RunEngine>)
            return &engine;
        else
            return dynamic_cast<C*>(&engine);
    }
    static void Prepare(RunEngine& engine, ObjectBase& settings) {
        static_assert(sizeof...(A) == 0, "a prepare member takes the settings only");
        if (C* c = Engine(engine)) (c->*Member)(static_cast<S&>(settings));
    }
    static void Apply(RunEngine& engine, ObjectBase& settings, Text& content, Text& title, int32_t encoding) {
        C* c = Engine(engine);
        if (!c) return;
        S& s = static_cast<S&>(settings);
        if constexpr (sizeof...(A) == 1)
            (c->*Member)(s, content);
        else if constexpr (sizeof...(A) == 2)
            (c->*Member)(s, content, title);
        else
            (c->*Member)(s, content, title, encoding);
    }
};

template <auto Member>
auto PrepareHook() {
    return decltype(FunctionTypeHooks::prepare)(&FunctionHookAdapter<Member>::Prepare);
}
template <auto Member>
auto ApplyHook() {
    return decltype(FunctionTypeHooks::apply)(&FunctionHookAdapter<Member>::Apply);
}

// What the section "功能组" of a configuration holds: the entry count it states, the entries stored
// (up to the first one missing) and how many of those have a type outside 0-14, which a load from a
// scheme skips.
struct StoredGroupSummary {
    int32_t stated = 0;
    int32_t stored = 0;
    int32_t badType = 0;
};
StoredGroupSummary SummarizeStoredGroup(rg_VarnixPeiZhiLei& config);
// Why the function group stored in the configuration cannot be the whole group a save wrote (keys
// without the count every save writes, or fewer entries than the count); empty when it can.
Text IncompleteGroupReason(rg_VarnixPeiZhiLei& config);
// Reads every list of the stored function group as a load from a scheme does, so that the
// configuration checks each side file against its record (see rg_VarnixPeiZhiLei); what did not
// match, as lines for a message (TakeSideFileMismatchText); empty when all did.
Text CheckStoredGroupSideFiles(rg_VarnixPeiZhiLei& config);
