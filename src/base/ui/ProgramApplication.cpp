/*
 * Gives an exception that escapes an event's delivery one way out: it is sorted into out of memory
 * or other, the registered save step runs, the failure is reported and the exit code goes back to
 * the guard. The step, the ending flag and the code are shared by the whole process, so a step
 * registered after the first failure is not run.
 */
#include "base/ui/ProgramApplication.h"

#include <cstdio>
#include <new>

#include "base/core/MessageBox.h"

namespace {

std::function<void()>& SaveStep() {
    static std::function<void()> save;
    return save;
}

bool g_ending = false;
int g_exitCode = 0;

}  // namespace

ProgramApplication::ProgramApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ProgramApplication::notify(QObject* receiver, QEvent* event) {
    return DeliverGuarded([&] { return QApplication::notify(receiver, event); });
}

void SetSaveOnUnhandledException(std::function<void()> save) {
    SaveStep() = std::move(save);
}

int EndOnUnhandledException(std::exception_ptr error) {
    bool outOfMemory = false;
    const char* what = nullptr;
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    const int code = outOfMemory ? -1 : 1;
    if (g_ending) return code;
    // Set before the save and the box: a handler that throws while either runs comes back here and
    // gets only its code. A bad_alloc after an ordinary failure returns -1, while g_exitCode stays
    // 1.
    g_ending = true;
    g_exitCode = code;
    // The memory the failed request wanted was never taken: saving needs far less.
    if (const std::function<void()> save = SaveStep()) {
        try {
            save();
        } catch (...) {
            std::fputs("zeltrac: the settings could not be saved\n", stderr);
        }
    }
    if (outOfMemory) {
        std::fputs("zeltrac: out of memory\n", stderr);
        return code;
    }
    if (what) std::fprintf(stderr, "zeltrac: %s\n", what);
    ShowMessageBox(T("程序在运行时抛出了未被管理的异常"), MB_OK | MB_ICONERROR, T("运行时异常"));
    return code;
}

int UnhandledExceptionExitCode() {
    return g_exitCode;
}
