// ToolWindow: the frame the keyword tool windows share. Each is a top-level window without owner,
// created the first time the banner asks for it and brought to the front afterwards. A long run
// works on the UI thread and pumps messages on a time budget; a close asked for during a run stops
// the run first and closes the window once the run has ended, so nothing the run holds is lost.
#pragma once

#include <QPoint>
#include <QPointer>
#include <cstdint>
#include <functional>

#include "base/core/Events.h"
#include "base/ui/LayoutContainer.h"
#include "controls/Button.h"
#include "controls/CaptionLabel.h"
#include "controls/CheckBox.h"
#include "controls/ComboBox.h"
#include "views/CodeEditBox.h"

class QScrollArea;

class ToolWindow : public IdentityObject<ToolWindow, Form> {
  public:
    static constexpr int32_t kDesignWidth = 1132;
    static constexpr int32_t kDesignHeight = 600;

    ToolWindow();
    ~ToolWindow() override;

    int32_t DesignWidth() const override;
    int32_t DesignHeight() const override;

    // Creates the window at the default place and shows it, or brings the open one to the front.
    void OpenOrRaise();
    // True while a run works (its loop is on the stack; runs may nest inside another's pump).
    bool IsRunning() const { return runDepth_ > 0; }
    // A close waits for the run to stop: the run's result need not be shown.
    bool ClosePending() const { return closeWhenStopped_; }
    // Asks the run to stop after the current step.
    void RequestStop() { stopRequest = 1; }
    // Closes the window; during a run the close waits until the run has stopped.
    void CloseWindow();
    // Escape in the window: closes it as CloseWindow does, soon after; false (the key left to the
    // box) while one of its edit boxes is still taking in a paste.
    bool CloseOnEscape();
    // save 1: puts the window's state into the configuration, and unless noFileWrite writes the
    // settings file; 0: restores the state from it.
    virtual void SaveOrLoadState(int32_t /*save*/, int32_t /*noFileWrite*/) {}

    // The controls lie in ContentArea(), of the design size at least, inside Scroller(), which fills
    // the window and scrolls where the window is smaller than its design (null without a window).
    QWidget* ChildArea() override;
    QWidget* ContentArea() const;
    QScrollArea* Scroller() const;

    // Called after every run ends (the main window waits on it to close).
    std::function<void()> runEnded;
    // 1 asks the running run to stop.
    int32_t stopRequest = 0;

    ZT_IDENTITY(rg_Varnix_GongNengChuangKou, ToolWindow)

  protected:
    void OnWindowCreated() override;
    bool HandleWindowEvent(QEvent* event) override;
    // True (and a notice under the button that starts the run says why) when a run may not start
    // now: a batch is converting, which a run's loop would hold until the run ended.
    bool RunRefused(Control& button);
    // The run bracket around every step that pumps messages; a close waits until the last has ended.
    void BeginRun();
    void EndRun();
    // Binds the close request; the derived windows' BindEvents call it.
    void BindCloseRequest();
    // Closes the window when a close waits and no run is left (the close request checks the boxes).
    void CloseOnceIdle();
    // The window's texts that were set aside rather than loaded (their side files did not match the
    // settings file's record, at start-up or now): said once the window shows.
    void SayTextsSetAside(const Text& section);
    EventTargetRef& Target() { return eventTarget_; }

  private:
    // Where the window opens: see ToolWindow.cpp.
    QPoint OpeningPlace() const;
    // The close saves the window's state, its long texts with the settings file in one save; a save
    // that fails asks whether to try again, close without saving, or stay. False: the window stays.
    bool SaveStateOnClose();
    // That save where there is no main window: the settings file as it is with this window's state.
    FileResult SaveStateWithSettingsFile();

    EventTargetRef eventTarget_;
    QPointer<QScrollArea> scroller_;
    QPointer<QWidget> content_;
    bool activated_ = false;
    Text openingTitle_;
    int32_t runDepth_ = 0;
    bool closeWhenStopped_ = false;
};

// ---- helpers the tool windows share ------------------------------------------------------------------

void ToolSetClipboardText(const Text& text);

inline constexpr char16_t kToolFont11[] = u"微软雅黑, 11, 0, 0, 0, 0, 0";
inline constexpr char16_t kToolFont16[] = u"微软雅黑, 16, 0, 0, 0, 0, 0";

// A button with a caption, theme colour and (resource > 0) an SVG icon rendered at creation.
void SetUpToolButton(rg_VarnixAnNiu1& button, const Text& caption, int32_t theme, int32_t resource,
                     const Text& fontText = Text());
// Renders the button's icon once its window has its size.
void RenderToolButtonIcon(rg_VarnixAnNiu1& button);
// A heading: font 11 (or fontText), text colour, no rule under it.
void SetUpToolLabel(rg_VarnixBiaoQian13& label, const Text& caption, int32_t textColour,
                    const Text& fontText = kToolFont11);
// A tool window's edit box takes no more than the preview boxes do: a text that would leave it longer
// than an article may be, or than the box holds, is refused, with the message the preview boxes give.
void LimitToArticleLength(CodeEditBox& box, const EventTargetRef& receiver);
// That message, for a text of `units` code units and `bytes` UTF-8 bytes, `box` naming where it did
// not go.
Text TextTooLongMessage(int64_t units, int64_t bytes, const Text& box);
// Whole megabytes, rounded up: the sizes of the runs' questions and refusals.
Text MegabytesText(uint64_t bytes);
// "OK" on the button for 500 ms while messages are handled, then its caption again.
void FlashCopied(rg_VarnixAnNiu1& button, const Text& caption);
