/*
 * Turns the function tree and the settings pages into a list of entries and runs it over an
 * article's text and title, for a preview or for the articles of a batch. AssembleRunList copies
 * the entries and prepares their settings, which has to happen before ApplyPass or BatchPipeline
 * uses them. ApplyPass runs the list entry by entry on the calling thread; BatchPipeline cuts the
 * same steps into stages for several workers, with settings of their own where a function type
 * allows it. runActive_ keeps runs from overlapping, and EndBatch closes what a successful
 * BeginBatch opened.
 */
#include "engine/RunEngine.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/core/LargeBuffer.h"
#include "base/core/MessageBox.h"
#include "base/core/MessagePump.h"
#include "base/core/PathHelpers.h"
#include "engine/ArticleReader.h"
#include "engine/GlobalTables.h"
#include "engine/ImageCheckStatus.h"
#include "services/WebAccess.h"
#include "text/ArticleLimit.h"
#include "text/ListSource.h"
#include "text/TextHelpers.h"

// utf8_ is converted from message_, so the class has to declare message_ first: members are
// initialized in order of declaration, not in the order written here.
FunctionResultTooLong::FunctionResultTooLong(const Text& entryName, uint64_t units, bool title)
    : message_(u"功能“" + entryName + u"”处理后，" + ArticleTooLongText(title ? u"标题" : u"文章", units)),
      utf8_(ToUtf8(message_)) {}

// Runs one function and turns a length overflow into an error that names the entry. name is a
// callable, so the display name is worked out only on failure. An overflow thrown inside apply is
// reported as the article's, because inTitle turns true only after the content has passed its
// check.
template <class Apply, class Name>
void RunEngine::ApplyWithinLimit(const Apply& apply, Text& content, Text& title, const Name& name) {
    bool inTitle = false;
    try {
        apply();
        CheckGrownLength(content.size());
        inTitle = true;
        CheckGrownLength(title.size());
    } catch (const TextPastLimit& past) {
        // Thrown by the check above, or by the function itself where its text grew on the way.
        throw FunctionResultTooLong(name(), past.units, inTitle);
    }
}

// Marks a whole run (preview or batch) as active for its duration.
class RunEngine::RunScope {
  public:
    // Sets the flag without testing it, so the caller checks runActive_ first. The destructor
    // lowers it on every way out, exceptions included; a batch outlives a single call and
    // therefore sets and clears the flag by hand.
    explicit RunScope(RunEngine& engine) : engine_(engine) { engine_.runActive_ = true; }
    ~RunScope() { engine_.runActive_ = false; }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

  private:
    RunEngine& engine_;
};

RunEngine::RunEngine(EngineHost& host) : host_(host), functionTypes_(BuiltFunctionTypes()) {
    // The handler captures this, so the binding has to be gone before the engine is; the
    // destructor detaches it once the worker has ended.
    threadPool.TaskEvent.Bind(events_, [this](rg_VarnixXianChengChiLei& sender, int64_t settings, int64_t content,
                                              int64_t, const Text&, const Text&, const Text&) {
        return OnDedupeJob(sender, settings, content);
    });
}

RunEngine::~RunEngine() {
    // The worker may be rewriting a text of this engine: it ends first.
    threadPool.StopAndJoin();
    events_.Detach();
}

// ---- run passes ------------------------------------------------------------------------------------

RunMode RunEngine::CurrentRunMode() {
    // The function group wins if both buttons are down; with neither down the run takes just the
    // function shown in the panel.
    if (host_.IsRunModeButtonDown(RunMode::FunctionGroup)) return RunMode::FunctionGroup;
    if (host_.IsRunModeButtonDown(RunMode::FocusGroup)) return RunMode::FocusGroup;
    return RunMode::CurrentFunction;
}

// Returns -1 for no selection. A row outside the tree is also cleared in the host, so later reads
// of the selection agree with the result.
int32_t RunEngine::ValidSelectedRow() {
    const int32_t row = host_.TreeSelectedRow();
    if (row < -1 || row >= host_.TreeNodeCount()) {
        host_.SelectTreeRow(-1);
        return -1;
    }
    return row;
}

// Maps a tree row to an index in the flat entry list, which has no group rows, by subtracting the
// group rows up to and including that row. With rows group, entry, entry, group, entry, row 4 has
// two group rows up to it and gives index 2. A group row gives the index of the last entry before
// it. Row -1 stands for the selection, and stays -1 when nothing is selected.
int32_t RunEngine::TreeRowToEntryIndex(int32_t row) {
    if (row == -1) row = ValidSelectedRow();
    int32_t groupRows = 0;
    for (int32_t r = 0; r <= row; ++r)
        if (host_.TreeRowTag(r) == 1) ++groupRows;
    return row - groupRows;
}

bool RunEngine::FocusGroup(int32_t selectedRow, int32_t& groupRow, int32_t& firstEntry, int32_t& entryCount) {
    if (selectedRow < 0 || selectedRow >= host_.TreeNodeCount()) return false;
    // Tag 1 marks a group row. A selected entry stands for the group it lies in, and a row without
    // a parent has no group to run.
    groupRow = host_.TreeRowTag(selectedRow) == 1 ? selectedRow : host_.TreeRowParent(selectedRow);
    if (groupRow < 0) return false;
    entryCount = host_.TreeChildCount(groupRow);
    // The group row maps to the last entry before the group, so one more is its first entry. In a
    // tree of group, entry, entry, group, entry, the second group at row 3 maps to 1, and its
    // entries start at 2. This holds for an empty group too, where entryCount is 0.
    firstEntry = TreeRowToEntryIndex(groupRow) + 1;
    return true;
}

// Has three outcomes: the whole function group runs from workingCopy, a focus group runs from
// copies in list.entries, and the current function becomes a single entry read from the panel. An
// empty tree also falls back to the panel entry.
void RunEngine::AssembleRunList(RunList& list, int32_t includeDisabled) {
    functionErrors.clear();
    list.usesWorkingCopy = false;
    const RunMode mode = CurrentRunMode();
    if (mode != RunMode::CurrentFunction && host_.TreeNodeCount() > 0) {
        // A copy is needed because preparing changes settings in place; entryList has to keep what
        // the user set. It is taken for a focus group as well, since a reuse entry there is
        // resolved against workingCopy and may point outside the group.
        workingCopy = entryList;
        const int32_t selected = host_.TreeSelectedRow();
        if (mode == RunMode::FunctionGroup || selected == -1) {
            list.usesWorkingCopy = true;
        } else if (selected < -1 || selected >= host_.TreeNodeCount()) {
            // A selection beyond the tree is dropped and treated like no selection: the whole
            // function group runs.
            host_.SelectTreeRow(-1);
            list.usesWorkingCopy = true;
        } else {
            CollectFocusGroupEntries(list.entries, selected, includeDisabled, 0);
        }
        if (list.usesWorkingCopy) list.entries.Clear();
    } else {
        workingCopy.Clear();
        list.entries.Clear();
        rg_PaiBanGongNeng shown;
        list.entries.Add(ReadEntryFromPanel(shown, -2, 0));
    }
    // Handlers may run here and edit entryList or the panel. The entries have been copied by now,
    // so such edits do not change this run's list.
    ProcessPendingMessages();
    PreparePass(EntriesToRun(list));
}

void RunEngine::CollectFocusGroupEntries(EntryList& list, int32_t, int32_t includeDisabled, int32_t asReuseStubs) {
    list.Clear();
    int32_t groupRow = -1, first = 0, count = 0;
    if (!FocusGroup(host_.TreeSelectedRow(), groupRow, first, count)) return;
    // Stops at the first index without an entry, so a tree that lists more rows than entryList
    // holds yields a shorter list.
    for (int32_t k = 0; k < count; ++k) {
        rg_PaiBanGongNeng* entry = entryList.At(first + k);
        if (!entry) break;
        if (!includeDisabled && !entry->enabled) continue;
        if (!asReuseStubs) {
            list.Add(*entry);
            continue;
        }
        // A stub carries no settings of its own: kNoneType reads no page, and the mark leads back
        // to the source entry. Only the enabled state is taken over.
        rg_PaiBanGongNeng stub;
        ReadEntryFromPanel(stub, kNoneType, 0);
        stub.reuseMark = entry->GetEffectiveSourceMark();
        stub.name.clear();
        stub.enabled = entry->enabled;
        list.Add(stub);
    }
}

// Translates the page's choices into the dedupe code's numbers, in place. Kinds 2 and 3 are
// swapped, so a second call on the same object would swap them back; PreparePass sees to it that
// each object comes here once per pass.
void RunEngine::PrepareDedupeSort(rg_QuChongPaiXuGongNeng& s) {
    // The page's "提取重复" and "提取非重复" are the dedupe code's kinds 3 and 2.
    if (s.去重类型 == 2)
        s.去重类型 = 3;
    else if (s.去重类型 == 3)
        s.去重类型 = 2;
    if (s.排序类型 > 0) {
        static constexpr int32_t kSortKeyKinds[] = {5, 6, 0, 8, 1, 4};
        // Sort choices count from 1 and the table from 0: choice 1 gives 5, choice 3 gives 0, and
        // a choice above 6 is clamped to the last place and gives 4. Choice 0 or less leaves the
        // sort settings alone.
        s.SortKeyKind = kSortKeyKinds[std::clamp(s.排序类型 - 1, 0, 5)];
        if (s.排序分隔符.empty()) s.排序分隔符 = u"\r\n";
    }
}

void RunEngine::PreparePass(EntryList& list) {
    host_.SaveOrLoadUiState(1, 1);
    std::unordered_set<const rg_PaiBanGongNeng*> prepared;
    for (int32_t i = 0; i < list.Count(); ++i) {
        if (!list[i].enabled) continue;
        rg_PaiBanGongNeng& r = list[i].ResolveReuseSource(&workingCopy);
        // Several reuse entries can resolve to one object. Preparing it twice would undo the swap
        // in PrepareDedupeSort, hence the set of addresses.
        if (!prepared.insert(&r).second) continue;  // each resolved entry once per pass
        const int32_t type = r.functionType;
        if (type == kDedupeSortType) PrepareDedupeSort(r.dedupeSortSettings);
        ObjectBase* settings = r.SettingsOfType(type);
        if (settings && functionTypes_[size_t(type)].prepare) functionTypes_[size_t(type)].prepare(*this, *settings);
    }
}

// Runs the enabled entries in list order, each on the result of the one before. lastIndex is
// inclusive and counts disabled entries too; a negative value means the whole list. The settings
// have to be prepared already.
void RunEngine::ApplyPass(EntryList& list, Text& content, Text& title, int32_t sourceEncoding, int32_t lastIndex) {
    for (int32_t i = 0; i < list.Count(); ++i) {
        if (lastIndex >= 0 && i > lastIndex) break;
        if (!list[i].enabled) continue;
        rg_PaiBanGongNeng& r = list[i].ResolveReuseSource(&workingCopy);
        const int32_t type = r.functionType;
        // Names the entry in the list, not the source it resolves to, so an error points at the
        // entry the user sees in the group.
        const auto name = [&] { return list[i].GetDisplayName(workingCopy); };
        if (type == kDedupeSortType) {
            ApplyWithinLimit([&] { RunDedupeJob(r.dedupeSortSettings, content); }, content, title, name);
            continue;
        }
        ObjectBase* settings = r.SettingsOfType(type);
        if (settings && functionTypes_[size_t(type)].apply)
            ApplyWithinLimit([&] { functionTypes_[size_t(type)].apply(*this, *settings, content, title, sourceEncoding); },
                             content, title, name);
    }
}

void RunEngine::ApplyStep(size_t type, ObjectBase& settings, const Text& name, Text& content, Text& title,
                          int32_t sourceEncoding) {
    ApplyWithinLimit([&] { functionTypes_[type].apply(*this, settings, content, title, sourceEncoding); }, content,
                     title, [&] { return name; });
}

// Can be called from any thread. Messages of other threads are queued, because only the engine's
// own thread passes them to the host; DeliverWorkerReports brings them over later.
void RunEngine::ReportFunctionError(int32_t type, const Text& reason) {
    const Text message = FunctionTypeCaption(type) + u"：" + reason;
    if (std::this_thread::get_id() != ownThread_) {
        std::lock_guard<std::mutex> guard(workerReportsLock_);
        if (std::find(workerReports_.begin(), workerReports_.end(), message) == workerReports_.end())
            workerReports_.push_back(message);
        return;
    }
    PassOnFunctionError(message);
}

// Reports each distinct message once per run: functionErrors is emptied when the next run list is
// assembled, so the same problem in a hundred articles reaches the host once.
void RunEngine::PassOnFunctionError(const Text& message) {
    if (std::find(functionErrors.begin(), functionErrors.end(), message) != functionErrors.end()) return;
    functionErrors.push_back(message);
    host_.ReportRunProblem(message);
}

void RunEngine::DeliverWorkerReports() {
    TextArray reports;
    {
        std::lock_guard<std::mutex> guard(workerReportsLock_);
        // Swapping empties the queue under the lock and leaves the host calls outside it, so a
        // worker that reports meanwhile does not wait for the host.
        reports.swap(workerReports_);
    }
    for (const Text& message : reports) PassOnFunctionError(message);
}

// ---- the dedupe job ---------------------------------------------------------------------------------

// What the worker rewrites: copies, so that a wait cut short by a stop leaves the job to finish
// alone, touching nothing of the run (the article is unfinished and goes unused).
struct RunEngine::DedupeJob {
    rg_QuChongPaiXuGongNeng settings;
    Text content;
    std::atomic<int32_t> done{0};
    std::exception_ptr failure;  // thrown by the job on the worker, rethrown on the waiting thread
};

void RunEngine::RunDedupeJob(rg_QuChongPaiXuGongNeng& settings, Text& content) {
    dedupeDone.store(0);
    auto job = std::make_shared<DedupeJob>();
    job->settings = settings;
    // The text is moved, not copied, so content is not usable if this call ends in an exception.
    // The callers that catch one fetch the source again.
    job->content = std::move(content);
    // The handler takes over one reference to the job, whether or not anyone still waits for it.
    auto handOver = [&] { return reinterpret_cast<intptr_t>(new std::shared_ptr<DedupeJob>(job)); };
    if (threadPool.StartedThreadCount() < 1) threadPool.SetThreadCount(1);
    if (threadPool.StartedThreadCount() < 1) {
        // No worker could be started: the job runs here rather than being waited for forever.
        OnDedupeJob(threadPool, handOver(), 0);
    } else {
        threadPool.AddTask(handOver(), 0);
        // The UI keeps handling messages while it waits; the worker's notice ends a wait at once,
        // and so does a stop of the run.
        while (!job->done.load(std::memory_order_acquire)) {
            if (stopRequested.load() != 0) throw RunStopped();
            ProcessPendingMessages();
            std::unique_lock<std::mutex> lock(dedupeLock_);
            // The wait is kept to a millisecond so that the loop comes back to pump messages.
            // Messages are handled before the lock is taken, so a handler cannot hold up the
            // worker's notice.
            dedupeFinished_.wait_for(lock, std::chrono::milliseconds(1), [&] {
                return job->done.load(std::memory_order_acquire) != 0 || stopRequested.load() != 0;
            });
        }
    }
    // Rethrown on the waiting thread, inside ApplyWithinLimit, so a text that grew past the limit
    // on the worker is still reported with the entry's name.
    if (job->failure) std::rethrow_exception(job->failure);
    content = std::move(job->content);
}

int RunEngine::OnDedupeJob(rg_VarnixXianChengChiLei& sender, int64_t job, int64_t) {
    if (&sender != &threadPool || job == 0) return 0;
    // Takes ownership of the reference made by handOver. It keeps the job alive to the end of this
    // call, even if the waiting thread has left after a stop.
    const std::unique_ptr<std::shared_ptr<DedupeJob>> held(reinterpret_cast<std::shared_ptr<DedupeJob>*>(intptr_t(job)));
    DedupeJob& j = **held;
    const auto& apply = functionTypes_[kDedupeSortType].apply;
    if (apply) {
        try {
            Text title;  // this type leaves the title alone
            apply(*this, j.settings, j.content, title, 0);
        } catch (...) {
            // An exception must not leave the worker's thread, so it is kept for the waiter. It is
            // stored before done is set, and the release and acquire pair on done makes it and the
            // rewritten text visible there.
            j.failure = std::current_exception();
        }
    }
    {
        // Setting done under the lock closes the gap between the waiter's test of it and its going
        // to sleep; otherwise the notice could fall in between and be missed.
        std::lock_guard<std::mutex> lock(dedupeLock_);
        j.done.store(1, std::memory_order_release);
        dedupeDone.store(1, std::memory_order_release);
    }
    dedupeFinished_.notify_all();
    return 0;
}

// ---- batch ------------------------------------------------------------------------------------------

void RunEngine::ApplyBatchRunList(int32_t sourceEncoding) {
    // Workers may be running the stages in order over the same settings.
    std::unique_lock<std::mutex> inOrder;
    if (inOrderLock_) inOrder = std::unique_lock<std::mutex>(*inOrderLock_);
    ApplyPass(EntriesToRun(runList), contentText, titleText, sourceEncoding, -1);
}

// An empty result means that the batch cannot run as one function per worker: the pipeline was
// refused, or it has an in-order stage or several stages. A list with nothing to do gives
// processors that leave the article as it is.
std::vector<std::function<void(Text&, Text&, int32_t)>> RunEngine::ConcurrentBatchProcessors(int32_t count) {
    ArticlePipeline pipeline = BatchPipeline(count);
    if (pipeline.workers == 0) return {};
    if (pipeline.stages.empty()) return std::vector<ArticleProcessor>(pipeline.workers, [](Text&, Text&, int32_t) {});
    if (pipeline.stages.size() != 1 || pipeline.stages.front().inOrder) return {};
    return std::move(pipeline.stages.front().processors);
}

// Builds stages that several workers can run. workers is set only at the end, so an early return
// hands back a pipeline that ConcurrentBatchProcessors takes as refused. Steps point straight into
// the run's entries, so runList and workingCopy must not change while the pipeline is in use.
ArticlePipeline RunEngine::BatchPipeline(int32_t count) {
    ArticlePipeline pipeline;
    if (count < 1) return pipeline;
    struct Step {
        size_t type;
        ObjectBase* settings;
        bool inOrder;
        Text name;  // as the function group shows the entry, for a result past the article limit
    };
    std::vector<Step> steps;
    EntryList& list = EntriesToRun(runList);
    for (int32_t i = 0; i < list.Count(); ++i) {
        if (!list[i].enabled) continue;
        rg_PaiBanGongNeng& r = list[i].ResolveReuseSource(&workingCopy);
        const size_t type = size_t(r.functionType);
        // Dedupe hands its work to the engine's own worker; image checks use the window's web access.
        if (type == size_t(kDedupeSortType) || type == size_t(kImageReplaceType)) return pipeline;
        ObjectBase* settings = r.SettingsOfType(int32_t(type));
        if (!settings || !functionTypes_[type].apply) continue;
        const auto& sideBySide = functionTypes_[type].concurrent;
        // A type has to offer the concurrent test and pass it for these settings; otherwise its
        // step runs in order on the shared settings.
        steps.push_back({type, settings, !sideBySide || !sideBySide(*settings), list[i].GetDisplayName(workingCopy)});
    }
    const bool anyInOrder = std::any_of(steps.begin(), steps.end(), [](const Step& s) { return s.inOrder; });
    // Shared ownership lets the processors keep the lock after EndBatch has dropped the engine's
    // reference.
    inOrderLock_ = anyInOrder ? std::make_shared<std::mutex>() : nullptr;

    struct Copy {
        size_t type;
        std::shared_ptr<ObjectBase> settings;
        Text name;
    };
    // Per worker: an entry that several reuse entries resolve to is one copy, as it is one object in
    // the run.
    std::vector<std::unordered_map<const ObjectBase*, std::shared_ptr<ObjectBase>>> made(static_cast<size_t>(count));
    // Cuts the steps into runs of neighbours of one kind, which keeps their order. With a count of
    // 4, steps A and B side by side, C in order and D side by side give three stages with 4, 1 and
    // 4 processors.
    for (size_t first = 0; first < steps.size();) {
        size_t end = first;
        while (end < steps.size() && steps[end].inOrder == steps[first].inOrder) ++end;
        ArticleStage stage;
        stage.inOrder = steps[first].inOrder;
        if (stage.inOrder) {
            std::vector<Step> own(steps.begin() + std::ptrdiff_t(first), steps.begin() + std::ptrdiff_t(end));
            stage.processors.push_back([this, lock = inOrderLock_, own](Text& content, Text& title, int32_t code) {
                // Held for the whole stage, so an article goes through all its steps before
                // another one touches these settings.
                std::lock_guard<std::mutex> guard(*lock);
                for (const Step& step : own) ApplyStep(step.type, *step.settings, step.name, content, title, code);
            });
        } else {
            for (size_t n = 0; n < size_t(count); ++n) {
                auto copies = std::make_shared<std::vector<Copy>>();
                for (size_t k = first; k < end; ++k) {
                    std::shared_ptr<ObjectBase>& copy = made[n][steps[k].settings];
                    if (!copy) copy = steps[k].settings->Clone();
                    copies->push_back({steps[k].type, copy, steps[k].name});
                }
                stage.processors.push_back([this, copies](Text& content, Text& title, int32_t code) {
                    for (const Copy& step : *copies) ApplyStep(step.type, *step.settings, step.name, content, title, code);
                });
            }
        }
        pipeline.stages.push_back(std::move(stage));
        first = end;
    }
    if (anyInOrder) {
        // An article read again after its turns: the entries that carry something run on copies of
        // it taken now (one copy per object, as in the run), so the next article finds it as it was.
        pipeline.again = [this, lock = inOrderLock_, steps](Text& content, Text& title, int32_t code) {
            std::unordered_map<const ObjectBase*, std::unique_ptr<ObjectBase>> copies;
            for (const Step& step : steps) {
                ObjectBase* settings = step.settings;
                if (step.inOrder) {
                    std::unique_ptr<ObjectBase>& copy = copies[settings];
                    if (!copy) {
                        // Only the copying needs the lock, as a worker may be changing the
                        // settings in its turn; the function then runs on the private copy without
                        // holding others up.
                        std::lock_guard<std::mutex> guard(*lock);
                        copy = settings->Clone();
                    }
                    settings = copy.get();
                }
                ApplyStep(step.type, *settings, step.name, content, title, code);
            }
        };
    }
    pipeline.workers = size_t(count);
    return pipeline;
}

// Returns false when a run is active or a list file could not be decided; EndBatch belongs only
// after true. The flag goes up before the list is assembled, because assembling pumps messages and
// a handler could otherwise start a second run.
bool RunEngine::BeginBatch() {
    if (runActive_) return false;
    runActive_ = true;
    stopRequested.store(0);
    processedCount = 0;
    batchBaseFolder.clear();
    try {
        AssembleRunList(runList, 0);
    } catch (const ListFileUndecided& undecided) {
        // A list file in an encoding detection cannot decide: no batch with a guessed list.
        runActive_ = false;
        ShowMessageBox(undecided.Message() + u"。批量处理没有开始。", MB_OK | MB_ICONWARNING, u"批量处理");
        return false;
    } catch (...) {
        runActive_ = false;
        throw;
    }
    return true;
}

// Worker reports are delivered first, while the run still counts as active, so a run started by
// the host's reaction is turned away.
void RunEngine::EndBatch() {
    DeliverWorkerReports();
    inOrderLock_.reset();
    contentText.clear();
    stopRequested.store(0);
    runActive_ = false;
    ReleaseSpareMemory();
}

// ---- preview ----------------------------------------------------------------------------------------

int32_t RunEngine::SingleStepLastIndex() {
    const int32_t selected = host_.TreeSelectedRow();
    if (selected < 0 || selected >= host_.TreeNodeCount()) return -1;
    const RunMode mode = CurrentRunMode();
    if (mode == RunMode::CurrentFunction) return -1;
    if (mode == RunMode::FunctionGroup) return TreeRowToEntryIndex(selected);
    if (host_.TreeRowTag(selected) == 1) return -1;
    return selected - host_.TreeRowParent(selected) - 1;
}

bool RunEngine::PreviewText(const Text& source, bool singleStep, bool normalizeLineBreaks) {
    // The lambda refers to the caller's text, which is fine because the preview ends before this
    // call returns.
    return PreviewText(Text(source), [&source] { return source; }, singleStep, normalizeLineBreaks);
}

// Takes the source by move so that a long article is not held twice; sourceAgain is called only
// when a run was broken off and the source has to be shown. Returns false only when another run is
// active. A stopped preview also returns true, and previewStopReason says why where there is a
// reason to show.
bool RunEngine::PreviewText(Text&& source, const std::function<Text()>& sourceAgain, bool singleStep,
                            bool normalizeLineBreaks) {
    if (runActive_) return false;
    RunScope scope(*this);
    stopRequested.store(0);
    previewStopReason.clear();
    const auto showSource = [&](Text&& text) {
        contentText = std::move(text);
        if (normalizeLineBreaks) NormalizeLineBreaks(contentText, u"\r\n");
    };
    RunList list;
    try {
        // A single step keeps disabled entries in a focus group's list, so that positions match
        // the tree rows SingleStepLastIndex counts; ApplyPass still skips them.
        AssembleRunList(list, singleStep ? 1 : 0);
    } catch (const ListFileUndecided& undecided) {
        // A list file in an encoding detection cannot decide: the preview shows the source and says why.
        previewStopReason = undecided.Message();
        titleText = previewTitle.empty() ? DefaultPreviewTitle() : previewTitle;
        showSource(std::move(source));
        return true;
    }
    const Text title = previewTitle.empty() ? DefaultPreviewTitle() : previewTitle;
    titleText = title;
    showSource(std::move(source));
    const int32_t last = singleStep ? SingleStepLastIndex() : -1;
    // A stopped preview shows the source, not half a run.
    try {
        ApplyPass(EntriesToRun(list), contentText, titleText, 2, last);
    } catch (const RunStopped&) {
        contentText = Text();  // the half-done text goes before the source comes again
        showSource(sourceAgain());
    } catch (const FunctionResultTooLong& tooLong) {
        // Stopped by a function whose result an article cannot hold: the source and its title.
        previewStopReason = tooLong.Message();
        // Frees the oversized text before the source is fetched, so the two are not in memory
        // together.
        contentText = Text();
        showSource(sourceAgain());
        titleText = title;
    }
    stopRequested.store(0);
    ReleaseSpareMemory();
    return true;
}

// ---- the image checks' page objects ------------------------------------------------------------------

namespace {

// The status of a run without windows: kept, shown nowhere.
class PlainStatus : public ImageCheckStatus {
  public:
    void SetStatusText(const Text& text) override { text_ = text; }
    Text StatusText() const override { return text_; }

  private:
    Text text_;
};

}  // namespace

// The host is asked on each call, and its object comes first. The engine's own one is made on
// first need and then kept, so references to it stay valid as long as the engine keeps it.
rg_VarnixWangYeFangWenLei& RunEngine::ImageCheckWebAccess() {
    if (rg_VarnixWangYeFangWenLei* web = host_.ImageCheckWebAccess()) return *web;
    if (!ownWebAccess_) ownWebAccess_ = std::make_unique<rg_VarnixWangYeFangWenLei>();
    return *ownWebAccess_;
}

ImageCheckStatus& RunEngine::ImageCheckStatusLabel() {
    if (ImageCheckStatus* status = host_.ImageCheckStatusLabel()) return *status;
    if (!ownStatus_) ownStatus_ = std::make_unique<PlainStatus>();
    return *ownStatus_;
}

// ---- pages ------------------------------------------------------------------------------------------

rg_PaiBanGongNeng& RunEngine::ReadEntryFromPanel(rg_PaiBanGongNeng& entry, int32_t type, int32_t enabledSource) {
    entry.ResetToDefaults();
    if (type == -2) {
        type = host_.ShownFunctionType();
        if (type > host_.FunctionTypeCellCount() - 1) type = -1;
    }
    entry.functionType = type;
    for (int32_t t = 0; t < kFunctionTypeCount; ++t)
        if ((type == -1 || type == t) && t != kNoneType && host_.PageExists(t)) host_.ReadPage(t, entry);
    entry.enabled = enabledSource == 0 ? 1 : (host_.TreeRowChecked(ValidSelectedRow()) ? 1 : 0);
    return entry;
}

// With keep equal to 1 the page in view stays, and the entry's page is filled without being shown.
void RunEngine::LoadEntryToPanel(const rg_PaiBanGongNeng& entry, int32_t keep) {
    if (keep != 1) host_.ShowPage(entry.functionType);
    if (host_.PageExists(entry.functionType)) host_.WritePage(entry.functionType, entry);
}
