# Sourced by the benchmark scripts: times commands over $runs runs, with $work as scratch folder.
# Runs each command RUNS times, in turns (so that the machine's load treats them alike), and leaves
# "wall-ms cpu-ms peak-KiB" for command k in result[k]: the best wall time, the best CPU time (user +
# system) and the median peak memory. A command is one string, word-split (its paths hold no
# blanks); its output goes to /dev/null.
declare -a result
measure() {
  local n=$# k i line real user sys
  local -a cmds=("$@") walls cpus rss
  TIMEFORMAT='%3R %3U %3S'
  for ((k = 0; k < n; k++)); do walls[k]=""; cpus[k]=""; rss[k]=""; done
  for ((i = 0; i < runs; i++)); do
    for ((k = 0; k < n; k++)); do
      # shellcheck disable=SC2086
      line=$({ time ${cmds[k]} >/dev/null 2>&1; } 2>&1) || { echo "failed: ${cmds[k]}" >&2; exit 1; }
      read -r real user sys <<<"$line"
      walls[k]+="$(echo "$real * 1000" | bc -l) "
      cpus[k]+="$(echo "($user + $sys) * 1000" | bc -l) "
      # shellcheck disable=SC2086
      /usr/bin/time -f %M -o "$work/rss" ${cmds[k]} >/dev/null 2>&1
      rss[k]+="$(tail -n 1 "$work/rss") "
    done
  done
  for ((k = 0; k < n; k++)); do
    result[k]=$(printf '%.1f %.1f %s' "$(tr ' ' '\n' <<<"${walls[k]}" | grep . | sort -g | head -n 1)" \
      "$(tr ' ' '\n' <<<"${cpus[k]}" | grep . | sort -g | head -n 1)" \
      "$(tr ' ' '\n' <<<"${rss[k]}" | grep . | sort -g | sed -n "$(((runs + 1) / 2))p")")
  done
}
