// Runs a reference command-line program from a benchmark and reads what it prints; a temporary
// folder for the files both sides read.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace bench_process {

// Runs args[0] (searched on PATH) with its standard output captured; true when it exits with 0.
inline bool Run(std::vector<std::string> args, std::string& output) {
    output.clear();
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    const bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) output.append(buffer, size_t(n));
    close(fds[0]);
    if (!started) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// True when /usr/bin/python3 can import the module.
inline bool PythonHas(const std::string& module) {
    std::string out;
    return Run({"/usr/bin/python3", "-c", "import " + module}, out);
}

// A temporary folder, removed with its content at the end.
struct TempFolder {
    std::filesystem::path path;
    explicit TempFolder(std::string prefix) {
        prefix = "/tmp/" + prefix + "-XXXXXX";
        path = mkdtemp(prefix.data());
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

}  // namespace bench_process
