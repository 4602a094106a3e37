// The command buttons of the main window, the preview and the edit boxes' helpers.
#include <QWidget>

#include "base/core/KeyState.h"
#include "base/core/MessageBox.h"
#include "base/core/MessagePump.h"
#include "base/core/PathHelpers.h"
#include "base/core/PlatformHooks.h"
#include "base/ui/ModalServices.h"
#include "engine/GlobalTables.h"
#include "text/ArticleLimit.h"
#include "windows/MainWindow.h"

using namespace main_id;

namespace {

constexpr int32_t kWrapOffLength = 10 * 1024 * 1024;
// Characters of the preview's run buffer kept between previews.
constexpr size_t kKeptPreviewBuffer = 4 * 1024 * 1024;

void ClipboardSetText(const Text& text) {
    const auto hooks = CurrentPlatformHooks();
    if (hooks->setClipboardText) hooks->setClipboardText(text);
}

}  // namespace

int rg_ZhuChuangKouLei::OnCommandClick(Control& control, int32_t variant) {
    const int32_t id = control.ControlId();
    switch (id) {
        case kBatch:
            StartOrStopBatch({}, {});
            break;
        case kPreview:
            RunPreview(0);
            break;
        case kSingleStep:
            RunPreview(1);
            break;
        case kCopy:
            ClipboardSetText(resultBox.CodeEditGetText());
            break;
        case kPaste:
            // The box reads the clipboard itself: a clipboard without text leaves the source as it
            // was and says why under the icon; a text too long for an article is refused
            // (TextRefused); a saved text still going in is all there before the paste replaces it,
            // so that a refused paste leaves it whole. The text goes in with its own line breaks, as
            // the preview's line-break correction expects.
            pasteIconPaste_ = true;
            sourceBox.PasteFromClipboard(true, pasteIcon.Window(), false, -1, true);
            sourceBox.CodeEditWhenIdle([this] { pasteIconPaste_ = false; });
            break;
        default:
            RunGroupCommand(id, variant);
            break;
    }
    return 0;
}

int rg_ZhuChuangKouLei::OnCommandRightClick(Control& control) {
    const int32_t id = control.ControlId();
    switch (id) {
        case kExport:
        case kQuickExport:
        case kCopyEntries:
            return OnCommandClick(control, 1);
        case kAddGroup:
            RunGroupCommand(id, 1);
            return 0;
        case kAdd:
            if (TreeSelectedRow() >= 0 && TreeSelectedRow() < TreeNodeCount())
                return OnCommandClick(control, 1);
            ShowMessageBox(u"选中功能组中的已有功能，才能在该功能后面插入新功能", MB_OK | MB_ICONINFORMATION,
                           u"信息:");
            return 0;
        default:
            return 0;
    }
}

void rg_ZhuChuangKouLei::RunPreview(int32_t singleStep) {
    // One run at a time: a preview asked for while another run pumps messages is refused.
    if (AnyRunActive()) return;
    // A paste still going into the source box, or keys waiting for the saved text, come first: the
    // preview takes the text they leave.
    if (sourceBox.CodeEditHasWorkPending()) {
        sourceBox.CodeEditWhenIdle([this, singleStep] { RunPreview(singleStep); });
        return;
    }
    batchButton.State = rg_VarnixAnNiu1::kDisabled;
    batchButton.Redraw();
    previewButton.SetCaption(u"初始化中..");
    previewTitle = sourceLabel.Name;
    ShowPreviewTitle(false);
    previewButton.SetCaption(u"预览中");
    previewing_ = true;
    UpdateRunGuardStates();
    bool ran = false;
    try {
        // The box's text is taken over by the run, not copied again: a stopped run asks the box anew.
        ran = PreviewText(SourceText(), [this] { return SourceText(); }, singleStep != 0, fixLineBreaksBox.Checked != 0);
    } catch (...) {
        previewing_ = false;
        previewButton.SetCaption(u"预览");
        batchButton.State = rg_VarnixAnNiu1::kNormal;
        batchButton.Redraw();
        UpdateRunGuardStates();
        throw;
    }
    if (ran) {
        // A result the box refuses (with a message) leaves it empty, not showing an earlier one. The
        // box takes the result over: no copy of a large one is held beside the box's own.
        if (!resultBox.CodeEditTakeText(std::move(contentText))) resultBox.CodeEditSetText(Text());
        resultLabel.SetCaption(u"预览结果：" + titleText);
        resultLabel.SetToolTip(titleText);
        if (!previewStopReason.empty())
            ShowMessageBox(previewStopReason + u"。预览已停止，预览结果显示的是原文。", MB_OK | MB_ICONWARNING,
                           u"信息:");
    }
    previewing_ = false;
    previewButton.SetCaption(u"预览");
    batchButton.State = rg_VarnixAnNiu1::kNormal;
    batchButton.Redraw();
    // The run's buffer is kept for the next preview, unless it holds a huge article.
    contentText.clear();
    if (contentText.capacity() > kKeptPreviewBuffer) contentText.shrink_to_fit();
    UpdateRunGuardStates();
    CloseWhenRunEnds();
}

int rg_ZhuChuangKouLei::EditPreviewTitle(rg_VarnixBiaoQian13& label) {
    if (&label != &sourceLabel) return 0;
    // The title's input box would wait in a loop of its own under a converting batch's: refused,
    // with the notice under the label.
    if (NestedLoopsRefused()) {
        SayRefusedDuringBatch(sourceLabel.Window());
        return 0;
    }
    Text title = sourceLabel.Name;
    if (RunInputBox(title, u"输入一个新的预览时的内置标题，留空的话使用默认值：", Text(), title, 0) == 1) {
        sourceLabel.Name = title;
        previewTitle = title;
        ShowPreviewTitle(false);
    }
    return 0;
}

void rg_ZhuChuangKouLei::ShowPreviewTitle(bool alsoResult) {
    const Text title = sourceLabel.Name.empty() ? DefaultPreviewTitle() : sourceLabel.Name;
    sourceLabel.SetCaption(u"预览原文：" + title);
    if (!alsoResult) return;
    resultLabel.SetCaption(u"预览结果：" + title);
    resultLabel.SetToolTip(title);
}

int rg_ZhuChuangKouLei::OnSourceBoxFilesDropped(bool toSourceBox, const TextArray& paths) {
    if (!toSourceBox) return 0;
    const bool namesOnly = IsKeyDown(kKeyControl);
    Text joined;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (i) joined += u"\r\n";
        joined += namesOnly ? GetFileNameWithoutExtension(paths[i]) : paths[i];
    }
    if (FitsPreviewBox(int64_t(joined.size()))) ReplaceSourceText(joined);
    return 0;
}

void rg_ZhuChuangKouLei::OnSourceTextPasted(int64_t units) {
    // Wrapping a huge text makes the editor slow: the paste icon switches it off for such a text.
    if (!pasteIconPaste_ || !wordWrapBox.Checked || units <= kWrapOffLength) return;
    wordWrapBox.SetChecked(0);
    ApplyWrapMode();
}

bool rg_ZhuChuangKouLei::FitsPreviewBox(int64_t units, int64_t bytes) {
    if (units <= int64_t(ArticleUnitLimit()) && bytes <= CodeEditBox::MostBytes()) return true;
    ShowMessageBox(TextTooLongMessage(units, bytes, u"预览框"), MB_OK | MB_ICONWARNING, u"信息:");
    return false;
}
