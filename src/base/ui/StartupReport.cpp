/*
 * Hands the first-paint watcher a function that builds the hook list, so the list shows the hooks
 * in force when it is called.
 */
#include "base/ui/StartupReport.h"

#include "base/core/PlatformHooks.h"
#include "base/ui/FirstPaintReport.h"

void ReportFirstPaintIfAsked(QWidget* window, std::chrono::steady_clock::time_point mainStarted) {
    WatchFirstPaintIfAsked(window, "zeltrac", mainStarted, [] { return "hooks: " + InstalledPlatformHookNames(); });
}

std::string InstalledPlatformHookNames() {
    const auto hooks = CurrentPlatformHooks();
    std::string names;
    // The space goes in before each name but the first: pumpMessages and messageBox alone give
    // "pumpMessages messageBox", and no hooks give an empty string.
    auto add = [&names](bool installed, const char* name) {
        if (!installed) return;
        if (!names.empty()) names += ' ';
        names += name;
    };
    add(bool(hooks->pumpMessages), "pumpMessages");
    add(bool(hooks->messageBox), "messageBox");
    add(bool(hooks->isKeyDown), "isKeyDown");
    add(bool(hooks->mouseButtons), "mouseButtons");
    add(bool(hooks->cursorPosition), "cursorPosition");
    add(bool(hooks->openInShell), "openInShell");
    add(bool(hooks->readClipboard), "readClipboard");
    add(bool(hooks->clipboardHasText), "clipboardHasText");
    add(bool(hooks->setClipboardText), "setClipboardText");
    add(bool(hooks->fileDialog), "fileDialog");
    add(bool(hooks->startTimer), "startTimer");
    add(bool(hooks->stopTimer), "stopTimer");
    add(bool(hooks->windowText), "windowText");
    // A number has no empty state to test, so the value decides: 1.25 is listed, 0 is not.
    add(hooks->dpiFactor >= 1.0, "dpiFactor");
    return names;
}
