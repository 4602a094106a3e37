/*
 * Keeps one process-wide set of hooks, paired with its UI thread, behind a mutex. Readers take a
 * shared pointer under the lock and call hooks after releasing it, so a hook may itself read or
 * install a set. Installing and restoring both go through Exchange, which hands back the previous
 * set.
 */
#include "base/core/PlatformHooks.h"

#include <mutex>
#include <thread>

// The set in force together with the thread that installed it; replaced whole, never changed.
struct InstalledPlatformHooks {
    PlatformHooks hooks;
    // Default-constructed, this matches no running thread, so IsUiThread is false until a set is
    // installed.
    std::thread::id uiThread;
};

namespace {
std::mutex g_lock;
// Starts with an empty set rather than null, because readers dereference the pointer unchecked.
std::shared_ptr<const InstalledPlatformHooks> g_installed = std::make_shared<InstalledPlatformHooks>();

std::shared_ptr<const InstalledPlatformHooks> Installed() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_installed;
}

std::shared_ptr<const InstalledPlatformHooks> Exchange(std::shared_ptr<const InstalledPlatformHooks> next) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_installed.swap(next);
    return next;
}
}  // namespace

void InstallPlatformHooks(PlatformHooks hooks) {
    // The previous set is released outside the lock: its hooks may own anything.
    Exchange(std::make_shared<const InstalledPlatformHooks>(
        InstalledPlatformHooks{std::move(hooks), std::this_thread::get_id()}));
}

std::shared_ptr<const PlatformHooks> CurrentPlatformHooks() {
    auto installed = Installed();
    // Points at the hooks member but shares ownership of the whole installed object, so nothing is
    // copied.
    return std::shared_ptr<const PlatformHooks>(installed, &installed->hooks);
}

bool IsUiThread() {
    return Installed()->uiThread == std::this_thread::get_id();
}

ScopedPlatformHooks::ScopedPlatformHooks(PlatformHooks hooks)
    : previous_(Exchange(std::make_shared<const InstalledPlatformHooks>(
          InstalledPlatformHooks{std::move(hooks), std::this_thread::get_id()}))) {}

ScopedPlatformHooks::~ScopedPlatformHooks() {
    // Restores the saved thread id too, whichever thread destroys the guard.
    Exchange(std::move(previous_));
}

ClipboardContent ClipboardContent::OfText(Text text) {
    ClipboardContent content;
    // An empty text leaves the default kind, Empty, so Kind::Text implies a non-empty text.
    if (!text.empty()) {
        content.kind = Kind::Text;
        content.text = std::move(text);
    }
    return content;
}

ClipboardContent ClipboardContent::TooLongFor(uint64_t mostUnits) {
    ClipboardContent content;
    content.kind = Kind::TooLong;
    content.problem = u"文本太长，这里最多放得下 " + IntToText(int64_t(mostUnits)) + u" 个字符";
    return content;
}

ClipboardContent ReadClipboard(bool selection, const ClipboardProgress& progress, uint64_t mostUnits) {
    // The local pointer keeps the running hook alive if a message handled during the read installs
    // another set.
    const auto hooks = CurrentPlatformHooks();
    return hooks && hooks->readClipboard ? hooks->readClipboard(selection, progress, mostUnits) : ClipboardContent();
}

Text ClipboardText() {
    ClipboardContent content = ReadClipboard();
    return content.kind == ClipboardContent::Kind::Text ? std::move(content.text) : Text();
}

TextList ChosenPathList(const Text& chosen) {
    TextList paths;
    size_t start = 0;
    for (size_t i = 0; i < chosen.size(); ++i) {
        if (chosen[i] != u'\0') continue;
        // Empty stretches are skipped. "a\0b\0" yields "a" at i = 1 and "b" at i = 3, leaving
        // start = 4 and no tail; a lone "a" without a terminator is added after the loop.
        if (i > start) paths.push_back(chosen.substr(start, i - start));
        start = i + 1;
    }
    if (start < chosen.size()) paths.push_back(chosen.substr(start));
    return paths;
}
