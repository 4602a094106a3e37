// The toolkit's timers behind the core's clocks.
#pragma once

// Installs periodic timers on the calling thread's Qt event loop as the core's thread timers.
void InstallQtThreadTimers();
