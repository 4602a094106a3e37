# Sourced by the benchmark scripts: times one command over $runs runs, with $work as scratch folder.
# Prints "wall-ms cpu-ms peak-KiB" for one command (its output to /dev/null).
measure() {
  local walls=() cpus=() rss=() line
  TIMEFORMAT='%3R %3U %3S'
  for ((i = 0; i < runs; i++)); do
    line=$({ time "$@" >/dev/null 2>&1; } 2>&1) || { echo "failed: $*" >&2; exit 1; }
    read -r real user sys <<<"$line"
    walls+=("$(echo "$real * 1000" | bc -l)")
    cpus+=("$(echo "($user + $sys) * 1000" | bc -l)")
    /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1
    rss+=("$(tail -n 1 "$work/rss")")
  done
  printf '%.1f %.1f %s\n' "$(printf '%s\n' "${walls[@]}" | sort -g | head -n 1)" \
    "$(printf '%s\n' "${cpus[@]}" | sort -g | head -n 1)" \
    "$(printf '%s\n' "${rss[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p")"
}
