// RichEditBox: a multi-line text box that wraps its lines, built on the code edit box's editor (no
// margins, no number column); rg_VarnixChaoJiBianJiKuang1: the program's rich edit box on top of it,
// with a fixed font and a right-click menu of six editing commands. Texts keep their line breaks as
// given; typed and pasted line breaks are CR LF.
#pragma once

#include <cstdint>

#include "base/core/Events.h"
#include "base/ui/Menu.h"
#include "views/CodeEditBox.h"

class RichEditBox : public Object<RichEditBox, CodeEditBox> {
  public:
    RichEditBox() = default;
    RichEditBox(const RichEditBox& other) = default;
    RichEditBox& operator=(const RichEditBox& other) = default;

    void RichEditSetText(const Text& text);
    // The whole text, or the selection only.
    Text RichEditStreamText(bool selectionOnly = false) const;
    // Appends text at the end and moves the caret there.
    void RichEditAppendText(const Text& text);
    // Replaces the selection with text (typed in at the caret when nothing is selected); a text with
    // a line shown in part takes it only in place of the whole text, else refuses it with a notice.
    void RichEditReplaceSelection(const Text& text);
    void RichEditSetReadOnly(bool readOnly) { CodeEditSetReadOnly(readOnly); }
    bool RichEditIsReadOnly() const { return CodeEditIsReadOnly(); }
    // Selects length characters from start (-1: to the end). Positions count UTF-16 units.
    void RichEditSetSelection(int32_t start, int32_t length);
    bool RichEditCanUndo() const;
    bool RichEditCanPaste() const;
    bool RichEditHasSelection() const;

    ZT_OBJECT(, RichEditBox)

  protected:
    void OnWindowCreated() override;
};

// The rich edit box's right-click menu.
class rg_ChaoJiBianJiKuangYouJianCaiChanLei : public Object<rg_ChaoJiBianJiKuangYouJianCaiChanLei, Menu> {
  public:
    static constexpr int32_t kUndo = 9001, kCut = 9002, kCopy = 9003, kPaste = 9004, kDelete = 9005,
                             kSelectAll = 9006;
    Text GetMenuDefinition() const override;
    ZT_OBJECT(rg_VarnixMingLingJi_ChangYongJiChengLei, rg_ChaoJiBianJiKuangYouJianCaiChanLei)
};

class rg_VarnixChaoJiBianJiKuang1 : public Object<rg_VarnixChaoJiBianJiKuang1, RichEditBox> {
  public:
    rg_VarnixChaoJiBianJiKuang1();
    rg_VarnixChaoJiBianJiKuang1(const rg_VarnixChaoJiBianJiKuang1& other);
    rg_VarnixChaoJiBianJiKuang1& operator=(const rg_VarnixChaoJiBianJiKuang1& other);
    ~rg_VarnixChaoJiBianJiKuang1() override;

    rg_ChaoJiBianJiKuangYouJianCaiChanLei ContextMenu;

    void AssignFields(const rg_VarnixChaoJiBianJiKuang1& other);
    void Destroy();
    void UpdateMenuStates();
    // Right button down: item states, focus, popup at the cursor + (3, 3). Returns 0 (not handled).
    int32_t ShowContextMenu();
    void RunMenuCommand(int32_t id);

    ZT_OBJECT(rg_VarnixMingLingJi_ChangYongJiChengLei, rg_VarnixChaoJiBianJiKuang1, ContextMenu)

  private:
    void BindOwnEvents();
    EventTargetRef events_;
};
