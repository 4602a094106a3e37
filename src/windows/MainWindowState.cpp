// The main window's state between runs, its first activation and its close.
#include <sys/stat.h>

#include <QTimer>
#include <Qsci/qsciscintillabase.h>
#include <QWidget>
#include <memory>
#include <utility>

#include "base/core/MessageBox.h"
#include "base/core/MessagePump.h"
#include "base/core/NativePath.h"
#include "controls/IconCache.h"
#include "engine/Startup.h"
#include "windows/ControlStateConfig.h"
#include "views/FolderBrowser.h"
#include "windows/MainWindow.h"

using namespace main_id;

namespace {
constexpr char16_t kUiSection[] = u"主界面";
constexpr char16_t kPreviewTitleKey[] = u"预览标题";
constexpr char16_t kNoticeKey[] = u"已提醒_右上角选项";
constexpr char16_t kSourceKey[] = u"原文";
// A saved source text of up to this many bytes goes into the box as the window is made.
constexpr int64_t kSourceLoadedAtOnce = 1 << 20;

int64_t FileSizeOrZero(const Text& path) {
    struct stat st {};
    if (path.empty() || ::stat(PathToNative(path).c_str(), &st) != 0) return 0;
    return int64_t(st.st_size);
}
// Whether the start-up notice has had its turn (the first activation): what is found later is said at once.
bool g_startNoticeShown = false;

// What the source box shows while the saved text goes in.
Text SavedSourceLoadingNote(size_t percent) {
    return u"正在载入上次的原文 " + IntToText(int64_t(percent)) + u"%，其间按下的键在载入完成后生效";
}
}  // namespace

Text rg_ZhuChuangKouLei::ReadSavedSource(bool pumping) {
    rg_VarnixMFCZuJianPeiZhiLei& config = ControlStateConfiguration();
    const Text section = std::exchange(config.currentSection, Text(kUiSection));
    const Text key = config.ResolveKey(&sourceBox, kCodeEditPrefix, kSourceKey, sourceBox.Name);
    rg_VarnixPeiZhiLei::LongTextRead pending = config.StartLongTextRead(key);
    config.currentSection = section;
    if (pumping) {
        rg_VarnixPeiZhiLei::ReadLongTextFileWhilePumping(pending);
        // Read meanwhile for a preview (SourceText), or replaced: noted once, by that read.
        if (!sourcePending_) return Text();
    } else {
        rg_VarnixPeiZhiLei::ReadLongTextFile(pending);
    }
    Text text = ControlStateConfiguration().TakeLongTextRead(std::move(pending), Text());
    // A side file that did not match the settings file's record was set aside: said with the start-up
    // notice, or now when that has been shown.
    NoteSideFileMismatches();
    if (g_startNoticeShown)
        if (Text notice = std::exchange(SettingsFileNotice(), Text()); !notice.empty())
            ShowMessageBox(notice, MB_OK | MB_ICONWARNING, u"信息:");
    return text;
}

void rg_ZhuChuangKouLei::FillSavedSource() {
    if (!sourcePending_ || fillingSource_ || readingSource_ || !sourceBox.HasWindow()) return;
    // Read on a worker (seconds for hundreds of megabytes) while the window answers; the text set
    // meanwhile (a preview asks for it, a paste replaces it) or a close makes it moot.
    readingSource_ = true;
    const Text text = ReadSavedSource(true);
    readingSource_ = false;
    if (!sourcePending_ || closing_ || !sourceBox.HasWindow()) {
        ReleaseSourceInput();
        return;
    }
    if (const CodeEditBox::Length past =
            sourceBox.LengthPastLimits(text, 0, sourceBox.SendScintilla(QsciScintillaBase::SCI_GETLENGTH))) {
        sourcePending_ = false;
        KeepRefusedSavedSource();
        ReleaseSourceInput();  // the keys typed meanwhile go into the empty box
        (void)FitsPreviewBox(past.units, past.bytes);  // says why
        return;
    }
    fillingSource_ = &text;
    // Slice by slice while the window handles its messages; a new source text (sourcePending_ then
    // false) or a close ends the hand-over. Keys typed meanwhile wait in the box (HoldSourceInput):
    // Ctrl+End then reaches the end of the whole text, and a key lands where it would in it.
    const size_t done = sourceBox.CodeEditSetTextInSlices(text, [this, size = text.size()](size_t handedOver) {
        sourceBox.CodeEditSetBusyNote(SavedSourceLoadingNote(handedOver * 100 / size));
        ProcessPendingMessages();
        return sourcePending_ && !closing_;
    });
    fillingSource_ = nullptr;
    if (sourcePending_ && done == text.size()) {
        sourcePending_ = false;
        // The box now holds what the side file holds: until it is changed, a save writes nothing.
        sourceBox.SendScintilla(QsciScintillaBase::SCI_SETSAVEPOINT);
        sourceAsSaved_ = true;
    }
    // The keys typed meanwhile go in now (after the save point: they change the text).
    ReleaseSourceInput();
}

void rg_ZhuChuangKouLei::HoldSourceInput() {
    if (sourceHeld_ || !sourceBox.HasWindow()) return;
    sourceHeld_ = true;
    sourceBox.CodeEditHoldInput(SavedSourceLoadingNote(0), true);
}

void rg_ZhuChuangKouLei::ReleaseSourceInput() {
    if (!std::exchange(sourceHeld_, false)) return;
    sourceBox.CodeEditReleaseInput();
}

Text rg_ZhuChuangKouLei::SourceText() {
    if (fillingSource_) return *fillingSource_;
    // Asked for before the first paint: the saved text goes in at once.
    if (sourcePending_) {
        sourcePending_ = false;
        if (!sourceBox.CodeEditSetText(ReadSavedSource())) KeepRefusedSavedSource();
        ReleaseSourceInput();
    }
    return sourceBox.CodeEditGetText();
}

void rg_ZhuChuangKouLei::KeepRefusedSavedSource() {
    sourceBox.CodeEditSetText(Text());
    sourceBox.SendScintilla(QsciScintillaBase::SCI_SETSAVEPOINT);
    sourceAsSaved_ = true;
}

void rg_ZhuChuangKouLei::ReplaceSourceText(const Text& text) {
    // During the hand-over the box is read-only; it stops at its next slice, leaving this text, and
    // then carries out the input held meanwhile.
    const bool filling = fillingSource_ != nullptr;
    if (filling) sourceBox.CodeEditSetReadOnly(false);
    const bool taken = sourceBox.CodeEditSetText(text);
    if (filling) sourceBox.CodeEditSetReadOnly(true);
    if (taken) sourcePending_ = false;
    // A refused text leaves the saved one to come: its input waits for that.
    if (!filling && !sourcePending_) ReleaseSourceInput();
}

void rg_ZhuChuangKouLei::SaveOrLoadUiState(int32_t mode, int32_t skipSource) {
    rg_VarnixMFCZuJianPeiZhiLei& config = ControlStateConfiguration();
    config.currentSection = kUiSection;
    config.saveMode = mode;
    config.SaveOrLoadWindowPosition(*this, u"主窗口");
    // The type tabs' selected index, checked before use.
    const Text tabKey = Text(kTabSelectorPrefix) + u"Varnix选择夹1";
    if (mode == 1)
        config.WriteInt(tabKey, ShownFunctionType());
    else
        SetShownFunctionType(config.ReadInt(tabKey, ShownFunctionType()));
    config.SaveOrLoadComboBox(inputEncodingCombo, u"输入编码", 0);
    config.SaveOrLoadComboBox(outputEncodingCombo, u"输出编码", 0);
    config.SaveOrLoadComboBox(extensionCombo, u"新扩展名", 1);
    config.SaveOrLoadComboBox(bomCombo, u"BOM", 0);
    config.SaveOrLoadComboBox(filterCombo, Text(), 1);
    // A choice read from the file that names no item selects the first item.
    for (rg_VarnixZuGeKuang1* c : {&inputEncodingCombo, &outputEncodingCombo, &bomCombo})
        if (c->GetSelectedIndex() < 0 || c->GetSelectedIndex() >= c->ItemCount()) c->SelectIndex(0);
    config.SaveOrLoadCheckBox(newLocationBox, Text());
    config.SaveOrLoadCheckBox(deleteSourceBox, Text());
    config.SaveOrLoadCheckBox(noBackupBox, Text());
    config.SaveOrLoadCheckBox(recursiveBox, Text());
    config.SaveOrLoadCheckBox(fixLineBreaksBox, Text());
    config.SaveOrLoadCheckBox(wordWrapBox, Text());
    if (mode == 1) batchButton.Name = batch.rememberedFolder;
    config.SaveOrLoadButton(batchButton, Text());
    // The settings file, the group's lists, the source text and the tool windows' texts land together
    // or not at all: a save that fails (or is given up) leaves every one of them as the last whole save
    // left it.
    std::unique_ptr<SafeWriteBatch> files;
    if (mode == 1) files = std::make_unique<SafeWriteBatch>(SafeWriteBatch::Placement::Together, config.filePath);
    const bool wasSaving = std::exchange(savingSettings_, savingSettings_ || mode == 1);
    bool sourceStaged = false;
    if (!skipSource) {
        // The source box's text, in its own side file. A large one would hold up the window's first
        // paint for seconds: it goes into the box after that paint (FillSavedSource), and until it is
        // all there the side file still holds it, so nothing is written back.
        const Text key = config.ResolveKey(&sourceBox, kCodeEditPrefix, kSourceKey, sourceBox.Name);
        if (mode == 1) {
            // A text put in from the side file and not changed since is not read back out of the box
            // (seconds for a large one) to find that out.
            const bool unchanged =
                sourceAsSaved_ && sourceBox.SendScintilla(QsciScintillaBase::SCI_GETMODIFY) == 0;
            // Modified since it held what the side file holds: written without comparing, straight
            // out of the box. Once the save is in place, the side file holds what the box holds.
            if (!sourcePending_ && !unchanged) {
                FileResult written = config.WriteLongText(key, sourceBox.CodeEditTextPieces(), files.get(), sourceAsSaved_, true);
                sourceStaged = bool(written);
                if (!written && config.longTextFailure) config.longTextFailure = std::move(written);
            }
        } else if (FileSizeOrZero(config.LongTextPath(key)) > kSourceLoadedAtOnce) {
            sourcePending_ = true;
            sourceBox.CodeEditSetText(Text());
            HoldSourceInput();
        } else if (!config.SaveOrLoadCodeEditBox(sourceBox, kSourceKey, true)) {
            KeepRefusedSavedSource();
        }
    }

    if (mode == 1) {
        // The tool windows' states, their long texts staged into this save.
        for (ToolWindow* w : std::exchange(toolStatesToSave_, {})) {
            if (!w->HasWindow()) continue;
            config.saveBatch = files.get();
            w->SaveOrLoadState(1, 1);
            config.saveBatch = nullptr;
        }
        config.saveMode = mode;
        config.currentSection = kUiSection;
        config.WriteText(kPreviewTitleKey, sourceLabel.Name);
        // The settings file and the group's side files land together or not at all.
        FileResult saved = config.TakeWriteFailure();
        if (saved)
            saved = SaveSettingsWithGroup(config, *files);
        else
            config.ForgetStagedSideFiles();  // the source text staged above goes with the batch
        if (saved && sourceStaged) {
            sourceBox.SendScintilla(QsciScintillaBase::SCI_SETSAVEPOINT);
            sourceAsSaved_ = true;
        }
        // The close (and a tool window's) asks the user itself what to do about a failure.
        if (!closing_ && !quietSave_) ReportSettingsSaveFailure(saved);
        // Lists another program changed meanwhile were kept before this save replaced them: said at
        // once, also on the way out.
        if (const Text kept = config.TakeChangedElsewhereText(); !kept.empty())
            ShowMessageBox(kept, MB_OK | MB_ICONWARNING, u"信息:", Window());
        lastSettingsSave_ = std::move(saved);
        savingSettings_ = wasSaving;
        return;
    }
    batch.rememberedFolder = batchButton.Name;
    config.currentSection = kUiSection;
    sourceLabel.Name = config.ReadText(kPreviewTitleKey, sourceLabel.Name);
    previewTitle = sourceLabel.Name;
    // The stored title shows at once, not only after the next preview.
    if (!previewTitle.empty()) ShowPreviewTitle(true);
    LoadFunctionGroup(config, 0, -1, 0);
    SetRunMode(-1);
    OnToggleClick(newLocationBox);
    if (!wordWrapBox.Checked) OnToggleClick(wordWrapBox);
    OnResize();
}

void rg_ZhuChuangKouLei::ReportSettingsSaveFailure(const FileResult& saved) {
    // A settings file that could neither be read nor set aside at start-up refuses every save of the
    // session; the start-up notice has said so and what to do.
    if (saved || SettingsSaveRefused()) return;
    // A settings file the user made read-only is said once, not before every preview; the close asks.
    if (saved.error == kFileReadOnly && std::exchange(readOnlyTold_, true)) return;
    ShowMessageBox(SettingsSaveFailureText(saved), MB_OK | MB_ICONWARNING, u"信息:");
}

FileResult rg_ZhuChuangKouLei::SaveSettingsWithToolWindow(ToolWindow& window) {
    if (savingSettings_) return FileResult::Failure(EBUSY, u"设置正在保存，请稍后再关闭这个窗口");
    toolStatesToSave_ = {&window};
    quietSave_ = true;
    SaveOrLoadUiState(1, 1);
    quietSave_ = false;
    return lastSettingsSave_;
}

int rg_ZhuChuangKouLei::OnFirstActivated() {
    // The browser runtime the other platform needs has no counterpart here: nothing to check.
    // What start-up found wrong with the settings file is said once, here.
    g_startNoticeShown = true;
    // Another instance that starts on these settings later is told here too, not only in its own window.
    if (QWidget* w = Window()) {
        auto* watch = new QTimer(w);
        watch->setInterval(3000);
        QObject::connect(watch, &QTimer::timeout, w, [] {
            static bool showing = false;
            if (showing) return;
            const Text notice = NewWindowsOnSettingsNotice();
            if (notice.empty()) return;
            showing = true;
            ShowMessageBox(notice, MB_OK | MB_ICONINFORMATION, u"信息:");
            showing = false;
        });
        watch->start();
    }
    if (Text notice = std::exchange(SettingsFileNotice(), Text()); !notice.empty())
        ShowMessageBox(notice, MB_OK | MB_ICONWARNING, u"信息:");
    rg_VarnixPeiZhiLei& config = ControlStateConfiguration();
    if (config.GetValue(kUiSection, kNoticeKey, Text()) != u"1") {
        config.SetValue(kUiSection, kNoticeKey, u"1");
        ReportSettingsSaveFailure(config.SaveToFile());
        ShowMessageBox(u"注意，右上角的批量处理选项已经改变为：鼠标悬停【批量处理】按钮时显示！",
                       MB_OK | MB_ICONINFORMATION, u"信息:");
    }
    return 0;
}

int rg_ZhuChuangKouLei::OnClose() {
    if (closing_) return 0;
    if (askingToClose_) return 1;
    // A batch that converts is stopped only when the user agrees; its summary then shows before the
    // window goes, so that what was done and what was left is said.
    if (batch.State() == BatchState::Running && !closeWhenIdle_) {
        askingToClose_ = true;
        const int32_t answer = ShowMessageBox(
            u"正在批量处理，要停止批量处理并关闭程序吗？\r\n（已处理的文章已经保存，其余的文章不会改动）",
            MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, u"信息:", Window());
        askingToClose_ = false;
        if (answer != IDOK) return 1;
        summaryBeforeClose_ = true;
    }
    // During a run the window stays until the run has ended: the run is asked to stop, and the
    // window closes by itself afterwards (its state saved once, then). So it does while a paste goes
    // into an edit box, or keys wait for the saved source text, which are then saved with it.
    if (AnyRunActive() || ToolWindowRunning() || EditBoxWorkPending()) {
        closeWhenIdle_ = true;
        RequestEveryRunStop();
        for (CodeEditBox* box : CodeEditBox::BoxesIn(Window()))
            if (box->CodeEditHasWorkPending()) box->CodeEditWhenIdle([this] { CloseWhenRunEnds(); });
        return 1;
    }
    closing_ = true;
    // Source marks that no entry reuses any more become ordinary entries.
    for (int32_t i = 0; i < entryList.Count(); ++i)
        if (entryList[i].GetReuseState(entryList) == 4) entryList[i].sourceMark = 0;
    // Saved while every window is still there, so that a failed save can leave them all as they are:
    // the tool windows' states go into the same save without closing them.
    for (;;) {
        toolStatesToSave_.clear();
        for (ToolWindow* w : ToolWindows())
            if (w->HasWindow()) toolStatesToSave_.push_back(w);
        SaveOrLoadUiState(1, 0);
        if (lastSettingsSave_ || SettingsSaveRefused()) break;
        const int32_t answer = ShowMessageBox(
            SettingsSaveFailureText(lastSettingsSave_) +
                u"\r\n\r\n【是】再保存一次\r\n【否】不保存，关闭程序（上次保存之后的改动将会丢失）\r\n"
                u"【取消】不关闭程序（可以先腾出空间，或把功能组导出到别处）",
            MB_YESNOCANCEL | MB_ICONWARNING, u"信息:", Window());
        if (answer == IDNO) break;
        if (answer != IDYES) {
            closing_ = false;
            return 1;
        }
    }
    if (QWidget* w = Window()) w->hide();
    CloseToolWindows();
    WriteIconCache();
    CloseInputBox();
    return 0;
}

void rg_ZhuChuangKouLei::RequestEveryRunStop() {
    // A batch still asking for its folder ends there: the browser closes as cancelled.
    if (folderBrowser_) folderBrowser_->OnButtonClick(FolderBrowser::kCancel);
    // A paste still reading the clipboard gives up (one already going in finishes).
    for (CodeEditBox* box : CodeEditBox::BoxesIn(Window())) box->CodeEditStopWork();
    if (batch.State() != BatchState::Idle) batch.RequestStop();
    RunEngine::RequestStop();
    for (ToolWindow* w : ToolWindows()) w->RequestStop();
}

void rg_ZhuChuangKouLei::OnProgramEnding() {
    // No summary waits for the user after the run: the window goes once the run has stopped.
    if (AnyRunActive() || ToolWindowRunning()) closeWhenIdle_ = true;
    summaryBeforeClose_ = false;
    RequestEveryRunStop();
    if (!windowReady) return;
    toolStatesToSave_.clear();
    for (ToolWindow* w : ToolWindows())
        if (w->HasWindow()) toolStatesToSave_.push_back(w);
    SaveOrLoadUiState(1, 0);
}

bool rg_ZhuChuangKouLei::EditBoxWorkPending() {
    for (CodeEditBox* box : CodeEditBox::BoxesIn(Window()))
        if (box->CodeEditHasWorkPending()) return true;
    return false;
}

void rg_ZhuChuangKouLei::CloseWhenRunEnds() {
    if (!closeWhenIdle_ || AnyRunActive() || ToolWindowRunning() || EditBoxWorkPending()) return;
    closeWhenIdle_ = false;
    QTimer::singleShot(0, Window(), [this] { FormClose(); });
}

std::array<ToolWindow*, 3> rg_ZhuChuangKouLei::ToolWindows() {
    return {&keywordCombinationWindow, &lineFilterWindow, &templateSynthesisWindow};
}

bool rg_ZhuChuangKouLei::ToolWindowRunning() {
    for (ToolWindow* w : ToolWindows())
        if (w->IsRunning()) return true;
    return false;
}

void rg_ZhuChuangKouLei::CloseToolWindows() {
    // Their states went into the close's save (or were given up with it): nothing more is written.
    for (ToolWindow* w : ToolWindows()) w->ControlDestroy();
}

void rg_ZhuChuangKouLei::WriteIconCache() {
    WriteIconCacheIfChanged();
}

void rg_ZhuChuangKouLei::CloseInputBox() {
    // The input box's window comes with the input box.
}
