// The first-paint report, shared by the program and the bare reference programs of the start-up
// benchmark, so that both are timed the same way: with the environment variable ZT_REPORT_FIRST_PAINT
// set, one line goes to standard error when the window's first paint starts (its own paint event,
// before its children are painted),
//   "<program>: first paint after N ms from process start, M ms from main, C ms of CPU[; detail]"
// and another once that paint is over (children painted, the picture flushed),
//   "<program>: first paint done after N ms from process start, M ms from main, C ms of CPU"
// and with the value "quit" the program then ends. Needs Qt only.
#pragma once

#include <chrono>
#include <functional>
#include <string>

class QWidget;

// Milliseconds since this process started (the kernel's start time); -1 when it cannot be told.
long long MillisecondsSinceProcessStart();

// Does nothing unless ZT_REPORT_FIRST_PAINT is set. detail, when given, is asked at the paint.
void WatchFirstPaintIfAsked(QWidget* window, const char* program, std::chrono::steady_clock::time_point mainStarted,
                            std::function<std::string()> detail = {});
