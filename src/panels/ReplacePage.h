// rg_TiHuanMianBanLei: the settings page of type 0, replace: the search and replace texts in two code
// edit boxes, the engine among ten option boxes, and the options of the chosen engine, which the page
// shows, hides and arranges in columns by itself (RefreshOptionStates). Two popup lists insert preset
// expressions and expression syntax into the search box; they open while the pointer rests on their
// buttons and close when it leaves them.
#pragma once

#include "controls/Button.h"
#include "controls/CaptionLabel.h"
#include "controls/CheckBox.h"
#include "controls/ComboBox.h"
#include "controls/HoverSource.h"
#include "panels/PageFrame.h"
#include "views/ProgramCodeEditBox.h"

class rg_TiHuanMianBanLei : public SettingsPage<rg_TiHuanMianBanLei, rg_TiHuanGongNeng> {
  public:
    static constexpr int32_t kType = kReplaceType;
    static constexpr int32_t kReplaceDesignWidth = 945;
    using Box = rg_VarnixXuanZhongKuang1;

    // Members in declaration order.
    rg_VarnixZuGeKuang1 预设表达式;
    rg_VarnixAnNiu1 预设;
    rg_VarnixZuGeKuang1 正则语法;
    rg_VarnixAnNiu1 语法;
    Box 通配, 增强正则, 正则, 过滤, 极速模式;
    rg_VarnixAnNiu1 粘贴欲替换, 粘贴替换成;
    Box 匹配多行, 空白用首个, 全局匹配;
    rg_VarnixZuGeKuang1 分隔符;
    Box 忽略大小写;
    rg_VarnixZuGeKuang1 替换目标, 替换次数;
    rg_VarnixAnNiu1 帮助;
    rg_VarnixZuGeKuang1 替换组合;
    rg_VarnixHuoHuaBianJiKuang1 欲替换框, 替换成框;
    rg_VarnixBiaoQian13 替换成标签, 选项标签, 欲替换标签;
    Box 提取整行, 删除整行, 替换整行, 随机替换, 对应替换, 普通替换;
    rg_VarnixBiaoQian13 引擎标签;
    rg_VarnixXuanZhongKuangChanXuanLei1 engineGroup;
    // Recorded when the page is created, in pixels.
    int32_t labelWidth = 0, designWidth = 0, comboWidth = 0, comboHeight = 0;
    rg_VarnixYiRuYiChuShiJianLei hoverTracker;

    rg_TiHuanMianBanLei();
    rg_TiHuanMianBanLei(const rg_TiHuanMianBanLei& other);
    rg_TiHuanMianBanLei& operator=(const rg_TiHuanMianBanLei& other) = default;

    BindingTable<rg_TiHuanGongNeng> Bindings();
    void InitChildren() override;
    void BindEvents() override;
    void RefreshAfterLoad() override { RefreshOptionStates(&对应替换, 1); }

    // The engine boxes in group order (index = the stored engine).
    std::array<Box*, 10> EngineBoxes();
    // The options of the column, in the order they are placed.
    std::array<Control*, 9> OptionControls();

    // Derives the option column, the captions and the box widths from the engine; does nothing for a
    // sender that is not an engine box. With fromLoad 0 the sender becomes the selected engine.
    void RefreshOptionStates(Control* sender, int32_t fromLoad);
    void OnComboItemChosen(rg_VarnixZuGeKuang1& combo);
    void OnButtonClicked(rg_VarnixAnNiu1& button);
    void OnButtonHover(Control& control, int32_t x, int32_t y);
    void OnFilesDropped(rg_VarnixHuoHuaBianJiKuang1& box, const TextArray& paths);
    void OnPopupHoverLeft(Control& control);
    void OnPopupListClosed(rg_VarnixZuGeKuang1& combo);

    ZT_OBJECT(, rg_TiHuanMianBanLei, 预设表达式, 预设, 正则语法, 语法, 通配, 增强正则, 正则, 过滤, 极速模式, 粘贴欲替换,
              粘贴替换成, 匹配多行, 空白用首个, 全局匹配, 分隔符, 忽略大小写, 替换目标, 替换次数, 帮助, 替换组合, 欲替换框,
              替换成框, 替换成标签, 选项标签, 欲替换标签, 提取整行, 删除整行, 替换整行, 随机替换, 对应替换, 普通替换,
              引擎标签, engineGroup, labelWidth, designWidth, comboWidth, comboHeight, hoverTracker)

  protected:
    int32_t DesignWidthUnits() const override { return kReplaceDesignWidth; }
    void OnCreated() override;

  private:
    void BindHoverLeft();
};

// The captions of the two labels for an engine (0-9); the second is empty where the replace box is
// hidden (engines 7 and 9).
struct EngineCaptions {
    const char16_t* search;
    const char16_t* replace;
};
EngineCaptions ReplaceEngineCaptions(int32_t engine);
// Which options of the column show for an engine, in column order (分隔符, 替换次数, 替换目标, 替换组合,
// 极速模式, 空白用首个, 忽略大小写, 全局匹配, 匹配多行); target is the 替换目标 selection.
std::array<bool, 9> ReplaceOptionVisibility(int32_t engine, int32_t target);
