// The X11 clipboard over a connection of the program's own to the display, on a thread of its own,
// so that the UI thread keeps handling messages (and can show a note with 取消) however long the other
// side takes.
//
// X11ClipboardRead reads a text from the clipboard, the primary selection or a drop. Qt's own read
// holds the UI thread for the whole transfer (seconds for tens of megabytes) and gives up on a
// transfer that takes more than five seconds in all, which then reads as an empty text; this one
// waits while the text keeps coming, and says so when it stops coming. It takes only text: a holder
// that answers with another type is refused with a message. What it gathers stops at what the box can
// take (counted in UTF-16 code units as the bytes come, before anything is decoded) and at what the
// machine's memory holds; the whole wait is bounded, a holder that quits is noticed at once, and a
// read can be stopped at any time.
//
// X11ClipboardHandover hands a text the program put on the clipboard to the desktop's clipboard
// keeper as the program ends (the keeper's SAVE_TARGETS protocol), in pieces (an incremental
// transfer) when it is large, and says whether the keeper took it.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/core/PlatformHooks.h"

// Which selection a read takes: the clipboard, the primary selection (what is selected, pasted with
// the middle button) or the text being dropped (the drag-and-drop protocol's selection).
enum class X11Selection { Clipboard, Primary, Drop };

class X11ClipboardRead {
  public:
    // Starts reading from the display `display` (the X11 display name; empty: $DISPLAY) a text of at
    // most mostUnits UTF-16 code units: a longer one is refused (TooLong) as soon as its announced
    // size or the bytes read show it, before it is all gathered and before it is decoded. The holder
    // may keep silent for silenceMs (between two pieces of a text, or before answering a request)
    // before the read gives up; the whole read gives up after silenceMs and a second for every
    // kLeastBytesPerSecond bytes the text may have. A text of more than mostBytes bytes as sent is
    // refused as well (TooLong, saying that memory does not hold it).
    // offerOnly: only asks whether text is offered, without fetching it: the result is Text (with an
    // empty text) when it is, or may be (a holder that lists no formats), else as for a read.
    X11ClipboardRead(const Text& display, X11Selection selection, uint64_t mostUnits, int32_t silenceMs = kSilenceMs,
                     uint64_t mostBytes = MostBytesInMemory(), bool offerOnly = false);
    // Stops the read (when it still runs) and waits for its thread.
    ~X11ClipboardRead();
    X11ClipboardRead(const X11ClipboardRead&) = delete;
    X11ClipboardRead& operator=(const X11ClipboardRead&) = delete;

    bool Done() const { return done_.load(std::memory_order_acquire); }
    // The text's bytes received so far.
    uint64_t BytesSoFar() const { return bytes_.load(std::memory_order_relaxed); }
    // Abandons the read: it ends soon, as Unreadable.
    void Stop() { stop_.store(true, std::memory_order_relaxed); }
    // The result, once Done.
    ClipboardContent Take();
    // Waits for the result while the UI thread's messages are handled, calling progress (when given)
    // with the bytes so far every few milliseconds: false from it stops the read.
    ClipboardContent Wait(const ClipboardProgress& progress);

    // The most bytes of a clipboard text that memory holds now: a quarter of what /proc/meminfo
    // gives as available (the bytes as sent, their UTF-16 text of up to twice as many, and the box's
    // own copy must fit beside the rest of the program); no bound when that is not known.
    static uint64_t MostBytesInMemory();
    static uint64_t MostBytesFor(uint64_t availableBytes) { return availableBytes == 0 ? UINT64_MAX : availableBytes / 4; }

    static constexpr int32_t kSilenceMs = 10'000;
    static constexpr uint64_t kLeastBytesPerSecond = uint64_t(1) << 20;

  private:
    void Run(const std::string& display);

    const X11Selection selection_;
    const uint64_t mostUnits_;
    const uint64_t mostBytes_;
    const int32_t silenceMs_;
    const bool offerOnly_;
    std::atomic<bool> done_{false};
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> bytes_{0};
    ClipboardContent result_;
    std::thread thread_;
};

class X11ClipboardHandover {
  public:
    // The forms of the text by target name ("UTF8_STRING", "text/plain;charset=utf-8", ...), each
    // its bytes as served; forms may share their bytes.
    using Forms = std::map<std::string, std::shared_ptr<const std::string>>;

    enum class State {
        Running,   // the keeper is being asked, or is taking the text
        Kept,      // the keeper said that it has the text
        NoKeeper,  // no clipboard keeper runs on the display: nothing was done
        Failed,    // the keeper did not take the text (Problem says why); it is still served, until
                   // Stop, to whoever pastes it meanwhile
        Stopped,   // stopped before the keeper had it
    };

    // Takes the clipboard with the text's forms on a connection of its own (display: the X11
    // display name; empty: $DISPLAY) and asks the keeper to keep it; serves the keeper (and anyone
    // else who asks meanwhile) in pieces of at most kPieceBytes. The keeper may keep silent for
    // silenceMs at a time; the whole handover may take silenceMs and a second for every
    // kLeastBytesPerSecond bytes of the largest form.
    X11ClipboardHandover(const Text& display, Forms forms, int32_t silenceMs = X11ClipboardRead::kSilenceMs);
    // Stops (when it still runs or serves) and waits for its thread.
    ~X11ClipboardHandover();
    X11ClipboardHandover(const X11ClipboardHandover&) = delete;
    X11ClipboardHandover& operator=(const X11ClipboardHandover&) = delete;

    State GetState() const { return state_.load(std::memory_order_acquire); }
    // Why it failed (Failed).
    Text Problem() const;
    // The bytes served so far, over every request.
    uint64_t BytesSent() const { return sent_.load(std::memory_order_relaxed); }
    void Stop() { stop_.store(true, std::memory_order_relaxed); }

    static constexpr uint32_t kPieceBytes = 1u << 20;

  private:
    void Run(const std::string& display);
    void Fail(const Text& problem);

    const Forms forms_;
    const int32_t silenceMs_;
    std::atomic<State> state_{State::Running};
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> sent_{0};
    mutable std::mutex mutex_;
    Text problem_;
    std::thread thread_;
};
