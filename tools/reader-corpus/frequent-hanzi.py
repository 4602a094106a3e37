#!/usr/bin/python3
"""Writes src/text/FrequentHanzi.inc: the most frequent Chinese characters, simplified and traditional.

    /usr/bin/python3 tools/reader-corpus/frequent-hanzi.py [OUT]

Encoding detection counts how many hanzi of a GBK or Big5 reading are among these: a real text's are
mostly, a wrong reading's (Korean or Japanese bytes, Big5 read as GBK, GBK read as Big5) a few.

Inputs (Debian packages): python3-jieba's dict.txt (word frequencies; a character counts the
frequencies of the words it is in), opencc (s2t.json, simplified to traditional, one character at a
time). Simplified: the TOP characters of GB 2312 level 1 (GBK B0A1-D7FE). Traditional: the traditional
forms of those that Big5 level 1 holds (A440-C67E). The same inputs give the same file.
"""
import collections
import os
import subprocess
import sys

TOP = 600
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "src", "text", "FrequentHanzi.inc")


def in_gb2312_level1(c):
    try:
        b = c.encode("gb2312")
    except UnicodeEncodeError:
        return False
    return len(b) == 2 and 0xB0 <= b[0] <= 0xD7 and b[1] >= 0xA1


def in_big5_level1(c):
    try:
        b = c.encode("big5")
    except UnicodeEncodeError:
        return False
    return len(b) == 2 and 0xA440 <= (b[0] << 8 | b[1]) <= 0xC67E


counts = collections.Counter()
with open("/usr/lib/python3/dist-packages/jieba/dict.txt", encoding="utf-8") as f:
    for line in f:
        parts = line.split()
        if len(parts) < 2:
            continue
        for c in parts[0]:
            if "\u4e00" <= c <= "\u9fff":
                counts[c] += int(parts[1])
simplified = [c for c, _ in sorted(counts.items(), key=lambda kv: (-kv[1], kv[0])) if in_gb2312_level1(c)][:TOP]
converted = subprocess.run(["opencc", "-c", "s2t.json"], input="\n".join(simplified), capture_output=True,
                           text=True, check=True).stdout.split("\n")
traditional = []
for c in converted:
    c = c.strip()
    if len(c) == 1 and in_big5_level1(c) and c not in traditional:
        traditional.append(c)
with open(OUT, "w", encoding="utf-8") as f:
    f.write("// Written by tools/reader-corpus/frequent-hanzi.py: the %d most frequent characters of GB 2312 level 1\n"
            "// by the word frequencies of python3-jieba, and their traditional forms in Big5 level 1.\n" % TOP)
    f.write("inline constexpr char16_t kFrequentSimplified[] = u\"%s\";\n" % "".join(simplified))
    f.write("inline constexpr char16_t kFrequentTraditional[] = u\"%s\";\n" % "".join(traditional))
print(len(simplified), len(traditional))
