#include "windows/MainWindow.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <functional>

#include "base/core/Files.h"
#include "base/core/PathHelpers.h"
#include "base/core/Resources.h"
#include "base/ui/BitmapEffects.h"
#include "base/ui/Dpi.h"
#include "base/ui/ModalServices.h"
#include "base/ui/ScreenPlacement.h"
#include "controls/IconCache.h"
#include "controls/TitleTip.h"
#include "text/ArticleLimit.h"
#include "windows/ControlStateConfig.h"

using namespace main_id;

rg_ZhuChuangKouLei*& MainWindowPointer() {
    static rg_ZhuChuangKouLei* window = nullptr;
    return window;
}

rg_ZhuChuangKouLei::rg_ZhuChuangKouLei()
    : RunEngine(static_cast<EngineHost&>(*this)), EngineBatchHost(static_cast<RunEngine&>(*this)), batch(*this) {
    ControlSetText(InitialCaption());
    FormSetBorderStyle(kBorderResizable);
    dropReceiver.DropEvent.Bind(eventTarget_, [this](rg_VarnixWenJianTuoFangLei&, int32_t count, int32_t index,
                                                     const Text& path, const Text&) {
        return OnFilesDroppedOnBatchButton(count, index, path);
    });
    hoverTracker.Left.Bind(eventTarget_, [this](rg_VarnixYiRuYiChuShiJianLei&, Control&, Control&, int32_t) {
        return OnBatchOptionsMouseLeave();
    });
    const std::pair<int32_t, Control*> controls[] = {
        {kOptionsPanel, &batchOptionsPanel},  {kInputEncoding, &inputEncodingCombo},
        {kOutputEncoding, &outputEncodingCombo}, {kBom, &bomCombo},
        {kExtension, &extensionCombo},        {kFilter, &filterCombo},
        {kFixLineBreaks, &fixLineBreaksBox},
        {kRecursive, &recursiveBox},          {kNewLocation, &newLocationBox},
        {kDeleteSource, &deleteSourceBox},    {kNoBackup, &noBackupBox},
        {kPaste, &pasteIcon},                 {kWordWrap, &wordWrapBox},
        {kCopy, &copyIcon},                   {kBanner, &bannerStrip},
        {kResultBox, &resultBox},             {kSourceBox, &sourceBox},
        {kTypeTabs, &typeTabs},               {kTree, &groupTree},
        {kBatch, &batchButton},
        {kPreview, &previewButton},           {kResultLabel, &resultLabel},
        {kSourceLabel, &sourceLabel},         {kToolStrip, &toolStrip},
        {kQuickImport, &quickImportButton},   {kQuickExport, &quickExportButton},
        {kImport, &importButton},             {kFocusGroup, &focusGroupBox},
        {kFunctionGroup, &functionGroupBox},  {kCopyEntries, &copyEntriesButton},
        {kExport, &exportButton},             {kAdd, &addButton},
        {kMoveUp, &moveUpButton},             {kModify, &modifyButton},
        {kDelete, &deleteButton},             {kMoveDown, &moveDownButton},
        {kAddGroup, &addGroupButton},         {kPasteEntries, &pasteEntriesButton},
        {kCurrentFunction, &currentFunctionBox}, {kSingleStep, &singleStepButton},
    };
    for (const auto& [id, control] : controls) controlsById_[id] = control;
    // A page made when its type is first shown is filled with that type's saved settings.
    pageHost.Pages().SetReloadHandler([this](int32_t type) { ReloadFunctionTypeSettings(type); });
}

void rg_ZhuChuangKouLei::ReloadFunctionTypeSettings(int32_t type) {
    // A page can be made in the middle of the UI state's load, which reads on in its own section.
    rg_VarnixMFCZuJianPeiZhiLei& config = ControlStateConfiguration();
    const Text section = config.currentSection;
    LoadFunctionGroup(config, 0, type, 0);
    config.currentSection = section;
}

rg_ZhuChuangKouLei::~rg_ZhuChuangKouLei() {
    // First, so that no handler of this window runs while its parts are taken down.
    eventTarget_.Detach();
    if (MainWindowPointer() == this) MainWindowPointer() = nullptr;
    if (TitleTipMainWindow() == this) SetTitleTipMainWindow(nullptr);
}

Text rg_ZhuChuangKouLei::InitialCaption() {
    return T(
        "Varnix·Zeltrac v[版本名称] - 支持拖放文件或文件夹到批量处理按钮 "
        "；拖放文件到【预览原文】获取路径列表，"
        "按住Ctrl键拖放可以获取文件名列表");
}

int32_t rg_ZhuChuangKouLei::DesignWidth() const {
    return ScaleDesignValue(kDesignWidth);
}
int32_t rg_ZhuChuangKouLei::DesignHeight() const {
    return ScaleDesignValue(kDesignHeight);
}

Control* rg_ZhuChuangKouLei::ControlById(int32_t id) {
    auto it = controlsById_.find(id);
    return it == controlsById_.end() ? nullptr : it->second;
}

rg_VarnixAnNiu1* rg_ZhuChuangKouLei::ButtonById(int32_t id) {
    return dynamic_cast<rg_VarnixAnNiu1*>(ControlById(id));
}

// ---- building ---------------------------------------------------------------------------------------

namespace {

ByteBuffer ResourceBytes(int32_t id) {
    const std::string_view data = GetResourceData(id);
    return ByteBuffer(data.begin(), data.end());
}

void PrepareButton(rg_VarnixAnNiu1& b, const MainControlRow& s) {
    if (s.kind != MainControlKind::IconButton || *s.caption) b.SetCaption(s.caption);
    if (*s.fontText) b.SetFontText(s.fontText);
    if (*s.toolTip) b.SetToolTip(s.toolTip);
    if (s.themeColour >= 0) b.DeriveStateColours(s.themeColour);
    if (s.imageSize > 0) {
        b.PictureHeight = s.imageSize;
        if (b.PictureWidth == 0) b.PictureWidth = s.imageSize;
    }
    if (s.marginZero) b.Margin = 0;
    if (s.centred) b.Centred = 1;
    if (s.textColour >= 0) b.TextNormal = s.textColour;
    if (s.icon) b.SourceNormal = ResourceBytes(s.icon);
}

}  // namespace

void rg_ZhuChuangKouLei::BuildControls() {
    BindEvents();
    const double f = DpiFactor();
    // The window itself paints its background under the scroll area: its first paint starts the
    // work that waits for the window to show.
    contentArea_ = MakeDesignScroller(Window(), QSize(DesignWidth(), DesignHeight()), scroller_);
    for (const MainControlRow& s : MainControlTable()) {
        Control* control = ControlById(s.id);
        if (!control) continue;
        PrepareControl(*control, s);
        // The batch options panel is hidden until the pointer rests on the batch button: its boxes
        // are set up now (the saved settings go into them as the window is made) and get their
        // windows after the first paint (BuildBatchOptions).
        if (s.parent == kOptionsPanel) {
            if (s.kind == MainControlKind::Combo) static_cast<rg_VarnixZuGeKuang1&>(*control).SelectIndex(0);
            continue;
        }
        CreateControl(*control, s, f);
    }
    // The design rectangle of 功能组 reaches over the check box of 焦点组 made before it: 焦点组 goes
    // on top so that its box shows (功能组's caption ends before it).
    if (QWidget* box = focusGroupBox.Window()) box->raise();
    // The two preview labels span their boxes' width and are made after the paste icon, the word wrap
    // box and the copy icon at their right ends: those go on top, the labels take the clicks elsewhere.
    for (Control* c : {static_cast<Control*>(&pasteIcon), static_cast<Control*>(&wordWrapBox), static_cast<Control*>(&copyIcon)})
        if (QWidget* w = c->Window()) w->raise();
}

void rg_ZhuChuangKouLei::BuildBatchOptions() {
    if (batchOptionsBuilt_) return;
    batchOptionsBuilt_ = true;
    const double f = DpiFactor();
    for (const MainControlRow& s : MainControlTable())
        if (s.parent == kOptionsPanel)
            if (Control* control = ControlById(s.id)) CreateControl(*control, s, f);
}

void rg_ZhuChuangKouLei::PrepareControl(Control& control, const MainControlRow& s) {
    using K = MainControlKind;
    switch (s.kind) {
        case K::Button:
        case K::IconButton:
        case K::CheckBox:
        case K::RadioCheck: {
            auto& b = static_cast<rg_VarnixAnNiu1&>(control);
            PrepareButton(b, s);
            if (s.kind == K::CheckBox || s.kind == K::RadioCheck) {
                b.Checked = s.checked;
                if (s.parent == kOptionsPanel) b.UseWhiteBackground();
            }
            if (s.id == kBatch) b.HoverDelay = 100;
            break;
        }
        case K::Label: {
            auto& l = static_cast<rg_VarnixBiaoQian13&>(control);
            l.SetCaption(s.caption);
            l.TextColour = s.textColour;
            l.SetFontText(s.fontText);
            if (*s.toolTip) l.SetToolTip(s.toolTip);
            break;
        }
        case K::ShapeBox:
            if (s.id == kOptionsPanel) {
                batchOptionsPanel.BackColour = 0xFFFFFF;
                batchOptionsPanel.ControlSetVisible(false);
            } else {
                static_cast<ShapePanel&>(control).FrameLine = 0;
            }
            break;
        case K::Banner: {
            bannerStrip.SetHomePageLink(kProjectAddress.empty() ? Text(u"-1") : kProjectAddress);
            const char16_t* captions[] = {u"关键词组合", u"整行过滤", u"模板合成"};
            const int32_t icons[] = {502, 507, 500};
            for (size_t i = 0; i < 3; ++i) {
                SetBannerLinkText(bannerStrip.toolLinks[i], captions[i]);
                SetBannerIconButton(bannerStrip.toolButtons[i], icons[i]);
                bannerStrip.toolSlotShown[i] = 1;
            }
            bannerStrip.toolSlotWidths.fill(120);
            break;
        }
        case K::Combo: {
            auto& c = static_cast<rg_VarnixZuGeKuang1&>(control);
            c.SetTitle(s.caption);
            if (*s.toolTip) c.SetToolTip(s.toolTip);
            // The extension and the filter take typed texts; the others are lists.
            c.Style = s.id == kExtension || s.id == kFilter ? rg_VarnixZuGeKuang1::kStyleEditable
                                                            : rg_VarnixZuGeKuang1::kStyleDropList;
            c.SetListText(BatchComboList(s.id));
            break;
        }
        case K::TabSelector:
            typeTabs.SetCellsText(s.caption);
            typeTabs.RowHeight = 35;
            typeTabs.PageArea = 1;
            typeTabs.FrameLines = 1;
            pageArea.FrameLine = 0;
            // Every cell shows the one page area; the page host puts the type's page in it.
            for (int32_t i = 0; i < kFunctionTypeCount; ++i) typeTabs.SetPage(i, &pageArea);
            break;
        case K::Tree:
            groupTree.CheckBoxes = 1;
            groupTree.FontName = u"微软雅黑";
            groupTree.FontSize = 13;
            // The owner colours the rows by their reuse state and adds its marker behind the text;
            // a click on the selected row opens its text for renaming.
            groupTree.RowColourEventOn = 1;
            groupTree.RowTextEventOn = 1;
            groupTree.EditOnClick = 1;
            // A click anywhere on a row selects it, not only on its text: the single-step preview
            // runs to the selected row.
            groupTree.FullRowSelect = 1;
            break;
        case K::CodeEdit:
            if (*s.fontText) control.ControlSetFont(s.fontText);
            break;
        default:
            break;
    }
}

void rg_ZhuChuangKouLei::CreateControl(Control& control, const MainControlRow& s, double f) {
    using K = MainControlKind;
    QWidget* parent = s.parent ? ControlById(s.parent)->Window() : contentArea_;
    const LayoutRect r = ScaledDesignRect(s, f);
    control.ControlCreate(parent, r.left, r.top, r.width, r.height, s.id);
    // Pictures render once the window has its size.
    switch (s.kind) {
        case K::Button:
        case K::IconButton:
        case K::CheckBox:
        case K::RadioCheck: {
            auto& b = static_cast<rg_VarnixAnNiu1&>(control);
            if (b.SourceNormal.empty()) break;
            b.SetImageFromData(b.SourceNormal, b.PictureNormal, false);
            // A disabled button shows its picture in grey: an icon-only button (quick import and
            // export, add group, single step) looks disabled only so.
            b.PictureDisabled = GreyedBitmap(b.PictureNormal);
            break;
        }
        case K::Combo:
            // The batch options' boxes chose theirs as they were set up (BuildControls); the saved
            // settings may have changed it since.
            if (s.parent != kOptionsPanel) static_cast<rg_VarnixZuGeKuang1&>(control).SelectIndex(0);
            break;
        case K::TabSelector: {
            // The page area below the strip, made now so that the shown type's page has its
            // place before the grid's first layout; the grid moves it on every layout.
            const int32_t strip = int32_t(typeTabs.RowHeight * f);
            pageArea.ControlCreate(typeTabs, 1, strip, std::max(0, r.width - 2), std::max(0, r.height - strip - 1),
                                   0xFFFF);
            break;
        }
        case K::CodeEdit: {
            auto& e = static_cast<rg_VarnixHuoHuaBianJiKuang1&>(control);
            e.CodeEditSetWrapMode(2);
            if (s.id == kSourceBox) e.CodeEditSetText(kSampleSourceText);
            e.CodeEditAcceptFiles(true);
            break;
        }
        default:
            break;
    }
}

// ---- layout -----------------------------------------------------------------------------------------

bool rg_ZhuChuangKouLei::HasWindowSizeChanged() {
    QWidget* w = Window();
    const QSize outer = w ? w->frameGeometry().size() : QSize(0, 0);
    const Text size = IntToText(outer.width()) + u"x" + IntToText(outer.height());
    if (size == lastOuterSize_) return false;
    lastOuterSize_ = size;
    return true;
}

QSize rg_ZhuChuangKouLei::LayOutScroller() {
    return LayOutDesignScroller(Window(), scroller_, contentArea_, QSize(DesignWidth(), DesignHeight()));
}

void rg_ZhuChuangKouLei::OnResize() {
    QWidget* w = Window();
    if (!w || w->width() == 0 || w->height() == 0) return;
    // The scroll area follows every change of the client: once the window manager has framed the
    // window, the outer size can stay what it was while the client shrinks by the frame.
    const QSize content = LayOutScroller();
    if (!HasWindowSizeChanged()) return;
    const auto layout = ComputeMainLayout(content.width(), content.height(), DpiFactor());
    // The batch controls (filter, batch and preview button) scale together as the layout computes.
    for (const auto& [id, r] : layout)
        if (Control* c = ControlById(id)) c->ControlMove(r.left, r.top, r.width, r.height);
    // The preview titles end before the boxes and icons over the labels' right ends.
    const auto clearOf = [&](int32_t label, int32_t firstOver) {
        const auto l = layout.find(label), o = layout.find(firstOver);
        if (l == layout.end() || o == layout.end()) return 0;
        return std::max(0, l->second.left + l->second.width - o->second.left + ScaleDesignValue(4));
    };
    sourceLabel.SetTextRightMargin(clearOf(kSourceLabel, kWordWrap));
    resultLabel.SetTextRightMargin(clearOf(kResultLabel, kCopy));
}

void rg_ZhuChuangKouLei::FitToScreen() {
    // Now that the frame is known: the whole window within the available area of its screen.
    QWidget* w = Window();
    if (!w || !w->isVisible() || w->isMaximized() || w->isMinimized()) return;
    std::vector<QRect> screens;
    for (QScreen* s : QGuiApplication::screens()) screens.push_back(AvailableArea(s));
    const QRect outer = w->frameGeometry();
    const QRect placed = PlaceOnAScreen(outer, screens, AvailableArea(QGuiApplication::primaryScreen()));
    if (placed == outer) return;
    const QSize frame = outer.size() - w->geometry().size();
    w->move(placed.topLeft());
    w->resize(placed.size() - frame);
}

void rg_ZhuChuangKouLei::LayOutTypePage() {
    if (!pageArea.HasWindow()) return;
    pageHost.SetPageArea(pageArea.Window());
    pageHost.SetShownFunctionType(pageHost.ShownFunctionType());
}

void rg_ZhuChuangKouLei::ApplyWrapMode() {
    const int32_t mode = wordWrapBox.Checked ? 2 : 0;
    sourceBox.CodeEditSetWrapMode(mode);
    resultBox.CodeEditSetWrapMode(mode);
}

void rg_ZhuChuangKouLei::UpdateWrapTip() {
    // A box whose text is too long to wrap quickly shows it unwrapped; the box's tip says so while
    // it lasts (the choice itself stays, and is saved).
    Text tip = FindMainControl(main_id::kWordWrap)->toolTip;
    Text which;
    if (sourceBox.CodeEditWrapSuspended()) which = u"原文";
    if (resultBox.CodeEditWrapSuspended()) which += which.empty() ? u"结果" : u"和结果";
    if (!which.empty())
        tip = u"预览" + which + u"超过 " + IntToText(int64_t(CodeEditBox::kWrapLimitBytes >> 20)) +
              u" MB，自动换行会让窗口卡顿，已暂时不换行显示；文本变短后恢复自动换行。\r\n" + tip;
    wordWrapBox.SetToolTip(tip);
}

// ---- events -----------------------------------------------------------------------------------------

void rg_ZhuChuangKouLei::BindEvents() {
    Created.Bind(eventTarget_, [this](LayoutContainer&) { return OnCreated(); });
    Resized.Bind(eventTarget_, [this](LayoutContainer&, int32_t, int32_t) {
        OnResize();
        return 0;
    });
    CloseRequest.Bind(eventTarget_, [this](Form&) { return OnClose(); });
    batchOptionsPanel.MouseMove.Bind(eventTarget_, [this](Control& c, int32_t x, int32_t y, int32_t) {
        return ForwardBatchOptionsEvent(c, x, y);
    });
    toolStrip.MouseMove.Bind(eventTarget_, [this](Control& c, int32_t x, int32_t y, int32_t) {
        return ForwardBatchOptionsEvent(c, x, y);
    });
    for (rg_VarnixAnNiu1* b : {static_cast<rg_VarnixAnNiu1*>(&fixLineBreaksBox), static_cast<rg_VarnixAnNiu1*>(&recursiveBox),
                               static_cast<rg_VarnixAnNiu1*>(&newLocationBox), static_cast<rg_VarnixAnNiu1*>(&deleteSourceBox),
                               static_cast<rg_VarnixAnNiu1*>(&noBackupBox), static_cast<rg_VarnixAnNiu1*>(&wordWrapBox),
                               static_cast<rg_VarnixAnNiu1*>(&focusGroupBox), static_cast<rg_VarnixAnNiu1*>(&functionGroupBox),
                               static_cast<rg_VarnixAnNiu1*>(&currentFunctionBox)})
        b->Clicked.Bind(eventTarget_, [this](rg_VarnixAnNiu1& sender) { return OnToggleClick(sender); });
    const int32_t commandIds[] = {kPaste, kCopy, kBatch, kPreview, kQuickImport, kQuickExport, kImport,
                                  kCopyEntries, kExport, kAdd, kMoveUp, kModify, kDelete, kMoveDown,
                                  kAddGroup, kPasteEntries, kSingleStep};
    for (int32_t id : commandIds)
        ButtonById(id)->Clicked.Bind(eventTarget_, [this](rg_VarnixAnNiu1& sender) { return OnCommandClick(sender, 0); });
    const int32_t everyId[] = {kFixLineBreaks, kRecursive, kNewLocation, kDeleteSource, kNoBackup, kPaste,
                               kWordWrap, kCopy, kBatch, kPreview, kQuickImport, kQuickExport, kImport,
                               kFocusGroup, kFunctionGroup, kCopyEntries, kExport, kAdd, kMoveUp, kModify,
                               kDelete, kMoveDown, kAddGroup, kPasteEntries, kCurrentFunction, kSingleStep};
    for (int32_t id : everyId) {
        rg_VarnixAnNiu1* b = ButtonById(id);
        b->RightClicked.Bind(eventTarget_, [this](rg_VarnixAnNiu1& sender) { return OnCommandRightClick(sender); });
        b->MouseEntered.Bind(eventTarget_, [this](rg_VarnixAnNiu1& sender) { return ShowBatchOptions(sender); });
        b->MouseLeft.Bind(eventTarget_, [this](rg_VarnixAnNiu1& sender) { return HideBatchOptions(sender); });
    }
    typeTabs.CellSelected.Bind(eventTarget_, [this](rg_VarnixXuanZeGa3&, int32_t index) {
        if (index >= 0 && index != ShownFunctionType()) SetShownFunctionType(index);
        return 0;
    });
    pageArea.Resized.Bind(eventTarget_, [this](LayoutContainer&, int32_t, int32_t) {
        LayOutTypePage();
        return 0;
    });
    for (rg_VarnixHuoHuaBianJiKuang1* e : {&resultBox, &sourceBox}) {
        e->FilesDropped.Bind(eventTarget_, [this](CodeEditBox& sender, const TextArray& paths) {
            return OnSourceBoxFilesDropped(&sender == &sourceBox, paths);
        });
        e->WrapSuspendedChanged.Bind(eventTarget_, [this](CodeEditBox&) {
            UpdateWrapTip();
            return 0;
        });
        // A preview box takes no more than an article may hold.
        e->CodeEditSetLengthLimit(ArticleUnitLimit());
        e->TextRefused.Bind(eventTarget_, [this](CodeEditBox&, int64_t units, int64_t bytes) {
            (void)FitsPreviewBox(units, bytes);
            return 0;
        });
        e->TextPasted.Bind(eventTarget_, [this](CodeEditBox& sender, int64_t units) {
            if (&sender == &sourceBox) OnSourceTextPasted(units);
            return 0;
        });
    }
    BindTreeEvents();
    for (rg_VarnixBiaoQian13* l : {&resultLabel, &sourceLabel})
        l->ConnectClicked(eventTarget_, [this](rg_VarnixBiaoQian13& sender, int32_t, int32_t) {
            return EditPreviewTitle(sender);
        });
    bannerStrip.toolChosen.Bind(eventTarget_, [this](rg_VarnixPinPaiHengFuLei1&, int32_t index) {
        return OnBannerToolButton(index);
    });
    for (ToolWindow* w : {static_cast<ToolWindow*>(&keywordCombinationWindow), static_cast<ToolWindow*>(&lineFilterWindow),
                          static_cast<ToolWindow*>(&templateSynthesisWindow)})
        w->runEnded = [this] { CloseWhenRunEnds(); };
}

void rg_ZhuChuangKouLei::BindTreeEvents() {
    using Box = rg_VarnixShuXingKuang;
    // Cause 0: the program selected the row; mouse and keys are the user's.
    groupTree.SelectionChanged.Bind(eventTarget_, [this](TreeBoxData&, int32_t row, int32_t cause, int32_t) {
        return groupEditor.OnTreeRowSelected(row, cause != 0 ? 1 : 0);
    });
    groupTree.CheckChanged.Bind(eventTarget_, [this](Box&, int32_t row) {
        // During a run the group stays as the run found it: the click is taken back (during a batch,
        // which lasts, with the notice that says why).
        // So it is while the tree is greyed out for the one-function run mode, with a notice then too.
        if (AnyRunActive() || TreeLocked()) {
            rg_PaiBanGongNeng* entry = entryList.At(groupEditor.TreeRowToEntryIndex(row));
            if (entry && TreeRowTag(row) == 0) SetTreeRowChecked(row, entry->enabled != 0, true);
            SayTreeRefused();
            return 0;
        }
        return groupEditor.OnTreeRowChecked(row);
    });
    // During a run, or while the tree is greyed out, the group keeps its names: no row opens for
    // editing, and an edit opened before leaves the row as it was.
    groupTree.EditStarting.Bind(eventTarget_, [this](Box&, int32_t, Text&) {
        if (!AnyRunActive() && !TreeLocked()) return 0;
        SayTreeRefused();
        return 1;
    });
    groupTree.RowEdited.Bind(eventTarget_, [this](Box&, int32_t row, const Text&, const Text& edited) {
        // The handler decides the text the row shows; the tree stores none of its own.
        if (AnyRunActive() || TreeLocked()) return 1;
        Text text = edited;
        groupEditor.OnTreeRowRenamed(row, text);
        groupTreeNodes.SetNodeTextAndStates(row, &text, -1, 255);
        return 1;
    });
    groupTree.RowColour.Bind(eventTarget_, [this](Box&, int32_t row, int32_t colour) {
        return groupEditor.GetTreeRowColour(row, colour);
    });
    groupTree.RowText.Bind(eventTarget_, [this](Box&, int32_t row, Text& text) {
        return groupEditor.GetReuseMarker(row, text);
    });
    groupTree.RightClicked.Bind(eventTarget_, [this](Box&) { return groupEditor.OnTreeRowRightClick(); });
    // Delete on its own does what the 删除 button does, while that button can be used.
    groupTree.KeyDown.Bind(eventTarget_, [this](Box&, int32_t key, int32_t modifiers) {
        constexpr int32_t kKeyDelete = 0x2E;
        if (key != kKeyDelete || modifiers != 0) return 0;
        if (AnyRunActive() || TreeLocked()) SayTreeRefused();
        if (deleteButton.State == rg_VarnixAnNiu1::kDisabled) return 0;
        RunGroupCommand(kDelete, 0);
        return 1;
    });
}

void rg_ZhuChuangKouLei::SayTreeRefused() {
    // At the pointer, over the row clicked (the tree is tall); a preview's refusal passes quickly.
    if (batch.State() != BatchState::Idle)
        SayRefusedDuringBatch();
    else if (TreeLocked())
        ShowNotice(kTreeLockedNotice);
}

bool rg_ZhuChuangKouLei::TreeLocked() const {
    return currentFunctionBox.Checked != 0;
}

int rg_ZhuChuangKouLei::OnCreated() {
    MainWindowPointer() = this;
    SetTitleTipMainWindow(this);
    SaveOrLoadUiState(0, 0);
    dropReceiver.EnableDrop(batchButton.Window());
    windowReady = 1;
    return 0;
}

int rg_ZhuChuangKouLei::OnToggleClick(rg_VarnixAnNiu1& sender) {
    if (&sender == &wordWrapBox) {
        ApplyWrapMode();
    } else if (&sender == &newLocationBox) {
        deleteSourceBox.State = newLocationBox.Checked ? rg_VarnixAnNiu1::kNormal : rg_VarnixAnNiu1::kDisabled;
        deleteSourceBox.Redraw();
    } else if (&sender == &functionGroupBox) {
        SetRunMode(1);
    } else if (&sender == &focusGroupBox) {
        SetRunMode(2);
    } else if (&sender == &currentFunctionBox) {
        SetRunMode(0);
    }
    return 0;
}

void rg_ZhuChuangKouLei::SetRunMode(int32_t mode) {
    if (mode >= 0) {
        currentFunctionBox.SetChecked(mode == 0);
        functionGroupBox.SetChecked(mode == 1);
        focusGroupBox.SetChecked(mode == 2);
    }
    UpdateRunGuardStates();
}

void rg_ZhuChuangKouLei::UpdateRunGuardStates() {
    const bool current = currentFunctionBox.Checked != 0;
    const bool running = AnyRunActive();
    // With the focus group run, the rows of the selected group stand out.
    const int32_t colourMode = focusGroupBox.Checked ? 2 : 0;
    if (groupTree.ColourMode != colourMode) {
        groupTree.ColourMode = colourMode;
        if (groupTree.HasWindow()) groupTree.Redraw(-1);
    }
    // With one function run, the group is not used: the tree looks disabled.
    if (groupTree.DisabledLook != int32_t(current)) {
        groupTree.DisabledLook = current;
        if (groupTree.HasWindow()) groupTree.Redraw(-1);
    }
    for (int32_t id : GroupCommandIds()) {
        rg_VarnixAnNiu1* b = ButtonById(id);
        // While a run is active, the group stays as the run found it and no second run starts.
        const bool off = current || (running && id != kCopyEntries && id != kExport && id != kQuickExport);
        const int32_t state = off ? rg_VarnixAnNiu1::kDisabled : rg_VarnixAnNiu1::kNormal;
        if (b->State != state && (b->State == rg_VarnixAnNiu1::kDisabled || off)) {
            b->State = state;
            b->Redraw();
        }
    }
    const int32_t previewState = running ? rg_VarnixAnNiu1::kDisabled : rg_VarnixAnNiu1::kNormal;
    if (previewButton.State != previewState &&
        (previewButton.State == rg_VarnixAnNiu1::kDisabled || running)) {
        previewButton.State = previewState;
        previewButton.Redraw();
    }
}

namespace {

// Hands the wheel turned over the batch options panel, or over any of its controls, to the panel.
class BatchOptionsWheel : public QObject {
  public:
    BatchOptionsWheel(QObject* parent, std::function<bool(int)> scroll) : QObject(parent), scroll_(std::move(scroll)) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        return scroll_(static_cast<QWheelEvent*>(event)->angleDelta().y());
    }

  private:
    std::function<bool(int)> scroll_;
};

}  // namespace

QRect rg_ZhuChuangKouLei::BatchOptionsRoom() const {
    // What of the content area shows: the scroll area's viewport, within the screen's free area.
    if (!contentArea_ || !scroller_) return QRect();
    QWidget* viewport = scroller_->viewport();
    QRect room(contentArea_->mapFrom(viewport, QPoint(0, 0)), viewport->size());
    const QRect screen = AvailableScreenArea(Window());
    if (!screen.isEmpty()) room &= QRect(contentArea_->mapFromGlobal(screen.topLeft()), screen.size());
    return room;
}

int rg_ZhuChuangKouLei::ShowBatchOptions(rg_VarnixAnNiu1& sender) {
    if (&sender != &batchButton) return 0;
    BuildBatchOptions();
    QWidget* button = batchButton.Window();
    QWidget* panel = batchOptionsPanel.Window();
    if (button && panel) {
        if (!batchOptionsWheel_) {
            batchOptionsWheel_ = new BatchOptionsWheel(panel, [this](int delta) { return ScrollBatchOptions(delta); });
            panel->installEventFilter(batchOptionsWheel_);
            for (QWidget* w : panel->findChildren<QWidget*>())
                if (!w->isWindow()) w->installEventFilter(batchOptionsWheel_);  // not a combo's open list
        }
        // Below the button, else above or beside it: wholly where the window shows it on the
        // screen; a panel taller than that is cut to it and scrolls with the wheel.
        ScrollBatchOptions(0, true);
        const QSize full = QSize(ScaleDesignValue(FindMainControl(kOptionsPanel)->width),
                                 ScaleDesignValue(FindMainControl(kOptionsPanel)->height));
        panel->setGeometry(PlaceBesideAnchor(button->geometry(), full, BatchOptionsRoom()));
        panel->show();
        panel->raise();
    } else {
        batchOptionsPanel.ControlSetVisible(true);
    }
    return 0;
}

bool rg_ZhuChuangKouLei::ScrollBatchOptions(int wheelDelta, bool toTop) {
    QWidget* panel = batchOptionsPanel.Window();
    if (!panel) return false;
    const int32_t hidden = std::max(0, ScaleDesignValue(FindMainControl(kOptionsPanel)->height) - panel->height());
    if (!toTop && hidden == 0) return false;
    // A notch of the wheel moves the controls by about one row.
    const int32_t to = toTop ? 0 : std::clamp(batchOptionsScrolled_ - wheelDelta * ScaleDesignValue(38) / 120, 0, hidden);
    if (to != batchOptionsScrolled_) {
        for (QWidget* w : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            w->move(w->x(), w->y() - (to - batchOptionsScrolled_));
        batchOptionsScrolled_ = to;
        panel->update();
    }
    return true;
}

int rg_ZhuChuangKouLei::HideBatchOptions(rg_VarnixAnNiu1& sender) {
    if (&sender != &batchButton || hoverTracker.Tracked) return 0;
    // The pointer went from the button straight onto one of the panel's boxes, whose moves the panel
    // does not see: the panel is followed from here.
    if (QWidget* panel = batchOptionsPanel.Window(); panel && panel->isVisible()) {
        const QPoint at = panel->mapFromGlobal(QCursor::pos());
        if (panel->rect().contains(at)) {
            hoverTracker.TrackMouseEnter(batchOptionsPanel, at.x(), at.y());
            return 0;
        }
    }
    batchOptionsPanel.ControlSetVisible(false);
    return 0;
}

int rg_ZhuChuangKouLei::ForwardBatchOptionsEvent(Control& sender, int32_t x, int32_t y) {
    if (&sender != &batchOptionsPanel) return 0;
    hoverTracker.TrackMouseEnter(batchOptionsPanel, x, y);
    return 0;
}

int rg_ZhuChuangKouLei::OnBatchOptionsMouseLeave() {
    if (batchButton.MouseInside) return 0;
    // A panel combo's open list lies outside the panel: the panel stays while it is open.
    for (rg_VarnixZuGeKuang1* c : {&inputEncodingCombo, &outputEncodingCombo, &bomCombo, &extensionCombo})
        if (c->Open) return 0;
    batchOptionsPanel.ControlSetVisible(false);
    return 0;
}

int rg_ZhuChuangKouLei::OnFilesDroppedOnBatchButton(int32_t count, int32_t index, const Text& path) {
    if (index == 0) {
        droppedFiles_.clear();
        droppedFolders_.clear();
    }
    // A path that cannot be read as a file counts as a folder; walking it finds nothing.
    if (FileExists(path))
        droppedFiles_.push_back(path);
    else
        droppedFolders_.push_back(path);
    if (index + 1 == count && batch.stopRequested.load() == 0) {
        const TextList files = std::move(droppedFiles_), folders = std::move(droppedFolders_);
        droppedFiles_.clear();
        droppedFolders_.clear();
        StartOrStopBatch(files, folders);
    }
    return 0;
}

int rg_ZhuChuangKouLei::OnBannerToolButton(int32_t index) {
    ToolWindow* windows[] = {&keywordCombinationWindow, &lineFilterWindow, &templateSynthesisWindow};
    if (index >= 0 && index < 3) windows[index]->OpenOrRaise();
    return 0;
}

bool rg_ZhuChuangKouLei::HandleWindowEvent(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && !firstActivationSeen_) {
        firstActivationSeen_ = true;
        FitToScreen();
    }
    // The one-time notice waits for the window's first paint: the timer fires once the painted
    // window has gone to the screen, so the notice never shows over an empty frame. A window that is
    // closing by then (the program quit at once) shows none; the notice then waits for the next start.
    if (event->type() == QEvent::Paint && !firstPaintSeen_) {
        firstPaintSeen_ = true;
        QTimer::singleShot(0, Window(), [this] {
            BuildBatchOptions();
            if (!closing_ && Window() && Window()->isVisible()) OnFirstActivated();
            if (!closing_ && Window() && Window()->isVisible()) FillSavedSource();
        });
    }
    return Form::HandleWindowEvent(event);
}
