// The toolkit's timers behind the core's clocks: periodic timers on the calling thread's Qt event
// loop, with ids that are never reused.
#pragma once

#include <cstdint>
#include <functional>

int64_t StartQtThreadTimer(int32_t milliseconds, std::function<void(int64_t id)> tick);
void StopQtThreadTimer(int64_t id);
