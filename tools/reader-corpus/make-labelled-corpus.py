#!/usr/bin/python3
"""Builds a labelled corpus of texts for encoding detection from files of this machine.

    /usr/bin/python3 tools/reader-corpus/make-labelled-corpus.py OUT_FOLDER

One folder per kind (OUT/KIND/NAME.txt) and OUT/labels.tsv: per file its kind and the encoding it is
in (Python's codec name). Sources: manual pages in zh_CN, zh_TW, ja, ko, de and fr (the Debian packages
manpages-zh, manpages-ja, manpages-de, manpages-fr and man-db's Korean pages), and the UTF-8 texts of
/usr/share/doc that hold something beyond ASCII (dashes, quotes, emoji). Each text comes in the shapes a
folder of articles holds: the whole page (up to MAX_BYTES), its first lines (short), its first line
that is not ASCII (one line), and after 70 KB of ASCII (late); in every encoding the program reads
(UTF-8 with and without a mark, UTF-16 both orders with and without a mark, GBK, GB18030 with
characters only its four-byte sequences hold, Big5) and in the ones it does not (Shift-JIS, EUC-JP,
EUC-KR, Latin-1, Windows-1252). Also: English texts with one emoji, or an emoji and a dash; short
lines of 4 to 20 CJK characters in UTF-16 without a mark; English GBK texts with Greek and accented
pinyin letters, alone and before Chinese.

PER_KIND (default 24) texts per source language, taken in sorted order so that the same machine gives
the same corpus. Only the Python standard library is used.
"""

import gzip
import os
import random
import re
import sys

PER_KIND = int(os.environ.get("PER_KIND", "24"))
MAX_BYTES = int(os.environ.get("MAX_BYTES", str(300 << 10)))
OUT = sys.argv[1]
labels = []


def put(kind, name, data, encoding):
    if not data:
        return
    folder = os.path.join(OUT, kind)
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name + ".txt")
    with open(path, "wb") as f:
        f.write(data)
    labels.append((os.path.relpath(path, OUT), kind, encoding))


def encode(kind, name, text, encoding, bom=b""):
    try:
        data = text.encode(encoding)
    except UnicodeEncodeError:
        return False
    put(kind, name, bom + data, encoding)
    return True


def man_texts(language, want):
    """Decompressed manual pages of man1 and man8 in the language, as (name, text), that are not ASCII."""
    found = []
    for section in ("man1", "man8", "man5"):
        folder = os.path.join("/usr/share/man", language, section)
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            if len(found) >= want:
                return found
            if not name.endswith(".gz"):
                continue
            try:
                text = gzip.decompress(open(os.path.join(folder, name), "rb").read()).decode("utf-8")
            except (OSError, UnicodeDecodeError, EOFError):
                continue
            text = text.replace("\r", "")
            if sum(1 for c in text if ord(c) > 0x7F) < 40:
                continue
            found.append((name[:-3], text[: MAX_BYTES // 3]))
    return found


def doc_texts(want):
    """UTF-8 texts of /usr/share/doc with some non-ASCII character, as (name, text)."""
    found = []
    for folder, subfolders, names in os.walk("/usr/share/doc"):
        subfolders.sort()
        for name in sorted(names):
            if len(found) >= want:
                return found
            if not name.endswith((".md", ".txt", ".rst")) and name not in ("README", "NEWS", "AUTHORS", "THANKS"):
                continue
            path = os.path.join(folder, name)
            if os.path.islink(path):
                continue
            try:
                text = open(path, "rb").read(MAX_BYTES).decode("utf-8")
            except (OSError, UnicodeDecodeError):
                continue
            if text.isascii() or "\0" in text:
                continue
            found.append((os.path.basename(folder) + "-" + name, text))
    return found


def first_lines(text, count):
    lines = [l for l in text.splitlines() if l.strip() and not l.startswith('.\\"')]
    return "\n".join(lines[:count]) + "\n"


def first_foreign_line(text):
    for line in text.splitlines():
        line = line.lstrip('.\\" \t').strip()
        if not line.isascii():
            return line[:240]
    return ""


ASCII_HEAD = None


def ascii_head():
    """About 70 KB of real ASCII text (English manual pages)."""
    global ASCII_HEAD
    if ASCII_HEAD is None:
        parts, size = [], 0
        folder = "/usr/share/man/man1"
        for name in sorted(os.listdir(folder)):
            if size >= 70 << 10:
                break
            try:
                text = gzip.decompress(open(os.path.join(folder, name), "rb").read()).decode("ascii")
            except (OSError, UnicodeDecodeError, EOFError):
                continue
            parts.append(text)
            size += len(text)
        ASCII_HEAD = "".join(parts)[: 70 << 10]
    return ASCII_HEAD


SHAPES = ("long", "short", "line", "late")


def shapes(text):
    return {"long": text, "short": first_lines(text, 3), "line": first_foreign_line(text),
            "late": ascii_head() + text[:20000]}


LEGACY = {
    "zh_CN": ("gbk", "gb18030"),
    "zh_TW": ("big5",),
    "ja": ("shift_jis", "euc_jp"),
    "ko": ("euc_kr",),
    "de": ("latin-1", "cp1252"),
    "fr": ("latin-1", "cp1252"),
}
UNICODE = (("utf-8", b""), ("utf-8", b"\xEF\xBB\xBF"), ("utf-16-le", b""), ("utf-16-le", b"\xFF\xFE"),
           ("utf-16-be", b""), ("utf-16-be", b"\xFE\xFF"))

for language, legacy in LEGACY.items():
    short = language.split("_")[0] if language != "zh_TW" else "tw"
    for name, text in man_texts(language, PER_KIND):
        for shape, piece in shapes(text).items():
            if not piece.strip():
                continue
            for encoding in legacy:
                encode("%s-%s-%s" % (short, encoding, shape), name, piece, encoding)
            for encoding, bom in UNICODE:
                if shape in ("late",) and bom:
                    continue
                label = encoding.replace("-", "") + ("-bom" if bom else "")
                encode("%s-%s-%s" % (short, label, shape), name, piece, encoding, bom)
        if language == "zh_CN":
            # Characters GBK lacks, which only GB18030's four-byte sequences hold.
            encode("zh-gb18030-ext", name, text + "\n扩展字符：𠮷𡈽𤭢 😀\n", "gb18030")

# English texts with one emoji, and with an emoji and a dash, in UTF-8.
rng = random.Random(66)
for name, text in doc_texts(PER_KIND * 2):
    encode("doc-utf8", name, text, "utf-8")
    base = text.encode("ascii", "ignore").decode()
    at = rng.randrange(len(base) // 2 + 1)
    encode("doc-emoji", name, base[:at] + " 🎉 " + base[at:], "utf-8")
    encode("doc-emoji-dash", name, base[:at] + " – 😀 " + base[at:], "utf-8")

# Short lines of CJK characters, no ASCII, in UTF-16 without a mark.
count = 0
for name, text in man_texts("zh_CN", PER_KIND * 4):
    for run in re.findall(r"[\u4e00-\u9fff\u3000-\u303f\uff01-\uff5e]{4,20}", text)[:6]:
        encode("zh-utf16le-cjkline", "%s-%d" % (name, count), run, "utf-16-le")
        encode("zh-utf16be-cjkline", "%s-%d" % (name, count), run, "utf-16-be")
        count += 1

# English GBK texts with Greek letters and pinyin, alone and before Chinese.
zh_texts = man_texts("zh_CN", PER_KIND)
for i, (name, text) in enumerate(doc_texts(PER_KIND)):
    base = text.encode("ascii", "ignore").decode()[:20000]
    words = base.split(" ")
    for k in range(0, len(words), 97):
        words[k] += " αβγ Ω=%d μs ǎ" % k
    greek = " ".join(words)
    encode("en-gbk-greek", name, greek, "gbk")
    if zh_texts:
        encode("en-gbk-greek-zh", name, greek[:3000] + "\n" + zh_texts[i % len(zh_texts)][1], "gbk")

with open(os.path.join(OUT, "labels.tsv"), "w", encoding="utf-8") as f:
    for path, kind, encoding in labels:
        f.write("%s\t%s\t%s\n" % (path, kind, encoding))
print(len(labels), "files")
