#include "base/ui/StartupReport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "base/core/PlatformHooks.h"

namespace {

// Milliseconds since this process started (the kernel's start time, in clock ticks since boot);
// -1 when it cannot be told.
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

class FirstPaintWatch : public QObject {
  public:
    FirstPaintWatch(QWidget* window, std::chrono::steady_clock::time_point mainStarted, bool quit)
        : QObject(window), mainStarted_(mainStarted), quit_(quit) {
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint || done_) return false;
        done_ = true;
        const auto sinceMain = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - mainStarted_)
                                   .count();
        std::fprintf(
            stderr, "zeltrac: first paint after %lld ms from process start, %lld ms from main; hooks: %s\n",
            MillisecondsSinceProcessStart(), (long long)sinceMain, InstalledPlatformHookNames().c_str());
        std::fflush(stderr);
        if (quit_) QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return false;
    }

  private:
    std::chrono::steady_clock::time_point mainStarted_;
    bool quit_;
    bool done_ = false;
};

}  // namespace

void ReportFirstPaintIfAsked(QWidget* window, std::chrono::steady_clock::time_point mainStarted) {
    if (!window || !qEnvironmentVariableIsSet("ZT_REPORT_FIRST_PAINT")) return;
    new FirstPaintWatch(window, mainStarted,
                        qEnvironmentVariable("ZT_REPORT_FIRST_PAINT") == QLatin1String("quit"));
}

std::string InstalledPlatformHookNames() {
    const auto hooks = CurrentPlatformHooks();
    std::string names;
    auto add = [&names](bool installed, const char* name) {
        if (!installed) return;
        if (!names.empty()) names += ' ';
        names += name;
    };
    add(bool(hooks->pumpMessages), "pumpMessages");
    add(bool(hooks->messageBox), "messageBox");
    add(bool(hooks->isKeyDown), "isKeyDown");
    add(bool(hooks->mouseButtons), "mouseButtons");
    add(bool(hooks->cursorPosition), "cursorPosition");
    add(bool(hooks->openInShell), "openInShell");
    add(bool(hooks->clipboardText), "clipboardText");
    add(bool(hooks->setClipboardText), "setClipboardText");
    add(bool(hooks->fileDialog), "fileDialog");
    add(bool(hooks->startTimer), "startTimer");
    add(bool(hooks->stopTimer), "stopTimer");
    add(bool(hooks->windowText), "windowText");
    add(hooks->dpiFactor >= 1.0, "dpiFactor");
    return names;
}
