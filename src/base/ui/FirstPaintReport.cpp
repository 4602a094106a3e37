#include "base/ui/FirstPaintReport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <unistd.h>

long long MillisecondsSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string line;
    if (!std::getline(stat, line)) return -1;
    // The fields after the command name, which is in parentheses and may hold blanks.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    unsigned long long startTicks = 0;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22) startTicks = std::stoull(field);
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0 || startTicks == 0) return -1;
    const double ticksPerSecond = double(sysconf(_SC_CLK_TCK));
    return (long long)((double(now.tv_sec) + now.tv_nsec / 1e9 - double(startTicks) / ticksPerSecond) *
                       1000.0);
}

namespace {

class FirstPaintWatch : public QObject {
  public:
    FirstPaintWatch(QWidget* window, const char* program, std::chrono::steady_clock::time_point mainStarted,
                    std::function<std::string()> detail, bool quit)
        : QObject(window), program_(program), mainStarted_(mainStarted), detail_(std::move(detail)), quit_(quit) {
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint || done_) return false;
        done_ = true;
        const std::string detail = detail_ ? "; " + detail_() : std::string();
        Report("first paint", detail);
        // The window's own paint event comes before its children are painted: the line above is
        // the start of the first paint. A zero timer runs once that paint and its flush are over,
        // which is where the whole first picture exists (and where "quit" ends the program).
        QTimer::singleShot(0, this, [this] {
            Report("first paint done", std::string());
            if (quit_) QCoreApplication::quit();
        });
        return false;
    }

  private:
    void Report(const char* what, const std::string& detail) const {
        const auto sinceMain = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - mainStarted_)
                                   .count();
        const long long sinceStart = MillisecondsSinceProcessStart();
        // The process's CPU time (every thread's) to here, which the machine's load changes less
        // than the wall clock.
        timespec cpu{};
        const long long cpuMs =
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu) == 0 ? cpu.tv_sec * 1000LL + cpu.tv_nsec / 1000000 : -1;
        std::fprintf(stderr, "%s: %s after %lld ms from process start, %lld ms from main, %lld ms of CPU%s\n",
                     program_.c_str(), what, sinceStart, (long long)sinceMain, cpuMs, detail.c_str());
        std::fflush(stderr);
    }

    std::string program_;
    std::chrono::steady_clock::time_point mainStarted_;
    std::function<std::string()> detail_;
    bool quit_;
    bool done_ = false;
};

}  // namespace

void WatchFirstPaintIfAsked(QWidget* window, const char* program, std::chrono::steady_clock::time_point mainStarted,
                            std::function<std::string()> detail) {
    if (!window || !qEnvironmentVariableIsSet("ZT_REPORT_FIRST_PAINT")) return;
    new FirstPaintWatch(window, program, mainStarted, std::move(detail),
                        qEnvironmentVariable("ZT_REPORT_FIRST_PAINT") == QLatin1String("quit"));
}
