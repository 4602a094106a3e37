#!/usr/bin/env bash
# Reading and writing a 10 MB Chinese text once per fresh process, beside iconv doing the same
# conversion. The text is real Chinese found on this machine (the message catalogues and manual
# pages of the installed packages, repeated to 10 MB), saved as UTF-8, GBK and UTF-16LE.
#
#   scripts/bench-text-files.sh [BUILD_DIR...]     (default build; each needs bench_read_text_once)
#
# Several build folders (say, of an older commit and of this one) are measured in one run, case by
# case beside the same iconv figures, so that the machine's load treats them alike.
#
# Each command runs RUNS times (default 11), alternating with the others of its case; the best wall
# time, the best CPU time (user + system) and the median peak memory (RSS, from /usr/bin/time) are
# printed. "net" subtracts each program's own start-up: the same command on the first 4 KB of the
# same file (libraries, converter tables and the same detection path, hardly any bytes). "peak/file"
# is the peak memory over the file's size; "net/file" the peak above the start-up's over the size.
set -euo pipefail
cd "$(dirname "$0")/.."
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=(build)
for b in "${builds[@]}"; do
  [ -x "$b/bench_read_text_once" ] || { echo "build the target bench_read_text_once in $b first" >&2; exit 1; }
done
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
  echo "too little Chinese text on this machine (install gettext and manpages-zh)" >&2
  exit 1
fi
target=$((10 * 1024 * 1024))
: >"$work/zh-utf8.txt"
while [ "$(wc -c <"$work/zh-utf8.txt")" -lt "$target" ]; do cat "$corpus" >>"$work/zh-utf8.txt"; done
head -c "$target" "$work/zh-utf8.txt" | iconv -c -f UTF-8 -t UTF-8 >"$work/cut.txt" 2>/dev/null || true
mv "$work/cut.txt" "$work/zh-utf8.txt"
iconv -c -f UTF-8 -t GBK "$work/zh-utf8.txt" >"$work/zh-gbk.txt" 2>/dev/null || true
iconv -f GBK -t UTF-16LE "$work/zh-gbk.txt" >"$work/zh-utf16le.txt"
# The start-up files: the first 4 KB of each, cut between characters.
head -c 4096 "$work/zh-utf8.txt" | iconv -c -f UTF-8 -t UTF-8 >"$work/small-utf8.txt" 2>/dev/null || true
iconv -f UTF-8 -t GBK "$work/small-utf8.txt" >"$work/small-gbk.txt"
iconv -f UTF-8 -t UTF-16LE "$work/small-utf8.txt" >"$work/small-utf16le.txt"
printf 'files: UTF-8 %s bytes, GBK %s bytes, UTF-16LE %s bytes; %s runs each\n' \
  "$(wc -c <"$work/zh-utf8.txt")" "$(wc -c <"$work/zh-gbk.txt")" "$(wc -c <"$work/zh-utf16le.txt")" "$runs"

# ---- measuring -----------------------------------------------------------------
source scripts/bench-measure.sh

printf '%-24s %8s %8s %7s %8s %8s %7s %9s %9s %9s\n' case "wall ms" "iconv" "net ×" "CPU ms" "iconv" "net ×" \
  "peak KiB" "peak/file" "net/file"

# case label, file, small file, iconv's from and to, then our arguments with FILE for the file.
row() {
  local label=$1 file=$2 small=$3 from=$4 to=$5
  shift 5
  local args="$*" size cmds=() b k
  size=$(wc -c <"$file")
  for b in "${builds[@]}"; do
    cmds+=("$b/bench_read_text_once ${args//FILE/$file}" "$b/bench_read_text_once ${args//FILE/$small}")
  done
  cmds+=("iconv -f $from -t $to $file" "iconv -f $from -t $to $small")
  measure "${cmds[@]}"
  local nb=${#builds[@]} iw ic iw0 ic0 irss ow oc orss ow0 oc0 orss0
  read -r iw ic irss <<<"${result[2 * nb]}"
  read -r iw0 ic0 _ <<<"${result[2 * nb + 1]}"
  echo "$label"
  for ((k = 0; k < nb; k++)); do
    read -r ow oc orss <<<"${result[2 * k]}"
    read -r ow0 oc0 orss0 <<<"${result[2 * k + 1]}"
    printf '  %-22s %8s %8s %7.2f %8s %8s %7.2f %9s %9.2f %9.2f\n' "${builds[k]}" "$ow" "$iw" \
      "$(echo "($ow - $ow0) / ($iw - $iw0)" | bc -l)" "$oc" "$ic" \
      "$(echo "($oc - $oc0) / ($ic - $ic0)" | bc -l)" "$orss" \
      "$(echo "$orss * 1024 / $size" | bc -l)" "$(echo "($orss - $orss0) * 1024 / $size" | bc -l)"
    printf '  %-22s %8s %8s %7s %8s %8s %7s %9s\n' "  start-up" "$ow0" "$iw0" "" "$oc0" "$ic0" "" "$orss0"
  done
  printf '  %-22s %8s %8s %7s %8s %8s %7s %9s %9.2f\n' "iconv" "" "$iw" "" "" "$ic" "" "$irss" \
    "$(echo "$irss * 1024 / $size" | bc -l)"
}

w=$work
row "GBK read, detected" "$w/zh-gbk.txt" "$w/small-gbk.txt" GBK UTF-16LE read FILE
row "UTF-8 read, detected" "$w/zh-utf8.txt" "$w/small-utf8.txt" UTF-8 UTF-16LE read FILE
row "UTF-16LE to GBK" "$w/zh-utf16le.txt" "$w/small-utf16le.txt" UTF-16LE GBK write FILE GBK /dev/null
row "UTF-16LE to UTF-8" "$w/zh-utf16le.txt" "$w/small-utf16le.txt" UTF-16LE UTF-8 write FILE UTF-8 /dev/null
