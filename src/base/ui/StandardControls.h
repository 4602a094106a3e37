// The toolkit's own controls under the platform names: a single-line edit field, a text label, a
// check box, a radio button, a frame, a picture box, and a timer that ticks on the thread that started
// it.
#pragma once

#include <QImage>
#include <memory>

#include "base/ui/Control.h"

class QTimer;

class EditBox : public Object<EditBox, Control> {
  public:
    // The text changed (typed or set).
    EventBinding<EditBox&> TextChanged;
    // The user changed the text (typing, pasting, cutting, undoing); never raised by the program's
    // own ControlSetText or EditReplaceSelection. Raised after TextChanged.
    EventBinding<EditBox&> TextEdited;

    Text ControlGetText() const override;
    void ControlSetText(const Text& text) override;
    void EditSetReadOnly(bool readOnly);
    bool EditIsReadOnly() const { return readOnly_; }
    void EditSelectAll();
    // A one-line box that holds a path or a file name keeps every character as it is set, typed or
    // pasted: a lone CR or LF stays itself, since a name on disk may hold one. It shows the name as
    // messages do (ShownName: "a<U+000D>b"), and reads every change of what it shows as a change of
    // the name (NameFromShownEdit), so that its text is always exactly the name, never its shown
    // form. Takes effect at once.
    void EditSetHoldsName(bool holds);
    bool EditHoldsName() const { return holdsName_; }
    // Before creation: several lines (Enter starts a new one; the text scrolls vertically, without
    // scroll bars). Its text reads with CR LF line ends, as a one-line box's does: a lone CR or LF
    // pasted, dropped or set into it becomes CR LF.
    void EditSetMultiLine(bool multiLine) { multiLine_ = multiLine; }
    bool EditIsMultiLine() const { return multiLine_; }
    // The text centred instead of left-aligned (one-line boxes).
    void EditSetCentred(bool centred);
    // A grey hint shown while the box is empty; never part of its text.
    void EditSetCueText(const Text& cue);
    Text EditCueText() const { return cueText_; }
    // Before creation: a multi-line box shows a vertical scroll bar.
    void EditSetVerticalScrollBar(bool on) { verticalScrollBar_ = on; }
    // Replaces the selection by text, or inserts it at the caret.
    void EditReplaceSelection(const Text& text);

    ZT_OBJECT(, EditBox, readOnly_, multiLine_, centred_, cueText_, verticalScrollBar_, holdsName_)

  protected:
    QWidget* MakeWindow(QWidget* parent) override;
    bool WidgetTakesKeys() const override { return true; }

  private:
    void OnWidgetTextChanged(const QWidget* edit);
    bool readOnly_ = false;
    bool multiLine_ = false;
    // Set while the program writes the widget's text, so that TextEdited stays silent.
    bool settingText_ = false;
    bool centred_ = false;
    Text cueText_;
    bool verticalScrollBar_ = false;
    bool holdsName_ = false;
};

class Label : public Object<Label, Control> {
  public:
    Text ControlGetText() const override;
    void ControlSetText(const Text& text) override;
    // Colours as 0xBBGGRR; -1: the palette's. Redrawn at once when the widget exists.
    void LabelSetColours(int32_t text, int32_t background = -1);
    void LabelSetWordWrap(bool wrap);

    ZT_OBJECT(, Label, textColour_, backColour_, wordWrap_)

  protected:
    QWidget* MakeWindow(QWidget* parent) override;
    void OnWindowCreated() override;

  private:
    void ApplyLook();
    int32_t textColour_ = -1;
    int32_t backColour_ = -1;
    bool wordWrap_ = false;
};

// The platform check box. Its state lives only in its widget: setting it without a widget does nothing
// and reading gives 0. Clicked follows a click by the user, never a set from code.
class CheckBox : public Object<CheckBox, Control> {
  public:
    EventBinding<CheckBox&> Clicked;

    Text ControlGetText() const override;
    void ControlSetText(const Text& text) override;
    void CheckBoxSetChecked(bool checked);
    int32_t CheckBoxGetChecked() const;

    ZT_OBJECT(, CheckBox)

  protected:
    QWidget* MakeWindow(QWidget* parent) override;
};

// The platform radio button. The radio buttons of one parent window form one choice: checking one
// unchecks its siblings (also when set from code).
class RadioButton : public Object<RadioButton, Control> {
  public:
    EventBinding<RadioButton&> Clicked;

    Text ControlGetText() const override;
    void ControlSetText(const Text& text) override;
    void RadioSetChecked(bool checked);
    int32_t RadioGetChecked() const;

    ZT_OBJECT(, RadioButton)

  protected:
    QWidget* MakeWindow(QWidget* parent) override;
};

// The platform frame container: a background and a frame line around its children.
class ShapeBox : public Object<ShapeBox, Control> {
  public:
    // Colours as 0xBBGGRR; -1 for the background: the parent's.
    void ShapeSetColours(int32_t background, int32_t line);

    ZT_OBJECT(, ShapeBox, background_, line_)

  protected:
    QWidget* MakeWindow(QWidget* parent) override;

  private:
    int32_t background_ = -1;
    int32_t line_ = 0xA0A0A0;
};

class PictureBox : public Object<PictureBox, Control> {
  public:
    // Shown at the top-left corner in its own size.
    void PictureBoxSetImage(const QImage& image);
    const QImage& PictureBoxImage() const { return image_; }

    ZT_OBJECT(, PictureBox)

  protected:
    QWidget* MakeWindow(QWidget* parent) override;

  private:
    QImage image_;
};

// A timer of the window thread. It makes no Qt object until it is first started, so a timer may be a
// member of objects that exist before the application. Copies take the interval and run their own
// timer.
class Timer : public Object<Timer> {
  public:
    EventBinding<Timer&> Tick;

    Timer();
    Timer(const Timer& other);
    Timer& operator=(const Timer& other);
    ~Timer() override;

    // Milliseconds between ticks; 0 stops the timer.
    void TimerSetInterval(int32_t milliseconds);
    int32_t TimerInterval() const { return interval_; }

    ZT_OBJECT(, Timer, interval_)

  private:
    int32_t interval_ = 0;
    std::unique_ptr<QTimer> timer_;
};
