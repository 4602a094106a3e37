// The main window's state between runs, its first activation and its close.
#include <QTimer>
#include <QWidget>
#include <utility>

#include "base/core/MessageBox.h"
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
}  // namespace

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
    if (!skipSource) {
        // The source box's text, in its own side file.
        config.SaveOrLoadCodeEditBox(sourceBox, u"原文", true);
    }

    if (mode == 1) {
        config.currentSection = kUiSection;
        config.WriteText(kPreviewTitleKey, sourceLabel.Name);
        FileResult saved = config.TakeWriteFailure();
        if (saved) saved = SaveFunctionGroup(config, 0);
        if (saved) saved = config.SaveToFile();
        ReportSettingsSaveFailure(saved);
        return;
    }
    batch.rememberedFolder = batchButton.Name;
    config.currentSection = kUiSection;
    sourceLabel.Name = config.ReadText(kPreviewTitleKey, sourceLabel.Name);
    previewTitle = sourceLabel.Name;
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
    ShowMessageBox(u"设置未能保存：" + saved.message, MB_OK | MB_ICONWARNING, u"信息:");
}

int rg_ZhuChuangKouLei::OnFirstActivated() {
    // The browser runtime the other platform needs has no counterpart here: nothing to check.
    // What start-up found wrong with the settings file is said once, here.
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
    // During a run the window stays until the run has ended: the run is asked to stop, and the
    // window closes by itself afterwards (its state saved once, then).
    if (AnyRunActive() || ToolWindowRunning()) {
        closeWhenIdle_ = true;
        // A batch still asking for its folder ends there: the browser closes as cancelled.
        if (folderBrowser_) folderBrowser_->OnButtonClick(FolderBrowser::kCancel);
        if (batch.State() != BatchState::Idle) batch.RequestStop();
        RunEngine::RequestStop();
        for (ToolWindow* w : ToolWindows()) w->RequestStop();
        return 1;
    }
    closing_ = true;
    if (QWidget* w = Window()) w->hide();
    CloseToolWindows();
    // Source marks that no entry reuses any more become ordinary entries.
    for (int32_t i = 0; i < entryList.Count(); ++i)
        if (entryList[i].GetReuseState(entryList) == 4) entryList[i].sourceMark = 0;
    SaveOrLoadUiState(1, 0);
    WriteIconCache();
    CloseInputBox();
    return 0;
}

void rg_ZhuChuangKouLei::CloseWhenRunEnds() {
    if (!closeWhenIdle_ || AnyRunActive() || ToolWindowRunning()) return;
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
    // Each saves its state into the configuration as its window goes, before the file is written.
    for (ToolWindow* w : ToolWindows()) w->ControlDestroy();
}

void rg_ZhuChuangKouLei::WriteIconCache() {
    WriteIconCacheIfChanged();
}

void rg_ZhuChuangKouLei::CloseInputBox() {
    // The input box's window comes with the input box.
}
