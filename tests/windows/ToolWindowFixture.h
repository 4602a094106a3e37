// What the tool window tests share: a program folder of their own with the configuration loaded
// from it, a clipboard and message boxes answered in memory, and helpers to open and close windows;
// ToolWindowTest<W> adds one window of type W, open when the test starts.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "base/core/Files.h"
#include "base/core/MessageBox.h"
#include "base/core/PlatformHooks.h"
#include "support/TempFolder.h"
#include "windows/ControlStateConfig.h"
#include "windows/ToolWindow.h"

inline void Settle();

// The context of the timers Later starts. A fixture's end stops those that have not fired: their
// actions point into the test that started them.
inline std::unique_ptr<QObject>& LaterTimers() {
    static std::unique_ptr<QObject> timers;
    return timers;
}

struct ToolWindowFixture {
    TempFolder folder;
    std::vector<Text> messages;
    Text clipboard;
    std::optional<ClipboardContent> clipboardOther;  // what the clipboard holds when that is no text
    std::vector<Text> opened;
    ScopedPlatformHooks hooks{[this](PlatformHooks& h) {
        h.messageBox = [this](const Text& text, int32_t, const Text&, void*) {
            messages.push_back(text);
            return IDNO;
        };
        h.readClipboard = [this](bool, const ClipboardProgress&, uint64_t) {
            return clipboardOther ? *clipboardOther : ClipboardContent::OfText(clipboard);
        };
        h.setClipboardText = [this](const Text& t) { clipboard = t; };
        h.openInShell = [this](const Text& target) {
            opened.push_back(target);
            return true;
        };
    }};

    ToolWindowFixture() {
        SetProgramFolderForTests(folder.Join());
        Config().LoadFromFile(folder.Join("软件配置.ini"));
        Config().controlKeyCache.clear();
    }
    ~ToolWindowFixture() {
        LaterTimers().reset();
        SetProgramFolderForTests(Text());
    }
    static rg_VarnixMFCZuJianPeiZhiLei& Config() { return ControlStateConfiguration(); }
    Text Value(const Text& section, const Text& key) { return Config().GetValue(section, key, u"<none>"); }
    bool SettingsFileWritten() const { return std::filesystem::exists(folder.path / "软件配置.ini"); }

    template <class W>
    static void Open(W& w) {
        w.OpenOrRaise();
        ASSERT_TRUE(w.HasWindow());
        QApplication::processEvents();
    }
    // Closes the window as the user does and lets the deferred deletion run.
    static void Close(ToolWindow& w) {
        w.CloseWindow();
        Settle();
    }
};

// A test of one tool window: the fixture, then the window, opened before the test body runs and
// closed after it unless the test closed it.
template <class W>
class ToolWindowTest : public ::testing::Test {
  protected:
    void SetUp() override { ToolWindowFixture::Open(w); }
    void TearDown() override {
        LaterTimers().reset();
        if (w.HasWindow()) ToolWindowFixture::Close(w);
    }

    ToolWindowFixture f;
    W w;
};

// Handles what is pending, deferred deletions included.
inline void Settle() {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// Runs `action` once `ms` milliseconds from now while the UI thread handles messages.
inline void Later(int ms, std::function<void()> action) {
    if (!LaterTimers()) LaterTimers() = std::make_unique<QObject>();
    QTimer::singleShot(ms, LaterTimers().get(), std::move(action));
}
