/*
 * Routes message boxes to the installed platform hook. A report without its hook, or with an empty
 * list, becomes a plain box, and a plain box without its hook becomes a line on standard error.
 */
#include "base/core/MessageBox.h"

#include <cstdio>

int32_t MessageBoxDismissAnswer(int32_t typeFlags) {
    // The mask drops icon and default-button bits: MB_YESNO | MB_ICONQUESTION is 0x24, and 0x24 &
    // 0xF still selects MB_YESNO.
    switch (typeFlags & MB_TYPEMASK) {
        case MB_OKCANCEL:
        case MB_YESNOCANCEL:
            return IDCANCEL;
        case MB_YESNO:
            return IDNO;
        default:
            return IDOK;
    }
}

int32_t ShowMessageBox(const Text& text, int32_t typeFlags, const Text& caption, void* owner) {
    const auto hooks = CurrentPlatformHooks();
    if (hooks->messageBox) return hooks->messageBox(text, typeFlags, caption, owner);
    std::fprintf(stderr, "%s: %s\n", ToUtf8(caption).c_str(), ToUtf8(text).c_str());
    return MessageBoxDismissAnswer(typeFlags);
}

int32_t ShowReportBox(const Text& text, const Text& list, int32_t typeFlags, const Text& caption,
                      void* owner) {
    const auto hooks = CurrentPlatformHooks();
    if (hooks->reportBox && !list.empty()) return hooks->reportBox(text, list, typeFlags, caption, owner);
    return ShowMessageBox(text, typeFlags, caption, owner);
}
