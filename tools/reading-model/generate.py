#!/usr/bin/python3
"""Makes the reading models the encoding judge scores readings with (resources/reading-model/).

    /usr/bin/python3 tools/reading-model/generate.py [--verify]

Per language (see sources.LANGUAGES): how common each of its characters is and how common each pair of
neighbouring characters is, in costs (quarter bits, -4 log2 p), from the "model" half of the texts of
this machine's packages (translation catalogues and manual pages; sources.py), plus, for Chinese, the
word frequencies of python3-jieba (simplified, and turned traditional by OpenCC's s2t). The held-out
half is never read here. ASCII enters as classes: a letter is "A", a digit "0", a blank " ", a line
break "\\n"; other printable ASCII is itself.

--verify makes the files again into a temporary folder and compares them with the committed ones (exit
77 when the input packages are missing or of other versions than MANIFEST.txt names).
"""

import collections
import gzip
import hashlib
import math
import os
import re
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sources  # noqa: E402

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(TOP, "resources", "reading-model")
JIEBA = "/usr/lib/python3/dist-packages/jieba/dict.txt"
PACKAGES = ("python3-jieba", "opencc", "libopencc-data", "manpages-zh", "manpages-ja", "manpages-de",
            "manpages-fr", "manpages-pl", "manpages-ru", "manpages-es", "manpages-it")
# Per language catalogue and manual-page texts are read until they held this many non-ASCII characters.
MAX_NON_ASCII = 1_500_000
MAX_CHARS = 24_000_000
CJK = {"zh_hans", "zh_hant", "ja", "ko"}
PAIRS = {True: 16000, False: 3000}  # by whether the language is CJK
SINGLES = {True: 9000, False: 500}


def token(c):
    o = ord(c)
    if o >= 0x80:
        return c
    if c.isalpha():
        return "A"
    if c.isdigit():
        return "0"
    if c in " \t":
        return " "
    if c in "\r\n\f":
        return "\n"
    if o < 0x20 or o == 0x7F:
        return "\x01"
    return c


CLASSES = 18


def char_class(c):
    """The class of a character; the program's reader (src/text/ReadingJudge.cpp) has the same one."""
    o = ord(c)
    if o < 0x80:
        if c.isascii() and c.isalpha():
            return 0
        if "0" <= c <= "9":
            return 1
        if c in " \t":
            return 2
        if c in "\r\n\f":
            return 3
        if 0x21 <= o <= 0x7E:
            return 4
        return 5
    if o < 0xA0:
        return 5
    if 0xE000 <= o <= 0xF8FF:
        return 17
    if 0x3400 <= o <= 0x4DBF or 0x4E00 <= o <= 0x9FFF or 0xF900 <= o <= 0xFAFF:
        return 6
    if 0x3040 <= o <= 0x30FF or 0x31F0 <= o <= 0x31FF or 0xFF66 <= o <= 0xFF9F:
        return 7
    if 0xAC00 <= o <= 0xD7A3 or 0x1100 <= o <= 0x11FF or 0x3130 <= o <= 0x318F:
        return 8
    if (0xC0 <= o <= 0x24F and o not in (0xD7, 0xF7)) or 0x1E00 <= o <= 0x1EFF:
        return 9
    if 0x370 <= o <= 0x3FF or 0x1F00 <= o <= 0x1FFF:
        return 10
    if 0x400 <= o <= 0x52F:
        return 11
    if 0x590 <= o <= 0x5FF or 0xFB1D <= o <= 0xFB4F:
        return 12
    if 0x600 <= o <= 0x6FF or 0x750 <= o <= 0x77F or 0xFB50 <= o <= 0xFDFF or 0xFE70 <= o <= 0xFEFF:
        return 13
    if 0xE00 <= o <= 0xE7F:
        return 14
    if (o <= 0xBF or o in (0xD7, 0xF7) or 0x2000 <= o <= 0x2BFF or 0x3000 <= o <= 0x303F or 0x3100 <= o <= 0x312F
            or 0x3200 <= o <= 0x33FF or 0xFE30 <= o <= 0xFE4F or 0xFF01 <= o <= 0xFF65 or 0xFFE0 <= o <= 0xFFEE):
        return 15
    return 16


# The classes of non-ASCII characters each language's texts hold; a line with a character of another
# class (a translator's name in another script, a sample of another language) is left out, so that a
# model does not learn other scripts from a handful of them.
HAN, KANA, HANGUL, LATIN, GREEK, CYRILLIC, HEBREW, ARABIC, THAI, SIGN, OTHER = 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16
ALLOWED = {
    "zh_hans": {HAN, SIGN, LATIN, GREEK, CYRILLIC, OTHER},  # GBK and Big5 hold Greek and Cyrillic letters
    "zh_hant": {HAN, SIGN, LATIN, GREEK, CYRILLIC, OTHER},
    "ja": {HAN, KANA, SIGN, LATIN, OTHER},
    "ko": {HANGUL, HAN, SIGN, LATIN, OTHER},
    "western": {LATIN, SIGN, OTHER},
    "central": {LATIN, SIGN, OTHER},
    "vietnamese": {LATIN, SIGN, OTHER},
    "english": {LATIN, GREEK, SIGN, OTHER},  # Greek letters as signs: α, μs, Ω
    "cyrillic": {CYRILLIC, SIGN, LATIN, OTHER},
    "greek": {GREEK, SIGN, LATIN, OTHER},
    "hebrew": {HEBREW, SIGN, OTHER},
    "arabic": {ARABIC, SIGN, OTHER},
    "thai": {THAI, SIGN, OTHER},
}


def keep_lines(text, allowed):
    return "\n".join(l for l in text.split("\n") if all(ord(c) < 0x80 or char_class(c) in allowed for c in l))


def count_text(text, singles, pairs, classes):
    previous = "\n"
    kind = 3
    for c in text:
        t = token(c)
        k = char_class(c)
        singles[t] += 1
        classes[(kind, k)] += 1
        if ord(t[0]) >= 0x80 or ord(previous[0]) >= 0x80:
            pairs[(previous, t)] += 1
        previous = t
        kind = k


def jieba_words(traditional):
    words = []
    for line in open(JIEBA, encoding="utf-8"):
        parts = line.split()
        if len(parts) >= 2:
            words.append((parts[0], int(parts[1])))
    if traditional:
        converted = subprocess.run(["opencc", "-c", "s2t.json"], input="\n".join(w for w, _ in words),
                                   capture_output=True, text=True, check=True).stdout.split("\n")
        words = [(converted[i], f) for i, (_, f) in enumerate(words)]
    return words


def model(language):
    singles, pairs, classes = collections.Counter(), collections.Counter(), collections.Counter()
    # The locales' texts taken in turn, so that every language of a group counts.
    by_locale = collections.OrderedDict()
    for name, text in sources.language_texts(language, held=False):
        by_locale.setdefault(name.split("/")[0], []).append(text)
    queue = [iter(texts) for texts in by_locale.values()]
    read = 0
    total = 0
    while queue and read < MAX_NON_ASCII and total < MAX_CHARS:
        for texts in list(queue):
            text = next(texts, None)
            if text is None:
                queue.remove(texts)
                continue
            text = keep_lines(sources.readable(text), ALLOWED[language])
            read += sum(1 for c in text if ord(c) >= 0x80)
            total += len(text)
            count_text(text, singles, pairs, classes)
    if language in ("zh_hans", "zh_hant"):
        # Word frequencies weigh as much as the texts' own non-ASCII characters, twice over.
        words = jieba_words(language == "zh_hant")
        mass = sum(v for t, v in singles.items() if ord(t[0]) >= 0x80)
        total = sum(f * len(w) for w, f in words)
        scale = 2.0 * mass / total
        js, jp = collections.Counter(), collections.Counter()
        for w, f in words:
            for c in w:
                js[c] += f
            for a, b in zip(w, w[1:]):
                jp[(a, b)] += f
        for c, v in js.items():
            singles[c] += v * scale
        for p, v in jp.items():
            pairs[p] += v * scale
            classes[(6, 6)] += v * scale
    return singles, pairs, classes


def cost(p):
    return max(0, min(255, int(round(-4 * math.log2(p)))))


def build(language):
    singles, pairs, classes = model(language)
    cjk = language in CJK
    non_ascii = {t: v for t, v in singles.items() if ord(t[0]) >= 0x80}
    mass = sum(non_ascii.values())
    by_class = collections.Counter()
    for c, v in non_ascii.items():
        by_class[char_class(c)] += v
    kept = sorted(non_ascii.items(), key=lambda kv: (-kv[1], kv[0]))[: SINGLES[cjk]]
    kept = [(c, v) for c, v in kept if v >= 2 and ord(c) < 0x10000]
    # A character's cost within its class; one the model does not list costs its class's default.
    single_costs = sorted((ord(c), cost(v / by_class[char_class(c)])) for c, v in kept)
    defaults = []
    for k in range(CLASSES):
        listed = [cost(v / by_class[k]) for c, v in kept if char_class(c) == k]
        defaults.append(min(255, (max(listed) + 4) if listed else 40))
    # The cost of a class after a class, smoothed by half a count.
    transitions = []
    for a in range(CLASSES):
        row = sum(classes[(a, b)] for b in range(CLASSES)) + 0.5 * CLASSES
        transitions.append([cost((classes[(a, b)] + 0.5) / row) for b in range(CLASSES)])
    # Pairs: the cost of the second token given the first.
    firsts = collections.Counter()
    for (a, b), v in pairs.items():
        firsts[a] += v
    chosen = sorted(((a, b), v) for (a, b), v in pairs.items() if v >= 3 and ord(a[0]) < 0x10000 and ord(b[0]) < 0x10000)
    chosen.sort(key=lambda kv: -kv[1])
    chosen = chosen[: PAIRS[cjk]]
    pair_costs = sorted((ord(a), ord(b), cost(v / firsts[a])) for (a, b), v in chosen)
    # A pair of non-ASCII characters the model does not list is that much less likely than its class
    # and character costs say: the share of such pairs the list covers is taken from them.
    both = sum(v for (a, b), v in pairs.items() if ord(a[0]) >= 0x80 and ord(b[0]) >= 0x80)
    covered = sum(v for (a, b), v in chosen if ord(a[0]) >= 0x80 and ord(b[0]) >= 0x80)
    unlisted = cost(max(1e-3, 1 - covered / both)) if both else 0
    # Staying in ASCII after an ASCII class, in 1/1024 bits: how seldom the language leaves ASCII there.
    stays = []
    for a in range(6):
        row = sum(classes[(a, b)] for b in range(CLASSES)) + 0.5 * CLASSES
        ascii = sum(classes[(a, b)] for b in range(6)) + 0.5 * 6
        stays.append(min(65535, int(round(-1024 * math.log2(ascii / row)))))
    return single_costs, pair_costs, mass, defaults, transitions, unlisted, stays, message_lengths(language)


# How much rarer than the commonest length a whole text of 1 to SHORT_TEXTS characters is, in quarter
# bits, measured on the short texts the catalogues hold: their messages (for English, the originals
# the Chinese catalogues translate). Lengths from the commonest on cost nothing.
SHORT_TEXTS = 16


def message_lengths(language):
    lengths = collections.Counter()
    for locale in sources.LANGUAGES[language] or sources.LANGUAGES["zh_hans"]:
        for domain, texts in sources.catalogue_texts(locale, originals=language == "english"):
            if not sources.held_out(domain):
                lengths.update(len(t) for t in texts)
    commonest = max(range(1, SHORT_TEXTS + 1), key=lambda n: (lengths[n], -n))
    return [cost((lengths[n] + 0.5) / lengths[commonest]) if n < commonest else 0 for n in range(1, SHORT_TEXTS + 1)]


# ASCII as English texts write it, for the one text every reading in one-byte units gives bytes without
# any of 0x80 or more: how common each ASCII character is after each (tab, line feed and the printable
# ones; a carriage return before a line feed is no character of its own, a form feed is a line break).
# From files of these packages: prose, manual pages, web pages and code.
ASCII_SOURCES = (
    ("debian-faq", re.compile(r"^/usr/share/doc/debian/FAQ/.*\.en\.(html|txt\.gz)$")),
    ("coreutils", re.compile(r"^/usr/share/man/man[1-8]/.*\.gz$")),
    ("bash", re.compile(r"^/usr/share/man/man[1-8]/.*\.gz$")),
    ("tar", re.compile(r"^/usr/share/man/man[1-8]/.*\.gz$")),
    ("dpkg", re.compile(r"^/usr/share/man/man[1-8]/.*\.gz$")),
    ("cmake-data", re.compile(r"^/usr/share/cmake-[0-9.]+/Modules/[^/]*\.cmake$")),
)
ASCII_TOKENS = "\t\n" + "".join(chr(c) for c in range(0x20, 0x7F))
ASCII_PER_SOURCE = 1_500_000


def package_files(package):
    """The files of an installed package, as dpkg lists them, in sorted order."""
    out = subprocess.run(["dpkg-query", "-L", package], capture_output=True, text=True, check=True).stdout
    return sorted(line for line in out.split("\n") if line.startswith("/"))


def ascii_pairs():
    """Costs (quarter bits) of each ASCII token after each, one row per token and a last row for ASCII
    after another character: how common each token is wherever it stands. Each source weighs alike,
    however much text it has: a large one of one kind (the CMake modules' reStructuredText, with its
    ``literals``) would otherwise make its marks common English."""
    pairs, starts = collections.Counter(), collections.Counter()
    by_source = []
    for package, pattern in ASCII_SOURCES:
        taken = 0
        counted = collections.Counter()
        for path in package_files(package):
            if taken >= ASCII_PER_SOURCE or not pattern.match(path) or not os.path.isfile(path):
                continue
            data = open(path, "rb").read()
            if path.endswith(".gz"):
                data = gzip.decompress(data)
            text = data.decode("utf-8", "replace").replace("\r\n", "\n").replace("\f", "\n")
            if "/man/" in path:
                text = sources.readable(text)
            text = "\n" + text
            taken += len(text)
            counted.update(zip(text, text[1:]))
        by_source.append((counted, taken))
    mean = sum(taken for _, taken in by_source) / len(by_source)
    for counted, taken in by_source:
        for pair, n in counted.items():
            pairs[pair] += n * mean / taken
    for (a, b), n in pairs.items():
        starts[b] += n
    rows = []
    for a in list(ASCII_TOKENS) + [None]:
        counts = [starts[b] if a is None else pairs[(a, b)] for b in ASCII_TOKENS]
        total = sum(counts) + 0.5 * len(ASCII_TOKENS)
        rows.append(bytes(cost((n + 0.5) / total) for n in counts))
    return rows


def write(folder):
    os.makedirs(folder, exist_ok=True)
    blob = bytearray(b"ZTRM0006")
    blob += struct.pack("<I", len(sources.LANGUAGES))
    summary = []
    for language in sources.LANGUAGES:
        single_costs, pair_costs, mass, defaults, transitions, unlisted, stays, lengths = build(language)
        name = language.encode()
        blob += struct.pack("<B", len(name)) + name
        blob += bytes(defaults) + bytes([unlisted]) + struct.pack("<6H", *stays) + bytes(lengths)
        for row in transitions:
            blob += bytes(row)
        blob += struct.pack("<I", len(single_costs))
        for c, k in single_costs:
            blob += struct.pack("<HB", c, k)
        blob += struct.pack("<I", len(pair_costs))
        for a, b, k in pair_costs:
            blob += struct.pack("<HHB", a, b, k)
        summary.append("%s: %d characters, %d pairs, from %d non-ASCII characters; an unlisted pair %.2f bits more; "
                       "a text of 1, 2, 3 characters %.2f, %.2f, %.2f bits rarer" %
                       (language, len(single_costs), len(pair_costs), int(mass), unlisted / 4, *(k / 4 for k in lengths[:3])))
    rows = ascii_pairs()
    blob += struct.pack("<BB", len(ASCII_TOKENS), len(rows))
    for row in rows:
        blob += row
    summary.append("ascii: %d tokens after each of %d (the last: after another character)" % (len(ASCII_TOKENS), len(rows)))
    path = os.path.join(folder, "reading-model.bin")
    with open(path, "wb") as f:
        f.write(bytes(blob))
    return summary, hashlib.sha256(bytes(blob)).hexdigest(), len(blob)


def texts_digest():
    """A digest of the model texts' names and sizes: another machine with other packages has others."""
    h = hashlib.sha256()
    for language in sources.LANGUAGES:
        for name, text in sources.language_texts(language, held=False):
            h.update(("%s %d\n" % (name, len(text))).encode("utf-8"))
    return h.hexdigest()


def package_version(name):
    r = subprocess.run(["dpkg-query", "-W", "-f=${Version}", name], capture_output=True, text=True)
    return r.stdout.strip() if r.returncode == 0 else None


def manifest(summary, digest, size):
    lines = ["# Reading models: inputs and outputs of tools/reading-model/generate.py", ""]
    for p in PACKAGES:
        lines.append("input package %s %s" % (p, package_version(p)))
    lines.append("input file %s sha256 %s" % (JIEBA, hashlib.sha256(open(JIEBA, "rb").read()).hexdigest()))
    lines.append("input texts: the \"model\" half of /usr/share/locale/*/LC_MESSAGES/*.mo, /usr/share/man/*/ and")
    lines.append("  /usr/share/doc (tools/reading-model/sources.py), names and sizes sha256 %s" % texts_digest())
    lines.append("")
    lines += summary
    lines.append("")
    lines.append("output reading-model.bin %d bytes sha256 %s" % (size, digest))
    return "\n".join(lines) + "\n"


def main():
    verify = "--verify" in sys.argv
    if verify:
        want = open(os.path.join(OUT, "MANIFEST.txt"), encoding="utf-8").read()
        for p in PACKAGES:
            if "input package %s %s\n" % (p, package_version(p)) not in want:
                print("package %s is missing or another version than MANIFEST.txt names" % p)
                return 77
        if "names and sizes sha256 %s\n" % texts_digest() not in want:
            print("this machine's translation catalogues, manual pages or documents are not those the models were made from")
            return 77
        with tempfile.TemporaryDirectory() as folder:
            summary, digest, size = write(folder)
            made = manifest(summary, digest, size)
            same = open(os.path.join(folder, "reading-model.bin"), "rb").read() == open(
                os.path.join(OUT, "reading-model.bin"), "rb").read()
            if not same or made != want:
                print("the regenerated reading model differs from the committed one")
                return 1
            print("same")
            return 0
    summary, digest, size = write(OUT)
    with open(os.path.join(OUT, "MANIFEST.txt"), "w", encoding="utf-8") as f:
        f.write(manifest(summary, digest, size))
    print("\n".join(summary))
    print(size, "bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
