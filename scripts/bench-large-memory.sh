#!/bin/bash
# The program's own large-block allocator beside plain glibc malloc, mimalloc and jemalloc, on three
# runs, each arm a process of its own and the arms taken in turn (the order rotating from round to
# round), so that a change of load on the machine reaches every arm:
#   preview  the six-step preview of a 200 MB web page (bench_large_article_once preview 200)
#   batch    the batch benchmarks' four-entry group over 10,000 real-sized articles
#            (bench_large_article_once batch-tree; the tree is made once)
#   paste    Ctrl+V of a 600 MB text into the real window's source box (X, as scripts/time-waits.py
#            does), until the program idles
# Per arm: CPU time of the process for the work, its peak resident memory, the resident memory right
# after and IDLE seconds later (default 5). The other arms turn the own blocks off by limiting the
# address space to 48 GB (the blocks reserve 64 GB) and preload the allocator.
# Usage: scripts/bench-large-memory.sh [ROUNDS] [preview,batch,paste]   (CPUS=2-7 for taskset)
set -eu
cd "$(dirname "$0")/.."
rounds=${1:-1}
only=${2:-preview,batch,paste}
idle=${IDLE:-5}
cpus=${CPUS:-2-7}
once=$PWD/build/release/bench_large_article_once
program=${ZELTRAC:-$PWD/build/release/zeltrac}
lib=/usr/lib/x86_64-linux-gnu
arms=(own glibc mimalloc jemalloc)
work=$(mktemp -d /tmp/zt-bench-large-memory-XXXXXX)
x_pids=""
trap 'for p in $x_pids; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT

# Runs "$@" as the arm's process.
arm_env() {
    local arm=$1
    shift
    case $arm in
    own) taskset -c "$cpus" "$@" ;;
    glibc) (ulimit -v 50331648 && exec taskset -c "$cpus" "$@") ;;
    mimalloc) (ulimit -v 50331648 && LD_PRELOAD=$lib/libmimalloc.so.2 exec taskset -c "$cpus" "$@") ;;
    jemalloc) (ulimit -v 50331648 && LD_PRELOAD=$lib/libjemalloc.so.2 exec taskset -c "$cpus" "$@") ;;
    esac
}

. scripts/x-session.sh

paste_arm() {
    local arm=$1 job pid win before ticks peak after later
    rm -rf "$work/config"
    mkdir -p "$work/config/zeltrac"
    printf '\xff\xfe' >"$work/config/zeltrac/软件配置.ini"
    printf '[主界面]\r\n已提醒_右上角选项=1\r\n' | iconv -t UTF-16LE >>"$work/config/zeltrac/软件配置.ini"
    xclip -selection clipboard -i "$work/paste.txt" >/dev/null 2>&1  # it serves on in the background
    sleep 0.5
    HOME=$work XDG_CONFIG_HOME=$work/config arm_env "$arm" "$program" >/dev/null 2>&1 &
    job=$!
    sleep 1
    pid=$(pgrep -P "$job" -x zeltrac || echo "$job")  # the arm's subshell starts it
    win=""
    while [ -z "$win" ]; do
        sleep 0.2
        win=$(xdotool search --pid "$pid" --onlyvisible --name "Zeltrac" 2>/dev/null | head -n 1 || true)
    done
    wait_still "$pid" 8
    xdotool windowactivate --sync "$win" mousemove --window "$win" 235 560 click 1
    sleep 0.5
    echo 5 >"/proc/$pid/clear_refs"
    before=$(cpu_ticks "$pid")
    xdotool key --clearmodifiers ctrl+v
    sleep 1
    wait_still "$pid" 8
    ticks=$(($(cpu_ticks "$pid") - before))
    peak=$(status_kb "$pid" VmHWM)
    after=$(status_kb "$pid" VmRSS)
    sleep "$idle"
    later=$(status_kb "$pid" VmRSS)
    kill "$pid"
    wait "$job" 2>/dev/null || true
    printf '%s cpu_ms %d wall_ms - peak_mb %d after_mb %d idle_mb %d\n' paste $((ticks * 10)) $((peak / 1024)) \
        $((after / 1024)) $((later / 1024))
}

if [[ $only == *paste* ]]; then
    scripts/install-deps.sh xdotool xclip openbox xvfb xauth
    start_x_unless_set >/dev/null
    python3 -c '
import sys
line = "这是一行用来测量等待时间的原文 The quick brown fox 0123456789\r\n".encode()
with open(sys.argv[1], "wb") as f:
    for _ in range(600 * 1024 * 1024 // len(line) // 4096):
        f.write(line * 4096)' "$work/paste.txt"
fi
if [[ $only == *batch* ]]; then "$once" tree "$work/tree/文章" 10000 2>/dev/null; fi

echo "| work | arm | CPU ms | wall ms | peak MB | after MB | ${idle} s later MB |"
echo "|---|---|---|---|---|---|---|"
for ((round = 0; round < rounds; round++)); do
    for ((k = 0; k < ${#arms[@]}; k++)); do
        arm=${arms[$(((k + round) % ${#arms[@]}))]}
        for w in ${only//,/ }; do
            case $w in
            preview) line=$(IDLE_S=$idle ZT_IDLE_S=$idle arm_env "$arm" "$once" preview 200) ;;
            batch)
                line=$(ZT_IDLE_S=$idle arm_env "$arm" "$once" batch-tree "$work/tree/文章" 2>/dev/null)
                rm -rf "$work/tree/排版结果"
                ;;
            paste) line=$(paste_arm "$arm") ;;
            esac
            read -r _ _ cpu _ wall _ peak _ after _ later _ <<<"$line"
            echo "| $w | $arm | $cpu | $wall | $peak | $after | $later |"
        done
    done
done
