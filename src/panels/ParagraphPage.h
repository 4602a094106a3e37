// rg_DuanLaMianBanLei: the settings page of type 5, paragraphs: line deletions (by line number, by
// words a line holds or lacks, by length, by cutting characters off both ends), paragraph excerpts,
// shuffling, deleting the last or a given paragraph, and deleting and re-adding paragraph numbers in a
// numbering format. Each operation's check box enables its own controls. The numbering format has no
// box: the page keeps it as the name text of its 输入 button, edited through the input box.
#pragma once

#include "base/ui/StandardControls.h"
#include "controls/CheckBox.h"
#include "controls/ComboBox.h"
#include "panels/PageFrame.h"

class rg_DuanLaMianBanLei : public SettingsPage<rg_DuanLaMianBanLei, rg_DuanLaGongNeng> {
  public:
    static constexpr int32_t kType = kParagraphType;
    using Box = rg_VarnixXuanZhongKuang1;
    using Button = rg_VarnixAnNiu1;
    using Combo = rg_VarnixZuGeKuang1;

    // Members in declaration order, which is also the creation order (ids 101-140).
    CheckBox 每篇序号归零, 删行头空;
    EditBox 打乱符号框;
    Box 按符号打乱;
    Label 分隔线;
    Button 序号格式按钮;  // its name: the numbering format
    EditBox 指定段落框;
    Box 删除最后段落;
    Button 包含编辑按钮;  // its name: the editor's result while it is open
    EditBox 行号框;
    Box 删除行行号;
    EditBox 行包含框;
    Box 删除行包含;
    Button 不含编辑按钮;  // its name: the editor's result while it is open
    EditBox 行不含框, 行字数框;
    Combo 行字数大小;
    Box 按段落打乱;
    Label 范围连字符;
    EditBox 段落数1框;
    RadioButton 按段落数;
    EditBox 比例框, 段落数2框;
    Combo 摘取位置;
    RadioButton 按比例;
    Box 删除指定段落;
    CheckBox 重新添加序号, 定义序号格式, 添加缩进;
    Box 删除段落序号;
    EditBox 左边删除数框, 右边删除数框;
    CheckBox 空行不计数, 忽略首尾空;
    Combo 忽略标签, 归零标签;
    Box 删除行不含, 删除行字数, 删除行左右, 摘取段落;

    BindingTable<rg_DuanLaGongNeng> Bindings();
    void InitChildren() override;
    void BindEvents() override;
    // The same refresh as a click on each check box, so a loaded page shows what clicks could reach.
    void RefreshAfterLoad() override { RefreshOptionStates(nullptr, 1); }

    // Enables the controls of each operation with its check box: with fromLoad 1 every row of the
    // table, else only the sender's.
    void RefreshOptionStates(Control* sender, int32_t fromLoad);
    // The two numbering options that also hang on 重新添加序号 and 定义序号格式.
    void RefreshDependentOptions(Control* sender, int32_t fromLoad);
    void OnButtonClicked(Button& sender);

    ZT_OBJECT(, rg_DuanLaMianBanLei, 每篇序号归零, 删行头空, 打乱符号框, 按符号打乱, 分隔线, 序号格式按钮, 指定段落框,
              删除最后段落, 包含编辑按钮, 行号框, 删除行行号, 行包含框, 删除行包含, 不含编辑按钮, 行不含框, 行字数框,
              行字数大小, 按段落打乱, 范围连字符, 段落数1框, 按段落数, 比例框, 段落数2框, 摘取位置, 按比例, 删除指定段落,
              重新添加序号, 定义序号格式, 添加缩进, 删除段落序号, 左边删除数框, 右边删除数框, 空行不计数, 忽略首尾空,
              忽略标签, 归零标签, 删除行不含, 删除行字数, 删除行左右, 摘取段落)

  private:
    // Edits a keyword box through the input box, with the button's name as the scratch result.
    void EditKeywordBox(Button& button, EditBox& box, const Text& description, const Text& caption);
};

// The descriptions of the page's three editors.
const Text& ParagraphContainsDescription();
const Text& ParagraphExcludesDescription();
const Text& ParagraphNumberFormatDescription();
