#!/usr/bin/python3
"""Builds a labelled corpus for encoding detection from one of the two named sets of this machine's texts.

    /usr/bin/python3 tools/reader-corpus/make-heldout-corpus.py SET OUT_FOLDER

SET is "held-out" (packages and manual pages the reading models never saw: the measurement) or "model"
(those they were built from: for tuning). The line between them is tools/reading-model/sources.py's,
by a digest of each package's or page's name. One folder per kind (OUT/KIND/NAME.txt) and
OUT/labels.tsv: per file its kind and the encoding it is in (Python's codec name; "mixed" for bytes of
two encodings, which no encoding reads). tools/reader-corpus/compare-detectors.py reads it.

Kinds, per language and encoding: whole texts (up to 64 KB), their first lines, one line, and short
titles (a catalogue's short messages); word lists of 3 to 6 words; comments of 2 to 8 characters in
ASCII source files; mostly-ASCII English with a few dashes, quotes or signs; UTF-16 without a mark,
whole and as short lines; cut files (the bytes end inside a character); texts in the code pages the
program does not read (Japanese, Korean, Western, Central European, Cyrillic, Greek, Hebrew, Arabic,
Thai, Vietnamese); UTF-8 with a stray Latin-1 byte and Windows-1252 with a GBK line ("mixed"). Then the
shapes real files hold beside their text: a title in a frame of box drawing, a line between terminal
colour codes, titles of two or three characters, one Chinese word in a line of English or in a script's
comment, catalogue messages with format codes, English with Greek letters and signs (alone and with one
Chinese line, in GBK and Big5), and traditional Chinese in Big5-HKSCS (which the program leaves alone).

PER_KIND (default 24) texts per kind and language, taken in sorted order, so the same machine gives
the same corpus.
"""

import os
import random
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "reading-model"))
import sources  # noqa: E402

SET, OUT = sys.argv[1], sys.argv[2]
assert SET in ("held-out", "model"), "SET is held-out or model"
HELD = SET == "held-out"
PER_KIND = int(os.environ.get("PER_KIND", "24"))
MAX_CHARS = 64 << 10
labels = []
rng = random.Random(84 if HELD else 48)


def put(kind, name, data, encoding):
    if not data:
        return
    folder = os.path.join(OUT, kind)
    os.makedirs(folder, exist_ok=True)
    name = re.sub(r"[^\w.-]", "_", name)[:60]
    path = os.path.join(folder, name + ".txt")
    n = 2
    while os.path.exists(path):
        path = os.path.join(folder, "%s-%d.txt" % (name, n))
        n += 1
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


def texts_of(language, most):
    found = []
    for name, text in sources.language_texts(language, HELD):
        text = sources.readable(text)
        if sum(1 for c in text if ord(c) > 0x7F) < 40:
            continue
        found.append((name.replace("/", "-"), text[:MAX_CHARS]))
    rng.shuffle(found)
    return sorted(found[:most])


def first_lines(text, count):
    lines = [l for l in text.splitlines() if l.strip()]
    return "\n".join(lines[:count]) + "\n"


def foreign_lines(text):
    return [l.strip() for l in text.splitlines() if not l.isascii() and l.strip()]


def shapes(text):
    lines = foreign_lines(text)
    out = {"long": text, "short": first_lines(text, 3)}
    if lines:
        out["line"] = lines[len(lines) // 2][:200]
    titles = [l for l in lines if 2 <= len(l) <= 14]
    if titles:
        out["title"] = titles[0]
    return out


# Encodings per language: those the program reads, then those it only recognises.
ENCODINGS = {
    "zh_hans": ("utf-8", "utf-16-le", "utf-16-be", "gbk", "gb18030"),
    "zh_hant": ("utf-8", "utf-16-le", "utf-16-be", "big5"),
    "ja": ("utf-8", "utf-16-le", "shift_jis", "euc_jp"),
    "ko": ("utf-8", "utf-16-be", "euc_kr"),
    "western": ("utf-8", "cp1252", "latin-1"),
    "central": ("utf-8", "cp1250", "iso8859_2"),
    "cyrillic": ("utf-8", "cp1251", "koi8_r"),
    "greek": ("utf-8", "cp1253", "iso8859_7"),
    "hebrew": ("utf-8", "cp1255"),
    "arabic": ("utf-8", "cp1256"),
    "thai": ("utf-8", "cp874"),
    "vietnamese": ("utf-8", "cp1258"),
}

texts = {language: texts_of(language, PER_KIND) for language in ENCODINGS}
for language, encodings in ENCODINGS.items():
    for name, text in texts[language]:
        for shape, piece in shapes(text).items():
            for encoding in encodings:
                encode("%s-%s-%s" % (language, encoding, shape), name, piece, encoding)
        # Cut files: the bytes end inside a character.
        for encoding in encodings[:4]:
            try:
                data = first_lines(text, 12).encode(encoding)
            except UnicodeEncodeError:
                continue
            for cut in range(len(data) - 1, max(0, len(data) - 8), -1):
                try:
                    data[:cut].decode(encoding)
                except UnicodeDecodeError:
                    put("%s-%s-cut" % (language, encoding), name, data[:cut], encoding)
                    break

# Characters only GB18030's four-byte sequences hold.
for name, text in texts["zh_hans"][:PER_KIND]:
    encode("zh_hans-gb18030-ext", name, first_lines(text, 6) + "扩展字符：𠮷𡈽 😀\n", "gb18030")

# Short catalogue messages: titles and words, one or a few.
def short_messages(language, length):
    out = []
    for name, text in sources.language_texts(language, HELD):
        for line in text.split("\n"):
            line = line.strip()
            if length[0] <= len(line) <= length[1] and not line.isascii() and not re.search(r"[%$&_{}<>\\]", line):
                out.append(line)
    out = sorted(set(out))
    rng.shuffle(out)
    return out


for language, encodings in (("zh_hans", ("gbk", "utf-16-le")), ("zh_hant", ("big5", "utf-16-be")),
                            ("ja", ("shift_jis", "euc_jp")), ("ko", ("euc_kr",))):
    titles = short_messages(language, (2, 8))
    for k, title in enumerate(titles[: PER_KIND * 2]):
        for encoding in encodings:
            encode("%s-%s-title" % (language, encoding), "title-%d" % k, title, encoding)
    # Word lists: 3 to 6 words of 2 to 4 characters, one a line.
    words = [w for w in short_messages(language, (2, 4)) if re.fullmatch(r"[\u4e00-\u9fff\u3040-\u30ff\uac00-\ud7a3]+", w)]
    for k in range(min(PER_KIND * 2, len(words) // 6)):
        chosen = words[k * 6: k * 6 + 3 + k % 4]
        for encoding in encodings:
            encode("%s-%s-list" % (language, encoding), "list-%d" % k, ("\r\n" if k % 2 else "\n").join(chosen) + "\n", encoding)

# Comments of 2 to 8 characters in ASCII source files.
sources_ascii = []
for folder in ("/usr/lib/python3.11", "/usr/share/perl/5.36"):
    for base, subs, names in os.walk(folder):
        subs.sort()
        for n in sorted(names):
            if n.endswith((".py", ".pm")) and sources.held_out(n) == HELD:
                try:
                    t = open(os.path.join(base, n), encoding="ascii").read()
                except (UnicodeDecodeError, OSError):
                    continue
                if 500 < len(t) < 8000:
                    sources_ascii.append((n, t))
rng.shuffle(sources_ascii)
for language, encodings in (("zh_hans", ("gbk", "utf-8")), ("zh_hant", ("big5",)), ("ja", ("shift_jis", "euc_jp")),
                            ("ko", ("euc_kr",))):
    comments = short_messages(language, (2, 8))
    for k, (n, t) in enumerate(sources_ascii[: PER_KIND]):
        if k >= len(comments):
            break
        lines = t.split("\n")
        at = 3 + k % max(1, len(lines) - 3)
        lines.insert(at, "# " + comments[k])
        for encoding in encodings:
            encode("%s-%s-comment" % (language, encoding), n, "\n".join(lines), encoding)

# Mostly-ASCII English with a few dashes, quotes or signs.
docs = [(name, text.encode("ascii", "ignore").decode()[:16000]) for name, text in sources.doc_texts(HELD, PER_KIND * 2)]
docs = [(n, t) for n, t in docs if len(t) > 300][:PER_KIND]
MARKS = ("\u2013", "\u2014", "\u2019", "\u201c", "\u201d", "\u00a9", "\u00b0", "\u00d7")
for k, (name, base) in enumerate(docs):
    words = base.split(" ")
    for j in range(1 + k % 3):
        at = rng.randrange(len(words))
        mark = MARKS[(k + j) % len(MARKS)]
        words[at] = "1989" + mark + "2006" if mark in "\u2013\u2014" else (words[at] + mark if mark != "\u201c" else mark + words[at])
    text = " ".join(words)
    for encoding in ("gbk", "big5", "cp1252", "utf-8"):
        encode("en-%s-few" % encoding, name, text, encoding)
        line = next((l for l in text.split("\n") if not l.isascii()), "")
        encode("en-%s-few-line" % encoding, name, line, encoding)

# UTF-16 without a mark: short lines of CJK.
for language in ("zh_hans", "zh_hant", "ja"):
    for k, title in enumerate(short_messages(language, (2, 12))[: PER_KIND * 2]):
        encode("%s-utf16le-line" % language, "line-%d" % k, title, "utf-16-le")
        encode("%s-utf16be-line" % language, "line-%d" % k, title, "utf-16-be")

# Mixed: UTF-8 with one stray Latin-1 byte, Windows-1252 with a GBK line.
for name, text in texts["western"]:
    for shape, piece in shapes(text).items():
        stray = next((c for c in piece if "\xa0" <= c <= "\xff"), None)
        if stray:
            at = piece.index(stray)
            put("western-utf8-stray-" + shape, name, piece[:at].encode("utf-8") + stray.encode("latin-1") +
                piece[at + 1:].encode("utf-8"), "mixed")
zh_lines = [foreign_lines(t)[0] for _, t in texts["zh_hans"] if foreign_lines(t)]
for k, (name, base) in enumerate(docs):
    if not zh_lines:
        break
    lines = base.split("\n")
    data = ("\n".join(lines[:5]) + "\n“Read” \u2013 it\u2019s short.\n").encode("cp1252") + \
        (zh_lines[k % len(zh_lines)] + "\n").encode("gbk", "replace") + "\n".join(lines[5:]).encode("cp1252")
    put("en-cp1252-gbk-line", name, data, "mixed")

# Shapes real files hold that a judge of single lines or of short texts meets (made after the kinds above,
# with a random source of their own, so that those stay as they were):
shapes_rng = random.Random(93)


def frame(title):
    """A title in a frame of box drawing, as tables and notes in plain-text files draw it."""
    width = 2 * len(title) + 2
    return "┌" + "─" * width + "┐\n│ " + title + " │\n└" + "─" * width + "┘"


def coloured(line):
    """The line between a terminal's colour codes, as saved output and coloured logs hold them."""
    return "\x1b[1;%dm%s\x1b[0m" % (31 + shapes_rng.randrange(6), line)


han_titles = {language: [t for t in short_messages(language, (2, 8)) if re.fullmatch(r"[\u4e00-\u9fff]+", t)]
              for language in ("zh_hans", "zh_hant")}
for language, encodings in (("zh_hans", ("gbk", "utf-8")), ("zh_hant", ("big5", "utf-8"))):
    titles = han_titles[language]
    for k, (name, text) in enumerate(texts[language]):
        lines = first_lines(text, 8).rstrip("\n").split("\n")
        at = 1 + k % max(1, len(lines) - 1)
        # A frame of box drawing around a title among the lines: box drawing is ordinary text of GBK
        # and Big5.
        framed = "\n".join(lines[:at] + [frame(titles[k % len(titles)])] + lines[at:]) + "\n"
        # A line between colour codes, as a terminal shows it.
        colour = "\n".join(lines[:at] + [coloured(lines[at] if at < len(lines) else lines[0])] + lines[at + 1:]) + "\n"
        for encoding in encodings:
            encode("%s-%s-frame" % (language, encoding), name, framed, encoding)
            encode("%s-%s-colour" % (language, encoding), name, colour, encoding)
    # Titles of two or three characters, and one Chinese word in a line of English or a comment of a
    # script, and catalogue messages with their format codes.
    short = [t for t in titles if len(t) <= 3]
    for k, title in enumerate(short[: PER_KIND * 2]):
        encode("%s-%s-short-title" % (language, encodings[0]), "title-%d" % k, title, encodings[0])
    english = [l.strip() for _, t in docs for l in t.split("\n") if 40 <= len(l.strip()) <= 120]
    shapes_rng.shuffle(english)
    for k, line in enumerate(english[:PER_KIND]):
        words = line.split(" ")
        at = 1 + shapes_rng.randrange(max(1, len(words) - 1))
        word = titles[(k * 7) % len(titles)][:4]
        encode("%s-%s-word-in-line" % (language, encodings[0]), "line-%d" % k,
               " ".join(words[:at] + [word] + words[at:]) + "\n", encodings[0])
        script = "#!/bin/sh\n# %s\nset -e\ncp -a \"$1\" \"$2\"\necho done\n" % word
        encode("%s-%s-script-comment" % (language, encodings[0]), "script-%d" % k, script, encodings[0])
    formats = []
    for name, text in sources.language_texts(language, HELD):
        formats += [l.strip() for l in text.split("\n")
                    if re.search(r"%[-0-9.]*[sdu]", l) and not l.isascii() and 4 <= len(l.strip()) <= 60]
    formats = sorted(set(formats))
    shapes_rng.shuffle(formats)
    for k, message in enumerate(formats[: PER_KIND * 2]):
        encode("%s-%s-format" % (language, encodings[0]), "format-%d" % k, message + "\n", encodings[0])

# English with Greek letters and signs (as GBK and Big5 carry them), alone and with one Chinese line.
GREEK = " α=%d°, β and Ω (±%d μs) "
for k, (name, base) in enumerate(docs):
    words = base.split(" ")
    for j in range(0, len(words), 61):
        words[j] += GREEK % (j % 90, j % 7)
    text = " ".join(words)
    encode("en-gbk-greek", name, text, "gbk")
    encode("en-big5-greek", name, text, "big5")
    if zh_lines:
        encode("en-gbk-greek-zh", name, text[:4000] + "\n" + zh_lines[k % len(zh_lines)] + "\n" + text[4000:8000], "gbk")

# Traditional Chinese in Big5-HKSCS: Hong Kong's own characters, which no other encoding the program
# reads holds (labelled as such: the program should leave it alone and say so).
for name, text in texts["zh_hant"]:
    piece = first_lines(text, 6)
    encode("zh_hant-big5hkscs-short", name, piece + "佢哋喺度／唔係嘢\n", "big5hkscs")
    encode("zh_hant-big5hkscs-line", name, "佢哋喺度唔係嘢\n", "big5hkscs")

with open(os.path.join(OUT, "labels.tsv"), "w", encoding="utf-8") as f:
    for path, kind, encoding in labels:
        f.write("%s\t%s\t%s\n" % (path, kind, encoding))
print(len(labels), "files in", SET)
