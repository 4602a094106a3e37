#include "controls/StepEditBox.h"

#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <algorithm>

#include "base/ui/Canvas.h"
#include "base/ui/Dpi.h"
#include "base/ui/QtText.h"
#include "controls/ScrollBar.h"

namespace {

// One step arrow: a framed box with a small triangle, in the scroll bar's colours; pressed, the frame
// and the triangle take the pressed colour and the triangle sinks by a pixel. The tool button gives
// the click and the repeat while held.
class StepArrow : public QToolButton {
  public:
    StepArrow(QWidget* parent, bool up) : QToolButton(parent), up_(up) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        using Bar = rg_VarnixGunDongTiao1;
        const int32_t w = width(), h = height();
        Canvas canvas;
        canvas.SetBackColour(Bar::kBackgroundColour);
        canvas.SetSize(w, h);
        const int32_t pen = isDown() ? Bar::kPenPressedColour : Bar::kPenColour;
        canvas.SetPenColour(pen);
        canvas.SetBrushColour(Bar::kBoxFillColour);
        canvas.SetBrushStyle(kBrushSolid);
        canvas.Rectangle(0, 0, w, h);
        // An odd base, so that the tip sits on the middle column.
        int32_t base = std::max(3, std::min(w - 4, 2 * (h - 4) - 1));
        if (base % 2 == 0) --base;
        const int32_t rows = (base + 1) / 2;
        const int32_t sink = isDown() ? 1 : 0;
        const int32_t left = (w - base) / 2, right = left + base - 1, mid = left + base / 2;
        const int32_t top = (h - rows) / 2 + sink, bottom = top + rows - 1;
        canvas.SetBrushColour(pen);
        if (up_)
            canvas.Polygon({{left, bottom}, {right, bottom}, {mid, top}});
        else
            canvas.Polygon({{left, top}, {right, top}, {mid, bottom}});
        QPainter(this).drawImage(0, 0, canvas.Image());
    }

  private:
    bool up_;
};

}  // namespace

Text SteppedNumberText(const Text& text, int32_t delta, int32_t low, int32_t high) {
    const int64_t value = int64_t(TextToInt(text)) + delta;
    return IntToText(int32_t(std::clamp<int64_t>(value, low, high)));
}

void StepEditBox::Step(int32_t delta) {
    ControlSetText(SteppedNumberText(ControlGetText(), delta, StepMinimum, StepMaximum));
}

void StepEditBox::OnWindowCreated() {
    auto* edit = qobject_cast<QLineEdit*>(Window());
    if (!edit) return;
    edit->setAlignment(Centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    const int arrowWidth = ScaleDesignValue(ArrowWidth);
    edit->setTextMargins(0, 0, arrowWidth, 0);
    const int32_t low = StepMinimum, high = StepMaximum;
    // The arrows belong to the field's widget and step its text directly, so they need no object;
    // the field's text-changed events follow as for typing.
    for (int32_t delta : {1, -1}) {
        auto* arrow = new StepArrow(edit, delta > 0);
        arrow->setAutoRepeat(true);
        arrow->setAutoRepeatDelay(kRepeatDelayMs);
        arrow->setAutoRepeatInterval(kRepeatIntervalMs);
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setCursor(Qt::ArrowCursor);
        arrow->setObjectName(delta > 0 ? "stepUp" : "stepDown");
        QObject::connect(arrow, &QToolButton::clicked, edit, [edit, delta, low, high] {
            edit->setText(ToQString(SteppedNumberText(TextFromQString(edit->text()), delta, low, high)));
        });
        const int half = edit->height() / 2;
        arrow->setGeometry(edit->width() - arrowWidth - 1, delta > 0 ? 1 : half, arrowWidth,
                           edit->height() / 2 - 1);
        arrow->show();
    }
}
