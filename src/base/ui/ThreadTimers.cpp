/*
 * Runs periodic callbacks on Qt timers through one host per thread, which maps the program's ids
 * to Qt's and back. Starting fills both maps, a timer event finds its callback by Qt id, and
 * stopping clears both. Stop a timer on the thread that started it: another thread's host does not
 * know the id and ignores the call.
 */
#include "base/ui/ThreadTimers.h"

#include <QObject>
#include <QTimerEvent>

#include <atomic>
#include <map>
#include <memory>


namespace {

// Shared by all threads, hence atomic; counting from 1 leaves 0 to mean that Qt started no timer.
std::atomic<int64_t> g_nextId{1};

// One per thread that starts timers: Qt delivers a timer's events to the thread that started it.
class TimerHost : public QObject {
  public:
    int64_t Start(int32_t ms, std::function<void(int64_t)> tick) {
        const int qtId = startTimer(ms);
        if (qtId == 0) return 0;
        const int64_t id = g_nextId++;
        byQt_[qtId] = {id, std::move(tick)};
        byId_[id] = qtId;
        return id;
    }
    void Stop(int64_t id) {
        auto it = byId_.find(id);
        if (it == byId_.end()) return;
        killTimer(it->second);
        byQt_.erase(it->second);
        byId_.erase(it);
    }

  protected:
    void timerEvent(QTimerEvent* e) override {
        auto it = byQt_.find(e->timerId());
        if (it == byQt_.end()) return;
        const int64_t id = it->second.first;
        auto tick = it->second.second;  // the handler may stop this very timer
        tick(id);
    }

  private:
    std::map<int, std::pair<int64_t, std::function<void(int64_t)>>> byQt_;
    std::map<int64_t, int> byId_;
};

TimerHost& Host() {
    thread_local std::unique_ptr<TimerHost> host(new TimerHost);
    return *host;
}

}  // namespace

int64_t StartQtThreadTimer(int32_t milliseconds, std::function<void(int64_t id)> tick) {
    return Host().Start(milliseconds, std::move(tick));
}

void StopQtThreadTimer(int64_t id) {
    Host().Stop(id);
}
