// The program's code edit box: its look, its margin, its right-click menu and its commands.
#include "views/ProgramCodeEditBox.h"

#include <Qsci/qsciscintillabase.h>

#include <QCursor>
#include <algorithm>

#include "base/core/PlatformHooks.h"
#include "base/ui/Dpi.h"
#include "base/ui/PasteText.h"

// ---- the code edit box's menu ---------------------------------------------------------------------

Text MakeMenuDefinition(int32_t format, std::initializer_list<MenuDefinitionRow> rows) {
    // Appended field by field: a chain of temporaries here makes GCC 12 at -O3 warn falsely.
    Text out = IntToText(format);
    // The line break goes before each field, not after it, so the text opens with the format
    // number and ends without a break. An empty field still takes a line of its own.
    const auto line = [&out](TextView field) {
        out += u'\n';
        out += field;
    };
    for (const MenuDefinitionRow& r : rows) {
        const bool separator = r.caption[0] == 0;
        line(IntToText(r.level));
        line(r.caption);
        line(r.name);
        line(IntToText(r.id));
        for (TextView field : {u"", u"", u"0", u"0"}) line(field);
        line(separator ? u"1" : u"0");
        line(u"0");
        line(u"0");
        // A row is 11 lines in format 1 and 12 in format 2; one more or less would shift the
        // fields of the rows after it. The code edit box's 11 rows in format 2 come to 1 + 11 * 12
        // = 133 lines.
        if (format == 2) line(u"-1");
    }
    return out;
}

Text rg_HuoHuaBianJiKuangYouJianCaiChanLei::GetMenuDefinition() const {
    // The ids are more than labels: RunMenuCommand subtracts 8000, the id of the top row, and
    // hands the rest on as an editor command number. The order of the rows is free to differ from
    // that of the ids.
    return MakeMenuDefinition(2, {{0, u"顶级菜单", u"顶级菜单", 8000},
                                  {1, u"复制(&O)", u"复制", kCopy},
                                  {1, u"粘贴(&P)", u"粘贴", kPaste},
                                  {1, u"", u"", 0},
                                  {1, u"剪切(&C)", u"剪切", kCut},
                                  {1, u"删除(&D)", u"删除", kDelete},
                                  {1, u"撤销(&U)", u"撤销", kUndo},
                                  {1, u"全选(&A)", u"全选", kSelectAll},
                                  {1, u"", u"", 0},
                                  {1, u"复制全部", u"复制全部", kCopyAll},
                                  {1, u"粘贴全部", u"粘贴全部", kPasteAll}});
}

// ---- rg_VarnixHuoHuaBianJiKuang1 ---------------------------------------------------------------------

rg_VarnixHuoHuaBianJiKuang1::rg_VarnixHuoHuaBianJiKuang1() {
    BindOwnEvents();
}

rg_VarnixHuoHuaBianJiKuang1::rg_VarnixHuoHuaBianJiKuang1(const rg_VarnixHuoHuaBianJiKuang1& other)
    : Object(other) {
    // The handlers capture this, so a copy binds its own; those of other would act on other.
    BindOwnEvents();
}

rg_VarnixHuoHuaBianJiKuang1& rg_VarnixHuoHuaBianJiKuang1::operator=(const rg_VarnixHuoHuaBianJiKuang1& other) {
    Object::operator=(other);
    return *this;
}

rg_VarnixHuoHuaBianJiKuang1::~rg_VarnixHuoHuaBianJiKuang1() {
    Destroy();
}

void rg_VarnixHuoHuaBianJiKuang1::BindOwnEvents() {
    ContextMenuRequested.Bind(events_, [this](CodeEditBox&, int32_t, int32_t) { return ShowContextMenu(); });
    UpdateUI.Bind(events_, [this](CodeEditBox&, int32_t updated) { return OnUpdateUI(updated), 0; });
    // The style waits for the editor, since ApplyDefaultStyle does nothing without one.
    EditorCreated.Bind(events_, [this](CodeEditBox&) { return ApplyDefaultStyle(), 0; });
    MenuCommand.Bind(events_, [this](Control&, int32_t id) { return RunMenuCommand(id), 0; });
}

void rg_VarnixHuoHuaBianJiKuang1::AssignFields(const rg_VarnixHuoHuaBianJiKuang1& other) {
    // The base part goes first, then the fields of this class. TextUpdated, CaretUpdated and
    // events_ are not assigned here, so listeners are not carried over by this method.
    CodeEditBox::operator=(other);
    IntProperty = other.IntProperty;
    ContextMenu = other.ContextMenu;
}

void rg_VarnixHuoHuaBianJiKuang1::Destroy() {
    // The flag makes a second call return at once, such as the destructor's after an explicit
    // Destroy.
    if (flags & kBeingDestroyed) return;
    flags |= kBeingDestroyed;
    // Detached first, so that no handler bound in BindOwnEvents runs while the menu is released.
    events_.Detach();
    TextUpdated.Unbind();
    CaretUpdated.Unbind();
    ContextMenu.MenuRelease();
}

void rg_VarnixHuoHuaBianJiKuang1::ReplaceSelection(const Text& text) {
    if (!Editor()) return;
    const Utf8Text utf8 = ToUtf8(text);
    // Both ends are read once, before the edit, so that the edit and its reach below take the same
    // branch. The start is the lower position whichever way the selection was dragged, so start <
    // end means there is text to replace.
    const intptr_t start = SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    const intptr_t end = SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
    // A text with a line shown in part takes it where it reaches no hidden rest.
    RunEdit(
        [&] {
            if (start < end)
                SendScintillaText(QsciScintillaBase::SCI_REPLACESEL, 0, utf8.c_str());
            else
                SendScintillaText(QsciScintillaBase::SCI_INSERTTEXT, uintptr_t(CodeEditCaret()), utf8.c_str());
        },
        [&] {
            // A selection is replaced (all of them), else the text goes in at the caret.
            if (start < end) return ReachOfSelections();
            Reach at;
            at.ranges.emplace_back(CodeEditCaret(), CodeEditCaret());
            return at;
        });
}

void rg_VarnixHuoHuaBianJiKuang1::ApplyDefaultStyle() {
    using S = QsciScintillaBase;
    if (!Editor()) return;
    SendScintilla(S::SCI_SETMARGINTYPEN, 1, S::SC_MARGIN_NUMBER);
    // Scintilla colours are in blue-green-red order: 0x00FFFF below is yellow and 0xC06000 is a
    // blue with some green.
    SendScintilla(S::SCI_SETMARGINBACKN, 1, 0x808080);
    SendScintilla(S::SCI_SETMARGINMASKN, 1, 1);
    SendScintilla(S::SCI_STYLESETBACK, S::STYLE_LINENUMBER, 0x808080);
    SendScintilla(S::SCI_STYLESETFORE, S::STYLE_LINENUMBER, 0x00FFFF);
    CodeEditSetStyleFont(S::STYLE_LINENUMBER, u"微软雅黑");
    SendScintilla(S::SCI_STYLESETSIZE, S::STYLE_LINENUMBER, 11);
    // No SCI_STYLECLEARALL follows, so this face does not spread to the other styles; that call
    // would also overwrite the line number style set above.
    CodeEditSetStyleFont(S::STYLE_DEFAULT, u"微软雅黑");
    SendScintilla(S::SCI_STYLESETSIZE, S::STYLE_DEFAULT, 11);
    // Text without a lexer is drawn in style 0: it takes the same face and size.
    CodeEditSetStyleFont(0, u"微软雅黑");
    SendScintilla(S::SCI_STYLESETSIZE, 0, 11);
    SendScintilla(S::SCI_SETCARETLINEVISIBLE, 1);
    SendScintilla(S::SCI_SETCARETLINEBACK, 0xECECEC);
    SendScintilla(S::SCI_SETCARETLINEVISIBLEALWAYS, 1);
    SendScintilla(S::SCI_SETSELFORE, 1, 0xECECEC);
    SendScintilla(S::SCI_SETSELBACK, 1, 0xC06000);
    SendScintilla(S::SCI_SETSCROLLWIDTHTRACKING, 1);
    const auto clear = [this](int key, int modifiers) {
        // Scintilla takes the modifiers in the upper 16 bits: Ctrl is 2, so Ctrl+S is 83 + 2 *
        // 65536 = 131155. A cleared combination no longer runs a command of the editor.
        SendScintilla(S::SCI_CLEARCMDKEY, uintptr_t(key + modifiers * 65536));
    };
    for (int key : {'S', 'N'}) {
        clear(key, S::SCMOD_CTRL);
        clear(key, S::SCMOD_CTRL | S::SCMOD_SHIFT);
    }
    for (int key : {'F', 'H', 'G'}) clear(key, S::SCMOD_CTRL);
}

void rg_VarnixHuoHuaBianJiKuang1::OnUpdateUI(int32_t updated) {
    // The value is a set of bits: 1 content, 2 selection, 4 vertical scroll, 8 horizontal scroll.
    // Just the exact single values are sorted out here; a mix such as 3 goes on to the full update
    // and fires both events.
    if (updated == 2) {
        CaretUpdated.Fire(*this);
        return;
    }
    if (updated == 4 || updated == 8) return;
    const double f = std::max(1.0, DpiFactor());
    int64_t lines = std::max<int64_t>(1, SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT));
    int32_t digits = 0;
    // Counts decimal digits; the floor of one line gives at least one. 120 lines have 3 digits, so
    // at a factor of 1 the margin is 3 * 9 + 5 = 32 pixels, and at 1.5 it is 3 * 13 + 7 = 46.
    for (; lines > 0; lines /= 10) ++digits;
    SendScintilla(QsciScintillaBase::SCI_SETMARGINWIDTHN, 1, digits * int32_t(9 * f) + int32_t(5 * f));
    TextUpdated.Fire(*this);
    CaretUpdated.Fire(*this);
}

void rg_VarnixHuoHuaBianJiKuang1::UpdateMenuStates() {
    using S = QsciScintillaBase;
    const bool selection = Editor() && SendScintilla(S::SCI_GETSELECTIONEMPTY) == 0;
    // A text with a line shown in part takes a cut or a delete of the whole text only.
    const bool writable =
        CodeEditTakesEdit(SendScintilla(S::SCI_GETSELECTIONSTART), SendScintilla(S::SCI_GETSELECTIONEND));
    // Whether the clipboard offers text, without fetching a text that may be large (a holder that
    // keeps the answer waiting gets a note with 取消).
    const bool clipboardHasText = ClipboardOffersText(Editor());
    // Undo and select all are offered whatever the state. Copy all and paste all are not set here.
    ContextMenu.MenuSetItemEnabled(rg_HuoHuaBianJiKuangYouJianCaiChanLei::kUndo, true);
    ContextMenu.MenuSetItemEnabled(rg_HuoHuaBianJiKuangYouJianCaiChanLei::kCut, selection && writable);
    ContextMenu.MenuSetItemEnabled(rg_HuoHuaBianJiKuangYouJianCaiChanLei::kCopy, selection);
    ContextMenu.MenuSetItemEnabled(rg_HuoHuaBianJiKuangYouJianCaiChanLei::kPaste, clipboardHasText);
    ContextMenu.MenuSetItemEnabled(rg_HuoHuaBianJiKuangYouJianCaiChanLei::kDelete, selection && writable);
    ContextMenu.MenuSetItemEnabled(rg_HuoHuaBianJiKuangYouJianCaiChanLei::kSelectAll, true);
}

int32_t rg_VarnixHuoHuaBianJiKuang1::ShowContextMenu() {
    if (!Editor()) return 1;
    UpdateMenuStates();
    ControlSetFocus();
    const QPoint at = QCursor::pos();
    // The chosen command comes back through MenuCommand.
    ContextMenu.MenuPopup(*this, at.x() + 3, at.y() + 3);
    return 1;
}

void rg_VarnixHuoHuaBianJiKuang1::RunMenuCommand(int32_t id) {
    using S = QsciScintillaBase;
    using M = rg_HuoHuaBianJiKuangYouJianCaiChanLei;
    if (!Editor()) return;
    // The shared commands come first: 8003 (copy) is passed as 3. The cases below are reached when
    // CodeEditCommand returns false.
    if (CodeEditCommand(id - 8000)) return;
    switch (id) {
        case M::kSelectAll:
            CodeEditWhenIdle([this] { SendScintilla(S::SCI_SELECTALL); });
            break;
        case M::kCopyAll:
            CodeEditCopyAll();
            break;
        case M::kPasteAll:
            PasteFromClipboard(true);
            break;
        default:
            break;
    }
}
