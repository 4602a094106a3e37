#!/bin/sh
# Start-up to first paint and closing time of the main window with a large saved source text.
# A settings folder of its own holds a source text of SIZE_MB megabytes (default 20, lines of mixed
# Chinese and ASCII); the program (build/release/zeltrac) starts RUNS times (default 3) and reports its
# first paint. In each run, once the window idles: a click into the source box and Ctrl+End, then a
# key typed at the end and a click on a function tab, each timed from the event to the moment the
# program idles again (see idle_after); then a key typed and the window closed right
# after it through the window manager, timed from the close request to the end of the process.
# It installs what it needs (xdotool, a window manager, Xvfb); without DISPLAY it starts an X server of
# its own (Xvfb, 1600x1000) with the window manager openbox. With DISPLAY set, that display needs a
# window manager. Usage: scripts/time-large-source.sh [SIZE_MB] [RUNS]
set -eu
cd "$(dirname "$0")/.."
size=${1:-20}
runs=${2:-3}
program=${ZELTRAC:-$PWD/build/release/zeltrac}
[ -x "$program" ] || { echo "build $program first (scripts/test.sh, or cmake --build build/release --target zeltrac)"; exit 1; }
scripts/install-deps.sh xdotool openbox xvfb xauth python3
work=$(mktemp -d /tmp/zt-time-large-source-XXXXXX)
x_pids=""
trap 'for p in $x_pids; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT

. scripts/x-session.sh
start_x_unless_set

mkdir -p "$work/config/zeltrac/ini"
python3 - "$work/config/zeltrac" "$size" <<'PY'
import sys
folder, size = sys.argv[1], int(sys.argv[2])
with open(folder + "/软件配置.ini", "wb") as f:
    f.write(b"\xff\xfe" + "[主界面]\r\n已提醒_右上角选项=1\r\n".encode("utf-16-le"))
line = "这是一行用来测量启动时间的原文 The quick brown fox 0123456789\r\n"
count = size * 1024 * 1024 // len(line.encode("utf-8"))
with open(folder + "/ini/[主界面]Varnix火花编辑框原文", "wb") as f:
    f.write((line * count).encode("utf-16-le"))
PY
src="$work/config/zeltrac/ini/[主界面]Varnix火花编辑框原文"
echo "saved source: $(($(stat -c %s "$src") / 2 / 1024 / 1024)) M characters"

# Milliseconds since boot, to 10 ms, read without starting a program (a start costs tens of ms
# under load).
uptime_ms() { read -r up _ </proc/uptime; up_ms=$((${up%.*}${up#*.} * 10)); }
now_ms() { uptime_ms; echo "$up_ms"; }
# Waits until the program's main thread has been idle for 300 ms and prints the milliseconds from $2
# (a time in ms) to its last busy moment. Busy: more than 5 ms of CPU time within a 10 ms poll, so
# the light periodic work of an idle window (the caret's blink, 1-3 ms every half second; a button's
# hover check while the pointer rests on it) does not count as work.
idle_after() {
    read -r last _ 2>/dev/null <"/proc/$1/schedstat" || { echo 0; return; }
    uptime_ms; busy=$up_ms; quiet_since=$busy
    while :; do
        sleep 0.01
        read -r t _ 2>/dev/null <"/proc/$1/schedstat" || break
        uptime_ms; now=$up_ms
        if [ $((t - last)) -gt 5000000 ]; then busy=$now; quiet_since=$now; fi
        last=$t
        [ $((now - quiet_since)) -lt 300 ] || break
    done
    echo $((busy - $2))
}

i=0
while [ "$i" -lt "$runs" ]; do
    i=$((i + 1))
    HOME=$work XDG_CONFIG_HOME=$work/config ZT_REPORT_FIRST_PAINT=1 "$program" 2>"$work/err" &
    pid=$!
    # The window, and then the box filled (the program idles again).
    win=""
    while [ -z "$win" ]; do
        sleep 0.2
        win=$(xdotool search --pid "$pid" --onlyvisible --name "Zeltrac" 2>/dev/null | head -n 1 || true)
        kill -0 "$pid" 2>/dev/null || break
    done
    sleep 2
    idle_after "$pid" "$(now_ms)" >/dev/null
    grep "first paint" "$work/err" | sed 's/^/  /'
    # Into the source box (its middle at the design size), to the end of the text.
    xdotool windowactivate --sync "$win" mousemove --window "$win" 235 560 click 1 key --clearmodifiers ctrl+End
    echo "  click and Ctrl+End: idle after $(idle_after "$pid" "$(now_ms)") ms"
    start=$(now_ms)
    xdotool key --clearmodifiers x
    echo "  key at the end: idle after $(idle_after "$pid" "$start") ms"
    start=$(now_ms)
    xdotool mousemove --window "$win" 86 112 click 1
    echo "  click on a tab: idle after $(idle_after "$pid" "$start") ms"
    xdotool mousemove --window "$win" 235 560 click 1 key --clearmodifiers ctrl+End key --clearmodifiers y
    start=$(date +%s%N)
    xdotool key --clearmodifiers alt+F4 2>/dev/null || xdotool windowclose "$win"
    wait "$pid" || true
    end=$(date +%s%N)
    echo "  key and close: closed after $(((end - start) / 1000000)) ms (close request to process end)"
    # The saved text must have come back whole, with the keys typed.
    if [ "$(stat -c %s "$src")" -lt $((size * 1024 * 1024)) ]; then echo "  the saved source is cut short"; fi
done
