// 1,000 HEAD requests to a loopback server: through the web access object (on a plain thread, where
// the request runs directly, and on the UI thread, where every attempt runs on a worker while the
// thread pumps), beside the curl command making the same 1,000 requests in one process.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/core/PlatformHooks.h"
#include "services/WebAccess.h"
#include "support/LoopbackHttpServer.h"

extern char** environ;

namespace {

constexpr int kRequests = 1000;

LoopbackHttpServer& Server() {
    static LoopbackHttpServer server([](const ReceivedRequest&) { return Reply::Text(200, "<html>ok</html>"); });
    return server;
}

std::string Url(int i) {
    return Server().BaseUrl() + "/image" + std::to_string(i) + ".png";
}

void HeadThroughObject(benchmark::State& state) {
    rg_VarnixWangYeFangWenLei web;
    std::vector<Text> urls;
    for (int i = 0; i < kRequests; ++i) urls.push_back(ToText(Url(i)));
    for (auto _ : state) {
        for (const Text& url : urls) {
            Text headers;
            if (web.GetStatusCode(url, Text(), Text(), Text(), Text(), Text(), headers) != 200) {
                state.SkipWithError("a request failed");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}

void BM_HeadRequestsThroughTheObject(benchmark::State& state) {
    HeadThroughObject(state);
}
BENCHMARK(BM_HeadRequestsThroughTheObject)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_HeadRequestsThroughTheObjectOnTheUiThread(benchmark::State& state) {
    ScopedPlatformHooks hooks([](PlatformHooks& h) { h.pumpMessages = [] {}; });
    HeadThroughObject(state);
}
BENCHMARK(BM_HeadRequestsThroughTheObjectOnTheUiThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The whole curl process per iteration: start, 1,000 HEAD requests over one connection, exit.
void BM_CurlCommandHeadRequests(benchmark::State& state) {
    const char* curl = "/usr/bin/curl";
    if (::access(curl, X_OK) != 0) {
        state.SkipWithError("the curl command is not installed");
        return;
    }
    std::vector<std::string> args = {"curl", "-s", "-I", "-o", "/dev/null"};
    for (int i = 0; i < kRequests; ++i) args.push_back(Url(i));
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, curl, &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("curl did not start");
            break;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_CurlCommandHeadRequests)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
