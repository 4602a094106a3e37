// The message-pump hook. Long operations of the core call ProcessPendingMessages() so the window
// layer stays responsive; the window layer installs the real pump at start-up, tests install their
// own (or none: then pumping does nothing).
#pragma once

#include <cstdint>
#include <functional>

// Installs the pump; an empty function removes it. Returns the previous one.
std::function<void()> SetMessagePumpHook(std::function<void()> pump);
// Runs the installed pump until nothing waits (a no-op without a pump or off the main thread
// that installed it).
void ProcessPendingMessages();
// Waits about `milliseconds` in short sleeps while pumping messages.
void WaitWithMessagePump(int32_t milliseconds);
