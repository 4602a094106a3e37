#!/usr/bin/env bash
# Tag removal against sed on the same generated pages, in one run: builds and runs bench_Html (which
# writes its 2 MB and 4 MB pages as UTF-8 files), then times `sed -E 's/<[^>]*>//g'` on each page as a
# whole process, the median of 9 runs, in the C locale and in a UTF-8 locale.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ZT_BENCH_BUILD:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZT_CORE_ONLY=ON >/dev/null
cmake --build "$build" -j4 --target bench_Html >/dev/null

pages=$(mktemp -d)
trap 'rm -rf "$pages"' EXIT
ZT_HTML_BENCH_PAGES="$pages" "$build/bench_Html" "$@"

median_ms() {  # command...: median wall time of 9 runs in milliseconds
  local times=() start end
  for _ in 1 2 3 4 5 6 7 8 9; do
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 5p | awk '{ printf "%.1f", $1 / 1000 }'
}

echo
echo "sed -E 's/<[^>]*>//g', whole process, median of 9 runs:"
for page in "$pages"/page-2mb.html "$pages"/page-4mb.html; do
  bytes=$(stat -c %s "$page")
  c=$(LC_ALL=C median_ms sed -E 's/<[^>]*>//g' "$page")
  utf8=$(LC_ALL=C.UTF-8 median_ms sed -E 's/<[^>]*>//g' "$page")
  echo "  $(basename "$page") ($bytes bytes): ${c} ms (LC_ALL=C), ${utf8} ms (LC_ALL=C.UTF-8)"
done
