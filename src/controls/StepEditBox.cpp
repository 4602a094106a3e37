#include "controls/StepEditBox.h"

#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

#include "base/ui/Dpi.h"
#include "base/ui/QtText.h"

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
    const int arrowWidth = ScaleDesignValue(12);
    edit->setTextMargins(0, 0, arrowWidth, 0);
    const int32_t low = StepMinimum, high = StepMaximum;
    // The arrows belong to the field's widget and step its text directly, so they need no object.
    for (int32_t delta : {1, -1}) {
        auto* arrow = new QToolButton(edit);
        arrow->setArrowType(delta > 0 ? Qt::UpArrow : Qt::DownArrow);
        arrow->setAutoRepeat(true);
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
