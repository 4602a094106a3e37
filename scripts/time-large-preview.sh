#!/bin/sh
# Memory of the real window's preview of a large article: a settings folder of its own holds the
# six-step group of bench/SixSteps.h, run as a group, and a web page of SIZE_MB megabytes of UTF-8
# (bench/BenchArticle.h) as the saved source text; the program starts, fills its source box, and
# 预览 is clicked. Printed per run: resident memory once the source is in (rest), the peak while the
# preview ran (VmHWM, reset before the click), resident memory right after it and IDLE seconds later
# (default 5), the CPU time of the preview, all in MB and ms; and the peak over the article's size.
# Without DISPLAY it starts an X server of its own (Xvfb, 1600x1000) with openbox.
# Usage: scripts/time-large-preview.sh [SIZE_MB] [RUNS]   (ZELTRAC=program, IDLE=seconds)
set -eu
cd "$(dirname "$0")/.."
size=${1:-200}
runs=${2:-1}
idle=${IDLE:-5}
program=${ZELTRAC:-$PWD/build/release/zeltrac}
maker=${ZT_SETTINGS_MAKER:-$PWD/build/release/bench_large_article_once}
for p in "$program" "$maker"; do
    [ -x "$p" ] || { echo "build $p first (targets zeltrac and bench_large_article_once)"; exit 1; }
done
scripts/install-deps.sh xdotool openbox xvfb xauth
work=$(mktemp -d /tmp/zt-time-large-preview-XXXXXX)
x_pids=""
trap 'for p in $x_pids; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT

. scripts/x-session.sh
start_x_unless_set >/dev/null

"$maker" settings "$work/config/zeltrac" "$size" 2>"$work/made"
bytes=$(sed -n 's/^\([0-9]*\) bytes.*/\1/p' "$work/made")

i=0
while [ "$i" -lt "$runs" ]; do
    i=$((i + 1))
    HOME=$work XDG_CONFIG_HOME=$work/config "$program" >/dev/null 2>&1 &
    pid=$!
    win=""
    while [ -z "$win" ]; do
        sleep 0.2
        win=$(xdotool search --pid "$pid" --onlyvisible --name "Zeltrac" 2>/dev/null | head -n 1 || true)
    done
    sleep 2
    wait_still "$pid"
    sleep 3  # as a user would, not at once
    rest=$(status_kb "$pid" VmRSS)
    echo 5 >"/proc/$pid/clear_refs"  # the peak from here on
    before=$(cpu_ticks "$pid")
    # 预览, at the design size.
    xdotool windowactivate --sync "$win" mousemove --window "$win" 781 333
    sleep 0.5
    xdotool click 1
    sleep 1
    wait_still "$pid"
    ticks=$(($(cpu_ticks "$pid") - before))
    peak=$(status_kb "$pid" VmHWM); after=$(status_kb "$pid" VmRSS)
    sleep "$idle"
    later=$(status_kb "$pid" VmRSS)
    kill "$pid"; wait "$pid" 2>/dev/null || true
    awk -v r="$rest" -v p="$peak" -v a="$after" -v l="$later" -v t="$ticks" -v b="$bytes" -v s="$idle" 'BEGIN {
        printf "rest %d MB, preview peak %d MB (%.2fx the article), after %d MB, %ds later %d MB, preview CPU %d ms\n",
               r / 1024, p / 1024, p * 1024 / b, a / 1024, s, l / 1024, t * 10 }'
done
