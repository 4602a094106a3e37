// The reference programs of scripts/bench-main-window.sh: a bare Qt Widgets program that shows one
// empty 1280x720 window ("window"), or one window with two QScintilla editors side by side
// ("editors"). With ZT_REPORT_FIRST_PAINT=quit it prints, at its first paint, the milliseconds since
// the process started (as the program does) and ends.
#include <QApplication>
#include <QHBoxLayout>
#include <QTimer>
#include <QWidget>
#include <Qsci/qsciscintilla.h>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

long long MillisecondsSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string line;
    if (!std::getline(stat, line)) return -1;
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    unsigned long long startTicks = 0;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22) startTicks = std::stoull(field);
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0 || startTicks == 0) return -1;
    return (long long)((double(now.tv_sec) + now.tv_nsec / 1e9 - double(startTicks) / double(sysconf(_SC_CLK_TCK))) *
                       1000.0);
}

class FirstPaint : public QObject {
  public:
    explicit FirstPaint(QWidget* w) : QObject(w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint || done_) return false;
        done_ = true;
        std::fprintf(stderr, "bare: first paint after %lld ms from process start\n", MillisecondsSinceProcessStart());
        if (qgetenv("ZT_REPORT_FIRST_PAINT") == "quit") QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return false;
    }

  private:
    bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool editors = argc > 1 && std::strcmp(argv[1], "editors") == 0;
    QWidget window;
    window.resize(1280, 720);
    if (editors) {
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(new QsciScintilla(&window));
        layout->addWidget(new QsciScintilla(&window));
    }
    if (qEnvironmentVariableIsSet("ZT_REPORT_FIRST_PAINT")) new FirstPaint(&window);
    window.show();
    return app.exec();
}
