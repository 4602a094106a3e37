#!/usr/bin/env bash
# Builds the program and every test program and runs every test, in build/release with the flags
# scripts/run.sh uses; the tests that wait run once more under a clock that pauses a millisecond after
# each reading (tests/support/ClockPause.c), so that none of their verdicts depends on how soon a thread
# runs again. The benchmark programs are left out (`cmake --build build/release --target zt_benchmarks`
# builds them); with ZT_BENCHMARKS=1 they are built too, after the tests: every target of the default
# configuration. With ZT_BENCH_OBJECTS=1 the compiler checks their sources (no code is generated,
# nothing linked) in the AddressSanitizer folder when there is one, with clang; with ZT_HEADER_CHECK=1 it
# checks that every header of src/ compiles on its own (target zt_header_check), in the same folder.
# With ZT_SANITIZE=1 it also builds the core, the window layer and every test program with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer and runs every test that way (the window tests on
# Qt's offscreen platform; Qt itself is not instrumented).
# With ZT_TSAN=1 it also builds the tests of what crosses threads in the core with ThreadSanitizer (a
# program of the core's test files listed in CMakeLists.txt, and the notice receiver's, which carries
# the workers' notices to the windows), and runs them that way.
# The sanitizer builds build their tests only. Objects go through ccache when it is installed, keyed
# on paths relative to the checkout, so a clone in another folder reuses those of earlier builds.
# Each stage prints its wall time, its CPU time, and for a build the number of compiler warnings.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
. scripts/build-env.sh

# The tests run one suite per core; the builds run as many compiles as the memory available holds,
# up to one per core (scripts/build-env.sh).
jobs=$(nproc)
compiles=$(build_jobs)
echo "== $jobs cores: tests run $jobs suites at once, builds $compiles compiles at once (one per core, as far as the memory available holds them)"

# Prints each stage's wall time and the CPU time of the processes it ran (user + system), so a log
# shows where a run's time goes.
stage_start=0
stage_cpu=0
stage_times=$(mktemp)
trap 'rm -f "$stage_times"' EXIT
stage() {
  local now cpu
  now=$SECONDS
  # `times` prints the shell's own times, then those of its finished children; it runs in this shell
  # (a pipe or a command substitution would run it in a subshell that has no children yet).
  times >"$stage_times"
  cpu=$(awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%.0f", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$stage_times")
  if [ -n "${stage_name:-}" ]; then
    echo "== stage '$stage_name': $((now - stage_start)) s wall, $((cpu - stage_cpu)) CPU-s on $jobs cores"
  fi
  stage_name=${1:-}
  stage_start=$now
  stage_cpu=$cpu
}
# The test stages whose tests failed: the other stages still run, and the script fails at the end.
failed_stages=()
# Runs ctest in a build folder (a process per test suite), then counts the tests that ran and prints why
# each skipped test was skipped: the reason is in the test's own output, which ctest keeps in LastTest.log.
run_ctest() {
  local folder=$1 status=0
  shift
  (cd "$folder" && ctest --output-on-failure -j "$jobs" "$@") || status=$?
  awk '
    /^\[==========\] [0-9]+ tests? from .* ran\./ { ran += $2 }
    /^\[  SKIPPED \] [0-9]+ tests?, listed below:/ { skipped += $4 }
    /^\[  FAILED  \] [0-9]+ tests?, listed below:/ { failed += $4 }
    /^\[ RUN      \] / { name = $4; grab = 0; next }
    /: Skipped$/ && name != "" { grab = 1; reason = ""; next }
    /^\[  SKIPPED \] / && grab { if (!shown++) print "Why these tests were skipped:"; printf "  %s: %s\n", name, reason; grab = 0; next }
    grab && $0 != "" { reason = reason (reason == "" ? "" : " / ") $0 }
    END { printf "== %d tests ran: %d passed, %d skipped, %d failed\n", ran, ran - skipped - failed, skipped, failed }
  ' "$folder/Testing/Temporary/LastTest.log" 2>/dev/null || true
  if [ $status -ne 0 ]; then failed_stages+=("$stage_name"); fi
}
# Builds in a folder and counts the compiler's warnings (every build is meant to have none).
build() {
  local log status=0
  log=$(mktemp)
  cmake --build "$@" 2>&1 | tee "$log" || status=$?
  echo "== $(grep -c 'warning:' "$log" || true) compiler warnings"
  rm -f "$log"
  return $status
}
# Line tables (-g1) are enough for the backtraces of a failing test or a sanitizer report; full debug
# information made the heavy files compile half as fast again.
debug=-g1

stage "test build"
# The program users run and every test program, in the one folder and with the flags scripts/run.sh uses.
benchmarks=OFF
if [ "${ZT_BENCHMARKS:-0}" = "1" ]; then benchmarks=ON; fi
cmake -S . -B build/release "${release_config[@]}" -DZT_BENCHMARKS=$benchmarks "${launcher[@]}" >/dev/null
build build/release -j "$compiles" --target zeltrac zt_tests
stage "tests"
QT_QPA_PLATFORM=offscreen run_ctest build/release
# The suites that wait (on a clock, a timer, a stop, a worker, another process) once more with a pause
# after each reading of a monotonic clock, as if the thread lost its core right after it: a verdict
# that depends on how soon a thread runs again fails here at once rather than once in a while on a
# busy machine. (The whole suite passes that way too, in about six times its time.)
stage "waiting tests, the clock pausing"
QT_QPA_PLATFORM=offscreen LD_PRELOAD="$PWD/build/release/libzt_clock_pause.so" run_ctest build/release \
  -R '^(Wait|ElapsedTime|Clock|ThreadPool|Events|FolderLocks|WebAccess|BatchSafety|ClipboardWaits|X11Clipboard|X11ClipboardHandover|NoticeReceiver|MessageBoxes|ButtonTest|rg_ZhuChuangKouLei)$'
# The window's batch tests once more with the monotonic clocks running twenty times slower, as on a
# machine twenty times faster: a test that acts on the batch's progress must not need the batch to
# outlast the interval at which it pumps messages.
# (The program itself, not ctest, runs under that clock: ctest's own waits would take twenty times
# as long.)
stage "window batch tests, the clock slowed"
QT_QPA_PLATFORM=offscreen ZT_CLOCK_SLOW=20 LD_PRELOAD="$PWD/build/release/libzt_clock_pause.so" \
  build/release/tests_windows --gtest_filter='MainWindowGroup.*Batch*' --gtest_brief=1
if [ "$benchmarks" = "ON" ]; then
  # What is left of every target of the default configuration: the benchmark programs.
  stage "benchmark build"
  build build/release -j "$compiles"
fi

bench_folder=build/release
if [ "${ZT_SANITIZE:-0}" = "1" ]; then
  # Compiled with clang, so that the code keeps building with both compilers; -O0 compiles fastest and
  # keeps every access the sanitizers look at.
  stage "AddressSanitizer build (clang)"
  cmake -S . -B build/asan -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="$debug" \
    -DZT_SANITIZE=ON -DZT_CORE_ONLY=OFF -DZT_BENCHMARKS=OFF -DZT_UNITY_BATCH_SIZE=0 "${launcher[@]}" >/dev/null
  build build/asan -j "$compiles" --target zt_tests
  bench_folder=build/asan
  stage "AddressSanitizer tests"
  QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
    LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0" \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 run_ctest build/asan
fi

if [ "${ZT_BENCH_OBJECTS:-0}" = "1" ]; then
  stage "benchmark objects"
  build "$bench_folder" -j "$compiles" --target zt_bench_objects
fi

if [ "${ZT_HEADER_CHECK:-0}" = "1" ]; then
  stage "header check"
  build "$bench_folder" -j "$compiles" --target zt_header_check
fi

if [ "${ZT_TSAN:-0}" = "1" ]; then
  # -O1 is enough for ThreadSanitizer and compiles faster than -O2.
  stage "ThreadSanitizer build"
  cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 $debug -DNDEBUG" \
    -DZT_TSAN=ON -DZT_CORE_ONLY=ON -DZT_BENCHMARKS=OFF -DZT_UNITY_BATCH_SIZE=0 "${launcher[@]}" >/dev/null
  build build/tsan -j "$compiles" --target zt_tests
  stage "ThreadSanitizer tests"
  TSAN_OPTIONS="halt_on_error=1:suppressions=$PWD/scripts/tsan-suppressions.txt" run_ctest build/tsan
fi
stage
if [ ${#failed_stages[@]} -gt 0 ]; then
  echo "== tests failed in: ${failed_stages[*]}" >&2
  exit 1
fi
