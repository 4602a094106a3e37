// The start-up report: with the environment variable ZT_REPORT_FIRST_PAINT set, the program writes one
// line to standard error when its main window is first painted: the milliseconds since the process
// started and since main() began, and the platform hooks in force. With the value "quit" it then ends,
// so that start-up can be timed from a script.
#pragma once

#include <chrono>
#include <string>

class QWidget;

void ReportFirstPaintIfAsked(QWidget* window, std::chrono::steady_clock::time_point mainStarted);

// The names of the installed platform hooks, in the order of the hooks structure, space separated.
std::string InstalledPlatformHookNames();
