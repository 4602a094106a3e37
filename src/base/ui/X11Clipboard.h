// Reads the X11 clipboard (or the primary selection) on a thread of its own, over a connection of its
// own to the display, so that the UI thread keeps handling messages while a large text arrives. Qt's
// own read holds the UI thread for the whole transfer (seconds for tens of megabytes) and gives up on
// a transfer that takes more than five seconds in all, which then reads as an empty text; this one
// waits while the text keeps coming, and says so when it stops coming. What it gathers stops at what
// the box can take and at what the machine's memory holds, the whole wait is bounded, a holder that
// quits is noticed at once, and a read can be stopped at any time.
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
    // silenceMs and a second for every kLeastBytesPerSecond bytes the text may have. A text of more
    // than mostBytes bytes as sent is refused as well (TooLong, saying that memory does not hold it).
    X11ClipboardRead(const Text& display, bool selection, uint64_t mostUnits, int32_t silenceMs = kSilenceMs,
                     uint64_t mostBytes = MostBytesInMemory());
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

    // The most bytes of a clipboard text that memory holds now: a quarter of what /proc/meminfo
    // gives as available (the bytes as sent, their UTF-16 text of up to twice as many, and the box's
    // own copy must fit beside the rest of the program); no bound when that is not known.
    static uint64_t MostBytesInMemory();
    static uint64_t MostBytesFor(uint64_t availableBytes) { return availableBytes == 0 ? UINT64_MAX : availableBytes / 4; }

    static constexpr int32_t kSilenceMs = 10'000;
    static constexpr uint64_t kLeastBytesPerSecond = uint64_t(1) << 20;

  private:
    void Run(const std::string& display, bool selection);

    const uint64_t mostUnits_;
    const uint64_t mostBytes_;
    const int32_t silenceMs_;
    std::atomic<bool> done_{false};
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> bytes_{0};
    ClipboardContent result_;
    std::thread thread_;
};
