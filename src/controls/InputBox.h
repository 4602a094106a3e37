// rg_VarnixShuRuKuangLei: the one input and information box. RunInputBox shows a longer text to read
// (information mode) or to edit (input mode, with an in/out text), and waits until the box closes.
// An optional command row above the content offers ready-made texts and the user's own commands,
// which are kept in the configuration under "自定义" of a section the caller names.
//
// The one instance is made on first use and its window each time a run shows it; the window stays on
// top of the others and is modal: while a run waits, the other windows take no input (timers and
// posted work go on). A second run meanwhile (from a timer, say) gets 0 at once.
#pragma once

#include <QPointer>
#include <cstdint>

#include "base/ui/LayoutContainer.h"
#include "base/ui/PaintBox.h"
#include "base/ui/StandardControls.h"
#include "controls/Button.h"
#include "controls/ComboBox.h"
#include "views/RichEditBox.h"

class rg_VarnixShuRuKuangLei : public Object<rg_VarnixShuRuKuangLei, Form> {
  public:
    static constexpr int32_t kDesignWidth = 884;
    static constexpr int32_t kDesignHeight = 610;

    rg_VarnixShuRuKuangLei();
    rg_VarnixShuRuKuangLei(const rg_VarnixShuRuKuangLei& other);
    rg_VarnixShuRuKuangLei& operator=(const rg_VarnixShuRuKuangLei& other) = default;
    ~rg_VarnixShuRuKuangLei() override { events_.Detach(); }

    int32_t InsertMode = 0;  // a chosen command: 0 replaces the content, 1 appends a line, 2 replaces the selection
    Text CustomCommands;     // the user's own commands as stored (CR LF between them)
    Text CustomSection;      // the configuration section that holds them
    Text ResultText;
    Text KeptContent;  // the content shown by the next run given "-1", and the one the window opens with
    int32_t ResultFlag = 0;
    int32_t CharWidth = 0, LineHeight = 0;  // measured when the window is created
    PictureBox ButtonStrip;
    rg_VarnixAnNiu1 恢复, 清空, 粘贴, 导入内容, 导入路径, 确定;
    Label Prompt;
    PaintBox MeasuringBox;
    rg_VarnixChaoJiBianJiKuang1 Content;
    rg_VarnixAnNiu1 CloseButton;
    rg_VarnixZuGeKuang1 Commands;
    rg_VarnixAnNiu1 添加, 删除, 修改;
    int32_t ChoiceGuard = 0;
    // How many rows at the top of the command list are the user's own, and whether the "[-]" row
    // under them is ours. Counted here, so that the caller's rows are never taken for the user's.
    int32_t OwnCommandCount = 0;
    int32_t OwnSeparator = 0;

    int32_t DesignWidth() const override;
    int32_t DesignHeight() const override;
    void InitChildren() override;
    void BindEvents() override;

    // Runs the box (see RunInputBox).
    int32_t Run(const Text& content, const Text& prompt, const Text& title, Text* inOut, int32_t height,
                const Text& commandList, const Text& commandTitle, const Text& commandSection, QWidget* owner);
    // Closes the window without a result (the main window closing).
    void CloseWithoutResult();
    // Closes the window once the event being handled (a button's click) has been delivered.
    void CloseAfterThisEvent();

    // The starting content of the run (恢复 brings it back; the close check compares with it).
    const Text& StartingContent() const { return Content.Name; }
    Text ContentText() const;
    void SaveCustomCommands();
    int32_t ShowInformation(const Text& text, const Text& caption);
    void OnCommandChosen();
    void OnButtonClicked(rg_VarnixAnNiu1& button);
    int32_t OnCloseRequest();
    void OnResized();
    void OnFilesDropped(const TextArray& paths);

    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixShuRuKuangLei, InsertMode, CustomCommands, CustomSection, ResultText,
              ResultFlag, CharWidth, LineHeight, ButtonStrip, 恢复, 清空, 粘贴, 导入内容, 导入路径, 确定, Prompt,
              MeasuringBox, Content, CloseButton, Commands, 添加, 删除, 修改, ChoiceGuard, OwnCommandCount, OwnSeparator)

  private:
    void OnCreated();
    void BuildCommandRow(const Text& commandList, const Text& commandTitle, const Text& commandSection);
    // The content's non-empty trimmed lines.
    TextList ContentLines() const;
    // The selected row when it is one of the user's own; else -1.
    int32_t SelectedOwnRow() const;
    void AddOwnRowAtTop(const Text& line);
    void SetContentText(const Text& text);

    EventTargetRef events_;
};

// The one input box.
rg_VarnixShuRuKuangLei& InputBoxInstance();

// Shows the box and waits until it closes; 1 when 确定 closed it in this run, else 0 (also at once
// when it is already open). content "-1" keeps the content box's text. An empty title becomes "信息："
// without an in/out text (information mode) and "输入：" with one; after 确定 the in/out text receives
// the content. height > 0: the window's outer height in pixels (unscaled), centred. An empty command
// list hides the command row. owner: when it is destroyed while the box is open, the box closes,
// the run returns 0 and writes nothing (the in/out text belongs to it). Tests answer it through
// ScopedModalServices (base/ui/ModalServices.h).
int32_t RunInputBox(const Text& content, const Text& prompt, const Text& title, Text* inOut, int32_t height,
                    const Text& commandList, const Text& commandTitle, const Text& commandSection,
                    QWidget* owner = nullptr);
// The same entry under its second name.
int32_t ShowInputBoxSimple(const Text& content, const Text& prompt, const Text& title, Text* inOut, int32_t height,
                           const Text& commandList, const Text& commandTitle, const Text& commandSection);

// A text beginning with "【" and holding "】" loses everything up to the first "】"; with customOnly,
// only when it holds "【自定义】". Any other text comes back unchanged.
Text StripCommandLabel(const Text& text, bool customOnly);
