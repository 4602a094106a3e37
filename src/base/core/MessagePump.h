// The message pump. Long operations of the core call ProcessPendingMessages() so the window layer
// stays responsive; the pump itself is one of the platform hooks (base/core/PlatformHooks.h), which
// the window layer installs at start-up and tests replace (or leave empty: then pumping does nothing).
//
// A wait on the UI thread keeps pumping: workers reach the UI thread by posted notices, and a UI
// thread that waits without pumping would never run the notice a worker may be waiting for.
#pragma once

#include <cstdint>

// Runs the installed pump once (a no-op without a pump, or off the UI thread).
void ProcessPendingMessages();
// True when ProcessPendingMessages would pump: on the UI thread, with a pump installed.
bool CanPumpMessages();
// Waits about `milliseconds` in short sleeps while pumping messages.
void WaitWithMessagePump(int32_t milliseconds);
