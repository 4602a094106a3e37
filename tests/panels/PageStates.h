// What the tests of the settings pages share beside PageChecks.h: whether a control is enabled (one
// question for every kind of control), and an input box that answers by itself.
#pragma once

#include <functional>
#include <vector>

#include "base/ui/ModalServices.h"
#include "base/ui/StandardControls.h"
#include "controls/ComboBox.h"
#include "panels/PageSetup.h"

inline bool IsEnabled(const rg_VarnixAnNiu1& b) {
    return ButtonEnabled(b);
}
inline bool IsEnabled(const rg_VarnixZuGeKuang1& c) {
    return c.Disabled == 0 && c.ControlIsEnabled();
}
inline bool IsEnabled(const Control& c) {
    return c.ControlIsEnabled();
}

// Answers every input box while it lives and records what each was asked: with answer 1 the box is
// confirmed and an input box's text becomes edit(request).
struct InputBoxAnswers {
    std::vector<InputBoxRequest> asked;
    int32_t answer = 1;
    std::function<Text(const InputBoxRequest&)> edit;

    explicit InputBoxAnswers(std::function<Text(const InputBoxRequest&)> editor) : edit(std::move(editor)) {}
    InputBoxAnswers(const InputBoxAnswers&) = delete;
    InputBoxAnswers& operator=(const InputBoxAnswers&) = delete;

  private:
    ModalServices Services() {
        ModalServices s;
        s.inputBox = [this](const InputBoxRequest& request, Text& inOut) {
            asked.push_back(request);
            if (answer == 1 && request.inputMode) inOut = edit(request);
            return answer;
        };
        return s;
    }
    ScopedModalServices scoped_{Services()};
};
