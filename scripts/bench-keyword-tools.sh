#!/usr/bin/env bash
# The keyword tools in a fresh process each, beside what a user would otherwise run:
# - a traversal of three groups of 100 keywords (1,000,000 rows) beside a Python itertools.product
#   script writing the same rows;
# - dedupe of those rows (shuffled, every row twice) beside awk '!seen[$0]++';
# - the whole-line filter of 100,000 lines with 1,000 keywords beside grep -F -v -f.
#
#   scripts/bench-keyword-tools.sh [BUILD_DIR]   (default build; needs the bench_keyword_tools_once target)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
prog="$build/bench_keyword_tools_once"
[ -x "$prog" ] || { echo "build the target bench_keyword_tools_once in $build first" >&2; exit 1; }
python=/usr/bin/python3
runs=${RUNS:-5}
work=$(mktemp -d /tmp/zt-keyword-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
source scripts/bench-measure.sh

"$python" - "$work" <<'PY'
import random, sys
work = sys.argv[1]
random.seed(5)
cjk = lambda n: ''.join(chr(random.randint(0x4E00, 0x9FA5)) for _ in range(n))
for g in range(3):
    words = [cjk(random.randint(2, 4)) for _ in range(100)]
    open(f'{work}/g{g}.txt', 'w', encoding='utf-8', newline='').write('\r\n'.join(words))
groups = [open(f'{work}/g{g}.txt', encoding='utf-8', newline='').read().split('\r\n') for g in range(3)]
rows = ['-'.join((a, b, c)) for a in groups[0] for b in groups[1] for c in groups[2]]
twice = rows + rows
random.shuffle(twice)
open(f'{work}/rows.txt', 'w', encoding='utf-8', newline='').write('\n'.join(twice) + '\n')
vocabulary = [cjk(random.randint(2, 3)) for _ in range(20000)]
lines = [''.join(random.choice(vocabulary) for _ in range(random.randint(5, 30))) for _ in range(100000)]
open(f'{work}/lines.txt', 'w', encoding='utf-8', newline='').write('\n'.join(lines) + '\n')
open(f'{work}/keywords.txt', 'w', encoding='utf-8', newline='').write('\n'.join(random.sample(vocabulary, 1000)) + '\n')
PY
cat >"$work/product.py" <<'PY'
import itertools, sys
groups = [open(p, encoding='utf-8', newline='').read().split('\r\n') for p in sys.argv[1:4]]
with open(sys.argv[4], 'w', encoding='utf-8', newline='') as out:
    out.write(''.join('-'.join(row) + '\r\n' for row in itertools.product(*groups)))
PY
w=$work
echo "== traversal, 1,000,000 rows (wall ms, cpu ms, peak KiB)"
measure "$python $w/product.py $w/g0.txt $w/g1.txt $w/g2.txt $w/py.txt" \
  "$prog product $w/g0.txt $w/g1.txt $w/g2.txt $w/zt.txt"
echo "python itertools.product: ${result[0]}"; echo "program:                  ${result[1]}"
cmp -s "$w/py.txt" "$w/zt.txt" && echo "  outputs agree" || echo "  outputs DIFFER"
# awk and grep write to /dev/null while timed; so does the program, and it runs once more to a file for
# the comparison.
echo "== dedupe, 2,000,000 lines"
measure "awk !seen[\$0]++ $w/rows.txt" "$prog dedupe $w/rows.txt /dev/null"
echo "awk:     ${result[0]}"; echo "program: ${result[1]}"
echo "== whole-line filter, 100,000 lines, 1,000 keywords"
measure "grep -F -v -f $w/keywords.txt $w/lines.txt" "$prog filter $w/lines.txt $w/keywords.txt /dev/null"
echo "grep -F -v -f: ${result[0]}"; echo "program:       ${result[1]}"
"$prog" filter "$w/lines.txt" "$w/keywords.txt" "$w/filter.txt" 2>/dev/null
grep -F -v -f "$w/keywords.txt" "$w/lines.txt" | tr -d '\n' >"$w/grep-joined.txt"
tr -d '\r\n' <"$w/filter.txt" >"$w/zt-joined.txt"
cmp -s "$w/grep-joined.txt" "$w/zt-joined.txt" && echo "  same lines kept" || echo "  kept lines DIFFER"
