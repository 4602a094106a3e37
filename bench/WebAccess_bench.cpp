// 1,000 HEAD requests to a loopback server: through the web access object (on a plain thread, where
// the request runs directly, and on the UI thread, where every attempt runs on a worker while the
// thread pumps), beside the curl command making the same 1,000 requests in one process.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "BenchProcess.h"
#include "base/core/PlatformHooks.h"
#include "services/WebAccess.h"
#include "support/LoopbackHttpServer.h"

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
    if (::access("/usr/bin/curl", X_OK) != 0) {
        state.SkipWithError("the curl command is not installed");
        return;
    }
    std::vector<std::string> args = {"/usr/bin/curl", "-s", "-I", "-o", "/dev/null"};
    for (int i = 0; i < kRequests; ++i) args.push_back(Url(i));
    std::string output;
    for (auto _ : state) {
        if (!bench_process::Run(args, output)) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_CurlCommandHeadRequests)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
