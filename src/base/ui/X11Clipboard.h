// Reads the X11 clipboard (or the primary selection) on a thread of its own, over a connection of its
// own to the display, so that the UI thread keeps handling messages while a large text arrives. Qt's
// own read holds the UI thread for the whole transfer (seconds for tens of megabytes) and gives up on
// a transfer that takes more than five seconds in all, which then reads as an empty text; this one
// waits while the text keeps coming, and says so when it stops coming. What it gathers stops at what
// the box can take, the whole wait is bounded, and a holder that quits is noticed at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "base/core/PlatformHooks.h"

class X11ClipboardRead {
  public:
    // Starts reading from the display `display` (the X11 display name; empty: $DISPLAY) a text of at
    // most mostUnits UTF-16 code units: a longer one is refused (TooLong) as soon as its size shows
    // it, before it is all gathered. The holder may keep silent for silenceMs (between two pieces of a
    // text, or before answering a request) before the read gives up; the whole read gives up after
    // silenceMs and a second for every kLeastBytesPerSecond bytes the text may have.
    X11ClipboardRead(const Text& display, bool selection, uint64_t mostUnits, int32_t silenceMs = kSilenceMs);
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

    static constexpr int32_t kSilenceMs = 10'000;
    static constexpr uint64_t kLeastBytesPerSecond = uint64_t(1) << 20;

  private:
    void Run(const std::string& display, bool selection);

    const uint64_t mostUnits_;
    const int32_t silenceMs_;
    std::atomic<bool> done_{false};
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> bytes_{0};
    ClipboardContent result_;
    std::thread thread_;
};
