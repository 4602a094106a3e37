#include "base/core/MessageBox.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex g_lock;
MessageBoxHandler g_handler;
}  // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard<std::mutex> lock(g_lock);
    auto old = std::move(g_handler);
    g_handler = std::move(handler);
    return old;
}

int32_t MessageBoxDismissAnswer(int32_t typeFlags) {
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
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        handler = g_handler;
    }
    if (handler) return handler(text, typeFlags, caption, owner);
    std::fprintf(stderr, "%s: %s\n", ToUtf8(caption).c_str(), ToUtf8(text).c_str());
    return MessageBoxDismissAnswer(typeFlags);
}
