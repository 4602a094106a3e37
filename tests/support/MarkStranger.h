// A process that runs another program (sleep) and holds read locks in a folder where the marks of use
// of both kinds lie (FolderLocks.h): over their whole spans, at the shared bytes of old, and at the
// bytes of the process that made it. Acts as another user (nobody) when asked. Killed with the object.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

#include "support/EventWait.h"

struct MarkStranger {
    pid_t pid = -1;  // -1 when it could not be started

    MarkStranger(const std::string& folder, bool asOtherUser) {
        constexpr uid_t kNobody = 65534;
        int ready[2];
        if (::pipe(ready) != 0) return;
        std::fflush(nullptr);
        pid = ::fork();
        if (pid == 0) {
            if (asOtherUser && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(90);
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);  // kept over the exec
            constexpr off_t kSpan = off_t(1) << 23;
            bool placed = fd >= 0;
            for (const auto& [start, length] : {std::pair<off_t, off_t>{0, 2}, {2 * kSpan, 2 * kSpan},
                                                {2 * kSpan + ::getppid(), 1}, {3 * kSpan + ::getppid(), 1}}) {
                struct flock range {};
                range.l_type = F_RDLCK;
                range.l_whence = SEEK_SET;
                range.l_start = start;
                range.l_len = length;
                placed = placed && ::fcntl(fd, F_OFD_SETLK, &range) == 0;
            }
            if (!placed || ::write(ready[1], "s", 1) != 1) ::_exit(2);
            ::execlp("sleep", "sleep", "600", static_cast<char*>(nullptr));
            ::_exit(3);
        }
        char c = 0;
        if (pid > 0 && ::read(ready[0], &c, 1) != 1) {
            ::waitpid(pid, nullptr, 0);
            pid = -1;
        }
        ::close(ready[0]);
        ::close(ready[1]);
        // Until it runs the other program.
        if (pid > 0)
            (void)WaitUntil([this] {
                std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
                std::string name;
                return std::getline(comm, name) && name == "sleep";
            });
    }
    ~MarkStranger() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    MarkStranger(const MarkStranger&) = delete;
    MarkStranger& operator=(const MarkStranger&) = delete;
};
