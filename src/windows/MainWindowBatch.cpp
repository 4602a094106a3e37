// The window side of the batch: the batch button's captions, the options panel, the file and folder
// choosers and the summary box. The run itself is BatchRun's.
#include <QWidget>
#include <chrono>
#include <utility>

#include "base/core/MessageBox.h"
#include "base/core/MessagePump.h"
#include "base/core/PlatformHooks.h"
#include "base/core/Files.h"
#include "base/ui/ModalServices.h"
#include "views/FolderBrowser.h"
#include "services/Shell.h"
#include "text/FileNames.h"
#include "windows/MainWindow.h"

using namespace main_id;

void rg_ZhuChuangKouLei::StartOrStopBatch(const TextList& files, const TextList& folders) {
    // A preview in progress keeps its run to itself; a running batch takes the call as its stop.
    if (batch.State() == BatchState::Idle && IsRunActive()) return;
    batch.StartOrStopBatch(files, folders);
    if (batch.State() == BatchState::Idle) {
        batchButton.Name = batch.rememberedFolder;
        UpdateRunGuardStates();
        CloseWhenRunEnds();
    }
}

void rg_ZhuChuangKouLei::BatchStateChanged(BatchState state) {
    // A new batch reads the panel afresh.
    if (state == BatchState::Initialising || state == BatchState::Idle) batchOptions_.reset();
    const bool converting = state == BatchState::Running || state == BatchState::Stopping;
    if (!converting)
        batchRefusal_.reset();
    else if (!batchRefusal_)
        batchRefusal_ = std::make_unique<ScopedNestedLoopRefusal>();
    if (converting && !batchPump_) {
        batchPump_ = std::make_unique<ScopedPlatformHooks>([interval = batchPumpInterval](PlatformHooks& h) {
            if (!h.pumpMessages) return;
            h.pumpMessages = [pump = h.pumpMessages, interval,
                              last = std::chrono::steady_clock::time_point()]() mutable {
                const auto now = std::chrono::steady_clock::now();
                if (now - last < interval) return;
                last = now;
                pump();
            };
        });
    } else if (!converting) {
        batchPump_.reset();
    }
    batchButton.SetCaption(BatchButtonCaption(state));
    UpdateRunGuardStates();
}

BatchOptions rg_ZhuChuangKouLei::OptionsFromPanel(int32_t inputIndex, int32_t outputIndex, bool fixLineBreaks,
                                                  bool recursive, bool newLocation, bool deleteSource,
                                                  bool noBackup, int32_t bomIndex, const Text& extension,
                                                  const Text& filter) {
    BatchOptions o;
    auto choice = [](int32_t index, int32_t count) { return index >= 0 && index < count ? index : 0; };
    o.inputEncoding = choice(inputIndex, 6);
    o.outputEncoding = choice(outputIndex, 5);
    o.normalizeLineBreaks = fixLineBreaks;
    o.recursive = recursive;
    o.saveToNewLocation = newLocation;
    // "删除原文件" only counts with "新位置保存" (the box is greyed out otherwise).
    o.deleteSource = newLocation && deleteSource;
    o.noBackup = noBackup;
    o.bomMode = choice(bomIndex, 3);
    o.extension = extension;
    o.filePattern = filter.empty() ? Text(u"*.*") : filter;
    return o;
}

BatchOptions rg_ZhuChuangKouLei::ReadOptions() {
    if (batch.State() == BatchState::Idle) return PanelOptions();
    if (!batchOptions_) batchOptions_ = PanelOptions();
    return *batchOptions_;
}

BatchOptions rg_ZhuChuangKouLei::PanelOptions() {
    return OptionsFromPanel(inputEncodingCombo.GetSelectedIndex(), outputEncodingCombo.GetSelectedIndex(),
                            fixLineBreaksBox.Checked != 0, recursiveBox.Checked != 0, newLocationBox.Checked != 0,
                            deleteSourceBox.Checked != 0, noBackupBox.Checked != 0, bomCombo.GetSelectedIndex(),
                            extensionCombo.GetText(), filterCombo.GetText());
}

TextList rg_ZhuChuangKouLei::ChooseFiles(const Text& startFolder) {
    const auto hooks = CurrentPlatformHooks();
    if (!hooks->fileDialog) return {};
    FileDialogRequest request;
    request.owner = Window();
    request.initialPath = startFolder;
    request.filter = u"支持的文件|*.htm;*.html;*.txt|全部文件|*.*";
    request.title = u"选择要转换的多个文件：";
    request.multiSelect = true;
    Text chosen;
    if (!hooks->fileDialog(request, chosen)) return {};
    return ChosenPathList(chosen);
}

Text rg_ZhuChuangKouLei::ChooseFolder(const Text& startFolder) {
    const Text prompt = u"选择要转换的文件所在文件夹\r\n（如果要直接选择文件，请关掉本窗口，在按下Ctrl键时再开始）";
    if (const auto& answer = CurrentModalServices().folderBrowser) {
        Text chosen;
        return answer(prompt, startFolder, chosen) ? chosen : Text();
    }
    // Made for each batch: the directory tree reads the machine's folders when it opens.
    FolderBrowser browser;
    folderBrowser_ = &browser;
    Text chosen = browser.ShowModal(prompt, startFolder, Window());
    folderBrowser_ = nullptr;
    return chosen;
}

void rg_ZhuChuangKouLei::FinishRun() {
    EngineBatchHost::FinishRun();
    BringWindowToFront(Window());
}

void rg_ZhuChuangKouLei::ShowSummary(const BatchSummary& summary) {
    // The window closes after the batch: the summary waits only for a user who closed it.
    if (closeWhenIdle_ && !std::exchange(summaryBeforeClose_, false)) return;
    Text text = summary.text, folder = summary.folderToOpen;
    if (closeWhenIdle_) text += u"\r\n程序将在这个提示关闭后退出。";
    int32_t flags = summary.boxFlags;
    // Results saved in place are beside the sources: their base folder is offered, when there is one.
    // The batch's own options say where they went, whatever the panel shows by now. A batch that
    // refused its folders wrote nothing.
    if (folder.empty() && summary.refusal.empty() && !ReadOptions().saveToNewLocation && !batch.batchBaseFolder.empty() &&
        FolderExists(batch.batchBaseFolder)) {
        folder = batch.batchBaseFolder;
        text += u"\r\n确定后可以打开排版结果所在目录：" + ShownName(folder);
        flags = 0x3041;
    }
    // Every failed and skipped file with its reason, in a list that scrolls, copies and saves: the
    // message names only the first few.
    const int32_t answer = ShowReportBox(text, BatchSummaryFileList(summary), flags, u"信息:");
    if (answer == IDOK && !folder.empty()) OpenInShell(folder);
}

void BringWindowToFront(QWidget* window) {
    if (!window || !window->isVisible()) return;
    if (window->isMinimized()) window->showNormal();
    window->raise();
    window->activateWindow();
}
