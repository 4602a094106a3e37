#!/bin/sh
# Start-up and idle memory of the main window beside bare Qt programs, in one run:
#   - start-up to first paint (from process start, and from main() in parentheses) of
#     build/release/zeltrac and of a bare Qt Widgets program with one empty 1280x720 window,
#     interleaved, RUNS times each;
#   - resident memory 3 s after start of the program (a group of 10 entries, no article) and of a
#     bare Qt program with one window holding two QScintilla editors.
# Needs a display (run it under xvfb-run -a, or with DISPLAY set). Usage: scripts/bench-main-window.sh [RUNS]
set -eu
cd "$(dirname "$0")/.."
. scripts/bench-settings.sh
runs=${1:-10}
program=build/release/zeltrac
bare=build/release/bench_bare_window
[ -x "$program" ] || { echo "build $program first (cmake --build build/release --target zeltrac)"; exit 1; }
report=src/base/ui/FirstPaintReport
if [ ! -x "$bare" ] || [ bench/ui/reference/BareWindow.cpp -nt "$bare" ] || [ $report.cpp -nt "$bare" ] ||
   [ $report.h -nt "$bare" ]; then
    g++ -std=c++20 -O2 -fPIC -Isrc bench/ui/reference/BareWindow.cpp $report.cpp -o "$bare" \
        $(pkg-config --cflags --libs Qt6Widgets) -I/usr/include/x86_64-linux-gnu/qt6 -lqscintilla2_qt6
fi
work=$(mktemp -d /tmp/zt-bench-main-window-XXXXXX)
trap 'rm -rf "$work"' EXIT

first_paint() {  # program [args]: the milliseconds it reports from process start and from main()
    ZT_REPORT_FIRST_PAINT=quit "$@" 2>&1 |
        sed -n 's/.*first paint after \([0-9-]*\) ms from process start, \([0-9-]*\) ms from main.*/\1 \2/p'
}

echo "start-up to first paint, ms from process start (and from main) (load: $(cut -d' ' -f1-3 /proc/loadavg))"
printf '%-6s %16s %16s\n' run program bare
i=1
while [ "$i" -le "$runs" ]; do
    rm -rf "$work/cfg"; settings_with_ten_entries "$work/cfg"
    p=$(XDG_CONFIG_HOME="$work/cfg" first_paint "$program")
    b=$(first_paint "$bare")
    printf '%-6s %16s %16s\n' "$i" "${p% *} (${p#* })" "${b% *} (${b#* })"
    i=$((i + 1))
done

rss() {  # program [args]: VmRSS in MB after 3 s
    "$@" >/dev/null 2>&1 &
    pid=$!
    sleep 3
    kb=$(sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status")
    kill "$pid"; wait "$pid" 2>/dev/null || true
    echo $((kb / 1024))
}
rm -rf "$work/cfg"; settings_with_ten_entries "$work/cfg"
echo "idle resident memory, MB: program $(XDG_CONFIG_HOME="$work/cfg" rss "$program")," \
     "bare window with two QScintilla editors $(rss "$bare" editors)"
