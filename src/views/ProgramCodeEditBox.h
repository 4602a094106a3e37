// rg_VarnixHuoHuaBianJiKuang1: the program's code edit box on a CodeEditBox, with its fixed look, a
// line number margin that widens with the number of lines, a right-click menu and two events.
#pragma once

#include <initializer_list>

#include "base/ui/Menu.h"
#include "views/CodeEditBox.h"

// A menu-definition text in format 1 or 2 from rows of (level, caption, name, id); an empty caption
// makes a separator. No item has a note, shortcut, checked or disabled state (image -1 in format 2).
struct MenuDefinitionRow {
    int32_t level;
    const char16_t* caption;
    const char16_t* name;
    int32_t id;
};
Text MakeMenuDefinition(int32_t format, std::initializer_list<MenuDefinitionRow> rows);

// The code edit box's right-click menu.
class rg_HuoHuaBianJiKuangYouJianCaiChanLei
    : public Object<rg_HuoHuaBianJiKuangYouJianCaiChanLei, Menu> {
  public:
    static constexpr int32_t kUndo = 8001, kCut = 8002, kCopy = 8003, kPaste = 8004, kDelete = 8005,
                             kSelectAll = 8006, kCopyAll = 8007, kPasteAll = 8008;
    Text GetMenuDefinition() const override;
    ZT_OBJECT(rg_VarnixMingLingJi_ChangYongJiChengLei, rg_HuoHuaBianJiKuangYouJianCaiChanLei)
};

class rg_VarnixHuoHuaBianJiKuang1 : public Object<rg_VarnixHuoHuaBianJiKuang1, CodeEditBox> {
  public:
    rg_VarnixHuoHuaBianJiKuang1();
    rg_VarnixHuoHuaBianJiKuang1(const rg_VarnixHuoHuaBianJiKuang1& other);
    rg_VarnixHuoHuaBianJiKuang1& operator=(const rg_VarnixHuoHuaBianJiKuang1& other);
    ~rg_VarnixHuoHuaBianJiKuang1() override;

    int32_t IntProperty = 0;  // kept, copied and streamed; no meaning of its own
    rg_HuoHuaBianJiKuangYouJianCaiChanLei ContextMenu;
    // Handlers get the box; results are ignored.
    EventBinding<rg_VarnixHuoHuaBianJiKuang1&> TextUpdated;
    EventBinding<rg_VarnixHuoHuaBianJiKuang1&> CaretUpdated;

    void AssignFields(const rg_VarnixHuoHuaBianJiKuang1& other);
    void Destroy();
    // Inserts text at the caret, replacing the selection when there is one.
    void ReplaceSelection(const Text& text);
    void ApplyDefaultStyle();
    void OnUpdateUI(int32_t updated);
    // Sets the menu's item states from the selection, read-only state and clipboard.
    void UpdateMenuStates();
    // Right button down: item states, focus, popup at the cursor + (3, 3). Returns 1 (handled).
    int32_t ShowContextMenu();
    void RunMenuCommand(int32_t id);

    ZT_OBJECT(rg_VarnixMingLingJi_ChangYongJiChengLei, rg_VarnixHuoHuaBianJiKuang1, IntProperty, ContextMenu)

  private:
    void BindOwnEvents();
    EventTargetRef events_;
};
