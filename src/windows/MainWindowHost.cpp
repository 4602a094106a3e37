// What the run engine and the group commands ask of the main window: the function-group tree's rows,
// the shown function type, the run-mode buttons, the title tip, captions and menus.
#include <QCursor>
#include <QTimer>
#include <QWidget>

#include "base/core/MessagePump.h"
#include "base/ui/Menu.h"
#include "controls/InputBox.h"
#include "controls/TitleTip.h"
#include "windows/MainWindow.h"

using namespace main_id;

// ---- the tree's rows --------------------------------------------------------------------------------

int32_t rg_ZhuChuangKouLei::TreeNodeCount() {
    return groupTreeNodes.NodeCount;
}
int32_t rg_ZhuChuangKouLei::TreeSelectedRow() {
    return groupTreeNodes.GetSelectedNode();
}
void rg_ZhuChuangKouLei::SelectTreeRow(int32_t row) {
    // A row read from the settings file or a scheme may lie outside the tree: no selection then.
    groupTreeNodes.SelectNode(row >= 0 && row < TreeNodeCount() ? row : -1);
}
int32_t rg_ZhuChuangKouLei::TreeRowTag(int32_t row) {
    return groupTreeNodes.GetNodeTag(row);
}
int32_t rg_ZhuChuangKouLei::TreeRowParent(int32_t row) {
    return groupTreeNodes.GetParentNode(row);
}
int32_t rg_ZhuChuangKouLei::TreeChildCount(int32_t row) {
    return groupTreeNodes.CountChildNodes(row);
}
bool rg_ZhuChuangKouLei::TreeRowChecked(int32_t row) {
    return groupTreeNodes.GetNodeCheckState(row) == 1;
}
void rg_ZhuChuangKouLei::ClearTree() {
    groupTreeNodes.ClearNodes();
}
int32_t rg_ZhuChuangKouLei::InsertTreeRow(int32_t parent, const Text& text, int32_t tag, int32_t checkState) {
    return groupTreeNodes.InsertNode(parent, text, tag, -1, 0, uint8_t(checkState));
}
void rg_ZhuChuangKouLei::SetTreeRedrawOnInsert(bool on) {
    groupTreeNodes.RedrawEnabled = on ? 1 : 0;
}
void rg_ZhuChuangKouLei::RedrawTree() {
    if (groupTree.HasWindow()) groupTree.Redraw(-1);
}
void rg_ZhuChuangKouLei::ExpandTreeRow(int32_t row) {
    groupTreeNodes.ExpandNode(row, true, false);
}
Text rg_ZhuChuangKouLei::TreeRowText(int32_t row) {
    return groupTreeNodes.GetNodeText(row);
}
void rg_ZhuChuangKouLei::SetTreeRowText(int32_t row, const Text& text, bool redraw) {
    groupTreeNodes.SetNodeText(row, text, nullptr, !redraw);
}
void rg_ZhuChuangKouLei::SetTreeRowChecked(int32_t row, bool checked, bool redraw) {
    groupTreeNodes.SetNodeCheckState(row, checked ? 1 : 0, false, nullptr, !redraw);
}
int32_t rg_ZhuChuangKouLei::InsertTreeRowBefore(int32_t before, const Text& text, int32_t tag, int32_t checkState) {
    if (before < 0 || before >= TreeNodeCount()) return -1;
    return groupTreeNodes.InsertNodeAt(before, text, tag, uint8_t(checkState));
}
void rg_ZhuChuangKouLei::RemoveTreeRow(int32_t row) {
    if (row < 0 || row >= TreeNodeCount()) return;
    groupTreeNodes.ReplaceNodes(row, 0, ByteBuffer(), -(1 + groupTreeNodes.CountChildNodes(row)));
}
void rg_ZhuChuangKouLei::SwapTreeRows(int32_t a, int32_t b, bool withChildren) {
    groupTreeNodes.SwapNodes(a, b, withChildren);
}
void rg_ZhuChuangKouLei::BeginEditTreeRow(int32_t row) {
    if (row < 0 || row >= TreeNodeCount() || !groupTree.HasWindow()) return;
    // The field opens over the row as drawn: a row just inserted is drawn first.
    groupTree.Redraw(-1);
    groupTree.BeginEditNode(row, -1);
}

// ---- function type ----------------------------------------------------------------------------------

int32_t rg_ZhuChuangKouLei::FunctionTypeCellCount() {
    return kFunctionTypeCount;
}
int32_t rg_ZhuChuangKouLei::ShownFunctionType() {
    return pageHost.ShownFunctionType();
}
void rg_ZhuChuangKouLei::SetShownFunctionType(int32_t type) {
    // An index read from a file that names no cell shows the first type.
    type = type >= 0 && type < kFunctionTypeCount ? type : 0;
    pageHost.SetShownFunctionType(type);
    if (typeTabs.SelectedIndex != type) {
        typeTabs.SelectedIndex = type;
        if (typeTabs.HasWindow()) typeTabs.RelayoutAndSelect(nullptr, 0);
    }
    LayOutTypePage();
}
bool rg_ZhuChuangKouLei::PageExists(int32_t type) {
    return pageHost.PageExists(type);
}
void rg_ZhuChuangKouLei::ShowPage(int32_t type) {
    if (type >= 0 && type < kFunctionTypeCount) SetShownFunctionType(type);
}
void rg_ZhuChuangKouLei::ReadPage(int32_t type, rg_PaiBanGongNeng& entry) {
    pageHost.ReadPage(type, entry);
}
void rg_ZhuChuangKouLei::WritePage(int32_t type, const rg_PaiBanGongNeng& entry) {
    pageHost.WritePage(type, entry);
}

// ---- run modes --------------------------------------------------------------------------------------

bool rg_ZhuChuangKouLei::IsRunModeButtonDown(RunMode mode) {
    switch (mode) {
        case RunMode::CurrentFunction: return currentFunctionBox.Checked != 0;
        case RunMode::FunctionGroup: return functionGroupBox.Checked != 0;
        case RunMode::FocusGroup: return focusGroupBox.Checked != 0;
    }
    return false;
}

void rg_ZhuChuangKouLei::SetRunModeButtonDown(RunMode mode, bool down) {
    switch (mode) {
        case RunMode::CurrentFunction: currentFunctionBox.SetChecked(down); break;
        case RunMode::FunctionGroup: functionGroupBox.SetChecked(down); break;
        case RunMode::FocusGroup: focusGroupBox.SetChecked(down); break;
    }
}

// ---- titles, captions, input box, menus -------------------------------------------------------------

void rg_ZhuChuangKouLei::SetTitleTip(const Text& tip) {
    DeliverWorkerReports();
    if (!HasWindow()) return;
    const auto now = std::chrono::steady_clock::now();
    if (tip.empty() || now - titleTipShownAt_ >= kTitleTipInterval) {
        heldBackTitleTip_.reset();
        titleTipShownAt_ = now;
        ::SetTitleTip(tip, Text());
        return;
    }
    const bool timerRunning = heldBackTitleTip_.has_value();
    heldBackTitleTip_ = tip;
    if (timerRunning) return;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(kTitleTipInterval - (now - titleTipShownAt_));
    QTimer::singleShot(wait, Window(), [this] { ShowHeldBackTitleTip(); });
}

void rg_ZhuChuangKouLei::ShowHeldBackTitleTip() {
    if (!heldBackTitleTip_ || !HasWindow()) return;
    const Text tip = std::move(*heldBackTitleTip_);
    heldBackTitleTip_.reset();
    titleTipShownAt_ = std::chrono::steady_clock::now();
    ::SetTitleTip(tip, Text());
}

void rg_ZhuChuangKouLei::ReportRunProblem(const Text& message) {
    // A progress tip held back would cover the problem: it goes.
    heldBackTitleTip_.reset();
    if (HasWindow()) ::SetTitleTip(message, Text());
}

void rg_ZhuChuangKouLei::ShowTemporaryCaption(int32_t buttonId, const Text& caption, int32_t afterMs) {
    rg_VarnixAnNiu1* button = ButtonById(buttonId);
    if (!button) return;
    const Text own = button->GetCaption();
    button->SetCaption(caption);
    WaitWithMessagePump(500);
    button->SetCaption(own);
    if (afterMs > 0) WaitWithMessagePump(afterMs);
}

int32_t rg_ZhuChuangKouLei::RunInputBox(const Text& content, const Text& description, const Text& caption,
                                        Text& inOut, int32_t height) {
    return ::RunInputBox(content, description, caption, &inOut, height, Text(), Text(), Text(), Window());
}

void* rg_ZhuChuangKouLei::DialogOwner() {
    return Window();
}

int32_t rg_ZhuChuangKouLei::PopUpMenu(const Text& definition) {
    const QPoint at = QCursor::pos() + QPoint(3, 3);
    Menu menu(definition);
    return menu.MenuPopup(*this, at.x(), at.y());
}

bool rg_ZhuChuangKouLei::WindowReady() {
    return windowReady != 0;
}

bool rg_ZhuChuangKouLei::AnyRunActive() {
    return previewing_ || IsRunActive() || batch.State() != BatchState::Idle;
}

void rg_ZhuChuangKouLei::RunGroupCommand(int32_t id, int32_t variant) {
    // While a run is active only the commands that leave the group as it is go on: the run works on
    // the group it found (the buttons of the others are disabled; a click queued before that lands here).
    const bool keepsGroup = id == kCopyEntries || id == kExport || id == kQuickExport;
    if (!keepsGroup && AnyRunActive()) return;
    // The save dialog and the quick export's name box would wait in a loop of their own under a
    // converting batch's: refused here, with the notice under the button, rather than by the dialog
    // or box itself (whose notice would not point at the button).
    if ((id == kExport || id == kQuickExport) && NestedLoopsRefused()) {
        SayRefusedDuringBatch(ButtonById(id)->Window());
        return;
    }
    switch (id) {
        case kAddGroup: variant == 1 ? groupEditor.InsertGroupBefore() : groupEditor.AddGroup(); break;
        case kAdd: groupEditor.AddEntry(variant); break;
        case kModify: groupEditor.ModifyEntry(); break;
        case kDelete: groupEditor.DeleteSelection(); break;
        case kMoveUp: groupEditor.MoveSelectionUp(); break;
        case kMoveDown: groupEditor.MoveSelectionDown(); break;
        case kCopyEntries: groupEditor.CopyEntries(variant); break;
        case kPasteEntries: groupEditor.PasteEntries(); break;
        case kExport: schemes.ExportScheme(variant); break;
        case kQuickExport: schemes.QuickExportScheme(variant); break;
        case kImport: schemes.ImportSchemeWithDialog(); break;
        case kQuickImport: schemes.ShowQuickImportMenu(); break;
        default: return;
    }
    UpdateRunGuardStates();
}
