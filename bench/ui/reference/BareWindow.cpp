// The reference programs of scripts/bench-main-window.sh: a bare Qt Widgets program that shows one
// empty 1280x720 window ("window"), or one window with two QScintilla editors side by side
// ("editors"). With ZT_REPORT_FIRST_PAINT=quit it reports its first paint as the program does (the
// same report, src/base/ui/FirstPaintReport.cpp, built in) and ends.
#include <QApplication>
#include <QHBoxLayout>
#include <QWidget>
#include <Qsci/qsciscintilla.h>
#include <chrono>
#include <cstring>

#include "base/ui/FirstPaintReport.h"

int main(int argc, char** argv) {
    const auto mainStarted = std::chrono::steady_clock::now();
    QApplication app(argc, argv);
    const bool editors = argc > 1 && std::strcmp(argv[1], "editors") == 0;
    QWidget window;
    window.resize(1280, 720);
    if (editors) {
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(new QsciScintilla(&window));
        layout->addWidget(new QsciScintilla(&window));
    }
    WatchFirstPaintIfAsked(&window, "bare", mainStarted);
    window.show();
    return app.exec();
}
