#!/usr/bin/env bash
# Reading and writing a 10 MB Chinese text once per fresh process, beside iconv doing the same
# conversion. The text is real Chinese found on this machine (the message catalogues and manual
# pages of the installed packages, repeated to 10 MB), saved as UTF-8, GBK and UTF-16LE.
#
#   scripts/bench-text-files.sh [BUILD_DIR]     (default build; needs the bench_read_text_once target)
#
# Each case runs RUNS times (default 11); the best wall time, the best CPU time (user + system) and
# the median peak memory (RSS, from /usr/bin/time) are printed. "net" subtracts each program's own
# start-up, the same command on an empty file (printed below each case); net peak memory is the
# peak above the start-up's, per byte of the file read.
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
: >"$corpus"
if command -v msgunfmt >/dev/null; then
  for f in /usr/share/locale/zh_CN/LC_MESSAGES/*.mo; do msgunfmt "$f" 2>/dev/null || true; done |
    awk '/^msgstr/{s=1} /^msgid/{s=0} s && /"/{sub(/^[^"]*"/,""); sub(/"$/,""); print}' |
    sed 's/\\n/\n/g; s/\\t/\t/g; s/\\"/"/g' | grep -v '^$' >>"$corpus" || true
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
source scripts/bench-measure.sh

printf '%-22s %8s %8s %7s %8s %8s %7s %9s %9s\n' case "wall ms" "iconv" "net ×" "CPU ms" "iconv" "net ×" \
  "peak KiB" "net/file"

# The same command on an empty file is each program's start-up (libraries, converter tables).
row() {  # label file iconv-from iconv-to -- our command with FILE standing for the file...
  local label=$1 file=$2 from=$3 to=$4
  shift 5
  local ours=() empty=() arg
  for arg in "$@"; do
    ours+=("${arg/FILE/$file}")
    empty+=("${arg/FILE/$work/empty.txt}")
  done
  local ow oc orss ow0 oc0 orss0 iw ic iw0 ic0 size
  read -r ow oc orss < <(measure "${ours[@]}")
  read -r ow0 oc0 orss0 < <(measure "${empty[@]}")
  read -r iw ic _ < <(measure iconv -f "$from" -t "$to" "$file")
  read -r iw0 ic0 _ < <(measure iconv -f "$from" -t "$to" "$work/empty.txt")
  size=$(wc -c <"$file")
  printf '%-22s %8s %8s %7.2f %8s %8s %7.2f %9s %9.2f\n' "$label" "$ow" "$iw" \
    "$(echo "($ow - $ow0) / ($iw - $iw0)" | bc -l)" "$oc" "$ic" \
    "$(echo "($oc - $oc0) / ($ic - $ic0)" | bc -l)" "$orss" \
    "$(echo "($orss - $orss0) * 1024 / $size" | bc -l)"
  printf '%-22s %8s %8s %7s %8s %8s %7s %9s\n' "  start-up" "$ow0" "$iw0" "" "$oc0" "$ic0" "" "$orss0"
}

row "GBK read, detected" "$work/zh-gbk.txt" GBK UTF-16LE -- "$prog" read FILE
row "UTF-8 read, detected" "$work/zh-utf8.txt" UTF-8 UTF-16LE -- "$prog" read FILE
row "UTF-16LE to GBK" "$work/zh-utf16le.txt" UTF-16LE GBK -- "$prog" write FILE GBK /dev/null
row "UTF-16LE to UTF-8" "$work/zh-utf16le.txt" UTF-16LE UTF-8 -- "$prog" write FILE UTF-8 /dev/null
