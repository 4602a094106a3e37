/*
 * Builds each caption from one saved title, so a new note replaces the last one rather than adding
 * to it. The main window pointer and the saved title last for the whole process and have no lock;
 * SetTitleTip changes nothing until the pointer is set.
 */
#include "controls/TitleTip.h"

#include "base/core/MessageBox.h"
#include <cstdlib>
#include <string>

#include "base/ui/Control.h"

namespace {

Control* g_mainWindow = nullptr;

Text& SavedTitle() {
    static Text title;
    return title;
}

// The leading decimal number of the text (blanks skipped, one sign, digits, a fraction); 0 when there
// is none.
double LeadingNumber(const Text& text) {
    size_t i = 0;
    while (i < text.size() && IsTrimUnit(text[i])) ++i;
    std::string number;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) number.push_back(char(text[i++]));
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= u'0' && c <= u'9') {
            digits = true;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            // A second point ends the number too: "1.2.3" gives 1.2.
            break;
        }
        number.push_back(char(c));
    }
    return digits ? std::strtod(number.c_str(), nullptr) : 0.0;
}

}  // namespace

void SetTitleTipMainWindow(Control* mainWindow) {
    g_mainWindow = mainWindow;
}

Control* TitleTipMainWindow() {
    return g_mainWindow;
}

void ForgetTitleTipTitle() {
    SavedTitle().clear();
}

void SetTitleTip(const Text& message, const Text& seconds) {
    if (!g_mainWindow) {
        ShowMessageBox(u"还没有设置主窗口指针，无法设置标题提示", MB_ICONINFORMATION, u"信息:");
        return;
    }
    Text& saved = SavedTitle();
    // Must run before the caption changes below, or a note would be saved as part of the title.
    if (saved.empty()) saved = g_mainWindow->ControlGetText();
    if (message.empty()) {
        if (!saved.empty()) g_mainWindow->ControlSetText(saved);
        return;
    }
    // The number only decides whether the wait is shown; the text goes in as given, so "5-8"
    // counts as 5 and appears as "5-8".
    const Text prefix = LeadingNumber(seconds) > 0 ? u"等待 " + seconds + u" 秒后，" : Text();
    g_mainWindow->ControlSetText(saved + u" - " + prefix + message);
}
