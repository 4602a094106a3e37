// rg_WeiChaMianBanLei: the settings page of type 3, insertion at positions: what is inserted (a data
// source: fixed content, random or sequential lines of a content list, a given line of the article, or
// the lines that hold keywords) and where it goes (one of thirteen positions in the frame 插入到, with
// a line number, a line type, a locator text or a character position). The data source shows its own
// controls in the top row (RefreshOptionStates); the checked position enables its fields
// (RefreshPositionOptions). The four content texts are texts of the page, carried by their buttons;
// files dropped on the random and sequential buttons give their path as that content.
#pragma once

#include "base/ui/FileDrop.h"
#include "controls/Button.h"
#include "controls/CaptionLabel.h"
#include "controls/CheckBox.h"
#include "controls/ComboBox.h"
#include "controls/StepEditBox.h"
#include "panels/PageFrame.h"

class rg_WeiChaMianBanLei : public SettingsPage<rg_WeiChaMianBanLei, rg_WeiChaGongNeng> {
  public:
    static constexpr int32_t kType = kPositionInsertType;
    static constexpr int32_t kDropNoticeMs = 1000;
    using Box = rg_VarnixXuanZhongKuang1;

    // Members in declaration order (control ids 101-130; 112-129 inside the frame 插入到).
    rg_VarnixZuGeKuang1 内容格式, 非空行号;
    rg_VarnixAnNiu1 输入关键词;  // name text: the keywords
    rg_VarnixZuGeKuang1 随机数量, 顺序数量;
    rg_VarnixAnNiu1 输入固定内容;  // name text: the fixed content
    rg_VarnixZuGeKuang1 行号;
    rg_VarnixAnNiu1 输入随机内容, 输入顺序内容;  // name texts: the random and the sequential content
    rg_VarnixZuGeKuang1 数据来源;
    rg_VarnixBiaoQian13 插入到;
    CheckBox 全部;
    StepEditBox 定位位置;
    EditBox 定位字符;
    StepEditBox 指定行号;
    Box 头部, 尾部, 首行, 尾行, 指定行, 标题前, 标题后, 标题前或后, 替换原标题, 标题随机位置, 字符前, 字符后,
        位置;
    rg_VarnixZuGeKuang1 插入行类型, 行间隔符;
    rg_VarnixXuanZhongKuangChanXuanLei1 positionGroup;
    // Ends the notice "已拖入文件路径" on the drop buttons.
    Timer dropNoticeTimer;
    rg_VarnixWenJianTuoFangLei randomDrop, sequenceDrop;

    BindingTable<rg_WeiChaGongNeng> Bindings();
    void InitChildren() override;
    void BindEvents() override;
    void RefreshAfterLoad() override {
        RefreshPositionOptions(nullptr, 1);
        RefreshOptionStates(nullptr, 1);
    }

    // The thirteen position boxes in group order (index = the stored position).
    std::array<Box*, 13> PositionBoxes();
    // Shows the controls of the chosen data source; acts for the data-source combo or fromLoad 1.
    void RefreshOptionStates(Control* sender, int32_t fromLoad);
    // A given sender becomes the one checked position; then the position's fields are enabled. Acts
    // for a sender or fromLoad 1.
    void RefreshPositionOptions(rg_VarnixAnNiu1* sender, int32_t fromLoad);
    void OnButtonClicked(rg_VarnixAnNiu1& button);
    // The first path dropped on 输入随机内容 or 输入顺序内容 becomes its content; the button says so for
    // a second. Other targets and further paths change nothing.
    void OnFilesDropped(rg_VarnixAnNiu1& target, const TextArray& paths);
    // The notice's time is up: the drop buttons show their captions again.
    void OnDropNoticeEnded();

    ZT_OBJECT(, rg_WeiChaMianBanLei, 内容格式, 非空行号, 输入关键词, 随机数量, 顺序数量, 输入固定内容, 行号,
              输入随机内容, 输入顺序内容, 数据来源, 插入到, 全部, 定位位置, 定位字符, 指定行号, 头部, 尾部,
              首行, 尾行, 指定行, 标题前, 标题后, 标题前或后, 替换原标题, 标题随机位置, 字符前, 字符后, 位置,
              插入行类型, 行间隔符, positionGroup, dropNoticeTimer, randomDrop, sequenceDrop)

  protected:
    void OnCreated() override;

  private:
    void CollectDrop(rg_VarnixAnNiu1& target, int32_t count, int32_t index, const Text& path);
    // Creates a control of the frame at its design place inside the frame, with the next id.
    void CreateInFrame(Control& child, int32_t x, int32_t y, int32_t width, int32_t height);
    TextArray droppedPaths_;
};

// What the content buttons' input boxes say about the placeholders of a content.
const Text& PlaceholderHelp();
inline constexpr char16_t kDropNotice[] = u"已拖入文件路径";
