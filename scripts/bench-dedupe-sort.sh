#!/usr/bin/env bash
# Dedupe and sort of 1,000,000 lines in a fresh process, beside LC_ALL=C sort -u on the same file.
# The lines are real Chinese (the manual pages and message catalogues of the installed packages, cut
# into lines of 4-30 characters), about a third of them repeated.
#
#   scripts/bench-dedupe-sort.sh [BUILD_DIR]    (default build; needs the target bench_dedupe_sort_once)
#
# Each command runs RUNS times (default 5); the best wall time and CPU time (user + system) and the
# median peak memory are printed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
prog="$build/bench_dedupe_sort_once"
[ -x "$prog" ] || { echo "build the target bench_dedupe_sort_once in $build first" >&2; exit 1; }
runs=${RUNS:-5}
work=$(mktemp -d /tmp/zt-dedupe-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

corpus="$work/corpus.txt"
for m in /usr/share/man/zh_CN/man*/* /usr/share/doc/debian/FAQ/zh-cn/*.html; do [ -e "$m" ] && zcat -f "$m"; done \
  >"$corpus" 2>/dev/null || true
/usr/bin/python3 - "$corpus" "$work/lines.txt" <<'PY'
import random, re, sys
text = open(sys.argv[1], encoding='utf-8', errors='ignore').read()
text = re.sub(r'<[^>]*>|\\f[BIRP]|^\.[A-Za-z]+', ' ', text, flags=re.M)
chars = [c for c in text if not c.isspace()]
if len(chars) < 100000:
    sys.exit("too little Chinese text on this machine (install manpages-zh or debian-faq-zh-cn)")
rng = random.Random(1)
lines = []
while len(lines) < 1000000:
    if lines and rng.random() < 0.33:
        lines.append(lines[rng.randrange(len(lines))])
    else:
        start = rng.randrange(len(chars) - 40)
        lines.append(''.join(chars[start:start + rng.randint(4, 30)]))
open(sys.argv[2], 'w', encoding='utf-8', newline='\r\n').write('\n'.join(lines) + '\n')
PY
printf 'input: %s lines, %s bytes\n' "$(wc -l <"$work/lines.txt")" "$(wc -c <"$work/lines.txt")"

source scripts/bench-measure.sh
# "wall ms, CPU ms (user + system), peak KiB" of one command.
row() {
  local label=$1 wall cpu rss
  shift
  measure "$*"
  read -r wall cpu rss <<<"${result[0]}"
  printf '%-34s %9s ms wall %9s ms cpu %9s KiB peak\n' "$label" "$wall" "$cpu" "$rss"
}

row "LC_ALL=C sort -u:" env LC_ALL=C sort -u -o "$work/sorted.txt" "$work/lines.txt"
row "LC_ALL=C sort -u --parallel=1:" env LC_ALL=C sort -u --parallel=1 -o "$work/sorted1.txt" "$work/lines.txt"
row "dedupe + sort by text (ours):" "$prog" "$work/lines.txt" "$work/ours.txt" text
row "dedupe + sort by pinyin (ours):" "$prog" "$work/lines.txt" "$work/ours-pinyin.txt" pinyin
printf 'distinct lines: sort -u %s, ours %s\n' "$(wc -l <"$work/sorted.txt")" \
  "$(($(tr -cd '\n' <"$work/ours.txt" | wc -c) + 1))"
