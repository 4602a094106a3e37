// rg_HangChaMianBanLei: the settings page of type 4, line insertion: a text for the head and one for
// the tail of the lines, which lines qualify, and the lists behind the placeholders those texts may
// hold. Most buttons insert a placeholder at the caret of whichever text box last had the focus (the
// insertion target); four buttons keep a list each in their name text, edited through the input box.
#pragma once

#include "base/ui/StandardControls.h"
#include "controls/CaptionLabel.h"
#include "controls/CheckBox.h"
#include "panels/PageFrame.h"

class rg_HangChaMianBanLei : public SettingsPage<rg_HangChaMianBanLei, rg_HangChaGongNeng> {
  public:
    static constexpr int32_t kType = kLineInsertType;
    using Box = rg_VarnixXuanZhongKuang1;
    using Button = rg_VarnixAnNiu1;

    // Members in declaration order, which is also the creation order (ids 101-124).
    Box 关键词每次更换;
    Button 关键词按钮;  // its name: the keyword list
    Button 关键词占位;
    Button 段落标签按钮;
    Button 藏头按钮;  // its name: the acrostic text
    Button 包含输入;  // its name: the contains list
    Button 粘贴行首;
    rg_VarnixBiaoQian13 行首标签;
    EditBox 行首框;
    Button 粘贴行尾;
    rg_VarnixBiaoQian13 行尾标签;
    EditBox 行尾框;
    Button 数字编号, 字母编号, 简体编号, 繁体编号, 罗马编号;
    Box 编号每篇重置;
    Button 藏头占位;
    Box 行包含;
    Button 不含输入;  // its name: the excludes list
    Box 行不含, 仅限非空行, 仅插第一行;
    // The box a placeholder goes into: 0 the line-head box, 1 the line-tail box.
    int32_t insertTarget = 0;

    BindingTable<rg_HangChaGongNeng> Bindings();
    void InitChildren() override;
    void BindEvents() override;
    // The same refresh as a click on each check box, so a loaded page shows what clicks could reach.
    void RefreshAfterLoad() override { RefreshOptionStates(nullptr, 1); }

    // The placeholder buttons (their caption is what they insert).
    std::array<Button*, 7> PlaceholderButtons();
    EditBox& TargetBox() { return insertTarget == 1 ? 行尾框 : 行首框; }

    void OnControlFocused(Control& sender);
    // Enables each 输入 button with its check box; with fromLoad 1 both, else only the sender's.
    void RefreshOptionStates(Control* sender, int32_t fromLoad);
    void OnButtonClicked(Button& sender);

    ZT_OBJECT(, rg_HangChaMianBanLei, 关键词每次更换, 关键词按钮, 关键词占位, 段落标签按钮, 藏头按钮, 包含输入,
              粘贴行首, 行首标签, 行首框, 粘贴行尾, 行尾标签, 行尾框, 数字编号, 字母编号, 简体编号, 繁体编号, 罗马编号,
              编号每篇重置, 藏头占位, 行包含, 不含输入, 行不含, 仅限非空行, 仅插第一行, insertTarget)

  private:
    // Opens the input box on the list a button keeps; 确定 writes it back.
    void EditButtonList(Button& button, const Text& description);
};

// The descriptions the page's input boxes show.
const Text& LineInsertKeywordDescription();
const Text& LineInsertAcrosticDescription();
const Text& LineInsertContainsDescription();
const Text& LineInsertExcludesDescription();
