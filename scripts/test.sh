#!/usr/bin/env bash
# Builds everything (program, tests, benchmarks) and runs every test.
# With ZT_SANITIZE=1 it also builds the core with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the core tests that way.
# With ZT_TSAN=1 it also builds the core with ThreadSanitizer and runs the tests of what crosses
# threads (events, platform hooks, notices, safe writes, the configuration's snapshot, web access and
# the image checks that wait on its workers, the thread pool, the run engine's dedupe hand-off, the
# batch's reading ahead and the word-list replacement's per-thread word sets) that way.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build build/test -j "$jobs"
(cd build/test && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")

if [ "${ZT_SANITIZE:-0}" = "1" ]; then
  cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZT_SANITIZE=ON -DZT_CORE_ONLY=ON "${launcher[@]}" >/dev/null
  cmake --build build/asan -j "$jobs"
  (cd build/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
     ctest --output-on-failure -j "$jobs")
fi

if [ "${ZT_TSAN:-0}" = "1" ]; then
  cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZT_TSAN=ON -DZT_CORE_ONLY=ON "${launcher[@]}" >/dev/null
  cmake --build build/tsan -j "$jobs" --target tests_core tests_engine tests_notices tests_text tests_services tests_functions
  (cd build/tsan && TSAN_OPTIONS="halt_on_error=1:suppressions=$PWD/../../scripts/tsan-suppressions.txt" \
     ctest --output-on-failure -j "$jobs" -R '^(Events|PlatformHooks|Files|NoticeReceiver|Config|Pinyin|SegmentationTest|WebAccess|ImageReplace|ThreadPool|RunEngine|BatchConverter|BatchRun|BatchEndToEnd|BatchSafety|WordListReplace)\.')
fi
