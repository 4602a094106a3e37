// Runs work in a child process that is killed (SIGKILL, as a logout or kill -9 would) when the
// file layer reports its k-th save step (FileAccess::Step): what a killed save leaves on the disk.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "base/core/Files.h"

// The child's exit code when it ran to its end (work may _exit with another), or minus the signal
// that ended it.
inline int RunInChildKilledAtStep(int k, const std::function<void()>& work) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        int steps = 0;
        SetFileErrorForTests([&steps, k](FileAccess access, const Text&) {
            if (access == FileAccess::Step && ++steps == k) ::raise(SIGKILL);
            return 0;
        });
        work();
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}
