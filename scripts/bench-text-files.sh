#!/usr/bin/env bash
# Reading and writing a 10 MB Chinese text once per fresh process, beside iconv doing the same
# conversion. The text is real Chinese found on this machine (the message catalogues and manual
# pages of the installed packages, repeated to 10 MB), saved as UTF-8, GBK and UTF-16LE.
#
#   scripts/bench-text-files.sh [BUILD_DIR]     (default build; needs the bench_read_text_once target)
#
# Each case runs several times; the best wall time and the median peak memory (RSS, from
# /usr/bin/time) are printed. "net" subtracts each program's own start-up, measured on an empty file.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
prog="$build/bench_read_text_once"
[ -x "$prog" ] || { echo "build the target bench_read_text_once in $build first" >&2; exit 1; }
runs=${RUNS:-11}
work=$(mktemp -d /tmp/zt-text-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

# ---- the corpus ----------------------------------------------------------------
corpus="$work/corpus.txt"
if command -v msgunfmt >/dev/null; then
  for f in /usr/share/locale/zh_CN/LC_MESSAGES/*.mo; do msgunfmt "$f" 2>/dev/null || true; done |
    awk '/^msgstr/{s=1} /^msgid/{s=0} s && /"/{sub(/^[^"]*"/,""); sub(/"$/,""); print}' |
    sed 's/\\n/\n/g; s/\\t/\t/g; s/\\"/"/g' | grep -v '^$' >"$corpus" || true
fi
for m in /usr/share/man/zh_CN/man*/*; do [ -e "$m" ] && zcat -f "$m"; done >>"$corpus" 2>/dev/null || true
if [ "$(wc -c <"$corpus")" -lt 200000 ]; then
  echo "too little Chinese text on this machine (install gettext and a few packages with zh_CN catalogues)" >&2
  exit 1
fi
target=$((10 * 1024 * 1024))
: >"$work/zh-utf8.txt"
while [ "$(wc -c <"$work/zh-utf8.txt")" -lt "$target" ]; do cat "$corpus" >>"$work/zh-utf8.txt"; done
head -c "$target" "$work/zh-utf8.txt" | iconv -c -f UTF-8 -t UTF-8 >"$work/cut.txt" 2>/dev/null || true
mv "$work/cut.txt" "$work/zh-utf8.txt"
iconv -c -f UTF-8 -t GBK "$work/zh-utf8.txt" >"$work/zh-gbk.txt" 2>/dev/null || true
iconv -f GBK -t UTF-16LE "$work/zh-gbk.txt" >"$work/zh-utf16le.txt"
: >"$work/empty.txt"
printf 'files: UTF-8 %s bytes, GBK %s bytes, UTF-16LE %s bytes\n' \
  "$(wc -c <"$work/zh-utf8.txt")" "$(wc -c <"$work/zh-gbk.txt")" "$(wc -c <"$work/zh-utf16le.txt")"

# ---- measuring -----------------------------------------------------------------
# Prints "milliseconds peak-KiB": medians over the runs of one command (its output to /dev/null).
measure() {
  local times=() rss=() t0 t1
  for ((i = 0; i < runs; i++)); do
    t0=$EPOCHREALTIME
    /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    t1=$EPOCHREALTIME
    times+=("$(echo "($t1 - $t0) * 1000" | bc -l)")
    rss+=("$(tail -n 1 "$work/rss")")
  done
  local mt mr
  mt=$(printf "%s\n" "${times[@]}" | sort -g | head -n 1)
  mr=$(printf '%s\n' "${rss[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p")
  printf '%.1f %s\n' "$mt" "$mr"
}

read -r ours_start _ < <(measure "$prog" read "$work/empty.txt" UTF-8)
read -r iconv_start _ < <(measure iconv -f GBK -t UTF-16LE "$work/empty.txt")
printf 'start-up: ours %s ms, iconv %s ms\n\n' "$ours_start" "$iconv_start"
printf '%-28s %9s %9s %9s %9s %10s %10s\n' case "ours ms" "iconv ms" "net ×" "total ×" "peak KiB" "peak/file"

row() {  # label file iconv-from iconv-to -- our command...
  local label=$1 file=$2 from=$3 to=$4
  shift 5
  local ot orss it
  read -r ot orss < <(measure "$@")
  read -r it _ < <(measure iconv -f "$from" -t "$to" "$file")
  local size
  size=$(wc -c <"$file")
  printf '%-28s %9s %9s %9.2f %9.2f %10s %10.2f\n' "$label" "$ot" "$it" \
    "$(echo "($ot - $ours_start) / ($it - $iconv_start)" | bc -l)" "$(echo "$ot / $it" | bc -l)" \
    "$orss" "$(echo "$orss * 1024 / $size" | bc -l)"
}

row "GBK read, detected" "$work/zh-gbk.txt" GBK UTF-16LE -- "$prog" read "$work/zh-gbk.txt"
row "UTF-8 read, detected" "$work/zh-utf8.txt" UTF-8 UTF-16LE -- "$prog" read "$work/zh-utf8.txt"
row "UTF-16LE to GBK" "$work/zh-utf16le.txt" UTF-16LE GBK -- "$prog" write "$work/zh-utf16le.txt" GBK /dev/null
row "UTF-16LE to UTF-8" "$work/zh-utf16le.txt" UTF-16LE UTF-8 -- "$prog" write "$work/zh-utf16le.txt" UTF-8 /dev/null
