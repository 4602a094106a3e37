# Sourced by the scripts that drive the real window: an X server of their own where DISPLAY is not
# set, and readings of a process from /proc. The caller kills the pids in x_pids at its exit.

# Without DISPLAY: Xvfb (1600x1000) on the first free display from :90, with the window manager
# openbox; DISPLAY is exported.
start_x_unless_set() {
    [ -z "${DISPLAY:-}" ] || return 0
    n=90
    while [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    x_pids="$! ${x_pids:-}"
    export DISPLAY=":$n"
    sleep 1
    openbox --sm-disable >/dev/null 2>&1 &
    x_pids="$! $x_pids"
    sleep 2
    echo "display $DISPLAY (Xvfb and openbox, started for this run)"
}

# A line of /proc/PID/status in kB: status_kb PID VmHWM.
status_kb() { sed -n "s/^$2:[[:space:]]*\([0-9]*\) kB/\1/p" "/proc/$1/status"; }
# The process's CPU time so far, in clock ticks (10 ms).
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Waits until the process has been quiet for QUARTERS quarter seconds (default 4): at most one clock
# tick of CPU time in each, so that an idle window's light periodic work (the caret's blink) does
# not count as work.
wait_still() {
    last=$(cpu_ticks "$1")
    still=0
    while [ "$still" -lt "${2:-4}" ]; do
        sleep 0.25
        now=$(cpu_ticks "$1")
        if [ $((now - last)) -le 1 ]; then still=$((still + 1)); else still=0; fi
        last=$now
    done
}
