// rg_ZhuChuangKouLei: the program's main window. It is the run engine (the function group, the run
// passes) and the window of the batch, and it owns every control the user works with: the type
// tabs with the fifteen settings pages, the function-group tree, the source and result editors, the
// preview, single-step and batch buttons, the batch options panel and the group tool strip.
//
// A window of this class is never copied or streamed (identity-only object form): it holds the run
// engine's thread pool and the batch.
//
// Runs stay on the UI thread and pump messages. The one run guard: while a preview, single-step
// preview or batch runs, the commands that start a run or replace the group refuse (their buttons
// are disabled and the handlers check again), and closing the window asks the run to stop and
// closes once it has ended.
#pragma once

#include <QPointer>
#include <QRect>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "base/core/Events.h"
#include "base/core/ObjectBase.h"
#include "base/core/PlatformHooks.h"
#include "base/ui/FileDrop.h"
#include "base/ui/LayoutContainer.h"
#include "base/ui/ModalServices.h"
#include "base/ui/ShapePanel.h"
#include "controls/Button.h"
#include "controls/CaptionLabel.h"
#include "controls/CheckBox.h"
#include "controls/HoverSource.h"
#include "controls/ComboBox.h"
#include "controls/SelectionGrid.h"
#include "panels/PageHost.h"
#include "views/ProgramCodeEditBox.h"
#include "views/TreeBox.h"
#include "engine/BatchRun.h"
#include "engine/EngineBatchHost.h"
#include "engine/EngineHost.h"
#include "engine/GroupTree.h"
#include "engine/RunEngine.h"
#include "engine/Schemes.h"
#include "windows/BrandBanner.h"
#include "windows/KeywordCombinationWindow.h"
#include "windows/LineFilterWindow.h"
#include "windows/MainWindowLayout.h"
#include "windows/TemplateSynthesisWindow.h"

class FolderBrowser;

class QScrollArea;

struct MainControlRow;

class rg_ZhuChuangKouLei : public IdentityObject<rg_ZhuChuangKouLei, Form>,
                           public EngineHost,
                           public RunEngine,
                           public EngineBatchHost {
  public:
    static constexpr int32_t kDesignWidth = 1280;
    // The area the controls lie on, and the scroll area that shows it (null before creation).
    QWidget* ContentArea() const { return contentArea_; }
    QScrollArea* Scroller() const { return scroller_; }
    static constexpr int32_t kDesignHeight = 720;

    rg_ZhuChuangKouLei();
    ~rg_ZhuChuangKouLei() override;
    // The batch host's cut of the run list (the same as the engine's), so the name is not ambiguous.
    using EngineBatchHost::BatchPipeline;

    // The caption set at construction; "[版本名称]" is filled in by the banner.
    static Text InitialCaption();
    int32_t DesignWidth() const override;
    int32_t DesignHeight() const override;
    EventTargetRef& EventTarget() { return eventTarget_; }

    // ---- controls (ids as the control table gives them) ----
    rg_VarnixXuanZeGa3 typeTabs;                                        // 133
    ShapePanel pageArea;      // below the type tabs' strip: the shown type's settings page fills it
    PageTableHost pageHost; // the fifteen settings pages, each made when first shown
    ShapePanel batchOptionsPanel;                                         // 101
    rg_VarnixZuGeKuang1 inputEncodingCombo, outputEncodingCombo;        // 102, 103
    rg_VarnixXuanZhongKuang1 fixLineBreaksBox, recursiveBox, newLocationBox, deleteSourceBox,
        noBackupBox;                                                    // 104-108
    rg_VarnixZuGeKuang1 bomCombo, extensionCombo;                       // 109, 110
    rg_VarnixAnNiu1 pasteIcon;                                          // 111
    rg_VarnixZuGeKuang1 filterCombo;                                    // 112
    rg_VarnixXuanZhongKuang1 wordWrapBox;                               // 113
    rg_VarnixAnNiu1 copyIcon;                                           // 114
    rg_VarnixHuoHuaBianJiKuang1 resultBox, sourceBox;                   // 115, 116
    rg_VarnixPinPaiHengFuLei1 bannerStrip;                                // 132
    rg_VarnixAnNiu1 batchButton, previewButton;                         // 135, 136
    rg_VarnixBiaoQian13 resultLabel, sourceLabel;                       // 137, 138 (138's Name: the preview title)
    ShapePanel toolStrip;                                                 // 139
    rg_VarnixAnNiu1 quickImportButton, quickExportButton, importButton; // 140-142
    rg_VarnixXuanZhongKuang1 focusGroupBox, functionGroupBox;           // 143, 144
    rg_VarnixAnNiu1 copyEntriesButton, exportButton, addButton, moveUpButton, modifyButton, deleteButton,
        moveDownButton, addGroupButton, pasteEntriesButton;             // 145-153
    rg_VarnixXuanZhongKuang1 currentFunctionBox;                        // 154
    rg_VarnixAnNiu1 singleStepButton;                                   // 155

    rg_VarnixShuXingKuang groupTree;                                    // 134
    TreeBoxData& groupTreeNodes = groupTree.Nodes;  // the tree's rows

    int32_t windowReady = 0;
    rg_VarnixWenJianTuoFangLei dropReceiver;    // files dropped on the batch button
    rg_VarnixYiRuYiChuShiJianLei hoverTracker;  // follows the pointer over the options panel
    BatchRun batch;                             // the batch: state, walker, counts
    // The tool windows the banner opens (each makes its window on first use).
    rg_GuanJianCiZuGeChuangKouLei keywordCombinationWindow;
    rg_ZhengHangGuoLuChuangKouLei lineFilterWindow;
    rg_GuanJianCiMoBanGeChengChuangKouLei templateSynthesisWindow;
    GroupTree groupEditor{*this};               // the group tool strip's commands and the tree's events
    Schemes schemes{*this, groupEditor};        // scheme export and import

    // The control of an id (nullptr for an unknown id).
    Control* ControlById(int32_t id);

    // ---- layout ----
    void BuildControls();
    // The controls of the batch options panel, hidden at the first paint, get their windows after it
    // (or when the panel is first shown, if that comes first).
    void BuildBatchOptions();
    // A control of the table: its settings before its window is made, and its window.
    void PrepareControl(Control& control, const MainControlRow& row);
    void CreateControl(Control& control, const MainControlRow& row, double factor);
    void OnResize();
    // The outer size differs from the last one seen for this window (always true the first time).
    bool HasWindowSizeChanged();

    // ---- events ----
    void BindEvents() override;
    void BindTreeEvents();
    // A change of the tree refused during a batch, or while the tree is greyed out for the
    // one-function run mode: the notice says why.
    void SayTreeRefused();
    // The one-function run mode leaves the group unused: its tree takes no changes then.
    bool TreeLocked() const;
    static constexpr char16_t kTreeLockedNotice[] =
        u"当前是“当前一个功能”模式，功能组被禁止操作；选择“功能组”或“焦点组”后才能修改。";
    void InitChildren() override { BuildControls(); }
    int OnCreated();
    int OnToggleClick(rg_VarnixAnNiu1& sender);
    // 0 current function, 1 function group, 2 focus group; -1 refreshes the states only.
    void SetRunMode(int32_t mode);
    int ShowBatchOptions(rg_VarnixAnNiu1& sender);
    // The share of the content area the batch options panel may take: what shows of it on the screen.
    QRect BatchOptionsRoom() const;
    // Moves the controls of a panel cut shorter than its design by a turn of the wheel (in eighths
    // of a degree, up positive), or back to the top; false when the panel has nothing to scroll.
    bool ScrollBatchOptions(int wheelDelta, bool toTop = false);
    int HideBatchOptions(rg_VarnixAnNiu1& sender);
    int ForwardBatchOptionsEvent(Control& sender, int32_t x, int32_t y);
    int OnBatchOptionsMouseLeave();
    int OnFilesDroppedOnBatchButton(int32_t count, int32_t index, const Text& path);
    int OnBannerToolButton(int32_t index);
    int OnFirstActivated();
    // Says why the settings were not saved, unless start-up has already said it for the session (or,
    // for a settings file made read-only, an earlier save has; the close always asks).
    void ReportSettingsSaveFailure(const FileResult& saved);
    // A tool window closes: its state (its long texts too) is saved with the settings and the function
    // group in one save, as a preview's is. The result is the save's; the caller asks what to do about
    // a failure. Refused while a save of the settings is under way (a message handled meanwhile).
    FileResult SaveSettingsWithToolWindow(ToolWindow& window);
    bool SavingSettings() const { return savingSettings_; }
    // The close request: 0 lets the window close; 1 keeps it open (a run is being stopped first, or
    // the settings could not be saved and the user chose to stay).
    int OnClose();
    // Asks every run (preview, batch, a tool window's) to stop at its next step: a close, or an
    // exception that ends the program.
    void RequestEveryRunStop();
    // An exception is ending the program: every run stops at its next step, and the settings are saved.
    void OnProgramEnding();

    // ---- UI state ----
    // Fills the page of the type, just made, with the type's saved settings.
    void ReloadFunctionTypeSettings(int32_t type);
    void SaveOrLoadUiState(int32_t mode, int32_t skipSource) override;

    // ---- the source text ----
    // The source text a preview takes (the saved text while it is going into the box).
    Text SourceText();
    // Replaces the source box's text (a paste, dropped paths); a hand-over of the saved text ends.
    // A text the box refuses (past its limits) changes nothing.
    void ReplaceSourceText(const Text& text);
    // Puts a large saved source text into the box in slices while messages are handled; the window
    // calls it after its first paint.
    void FillSavedSource();
    // True until the saved source text is completely in the box.
    bool SavedSourcePending() const { return sourcePending_; }

    // ---- commands and preview ----
    int OnCommandClick(Control& control, int32_t variant);
    int OnCommandRightClick(Control& control);
    void RunPreview(int32_t singleStep);
    int EditPreviewTitle(rg_VarnixBiaoQian13& label);
    // The preview title (the default one when none is set) in the source label's caption, and with
    // alsoResult in the result label's too.
    void ShowPreviewTitle(bool alsoResult);
    // Files dropped on the source box (true) or the result box.
    int OnSourceBoxFilesDropped(bool toSourceBox, const TextArray& paths);
    // False, with a message, when a text of `units` code units is longer than an article may be, or
    // its UTF-8 form of `bytes` longer than a box holds (CodeEditBox::MostBytes): it does not go into
    // the preview boxes.
    bool FitsPreviewBox(int64_t units, int64_t bytes = 0);
    // A text of `units` code units was pasted into the source box.
    void OnSourceTextPasted(int64_t units);
    void StartOrStopBatch(const TextList& files, const TextList& folders);
    // The buttons that start a run or change the group follow the run guard.
    void UpdateRunGuardStates();
    // The group tool strip's commands (variant 1: the right-click form).
    void RunGroupCommand(int32_t id, int32_t variant);
    // True while a preview, single-step preview or batch runs.
    bool AnyRunActive();

    // ---- EngineHost ----
    int32_t TreeNodeCount() override;
    int32_t TreeSelectedRow() override;
    void SelectTreeRow(int32_t row) override;
    int32_t TreeRowTag(int32_t row) override;
    int32_t TreeRowParent(int32_t row) override;
    int32_t TreeChildCount(int32_t row) override;
    bool TreeRowChecked(int32_t row) override;
    void ClearTree() override;
    int32_t InsertTreeRow(int32_t parent, const Text& text, int32_t tag, int32_t checkState) override;
    void SetTreeRedrawOnInsert(bool on) override;
    void RedrawTree() override;
    void ExpandTreeRow(int32_t row) override;
    Text TreeRowText(int32_t row) override;
    void SetTreeRowText(int32_t row, const Text& text, bool redraw) override;
    void SetTreeRowChecked(int32_t row, bool checked, bool redraw) override;
    int32_t InsertTreeRowBefore(int32_t before, const Text& text, int32_t tag, int32_t checkState) override;
    void RemoveTreeRow(int32_t row) override;
    void SwapTreeRows(int32_t a, int32_t b, bool withChildren) override;
    void BeginEditTreeRow(int32_t row) override;
    void ShowTemporaryCaption(int32_t buttonId, const Text& caption, int32_t afterMs) override;
    int32_t RunInputBox(const Text& content, const Text& description, const Text& caption, Text& inOut,
                        int32_t height) override;
    int32_t PopUpMenu(const Text& definition) override;
    void* DialogOwner() override;
    bool WindowReady() override;
    int32_t ShownFunctionType() override;
    int32_t FunctionTypeCellCount() override;
    void SetShownFunctionType(int32_t type) override;
    bool PageExists(int32_t type) override;
    void ShowPage(int32_t type) override;
    void ReadPage(int32_t type, rg_PaiBanGongNeng& entry) override;
    void WritePage(int32_t type, const rg_PaiBanGongNeng& entry) override;
    rg_VarnixWangYeFangWenLei* ImageCheckWebAccess() override { return pageHost.ImageCheckWebAccess(); }
    ImageCheckStatus* ImageCheckStatusLabel() override { return pageHost.ImageCheckStatusLabel(); }
    bool IsRunModeButtonDown(RunMode mode) override;
    void SetRunModeButtonDown(RunMode mode, bool down) override;
    // The title shows a new tip at most every kTitleTipInterval (a batch sets one for every file);
    // the newest tip held back is shown when that time is up. An empty tip restores the title at once.
    void SetTitleTip(const Text& tip) override;
    void ReportRunProblem(const Text& message) override;
    static constexpr std::chrono::milliseconds kTitleTipInterval{100};

    // ---- BatchHost (the window side of the batch) ----
    void BatchStateChanged(BatchState state) override;
    // While a batch runs: the options panel as the batch first read it (one set of options for every
    // file of a batch; the panel is read once). Otherwise the panel as it is.
    BatchOptions ReadOptions() override;
    // While a batch runs, the messages are pumped at most every batchPumpInterval, however often
    // the batch asks between its files (a stop click is still seen at once on the human scale). Zero
    // pumps between every two files: what a test does that acts on the batch's progress.
    static constexpr std::chrono::milliseconds kBatchPumpInterval{20};
    std::chrono::milliseconds batchPumpInterval = kBatchPumpInterval;
    TextList ChooseFiles(const Text& startFolder) override;
    Text ChooseFolder(const Text& startFolder) override;
    void ShowSummary(const BatchSummary& summary) override;
    void FinishRun() override;

    // What the window reads for the batch options panel (also for tests).
    static BatchOptions OptionsFromPanel(int32_t inputIndex, int32_t outputIndex, bool fixLineBreaks,
                                         bool recursive, bool newLocation, bool deleteSource, bool noBackup,
                                         int32_t bomIndex, const Text& extension, const Text& filter);

    ZT_IDENTITY(rg_Varnix_MingLingJi, rg_ZhuChuangKouLei)

  protected:
    bool HandleWindowEvent(QEvent* event) override;

  private:
    rg_VarnixAnNiu1* ButtonById(int32_t id);
    // The saved source text, read on a worker while messages are handled when `pumping`.
    Text ReadSavedSource(bool pumping = false);
    // The saved source text was refused by the box (past its limits): the box is emptied and marked
    // as holding the side file's text, so that no save writes over that file until the box changes.
    void KeepRefusedSavedSource();
    void ApplyWrapMode();
    // The word wrap box's tip: says when a box shows its text unwrapped because of its length.
    void UpdateWrapTip();
    // Fits the shown type's page to the page area (making it when first shown).
    void LayOutTypePage();
    // Moves and shrinks the shown window into the available area of its screen when it sticks out.
    void FitToScreen();
    // Sizes the scroll area to the client and the controls' area to the larger of what the scroll
    // area shows and the design size; returns the controls' area size.
    QSize LayOutScroller();
    void CloseWhenRunEnds();
    // Holds the source box's input while the saved text is not all in it; the release carries it out.
    void HoldSourceInput();
    void ReleaseSourceInput();
    // A paste, or input waiting for the saved text, in one of the window's edit boxes (a close waits).
    bool EditBoxWorkPending();
    BatchOptions PanelOptions();
    void ShowHeldBackTitleTip();
    std::array<ToolWindow*, 3> ToolWindows();
    bool ToolWindowRunning();

  protected:
    // The steps of the close handler that reach other windows (overridden by tests that follow the
    // order).
    virtual void CloseToolWindows();
    virtual void CloseInputBox();
    virtual void WriteIconCache();

  private:
    EventTargetRef eventTarget_;
    bool firstActivationSeen_ = false;
    bool firstPaintSeen_ = false;
    bool batchOptionsBuilt_ = false;
    bool closeWhenIdle_ = false;   // a close was asked during a run
    bool summaryBeforeClose_ = false;  // the user closed the window during a batch: its summary still shows
    bool askingToClose_ = false;       // the question whether to stop the batch and close is up
    bool closing_ = false;
    FileResult lastSettingsSave_;  // the last save of the UI state (mode 1)
    // The tool windows whose states the next save of the UI state takes in, with their long texts.
    std::vector<ToolWindow*> toolStatesToSave_;
    bool savingSettings_ = false;  // a save of the UI state is under way
    bool quietSave_ = false;       // its caller reports a failure itself
    bool readOnlyTold_ = false;    // a save refused by a read-only settings file has been reported
    bool previewing_ = false;      // a preview or single-step preview runs
    bool sourcePending_ = false;   // the saved source text is not (all) in the box yet
    bool sourceHeld_ = false;      // the source box holds the input typed meanwhile
    bool pasteIconPaste_ = false;  // the paste icon's paste is under way
    const Text* fillingSource_ = nullptr;  // the saved source text while it goes into the box
    bool readingSource_ = false;           // the saved source text is being read
    bool sourceAsSaved_ = false;   // the box was filled from the side file (unchanged while not modified)
    FolderBrowser* folderBrowser_ = nullptr;  // the batch's folder browser while it is open
    Text lastOuterSize_;           // for HasWindowSizeChanged
    // The controls lie on contentArea_, inside scroller_ that fills the window: a window smaller than
    // its design size (a small screen, a high scale) keeps its layout, and scrolls.
    QScrollArea* scroller_ = nullptr;
    QWidget* contentArea_ = nullptr;
    QObject* batchOptionsWheel_ = nullptr;  // the batch options panel's wheel filter, once shown
    int32_t batchOptionsScrolled_ = 0;      // how far its controls are moved up
    std::map<int32_t, Control*> controlsById_;
    TextList droppedFiles_, droppedFolders_;
    std::optional<BatchOptions> batchOptions_;       // the running batch's options, once read
    std::unique_ptr<ScopedPlatformHooks> batchPump_;  // the spaced-out pump while a batch runs
    // While a batch converts, windows that would wait in a loop of their own are refused.
    std::unique_ptr<ScopedNestedLoopRefusal> batchRefusal_;
    std::chrono::steady_clock::time_point titleTipShownAt_;
    std::optional<Text> heldBackTitleTip_;           // waits for its turn in the title
};

// The one main window, set by its created handler.
rg_ZhuChuangKouLei*& MainWindowPointer();

// Brings a visible window to the front (restoring it when minimized); a hidden window stays hidden.
void BringWindowToFront(QWidget* window);
