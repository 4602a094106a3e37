// The program's application object: every event is delivered inside a guard, so that an exception
// escaping a handler (a click, a timer, a posted call) does not tear the process down unsaved. The
// first such exception saves the user's settings through the registered step, reports, and ends the
// event loop: with -1 when memory ran out, else with 1 after the box "程序在运行时抛出了未被管理的异常".
#pragma once

#include <QApplication>
#include <exception>
#include <functional>

class ProgramApplication : public QApplication {
  public:
    ProgramApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The step that saves the user's settings when an exception ends the program (empty: none).
void SetSaveOnUnhandledException(std::function<void()> save);

// What the guard does with an escaped exception: saves (once; an exception of the save itself is
// swallowed), reports on standard error and, unless memory ran out, in a message box, and returns
// the exit code (-1 out of memory, else 1). A second exception while the first is being handled
// only returns the code.
int EndOnUnhandledException(std::exception_ptr error);

// The exit code once an exception has ended the program (also when it escaped before the event loop
// ran, when ending that loop could not take effect); 0 while none has.
int UnhandledExceptionExitCode();

// Runs deliver() (an event's delivery) and returns what it returns; an exception out of it ends the
// program as EndOnUnhandledException says: every running event loop returns its code.
template <class Deliver>
bool DeliverGuarded(Deliver&& deliver) {
    try {
        return deliver();
    } catch (...) {
        // Loops nested inside handlers end too; what runs after them meets loops that return at once.
        QCoreApplication::exit(EndOnUnhandledException(std::current_exception()));
        return false;
    }
}
