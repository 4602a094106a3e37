/*
 * Turns the code edit box's editor into a plain wrapping text box, and builds on it a box with a
 * menu of its own. Callers select by UTF-16 units while the editor counts UTF-8 bytes, so those
 * positions are converted before they are sent. A right click refreshes the item states and opens
 * the menu; the chosen id comes back as a MenuCommand event and is run as an editor command or as
 * a selection of the whole text. The menu text comes from the same builder as the code edit box's,
 * with ids counted from 9000.
 */
#include "views/RichEditBox.h"

#include <Qsci/qsciscintillabase.h>

#include <QCursor>
#include <algorithm>

#include "views/ProgramCodeEditBox.h"

using S = QsciScintillaBase;

// ---- RichEditBox ----------------------------------------------------------------------------------

void RichEditBox::OnWindowCreated() {
    // A plain text box: lines wrap at word boundaries and no margin is shown.
    CodeEditSetWrapMode(1);
    // Width 0 hides a margin. Scintilla gives margin 1 a width by default, so it would otherwise
    // leave a blank strip beside the text.
    SendScintilla(S::SCI_SETMARGINWIDTHN, 0, 0);
    SendScintilla(S::SCI_SETMARGINWIDTHN, 1, 0);
    SendScintilla(S::SCI_SETMARGINWIDTHN, 2, 0);
    CodeEditBox::OnWindowCreated();
}

void RichEditBox::RichEditSetText(const Text& text) {
    CodeEditSetText(text);
}

Text RichEditBox::RichEditStreamText(bool selectionOnly) const {
    if (!selectionOnly) return CodeEditGetText();
    return CodeEditGetTextRange(SendScintilla(S::SCI_GETSELECTIONSTART), SendScintilla(S::SCI_GETSELECTIONEND));
}

void RichEditBox::RichEditAppendText(const Text& text) {
    if (!Editor()) return;
    CodeEditAppendText(text);
    SendScintilla(S::SCI_DOCUMENTEND);
}

void RichEditBox::RichEditReplaceSelection(const Text& text) {
    const Utf8Text utf8 = ToUtf8(text);
    // SCI_REPLACESEL inserts at the caret when nothing is selected, so one message serves both
    // cases. The second function tells RunEdit which ranges the edit would touch.
    RunEdit([&] { SendScintillaText(S::SCI_REPLACESEL, 0, utf8.c_str()); }, [this] { return ReachOfSelections(); });
}

void RichEditBox::RichEditSetSelection(int32_t start, int32_t length) {
    if (!Editor()) return;
    // UTF-16 unit positions to the editor's byte positions.
    const Text all = CodeEditGetText();
    const auto bytesBefore = [&all](int32_t units) {
        // Out-of-range positions are pulled to the ends of the text. In "a中b" 2 units are 1 + 3 =
        // 4 bytes, since 中 takes three bytes in UTF-8.
        units = std::clamp<int32_t>(units, 0, int32_t(all.size()));
        return intptr_t(ToUtf8(TextView(all).substr(0, size_t(units))).size());
    };
    const intptr_t anchor = bytesBefore(start);
    // The length counts from the start as given, before clamping: start -2 with length 5 selects
    // the first 3 units.
    const intptr_t caret = length < 0 ? intptr_t(SendScintilla(S::SCI_GETLENGTH)) : bytesBefore(start + length);
    SendScintilla(S::SCI_SETSEL, uintptr_t(anchor), caret);
}

bool RichEditBox::RichEditCanUndo() const {
    return SendScintilla(S::SCI_CANUNDO) != 0;
}

bool RichEditBox::RichEditCanPaste() const {
    return SendScintilla(S::SCI_CANPASTE) != 0;
}

bool RichEditBox::RichEditHasSelection() const {
    return Editor() && SendScintilla(S::SCI_GETSELECTIONEMPTY) == 0;
}

// ---- the rich edit box's menu ---------------------------------------------------------------------

Text rg_ChaoJiBianJiKuangYouJianCaiChanLei::GetMenuDefinition() const {
    return MakeMenuDefinition(1, {{0, u"顶级菜单", u"顶级菜单", 9000},
                                  {1, u"撤销(&U)", u"撤销", kUndo},
                                  {1, u"", u"", 0},
                                  {1, u"剪切(&C)", u"剪切", kCut},
                                  {1, u"复制(&O)", u"复制", kCopy},
                                  {1, u"粘贴(&P)", u"粘贴", kPaste},
                                  {1, u"删除(&D)", u"删除", kDelete},
                                  {1, u"", u"", 0},
                                  {1, u"全选(&A)", u"全选", kSelectAll}});
}

// ---- rg_VarnixChaoJiBianJiKuang1 ---------------------------------------------------------------------

rg_VarnixChaoJiBianJiKuang1::rg_VarnixChaoJiBianJiKuang1() {
    // The copy constructor does not repeat this call; there the font is left to Object(other).
    ControlSetFont(u"微软雅黑, 11, 0, 0, 0, 0, 0");
    BindOwnEvents();
}

rg_VarnixChaoJiBianJiKuang1::rg_VarnixChaoJiBianJiKuang1(const rg_VarnixChaoJiBianJiKuang1& other)
    : Object(other) {
    BindOwnEvents();
}

rg_VarnixChaoJiBianJiKuang1& rg_VarnixChaoJiBianJiKuang1::operator=(const rg_VarnixChaoJiBianJiKuang1& other) {
    Object::operator=(other);
    return *this;
}

rg_VarnixChaoJiBianJiKuang1::~rg_VarnixChaoJiBianJiKuang1() {
    Destroy();
}

void rg_VarnixChaoJiBianJiKuang1::BindOwnEvents() {
    // The built-in popup of the editor never shows: this box's menu takes the right click.
    ContextMenuRequested.Bind(events_, [this](CodeEditBox&, int32_t, int32_t) { return ShowContextMenu(), 1; });
    MenuCommand.Bind(events_, [this](Control&, int32_t id) { return RunMenuCommand(id), 0; });
}

void rg_VarnixChaoJiBianJiKuang1::AssignFields(const rg_VarnixChaoJiBianJiKuang1& other) {
    RichEditBox::operator=(other);
    ContextMenu = other.ContextMenu;
}

void rg_VarnixChaoJiBianJiKuang1::Destroy() {
    if (flags & kBeingDestroyed) return;
    flags |= kBeingDestroyed;
    // Handlers go before the menu, so no menu command reaches this box during the release.
    events_.Detach();
    ContextMenu.MenuRelease();
}

void rg_VarnixChaoJiBianJiKuang1::UpdateMenuStates() {
    using M = rg_ChaoJiBianJiKuangYouJianCaiChanLei;
    const bool selection = RichEditHasSelection();
    const bool writable = !RichEditIsReadOnly();
    ContextMenu.MenuSetItemEnabled(M::kUndo, RichEditCanUndo());
    ContextMenu.MenuSetItemEnabled(M::kCut, selection && writable);
    ContextMenu.MenuSetItemEnabled(M::kCopy, selection);
    ContextMenu.MenuSetItemEnabled(M::kPaste, RichEditCanPaste());
    ContextMenu.MenuSetItemEnabled(M::kDelete, selection && writable);
    ContextMenu.MenuSetItemEnabled(M::kSelectAll, true);
}

int32_t rg_VarnixChaoJiBianJiKuang1::ShowContextMenu() {
    // The 0 returned here does not reach the event: the handler in BindOwnEvents drops it and
    // answers 1 itself.
    if (!Editor()) return 0;
    UpdateMenuStates();
    ControlSetFocus();
    const QPoint at = QCursor::pos();
    ContextMenu.MenuPopup(*this, at.x() + 3, at.y() + 3);
    return 0;
}

void rg_VarnixChaoJiBianJiKuang1::RunMenuCommand(int32_t id) {
    using M = rg_ChaoJiBianJiKuangYouJianCaiChanLei;
    if (!Editor()) return;
    // 9003 (copy) is passed as 3, the same number the code edit box's menu gives for copy. Select
    // all is run below when CodeEditCommand returns false.
    if (CodeEditCommand(id - 9000)) return;
    if (id == M::kSelectAll) RichEditSetSelection(0, -1);
}
