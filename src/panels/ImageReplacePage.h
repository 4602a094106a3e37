// rg_TuPianTiHuanMianBanLei: the settings page of type 12, image replacement: which images (the ones
// that cannot be reached, all, one by number, a random count), what happens to them, and how the
// unreachable ones are checked. The page also owns what the image function uses while it checks:
// the web access object and the status line that shows the checks' progress.
#pragma once

#include <memory>
#include <mutex>

#include "base/ui/StandardControls.h"
#include "controls/Button.h"
#include "controls/CheckBox.h"
#include "controls/ComboBox.h"
#include "engine/ImageCheckStatus.h"
#include "panels/PageFrame.h"
#include "services/WebAccess.h"

class NoticeReceiver;

// The status line as the image function sees it. The text may be set from any thread; the label
// itself changes on the UI thread only (other threads post the change there). A copy starts
// unattached, and assigning keeps the target's own.
class ImageStatusLine : public ImageCheckStatus {
  public:
    ImageStatusLine();
    ImageStatusLine(const ImageStatusLine&);
    ImageStatusLine& operator=(const ImageStatusLine&) { return *this; }
    ~ImageStatusLine() override;

    // The label the text goes to; called on the UI thread (the notice receiver is made there).
    void Attach(Label& label);
    void SetStatusText(const Text& text) override;
    Text StatusText() const override;

  private:
    void ShowLatest();

    Label* label_ = nullptr;
    mutable std::mutex lock_;
    Text text_;
    std::unique_ptr<NoticeReceiver> receiver_;
};

class rg_TuPianTiHuanMianBanLei : public SettingsPage<rg_TuPianTiHuanMianBanLei, rg_TuPianTiHuanGongNeng> {
  public:
    static constexpr int32_t kType = kImageReplaceType;
    using Box = rg_VarnixXuanZhongKuang1;

    // Members in creation order. The 输入新图片.. button's name text keeps the new-image list.
    rg_VarnixZuGeKuang1 序号;
    rg_VarnixAnNiu1 输入新图片;
    rg_VarnixZuGeKuang1 数量;
    Box 随机图片, 全部图片;
    Label 替换目标标签;
    Box 无法访问的图片, 指定图片;
    Label 替换动作标签;
    Box 删除图片代码, 删除所在P段落, 删除所在行, 替换为新图片;
    Label StatusLabel;
    Label 访问选项标签;
    rg_VarnixZuGeKuang1 中文地址, 相对父地址, 来路;
    EditBox 指定来路;
    rg_VarnixZuGeKuang1 间隔秒;
    rg_VarnixXuanZhongKuangChanXuanLei1 targetGroup, actionGroup;
    // Used only by the image function, for its checks.
    rg_VarnixWangYeFangWenLei WebAccess;

    rg_TuPianTiHuanMianBanLei() { statusLine_.Attach(StatusLabel); }
    rg_TuPianTiHuanMianBanLei(const rg_TuPianTiHuanMianBanLei& other)
        : SettingsPage<rg_TuPianTiHuanMianBanLei, rg_TuPianTiHuanGongNeng>(other) {
        statusLine_.Attach(StatusLabel);
    }
    rg_TuPianTiHuanMianBanLei& operator=(const rg_TuPianTiHuanMianBanLei& other) = default;

    BindingTable<rg_TuPianTiHuanGongNeng> Bindings();
    void InitChildren() override;
    void BindEvents() override;
    void RefreshAfterLoad() override { RefreshOptionStates(nullptr, 1); }

    std::array<Box*, 4> TargetBoxes() { return {&无法访问的图片, &全部图片, &指定图片, &随机图片}; }
    std::array<Box*, 4> ActionBoxes() { return {&删除图片代码, &删除所在行, &删除所在P段落, &替换为新图片}; }

    // fromLoad 0: a target box selects its target and refreshes the number and access options, an
    // action box selects its action and refreshes the new-image button; fromLoad 1 refreshes both.
    void RefreshOptionStates(Control* sender, int32_t fromLoad);
    // The 指定来路 box is usable exactly when the 来路 combo is and names 指定来路 (for that combo as
    // sender, or fromLoad 1).
    void RefreshActionOptions(Control* sender, int32_t fromLoad);
    // The 输入新图片.. button edits the new-image list; any other sender: nothing.
    void OnButtonClicked(Control* sender);

    // What the image function writes its progress to (the status label); from any thread.
    ImageCheckStatus& ImageCheckStatusLabel() { return statusLine_; }

    ZT_OBJECT(, rg_TuPianTiHuanMianBanLei, 序号, 输入新图片, 数量, 随机图片, 全部图片, 替换目标标签,
              无法访问的图片, 指定图片, 替换动作标签, 删除图片代码, 删除所在P段落, 删除所在行, 替换为新图片,
              StatusLabel, 访问选项标签, 中文地址, 相对父地址, 来路, 指定来路, 间隔秒, targetGroup,
              actionGroup)

  protected:
    void OnCreated() override;

  private:
    ImageStatusLine statusLine_;
};
