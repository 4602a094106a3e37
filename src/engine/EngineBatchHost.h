// A batch run through the run engine: the engine's run guard and batch run list, its article texts,
// and the engine host's title tip. The main window derives from it for the captions, dialogs and
// the summary box; a run without windows (tests, benchmarks) uses it as it is, with fixed options.
#pragma once

#include "engine/BatchRun.h"
#include "engine/RunEngine.h"

class EngineBatchHost : public BatchHost {
  public:
    explicit EngineBatchHost(RunEngine& engine) : engine_(engine) {}

    // The options a headless batch uses; the window reads its options panel instead.
    BatchOptions options;

    bool PrepareRun() override { return engine_.BeginBatch(); }
    void ProcessArticle(Text& content, Text& title, int32_t encodingCode) override;
    std::vector<ArticleProcessor> ConcurrentProcessors(int32_t count) override {
        return engine_.ConcurrentBatchProcessors(count);
    }
    ArticlePipeline BatchPipeline(int32_t count) override { return engine_.BatchPipeline(count); }
    void FinishRun() override { engine_.EndBatch(); }
    BatchOptions ReadOptions() override { return options; }
    // The engine's stop ends the waits inside the current article (web checks, pauses, hand-offs).
    void RequestStop() override { engine_.RequestStop(); }
    // Every file's progress; what the group reported on the workers meanwhile goes out with it.
    void SetTitleTip(const Text& tip) override {
        engine_.DeliverWorkerReports();
        engine_.Host().SetTitleTip(tip);
    }

  protected:
    RunEngine& engine_;
};
