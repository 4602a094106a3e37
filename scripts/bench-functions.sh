#!/usr/bin/env bash
# The replace and conversion functions over a 1 MB Chinese article in a fresh process each, beside
# what a user would otherwise run: a Python 3 script doing the same replacements (a str.replace loop;
# one re.sub over an alternation) and the opencc command converting the same file; then both script
# conversions over 5 MB (simplified: the FAQ; traditional: the manual pages of manpages-zh) beside the
# opencc command, with the program's time in process (its tables' loading included) as well.
#
#   scripts/bench-functions.sh [BUILD_DIR]     (default build; needs the bench_function_run_once target)
#
# The article is the Chinese Debian FAQ (package debian-faq-zh-cn) repeated to 1 MB of UTF-8; the
# 1,000 pairs are two- and three-character words of it, each replaced by itself in 【】. Each case
# runs RUNS times (default 5); the best wall time and the best CPU time (user + system) are printed,
# and outputs that should agree are compared.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
prog="$build/bench_function_run_once"
[ -x "$prog" ] || { echo "build the target bench_function_run_once in $build first" >&2; exit 1; }
faq=/usr/share/doc/debian/FAQ/debian-faq.zh-cn.txt.gz
[ -r "$faq" ] || { echo "the Chinese Debian FAQ is missing (package debian-faq-zh-cn)" >&2; exit 1; }
command -v opencc >/dev/null || { echo "the opencc command is missing (package opencc)" >&2; exit 1; }
python=/usr/bin/python3
runs=${RUNS:-5}
work=$(mktemp -d /tmp/zt-function-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

# ---- inputs ----------------------------------------------------------------------
"$python" - "$faq" "$work" <<'PY'
import glob, gzip, random, sys
faq, work = sys.argv[1], sys.argv[2]
def repeated(text, size):
    article = text
    while len(article.encode('utf-8')) < size:
        article += text
    return article.encode('utf-8')[:size].decode('utf-8', 'ignore')
text = gzip.open(faq, 'rt', encoding='utf-8').read()
article = repeated(text, 1_000_000)
open(f'{work}/article.txt', 'w', encoding='utf-8', newline='').write(article)
open(f'{work}/simplified-5mb.txt', 'w', encoding='utf-8', newline='').write(repeated(text, 5_000_000))
pages = ''.join(gzip.open(p, 'rt', encoding='utf-8', errors='replace').read()
                for p in sorted(glob.glob('/usr/share/man/zh_TW/man*/*.gz')))
if pages:
    open(f'{work}/traditional-5mb.txt', 'w', encoding='utf-8', newline='').write(repeated(pages, 5_000_000))
random.seed(7)
cjk = lambda c: '\u4e00' <= c <= '\u9fa5'
starts = [i for i, c in enumerate(article) if cjk(c)]
words = set()
while len(words) < 1000:
    i = random.choice(starts)
    w = article[i:i + random.randint(2, 3)]
    if all(cjk(c) for c in w):
        words.add(w)
with open(f'{work}/pairs.txt', 'w', encoding='utf-8', newline='') as f:
    for w in sorted(words):
        f.write(f'{w}\t【{w}】\n')
PY
cat >"$work/replace.py" <<'PY'
import re, sys
mode, article, pairs, out = sys.argv[1:5]
text = open(article, encoding='utf-8', newline='').read()
pairs = [line.rstrip('\n').split('\t') for line in open(pairs, encoding='utf-8')]
if mode == 'loop':
    for find, replacement in pairs:
        text = text.replace(find, replacement)
else:
    table = dict(pairs)
    expression = re.compile('|'.join(re.escape(find) for find, _ in pairs))
    text = expression.sub(lambda m: table[m.group(0)], text)
open(out, 'w', encoding='utf-8', newline='').write(text)
PY
printf 'article: %s bytes of UTF-8, %s pairs\n' "$(wc -c <"$work/article.txt")" "$(wc -l <"$work/pairs.txt")"

# ---- measuring -------------------------------------------------------------------
# Prints "best-wall-ms best-cpu-ms best-in-process-ms" for one command (the last "-" unless the
# program reports its time in process; the report of its best run is left in $work/inside).
measure() {
  local walls=() cpus=() line real user sys
  TIMEFORMAT='%3R %3U %3S'
  : >"$work/inside-runs"
  for ((i = 0; i < runs; i++)); do
    line=$({ time "$@" >/dev/null 2>"$work/stderr"; } 2>&1) || { cat "$work/stderr" >&2; echo "failed: $*" >&2; exit 1; }
    read -r real user sys <<<"$line"
    walls+=("$(echo "$real * 1000" | bc -l)")
    cpus+=("$(echo "($user + $sys) * 1000" | bc -l)")
    sed -n 's/^in process: \(.* together \([0-9.]*\) ms\)$/\2 \1/p' "$work/stderr" >>"$work/inside-runs"
  done
  sort -g "$work/inside-runs" | head -n 1 | cut -d' ' -f2- >"$work/inside"
  printf '%.0f %.0f %s\n' "$(printf '%s\n' "${walls[@]}" | sort -g | head -n 1)" \
    "$(printf '%s\n' "${cpus[@]}" | sort -g | head -n 1)" \
    "$(sort -g "$work/inside-runs" | head -n 1 | cut -d' ' -f1 | grep . || echo -)"
}
row() {  # name, then the command
  local name=$1
  shift
  read -r wall cpu inside <<<"$(measure "$@")"
  if [ "$inside" = - ]; then
    printf '%-44s %9s ms wall %9s ms cpu\n' "$name" "$wall" "$cpu"
  else
    printf '%-44s %9s ms wall %9s ms cpu %9.1f ms in process (%s)\n' "$name" "$wall" "$cpu" "$inside" \
      "$(cat "$work/inside")"
  fi
  eval "wall_${name//[^a-zA-Z0-9]/_}=$wall"
  eval "inside_${name//[^a-zA-Z0-9]/_}=$inside"
}
same() {  # two output files
  if cmp -s "$1" "$2"; then echo "  outputs agree"; else echo "  outputs DIFFER: $1 $2"; fi
}
# The reference's result beside the program's, line by line: how many characters differ. A line whose
# reference result has another length in UTF-16 code units (a candidate the program does not take, as
# it keeps every position) is counted apart.
differing() {  # reference, program
  "$python" - "$1" "$2" <<'PY'
import sys
a = open(sys.argv[1], encoding='utf-8', newline='').read().split('\n')
b = open(sys.argv[2], encoding='utf-8', newline='').read().split('\n')
units = lambda s: len(s.encode('utf-16-le')) // 2
chars = sum(len(line) for line in a)
other = [i for i, (x, y) in enumerate(zip(a, b)) if units(x) != units(y)]
differ = sum(sum(1 for p, q in zip(x, y) if p != q) for x, y in zip(a, b) if units(x) == units(y))
print('  %d of %d characters differ; %d of %d lines where the reference changes the length%s'
      % (differ, chars, len(other), len(a), '' if len(a) == len(b) else '; LINE COUNTS DIFFER'))
PY
}

a="$work/article.txt" p="$work/pairs.txt"
echo "== replace: 1,000 pairs, each on the result of the ones before"
row py_loop "$python" "$work/replace.py" loop "$a" "$p" "$work/py-loop.txt"
row engine0 "$prog" pairs "$a" "$p" "$work/engine0.txt"
row engine0_fast "$prog" pairs-fast "$a" "$p" "$work/engine0-fast.txt"
row engine5_x1000 "$prog" whole "$a" "$p" "$work/engine5.txt"
same "$work/py-loop.txt" "$work/engine0.txt"
same "$work/py-loop.txt" "$work/engine5.txt"
echo "== replace: one expression over the 1,000 finds"
row py_re_sub "$python" "$work/replace.py" re "$a" "$p" "$work/py-re.txt"
row engine2 "$prog" regex "$a" "$p" "$work/engine2.txt"
same "$work/py-re.txt" "$work/engine2.txt"
echo "== simplified to traditional, 1 MB"
row opencc_s2t opencc -c s2t.json -i "$a" -o "$work/opencc.txt"
row conversion0 "$prog" s2t "$a" - "$work/s2t.txt"
differing "$work/opencc.txt" "$work/s2t.txt"
echo "== simplified to traditional, 5 MB (the FAQ)"
row opencc_s2t_5mb opencc -c s2t.json -i "$work/simplified-5mb.txt" -o "$work/opencc-5mb.txt"
row conversion0_5mb "$prog" s2t "$work/simplified-5mb.txt" - "$work/s2t-5mb.txt"
differing "$work/opencc-5mb.txt" "$work/s2t-5mb.txt"
if [ -s "$work/traditional-5mb.txt" ]; then
  echo "== traditional to simplified, 5 MB (the manual pages)"
  row opencc_t2s_5mb opencc -c t2s.json -i "$work/traditional-5mb.txt" -o "$work/opencc-t2s-5mb.txt"
  row conversion1_5mb "$prog" t2s "$work/traditional-5mb.txt" - "$work/t2s-5mb.txt"
  differing "$work/opencc-t2s-5mb.txt" "$work/t2s-5mb.txt"
fi
echo "== start-up of each program (the same work on nothing)"
: >"$work/empty.txt"
row py_empty "$python" -c pass
row prog_empty "$prog" s2t "$work/empty.txt" - "$work/empty-out.txt"
row opencc_empty opencc -c s2t.json -i "$work/empty.txt" -o "$work/empty-opencc.txt"

ratio() { echo "scale=1; $1 / $2" | bc -l; }
echo "== ratios (wall): reference / program"
printf 'str.replace loop / engine 0:        %s\n' "$(ratio "$wall_py_loop" "$wall_engine0")"
printf 'str.replace loop / engine 0 fast:   %s\n' "$(ratio "$wall_py_loop" "$wall_engine0_fast")"
printf 'str.replace loop / engine 5 x1000:  %s\n' "$(ratio "$wall_py_loop" "$wall_engine5_x1000")"
printf 're.sub / engine 2:                  %s\n' "$(ratio "$wall_py_re_sub" "$wall_engine2")"
printf 'opencc s2t / conversion 0:          %s\n' "$(ratio "$wall_opencc_s2t" "$wall_conversion0")"
printf 'opencc s2t / conversion 0, 5 MB:    %s (in process: %s)\n' "$(ratio "$wall_opencc_s2t_5mb" "$wall_conversion0_5mb")" \
  "$(ratio "$wall_opencc_s2t_5mb" "$inside_conversion0_5mb")"
if [ -n "${wall_conversion1_5mb:-}" ]; then
  printf 'opencc t2s / conversion 1, 5 MB:    %s (in process: %s)\n' "$(ratio "$wall_opencc_t2s_5mb" "$wall_conversion1_5mb")" \
    "$(ratio "$wall_opencc_t2s_5mb" "$inside_conversion1_5mb")"
fi
