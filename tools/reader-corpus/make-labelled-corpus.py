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
pinyin letters, alone and before Chinese. And texts whose non-ASCII bytes are few: English GBK with one
dash, Windows-1252 English alone and with a GBK line pasted in, Polish ISO-8859-2, French UTF-8 with one
stray Latin-1 byte ("mixed": no encoding reads it), Big5-HKSCS, three short UTF-16 lines without a mark,
one-line Big5 with code page 950's 裏 and 碁, short word lists and manual-page titles in GBK and Big5.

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

# Texts whose non-ASCII bytes are few, where one reading explains a handful of pairs.
rng = random.Random(75)


def with_line(text, line, at=None):
    """The text with the line put in after one of its first lines."""
    lines = text.splitlines()
    at = min(len(lines), 3 + rng.randrange(20)) if at is None else at
    return "\n".join(lines[:at] + [line] + lines[at:]) + "\n"


ascii_docs = [(name, text.encode("ascii", "ignore").decode()[:20000]) for name, text in doc_texts(PER_KIND)]
zh_lines = [first_foreign_line(text) for _, text in man_texts("zh_CN", PER_KIND)]
for i, (name, base) in enumerate(ascii_docs):
    # English in GBK with one en dash (GBK A8 43, a frequent hanzi in Big5).
    line = "Copyright (C) 1989\u20132006 %s authors." % name.split("-")[0]
    whole = with_line(base, line)
    for shape, piece in (("long", whole), ("short", first_lines(line + "\n" + base, 3)), ("line", line)):
        encode("en-gbk-dash-" + shape, name, piece, "gbk")
    # English in Windows-1252 with typographic quotes and dashes, alone and with one GBK line pasted in.
    typographic = re.sub(r"(\w)'(\w)", "\\1\u2019\\2", base).replace(" - ", " \u2013 ")
    typographic = "\u201cRead me\u201d \u2013 it\u2019s short.\n" + typographic
    encode("en-cp1252", name, typographic, "cp1252")
    if zh_lines:
        zh = zh_lines[i % len(zh_lines)]
        lines = typographic.splitlines()
        at = min(len(lines), 5)
        mixed = ("\n".join(lines[:at]) + "\n").encode("cp1252") + (zh + "\n").encode("gbk", "replace") + (
            "\n".join(lines[at:]) + "\n").encode("cp1252")
        put("en-cp1252-gbk-line", name, mixed, "mixed")

# Polish in ISO-8859-2.
for name, text in man_texts("pl", PER_KIND):
    for shape, piece in shapes(text).items():
        if piece.strip():
            encode("pl-iso8859_2-" + shape, name, piece, "iso8859_2")

# French in UTF-8 with one stray Latin-1 byte: almost UTF-8, no encoding's text.
for name, text in man_texts("fr", PER_KIND):
    for shape, piece in shapes(text).items():
        stray = next((c for c in piece if "\xa0" <= c <= "\xff"), None)
        if stray:
            at = piece.index(stray)
            data = piece[:at].encode("utf-8") + stray.encode("latin-1") + piece[at + 1:].encode("utf-8")
            put("fr-utf8-stray-" + shape, name, data, "mixed")

# Traditional Chinese in Big5-HKSCS: Cantonese characters only HKSCS holds, and its full-width solidus.
for name, text in man_texts("zh_TW", PER_KIND):
    for shape, piece in shapes(text).items():
        if piece.strip():
            encode("tw-big5hkscs-" + shape, name, piece.rstrip("\n") + "\n佢哋喺度／唔係嘢\n", "big5hkscs")

# Three short lines of Chinese in UTF-16 without a mark.
count = 0
for name, text in man_texts("zh_CN", PER_KIND * 2):
    runs = re.findall(r"[\u4e00-\u9fff\u3000-\u303f\uff01-\uff5e]{3,10}", text)
    for k in range(0, min(len(runs), 6) - 2, 3):
        if count >= PER_KIND * 4:
            break
        lines = "\r\n".join(runs[k:k + 3]) + ("\r\n" if count % 2 else "")
        encode("zh-utf16le-3lines", "%s-%d" % (name, count), lines, "utf-16-le")
        encode("zh-utf16be-3lines", "%s-%d" % (name, count), lines, "utf-16-be")
        count += 1

# One-line Big5 texts with the code page 950 additions 裏 (F9D8) and 碁 (F9D6).
count = 0
for name, text in man_texts("zh_TW", PER_KIND * 8):
    for line in text.splitlines():
        line = line.lstrip('.\\" \t').strip()
        if "裡" in line and count < PER_KIND * 2:
            line = line.replace("裡", "裏")[:120]
            if count % 3 == 2:
                line = line.replace("裏", "裏（圍碁）", 1)
            encode("tw-big5-f9-line", "%s-%d" % (name, count), line, "cp950")
            count += 1

# Short lists of words, one a line, and titles: the name lines of manual pages.
for language, encoding, short in (("zh_CN", "gbk", "zh"), ("zh_TW", "big5", "tw")):
    texts = man_texts(language, PER_KIND * 4)
    words = []
    for _, text in texts:
        for word in re.findall(r"[\u4e00-\u9fff]{2,4}", text):
            if word not in words:
                words.append(word)
    for k in range(PER_KIND * 2):
        size = 3 + k % 4
        chosen = rng.sample(words, size)
        encode("%s-%s-list" % (short, encoding), "list-%d" % k, ("\r\n" if k % 2 else "\n").join(chosen), encoding)
    count = 0
    for name, text in texts:
        lines = text.splitlines()
        for k, line in enumerate(lines[:-1]):
            if line.startswith(".SH") and ("NAME" in line or "名" in line):
                title = re.sub(r"\\ ?-", "-", lines[k + 1]).strip()
                if not title.isascii():
                    encode("%s-%s-title" % (short, encoding), name, title, encoding)
                    count += 1
                break

with open(os.path.join(OUT, "labels.tsv"), "w", encoding="utf-8") as f:
    for path, kind, encoding in labels:
        f.write("%s\t%s\t%s\n" % (path, kind, encoding))
print(len(labels), "files")
