// The toolkit's own controls under the platform names: a single-line edit field, a text label, a
// picture box, and a timer that ticks on the thread that started it.
#pragma once

#include <QImage>
#include <memory>

#include "base/ui/Control.h"

class QTimer;

class EditBox : public Object<EditBox, Control> {
  public:
    // The text changed (typed or set).
    EventBinding<EditBox&> TextChanged;

    Text ControlGetText() const override;
    void ControlSetText(const Text& text) override;
    void EditSetReadOnly(bool readOnly);
    bool EditIsReadOnly() const { return readOnly_; }
    void EditSelectAll();

    ZT_OBJECT(, EditBox, readOnly_)

  protected:
    QWidget* MakeWindow(QWidget* parent) override;
    bool WidgetTakesKeys() const override { return true; }

  private:
    bool readOnly_ = false;
};

class Label : public Object<Label, Control> {
  public:
    Text ControlGetText() const override;
    void ControlSetText(const Text& text) override;

    ZT_OBJECT(, Label)

  protected:
    QWidget* MakeWindow(QWidget* parent) override;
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
