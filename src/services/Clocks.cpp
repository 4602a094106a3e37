#include "services/Clocks.h"

#include <chrono>
#include <ctime>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "base/core/MessagePump.h"
#include "base/core/PlatformHooks.h"
#include "base/core/Random.h"
#include "services/OrderedMaps.h"
#include "text/NumberText.h"

namespace {

// Timer id -> the clock that owns the timer.
std::mutex g_mapLock;
rg_BianZhengShuDaoBianZhengShuHaXiBiao& ClockTimerMap() {
    static rg_BianZhengShuDaoBianZhengShuHaXiBiao map;
    return map;
}

void ClockTimerProc(int64_t id) {
    rg_VarnixShiZhongLei* clock = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mapLock);
        // A tick already queued when its timer was stopped finds no clock and is ignored.
        if (!ClockTimerMap().Contains(id)) return;
        clock = reinterpret_cast<rg_VarnixShiZhongLei*>(ClockTimerMap().GetOrInsert(id));
    }
    clock->TickEvent.Fire(*clock);
}

// Stops the timer `id` and forgets its clock.
void StopTimer(int32_t id) {
    if (id == 0) return;
    if (auto stop = CurrentPlatformHooks()->stopTimer) stop(id);
    std::lock_guard<std::mutex> lock(g_mapLock);
    ClockTimerMap().Erase(id);
}

}  // namespace

rg_VarnixShiZhongLei& rg_VarnixShiZhongLei::operator=(const rg_VarnixShiZhongLei& other) {
    if (this == &other) return *this;
    if (TimerId != other.TimerId) SetInterval(0);
    flags = other.flags;
    tag = other.tag;
    Note = other.Note;
    TimerId = other.TimerId;
    Interval = other.Interval;
    return *this;
}

rg_VarnixShiZhongLei::~rg_VarnixShiZhongLei() {
    if (Interval != 0) SetInterval(0);
}

void rg_VarnixShiZhongLei::SetInterval(int32_t milliseconds) {
    if (milliseconds == Interval) return;
    if (TimerId != 0) {
        StopTimer(TimerId);
        TimerId = 0;
    }
    Interval = milliseconds < 1 ? 0 : milliseconds;
    if (Interval == 0) return;
    auto start = CurrentPlatformHooks()->startTimer;
    if (!start) return;  // no event loop: the clock keeps its interval and never ticks
    // Ticks come from this thread's own event loop, so none can arrive before the entry exists.
    const int64_t id = start(Interval, ClockTimerProc);
    if (id <= 0 || id > INT32_MAX) return;
    TimerId = int32_t(id);
    std::lock_guard<std::mutex> lock(g_mapLock);
    ClockTimerMap().GetOrInsert(id) = reinterpret_cast<int64_t>(this);
}

int32_t RunningClockCount() {
    std::lock_guard<std::mutex> lock(g_mapLock);
    return ClockTimerMap().Count();
}

void StopAllClocks() {
    std::vector<rg_VarnixShiZhongLei*> running;
    {
        std::lock_guard<std::mutex> lock(g_mapLock);
        for (const auto& [id, clock] : ClockTimerMap().Entries())
            running.push_back(reinterpret_cast<rg_VarnixShiZhongLei*>(clock));
    }
    for (rg_VarnixShiZhongLei* clock : running) clock->SetInterval(0);
}

int64_t rg_VarnixShiJianCeLiangLei::NowTick() {
    return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

Text rg_VarnixShiJianCeLiangLei::Lap(const Text& prefix, bool noLog) {
    const int64_t elapsed = NowTick() - StartTick;
    StartTick = NowTick();
    return prefix + u"用时 " + FormatDurationText(elapsed);
}

void SeedRandomFromTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // Local wall-clock seconds, as the time-zone bias is applied.
    const int64_t localSeconds = int64_t(now) + int64_t(local.tm_gmtoff);
    const uint64_t thread = std::hash<std::thread::id>()(std::this_thread::get_id());
    uint32_t seed = uint32_t(uint64_t(localSeconds) + thread);
    if (seed == 0) seed = uint32_t(rg_VarnixShiJianCeLiangLei::NowTick());
    SeedRandomForTests(seed);
}
