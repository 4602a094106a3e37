// What the window layer lends the core: the message pump, message boxes, key and mouse state, the
// cursor, the desktop shell, the clipboard, file dialogs, timers, window texts and the DPI factor. The window
// layer installs the whole set in one call at start-up (StartWindowLayer); the thread that installs
// it is the UI thread. Without it (the core's own tests, command-line use) every hook is empty and
// the core falls back to a harmless answer: no pumping, no key down, an empty clipboard, a cancelled
// dialog.
//
// Tests install fakes with ScopedPlatformHooks, which puts the previous set back when it goes away,
// also when an assertion ends the test early.
//
// The hooks other than the message box are meant for the UI thread; the window layer's own answer
// them harmlessly (as if absent) on other threads.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "base/core/Text.h"

// A native window of the window layer; the core never looks inside it.
using NativeWindowHandle = void*;

struct FileDialogRequest {
    NativeWindowHandle owner = nullptr;
    Text initialPath;  // empty: none
    Text filter;       // "caption|pattern|caption|pattern"
    Text defaultExtension;
    Text title;  // empty: the dialog's own
    bool save = false;
    // An open dialog for several files: the chosen path text then holds every chosen file, each
    // followed by U+0000 (a code unit no path holds); ChosenPathList splits it.
    bool multiSelect = false;
    // A dialog that chooses an existing folder.
    bool chooseFolder = false;
};

// The paths of a multi-select dialog's chosen path text.
TextList ChosenPathList(const Text& chosen);

struct ScreenPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

// Mouse buttons as bits (the virtual-key codes of the buttons).
constexpr int32_t kMouseLeft = 0x1;
constexpr int32_t kMouseRight = 0x2;
constexpr int32_t kMouseMiddle = 0x4;

// What a paste finds on the clipboard (or in the primary selection that a middle click pastes).
struct ClipboardContent {
    enum class Kind {
        Text,        // `text`, never empty
        Empty,       // nothing at all, or an empty text
        NoText,      // data of other kinds only (a picture, say): nothing to paste
        Unreadable,  // text is offered but none came (its program did not hand it over in time, or
                     // the read was abandoned); `problem` says why when that is known
        TooLong,     // the text is longer than the paste asked for: `problem` says how long it may be
    };
    Kind kind = Kind::Empty;
    Text text;
    Text problem;
    // A text as found: Text, or Empty when it is empty.
    static ClipboardContent OfText(Text text);
    // A text longer than the paste's most code units.
    static ClipboardContent TooLongFor(uint64_t mostUnits);
};

// Called now and then while a large clipboard text arrives, with the bytes so far; false abandons
// the read.
using ClipboardProgress = std::function<bool(uint64_t bytesSoFar)>;

// The most UTF-16 code units a paste into a box of the pages and dialogs takes (a list of words, a
// path, a name, a few lines to insert); the preview boxes take an article's length.
inline constexpr uint64_t kLineBoxPasteUnits = uint64_t(1) << 20;

// owner: the window the box belongs to (a QWidget* in the window layer), or null. Returns the
// pressed button (IDOK, IDCANCEL, IDYES, IDNO of base/core/MessageBox.h).
using MessageBoxHandler =
    std::function<int32_t(const Text& text, int32_t typeFlags, const Text& caption, void* owner)>;

struct PlatformHooks {
    // Handles the UI thread's pending messages once and returns.
    std::function<void()> pumpMessages;
    // Shows a modal box (from any thread) and returns the pressed button.
    MessageBoxHandler messageBox;
    // Shows a message with a long list below it (UI thread) that can be scrolled, copied and saved,
    // and returns the pressed button; without it ShowReportBox shows the message alone.
    std::function<int32_t(const Text& text, const Text& list, int32_t typeFlags, const Text& caption,
                          void* owner)>
        reportBox;
    // True while the key (virtual-key code: 0x10 Shift, 0x11 Ctrl, 0x12 Alt) is down now.
    std::function<bool(int32_t virtualKey)> isKeyDown;
    // The mouse buttons down now (kMouseLeft | kMouseRight | kMouseMiddle).
    std::function<int32_t()> mouseButtons;
    // The cursor's position on the screen.
    std::function<ScreenPoint()> cursorPosition;
    // Opens an existing folder in the file manager or an http(s) address in the browser, without a
    // shell; true when handed on.
    std::function<bool(const Text& target)> openInShell;
    // Reads the clipboard (selection: the primary selection instead). A large text can take a while
    // to arrive from the program that holds it: messages are handled meanwhile, and progress (when
    // given) is called now and then. A text of more than mostUnits code units is TooLong; the read
    // stops as soon as that shows, without gathering it.
    std::function<ClipboardContent(bool selection, const ClipboardProgress& progress, uint64_t mostUnits)>
        readClipboard;
    // True when the clipboard offers text (or may: its holder did not say in time, or progress
    // returned false), without fetching the text; progress (when given) is called now and then
    // while the holder is waited for, with 0.
    std::function<bool(const ClipboardProgress& progress)> clipboardHasText;
    std::function<void(const Text& text)> setClipboardText;
    // Shows the open or save dialog; true with the chosen path, false when cancelled.
    std::function<bool(const FileDialogRequest& request, Text& chosenPath)> fileDialog;
    // Starts a periodic timer of `milliseconds` on the calling thread's event loop; each expiry calls
    // `tick` with the id on that thread while it handles messages. Returns the timer's id, never
    // reused; 0 when it cannot start.
    std::function<int64_t(int32_t milliseconds, std::function<void(int64_t id)> tick)> startTimer;
    // Stops a timer; an unknown id is ignored.
    std::function<void(int64_t id)> stopTimer;
    // The title text of a native window.
    std::function<Text(NativeWindowHandle window)> windowText;
    // Windows are designed in 96-dpi units and scaled by this (values below 1 count as 1).
    double dpiFactor = 1.0;
};

// The clipboard's text of at most kLineBoxPasteUnits, empty when it holds none (or cannot be read).
Text ClipboardText();
// The clipboard as a paste finds it (Empty without the hook).
ClipboardContent ReadClipboard(bool selection = false, const ClipboardProgress& progress = {},
                               uint64_t mostUnits = kLineBoxPasteUnits);

// Installs the set; the calling thread becomes the UI thread.
void InstallPlatformHooks(PlatformHooks hooks);
// The set in force. Holding the pointer keeps that set alive while another one is installed.
std::shared_ptr<const PlatformHooks> CurrentPlatformHooks();
// True on the thread that installed the set in force.
bool IsUiThread();

// Installs a set for the life of the guard; the set in force before (and its UI thread) comes back
// when the guard goes away. Guards nest; undo them in reverse order.
class ScopedPlatformHooks {
  public:
    // Exactly this set.
    explicit ScopedPlatformHooks(PlatformHooks hooks);
    // The set in force, changed by `change` (say, one fake beside the window layer's real pump).
    template <typename Change>
    requires std::invocable<Change, PlatformHooks&>
    explicit ScopedPlatformHooks(Change&& change)
        : ScopedPlatformHooks(Changed(std::forward<Change>(change))) {}
    ~ScopedPlatformHooks();
    ScopedPlatformHooks(const ScopedPlatformHooks&) = delete;
    ScopedPlatformHooks& operator=(const ScopedPlatformHooks&) = delete;

  private:
    template <typename Change>
    static PlatformHooks Changed(Change&& change) {
        PlatformHooks hooks = *CurrentPlatformHooks();
        change(hooks);
        return hooks;
    }
    std::shared_ptr<const struct InstalledPlatformHooks> previous_;
};
