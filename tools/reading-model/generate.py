#!/usr/bin/python3
"""Makes the reading models the encoding judge scores readings with (resources/reading-model/).

    /usr/bin/python3 tools/reading-model/generate.py [--verify]

Per language (see sources.LANGUAGES): how common each of its characters is and how common each pair of
neighbouring characters is, in costs (quarter bits, -4 log2 p), from the "model" texts: the files of
the Debian packages sources.MODEL_PACKAGES names (translation catalogues, manual pages, documents),
plus, for Chinese, the word frequencies of python3-jieba (simplified, and turned traditional by
OpenCC's s2t). MANIFEST.txt names every input package, and INPUTS.txt every file read with its digest,
so any machine with those files makes the same bytes; held-out texts are never read here.
ASCII enters as classes: a letter is "A", a digit "0", a blank " ", a line break "\\n"; other
printable ASCII is itself.

--verify makes the files again into a temporary folder and compares them with the committed ones (exit
77, naming every difference, when the files read are not those INPUTS.txt names by their digests: a
package not installed, a file left out of the installation or changed on this machine; the packages'
versions do not matter). It first checks the counting against a plain loop over every character on
random texts; --check-counting N does only that, on N texts.
"""

import codecs
import collections
import functools
import hashlib
import math
import operator
import os
import random
import re
import struct
import subprocess
import sys
import tempfile
import textwrap

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sources  # noqa: E402

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(TOP, "resources", "reading-model")
JIEBA = "/usr/lib/python3/dist-packages/jieba/dict.txt"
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


# UTF-8 read as Latin-1 or Windows-1252 (Ã© for é, Â¿ for ¿), or a replacement character (where a
# decoder met bytes it could not read): a line with it holds text of another encoding or damage, which
# a model of the language must not learn as its own.
MISREAD_UTF8 = re.compile("[\u00c2\u00c3][\u0080-\u00bf%s]|\ufffd" % "".join(
    bytes([b]).decode("cp1252") for b in range(0x80, 0xA0) if b not in (0x81, 0x8D, 0x8F, 0x90, 0x9D)))


# The class of each language's own letters (for the summary in MANIFEST.txt).
SCRIPT = {"zh_hans": HAN, "zh_hant": HAN, "ja": KANA, "ko": HANGUL, "western": LATIN, "central": LATIN,
          "vietnamese": LATIN, "english": LATIN, "cyrillic": CYRILLIC, "greek": GREEK, "hebrew": HEBREW,
          "arabic": ARABIC, "thai": THAI}


def plain_keep_lines(text, allowed):
    return "\n".join(l for l in text.split("\n")
                     if all(ord(c) < 0x80 or char_class(c) in allowed for c in l) and not MISREAD_UTF8.search(l))


def plain_count_text(text, singles, pairs, classes):
    """count_text's counts, one character at a time: what count_text is checked against."""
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


@functools.lru_cache(maxsize=None)
def other_classes(allowed):
    """A pattern of the non-ASCII characters whose class is not among the allowed ones (those of
    classes 16 and 15, which take every character no other class does, are always allowed)."""
    assert {15, 16} <= allowed
    ranges, start = [], None
    for o in range(0x80, 0x10001):
        other = o < 0x10000 and char_class(chr(o)) not in allowed
        if other and start is None:
            start = o
        elif not other and start is not None:
            ranges.append("%s-%s" % (re.escape(chr(start)), re.escape(chr(o - 1))))
            start = None
    return re.compile("[%s]" % "".join(ranges))


def keep_lines(text, allowed):
    """The lines of the text whose non-ASCII characters are all of the allowed classes, and that hold no
    UTF-8 misread."""
    other = other_classes(frozenset(allowed))
    if not other.search(text) and not MISREAD_UTF8.search(text):
        return text
    return "\n".join(l for l in text.split("\n") if not other.search(l) and not MISREAD_UTF8.search(l))


class _Classes(dict):
    """str.translate's table of every character to its class, as a character (chr(class))."""

    def __missing__(self, o):
        self[o] = chr(char_class(chr(o)))
        return self[o]


CLASS_TABLE = _Classes()
CLASS_TABLE[0] = "\xff"  # NUL, between two runs (count_text): no class
TOKEN_TABLE = {o: token(chr(o)) for o in range(1, 0x80)}
ASCII_CLASSES = bytes(char_class(chr(o)) for o in range(0x80)) + bytes([6] * 0x80)  # 0x80: not ASCII
NON_ASCII = re.compile(r"[^\x00-\x7f]+")
codecs.register_error("reading-model-not-ascii", lambda e: (b"\x80" * (e.end - e.start), e.end))


def count_text(text, singles, pairs, classes):
    """Counts the text's non-ASCII characters, its pairs of neighbouring tokens where one is not ASCII,
    and its pairs of neighbouring classes; the text starts after a line break. The same counts as
    plain_count_text (but for ASCII tokens on their own, which no model uses), with the work done by
    the string functions: pairs of tokens come from the runs of non-ASCII characters with their
    neighbours, pairs of ASCII classes from the text's ASCII as bytes."""
    text = "\n" + text.replace("\0", "\x01")  # NUL is a control character like \x01, in token and class
    spans = [m.span() for m in NON_ASCII.finditer(text)]
    non_ascii = "".join(text[a:b] for a, b in spans)
    singles.update(non_ascii)
    # Each run with the character before it (the text starts with one) and the one after it.
    runs = "\0".join(text[a - 1:b + 1] for a, b in spans)
    tokens = runs.translate(TOKEN_TABLE)
    pairs.update(map(operator.add, tokens, tokens[1:]))
    kinds = runs.translate(CLASS_TABLE)
    classes.update(map(operator.add, kinds, kinds[1:]))
    # Pairs of ASCII classes: class bytes (6 for a character not ASCII), seven values, so that one
    # pass over the text as a number makes each byte 7 * class + the next one's class.
    k = text.encode("ascii", "reading-model-not-ascii").translate(ASCII_CLASSES)
    x = int.from_bytes(k, "little")
    codes = (7 * x + (x >> 8)).to_bytes(len(k), "little")[:-1]
    # Counted four codes at a time (padded with 255, no code), then each four taken apart.
    codes += b"\xff" * (-len(codes) % 4)
    for four, n in collections.Counter(memoryview(codes).cast("I")).items():
        for code in four.to_bytes(4, "little"):
            if code // 7 < 6 and code % 7 < 6:
                classes[chr(code // 7) + chr(code % 7)] += n
    return len(non_ascii)


def counted(singles, pairs, classes):
    """count_text's counts as plain_count_text keeps them: pairs as tuples, without those across the
    border of two runs."""
    return (singles, collections.Counter({(p[0], p[1]): v for p, v in pairs.items() if "\0" not in p}),
            collections.Counter({(ord(p[0]), ord(p[1])): v for p, v in classes.items() if "\xff" not in p}))


def check_counting(rounds, seed=84):
    """Whether count_text and keep_lines count as the plain loops on random texts: runs of ASCII,
    controls, NUL, line breaks and characters of every class (astral ones too). Returns the first text
    where they differ, or None."""
    rng = random.Random(seed)
    alphabet = ("a", "Z", "7", " ", "\t", "\n", "\r", "\f", "\0", "\x01", "\x7f", ".", "#", "\x85", "\xa0", "\xc3\xa9",
                "\ufffd", "\xe9", "\u0416", "\u03b1", "\u05d0", "\u0627", "\u0e01", "\u4e2d", "\u3042", "\uac00",
                "\u2014", "\ue000", "\u1e00", "\U0002000b", "\uff01", "\u0300")
    for _ in range(rounds):
        text = "".join(rng.choice(alphabet) * rng.choice((1, 1, 2, 5)) for _ in range(rng.randrange(0, 40)))
        want = collections.Counter(), collections.Counter(), collections.Counter()
        plain_count_text(text, *want)
        want = (collections.Counter({t: v for t, v in want[0].items() if ord(t[0]) >= 0x80}),) + want[1:]
        got = collections.Counter(), collections.Counter(), collections.Counter()
        count_text(text, *got)
        allowed = frozenset(rng.choice(sorted(ALLOWED.values(), key=sorted)))
        if counted(*got) != want or keep_lines(text, allowed) != plain_keep_lines(text, allowed):
            return text
    return None


@functools.lru_cache(maxsize=None)
def jieba_words(traditional):
    words = []
    for line in sources.read_model_file(JIEBA).decode("utf-8").split("\n"):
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
    # The locales' texts taken in turn, so that every language of a group counts; each text is read
    # only when its turn comes.
    queue = [iter(texts) for texts in sources.texts_by_locale(language, held=False).values()]
    read = 0
    total = 0
    while queue and read < MAX_NON_ASCII and total < MAX_CHARS:
        for texts in list(queue):
            item = next(texts, None)
            if item is None:
                queue.remove(texts)
                continue
            name, text = item
            manual = name.startswith("man/") or "/man/" in name
            text = keep_lines(sources.model_readable(text) if manual else text, ALLOWED[language])
            read += count_text(text, singles, pairs, classes)
            total += len(text)
    singles, pairs, classes = counted(singles, pairs, classes)
    seen = collections.Counter(singles)  # the texts' own counts, before any word frequencies
    if language in ("zh_hans", "zh_hant"):
        # Word frequencies weigh as much as the texts' own non-ASCII characters, twice over.
        words = jieba_words(language == "zh_hant")
        mass = sum(v for t, v in singles.items() if ord(t[0]) >= 0x80)
        total = sum(f * len(w) for w, f in words)
        scale = 2.0 * mass / total
        js, jp = collections.defaultdict(int), collections.defaultdict(int)
        for w, f in words:
            for c in w:
                js[c] += f
            for p in map(operator.add, w, w[1:]):
                jp[p] += f
        for c, v in js.items():
            singles[c] += v * scale
        for p, v in jp.items():
            pairs[(p[0], p[1])] += v * scale
            classes[(6, 6)] += v * scale
    return singles, pairs, classes, seen


def cost(p):
    return max(0, min(255, int(round(-4 * math.log2(p)))))


def unseen_costs(seen):
    """Per class, the cost (quarter bits) of a character the texts of a model never held, estimated from
    them (Good and Turing): the characters seen once stand for those not seen, and one never seen is
    taken as likely as one seen once is after Good and Turing's correction, 2 n2 / n1 of a count (n1,
    n2: how many characters were seen once, twice), out of the class's count. n1 and n2 are each taken
    one higher and the count too, so that no class is thought complete, and one never seen is never
    taken as likelier than one seen once. None for a class the texts never held."""
    by_class = collections.defaultdict(list)
    for c, v in seen.items():
        if ord(c[0]) >= 0x80:
            by_class[char_class(c)].append(v)
    costs = {}
    for k, counts in by_class.items():
        n1, n2 = counts.count(1), counts.count(2)
        costs[k] = cost(min(1, 2 * (n2 + 1) / (n1 + 1)) / (sum(counts) + 1))
    return costs


# Blocks of Han characters whose unlisted ones may cost more than the class's default: an unlisted
# character of a block the texts of every model together seldom use is as rare as that block's share
# of their Han characters spread over its code points (whichever is dearer).
HAN_BLOCKS = ((0x3400, 0x4DBF), (0x4E00, 0x9FFF), (0xF900, 0xFAFF))


def listed_characters(singles, language):
    """The characters a model lists with their counts, commonest first."""
    kept = sorted(((t, v) for t, v in singles.items() if ord(t[0]) >= 0x80), key=lambda kv: (-kv[1], kv[0]))
    return [(c, v) for c, v in kept[: SINGLES[language in CJK]] if v >= 2 and ord(c) < 0x10000]


class HanPool:
    """What the texts of every model that holds Han characters say together: the Han characters any of
    them lists, the cost of one none of their texts held (Good and Turing over all their texts, as for
    one model's), and each block's share of their Han characters, half a count added."""

    def __init__(self, counted_models):
        seen = collections.Counter()
        self.known = set()
        for language, (singles, _, _, own) in counted_models.items():
            if any(char_class(c) == HAN for c in own):
                seen.update({c: v for c, v in own.items() if char_class(c) == HAN})
                self.known.update(c for c, _ in listed_characters(singles, language) if char_class(c) == HAN)
        self.unseen = unseen_costs(seen).get(HAN, 0)
        mass = collections.Counter()
        for c, v in seen.items():
            for block in HAN_BLOCKS:
                if block[0] <= ord(c) <= block[1]:
                    mass[block] += v
        total = sum(mass.values())
        self.shares = {block: (mass[block] + 0.5) / (total + 0.5 * len(HAN_BLOCKS)) for block in HAN_BLOCKS}


def build(language, counted_model, pool):
    singles, pairs, classes, seen = counted_model
    cjk = language in CJK
    non_ascii = {t: v for t, v in singles.items() if ord(t[0]) >= 0x80}
    mass = sum(non_ascii.values())
    by_class = collections.Counter()
    for c, v in non_ascii.items():
        by_class[char_class(c)] += v
    kept = listed_characters(singles, language)
    # A character's cost within its class; one the model does not list costs its class's default: what
    # a character its texts never held costs, never less than the rarest one listed.
    single_costs = sorted((ord(c), cost(v / by_class[char_class(c)])) for c, v in kept)
    unseen = unseen_costs(seen)
    defaults = []
    for k in range(CLASSES):
        listed = [cost(v / by_class[k]) for c, v in kept if char_class(c) == k]
        defaults.append(min(255, max(listed + [unseen.get(k, 40)])))
    blocks = []
    if HAN in unseen:
        # A Han character another model lists costs the default; one that no model lists is no commoner
        # than the texts of all of them together say, nor than its block's share says.
        own = {c for c, _ in kept}
        single_costs = sorted(single_costs + [(ord(c), defaults[HAN]) for c in pool.known if c not in own])
        defaults[HAN] = max(defaults[HAN], min(255, pool.unseen))
        for (first, last), share in sorted(pool.shares.items()):
            spread = min(255, cost(share / (last - first + 1)))
            if spread > defaults[HAN]:
                blocks.append((first, last, spread))
    # The cost of a class after a class, smoothed by half a count.
    transitions = []
    for a in range(CLASSES):
        row = sum(classes[(a, b)] for b in range(CLASSES)) + 0.5 * CLASSES
        transitions.append([cost((classes[(a, b)] + 0.5) / row) for b in range(CLASSES)])
    # Pairs: the cost of the second token given the first.
    firsts = collections.Counter()
    for (a, b), v in pairs.items():
        firsts[a] += v
    chosen = sorted((((a, b), v) for (a, b), v in pairs.items() if v >= 3 and ord(a[0]) < 0x10000 and ord(b[0]) < 0x10000),
                    key=lambda kv: (-kv[1], kv[0]))[: PAIRS[cjk]]
    pair_costs = sorted((ord(a), ord(b), cost(v / firsts[a])) for (a, b), v in chosen)
    if language in ("zh_hans", "zh_hant"):
        single_costs, pair_costs = ordinary_box_drawing(single_costs, pair_costs, kept, by_class)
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
    return single_costs, pair_costs, mass, defaults, blocks, transitions, unlisted, stays, message_lengths(language)


# Box drawing is ordinary text of GBK and Big5 (the frames of tables, the branches of trees of folders
# in plain-text files), which the models' texts seldom hold. In the Chinese models each box-drawing
# character the two code pages carry costs no more than the median of the signs they list, and each of
# the lines, corners, tees and crosses after another of them (a frame's edge) no more than that either.
BOX_DRAWING = [chr(c) for c in range(0x2500, 0x2580)
               if any(chr(c).encode(e, "ignore") for e in ("gbk", "cp950"))]
FRAME = "─│┌┐└┘├┤┬┴┼═║╔╗╚╝╠╣╦╩╬"


def ordinary_box_drawing(single_costs, pair_costs, kept, by_class):
    signs = sorted(cost(v / by_class[SIGN]) for c, v in kept if char_class(c) == SIGN)
    ordinary = signs[len(signs) // 2]
    singles = dict(single_costs)
    for c in BOX_DRAWING:
        singles[ord(c)] = min(singles.get(ord(c), 255), ordinary)
    pairs = {(a, b): k for a, b, k in pair_costs}
    for a in FRAME:
        for b in FRAME:
            pairs[(ord(a), ord(b))] = min(pairs.get((ord(a), ord(b)), 255), ordinary)
    return sorted(singles.items()), sorted((a, b, k) for (a, b), k in pairs.items())


# How much rarer than the commonest length a whole text of 1 to SHORT_TEXTS characters is, in quarter
# bits, measured on the short texts the catalogues hold: their messages (for English, the originals
# the Chinese catalogues translate). Lengths from the commonest on cost nothing.
SHORT_TEXTS = 16


def message_lengths(language):
    # A message counts as a text of the language when it holds a letter of it: for Chinese, Japanese
    # and Korean a character of their scripts, for the others a letter (ASCII or their own). One of
    # signs or format codes alone ("“", "©", "%s") is no text in any language.
    letters = {SCRIPT[language]} | ({KANA, HAN} if language == "ja" else set() if language in CJK else {0})
    lengths = collections.Counter()
    for locale in sources.LANGUAGES[language] or sources.LANGUAGES["zh_hans"]:
        for domain, texts in sources.model_catalogue_texts(locale, originals=language == "english"):
            lengths.update(len(t) for t in texts if not letters.isdisjoint(map(char_class, t)))
    commonest = max(range(1, SHORT_TEXTS + 1), key=lambda n: (lengths[n], -n))
    return [cost((lengths[n] + 0.5) / lengths[commonest]) if n < commonest else 0 for n in range(1, SHORT_TEXTS + 1)]


# ASCII as English texts write it, for the one text every reading in one-byte units gives bytes without
# any of 0x80 or more: how common each ASCII character is after each (tab, line feed and the printable
# ones; a carriage return before a line feed is no character of its own, a form feed is a line break).
# From files of these packages: prose, manual pages, web pages and code (the same for every language,
# and never a text of the held-out corpus's kinds). Not dpkg's manual pages: each of its point releases
# changes them, and a fresh Debian 12 would no longer make the committed models.
ASCII_SOURCES = (
    ("debian-faq", re.compile(r"^/usr/share/doc/debian/FAQ/.*\.en\.(html|txt\.gz)$")),
    ("coreutils", re.compile(r"^/usr/share/man/man[1-8]/.*\.gz$")),
    ("bash", re.compile(r"^/usr/share/man/man[1-8]/.*\.gz$")),
    ("tar", re.compile(r"^/usr/share/man/man[1-8]/.*\.gz$")),
    ("cmake-data", re.compile(r"^/usr/share/cmake-[0-9.]+/Modules/[^/]*\.cmake$")),
)
# Every package an input comes from, as MANIFEST.txt names them.
PACKAGES = sources.MODEL_PACKAGES + tuple(p for p, _ in ASCII_SOURCES if p not in sources.MODEL_PACKAGES)
ASCII_TOKENS = "\t\n" + "".join(chr(c) for c in range(0x20, 0x7F))
ASCII_PER_SOURCE = 1_500_000


def ascii_pairs():
    """Costs (quarter bits) of each ASCII token after each, one row per token and a last row for ASCII
    after another character: how common each token is wherever it stands. Each source weighs alike,
    however much text it has: a large one of one kind (a manual's reStructuredText, with its
    ``literals``) would otherwise make its marks common English."""
    # Pairs are counted as numbers: each character's place in ASCII_TOKENS (127 for any other
    # character, whose pairs count only where it comes first, towards how common the next one is) as two
    # bytes, and one pass over the text as a number makes each two 128 * place + the next one's place.
    places = {ord(c): k for k, c in enumerate(ASCII_TOKENS)}
    table = bytes(places.get(o, 127) for o in range(256))
    pairs, starts = collections.Counter(), collections.Counter()
    by_source = []
    for package, pattern in ASCII_SOURCES:
        taken = 0
        counted = collections.Counter()
        for path in sources.package_files(package):
            if taken >= ASCII_PER_SOURCE or not pattern.match(path) or os.path.islink(path) or not os.path.isfile(path):
                continue
            text = sources.read_model_file(path).decode("utf-8", "replace").replace("\r\n", "\n").replace("\f", "\n")
            if "/man/" in path:
                text = sources.model_readable(text)
            text = "\n" + text
            taken += len(text)
            units = text.encode("ascii", "reading-model-not-ascii").translate(table).decode("latin-1").encode("utf-16-le")
            x = int.from_bytes(units, "little")
            counted.update(memoryview((128 * x + (x >> 16)).to_bytes(len(units), "little")).cast("H")[:-1])
        by_source.append((counted, taken))
    mean = sum(taken for _, taken in by_source) / len(by_source)
    for counted, taken in by_source:
        for code, n in sorted(counted.items()):
            pairs[(code >> 7, code & 127)] += n * mean / taken
    for (a, b), n in sorted(pairs.items()):
        starts[b] += n
    rows = []
    for a in list(range(len(ASCII_TOKENS))) + [None]:
        counts = [starts[b] if a is None else pairs[(a, b)] for b in range(len(ASCII_TOKENS))]
        total = sum(counts) + 0.5 * len(ASCII_TOKENS)
        rows.append(bytes(cost((n + 0.5) / total) for n in counts))
    return rows


def write(folder):
    os.makedirs(folder, exist_ok=True)
    blob = bytearray(b"ZTRM0007")
    blob += struct.pack("<I", len(sources.LANGUAGES))
    summary = []
    counted_models = {language: model(language) for language in sources.LANGUAGES}
    pool = HanPool(counted_models)
    for language in sources.LANGUAGES:
        single_costs, pair_costs, mass, defaults, blocks, transitions, unlisted, stays, lengths = build(
            language, counted_models[language], pool)
        name = language.encode()
        blob += struct.pack("<B", len(name)) + name
        blob += bytes(defaults) + bytes([unlisted]) + struct.pack("<6H", *stays) + bytes(lengths)
        blob += struct.pack("<B", len(blocks))
        for first, last, k in blocks:
            blob += struct.pack("<HHB", first, last, k)
        for row in transitions:
            blob += bytes(row)
        blob += struct.pack("<I", len(single_costs))
        for c, k in single_costs:
            blob += struct.pack("<HB", c, k)
        blob += struct.pack("<I", len(pair_costs))
        for a, b, k in pair_costs:
            blob += struct.pack("<HHB", a, b, k)
        summary.append("%s: %d characters, %d pairs, from %d non-ASCII characters; an unlisted pair %.2f bits more; "
                       "a text of 1, 2, 3 characters %.2f, %.2f, %.2f bits rarer; an unlisted character of its own "
                       "script %.2f bits, a sign %.2f" %
                       (language, len(single_costs), len(pair_costs), int(mass), unlisted / 4,
                        *(k / 4 for k in lengths[:3]), defaults[SCRIPT[language]] / 4, defaults[SIGN] / 4))
        if blocks:
            summary.append("  a Han character no model lists %.2f bits" % (defaults[HAN] / 4))
        for first, last, k in blocks:
            summary.append("  an unlisted character of U+%04X to U+%04X %.2f bits" % (first, last, k / 4))
        if language in ("zh_hans", "zh_hant"):
            summary.append("  box drawing (%d characters) at most %.2f bits, also after one another" %
                           (len(BOX_DRAWING), dict(single_costs)[ord("─")] / 4))
    rows = ascii_pairs()
    blob += struct.pack("<BB", len(ASCII_TOKENS), len(rows))
    for row in rows:
        blob += row
    summary.append("ascii: %d tokens after each of %d (the last: after another character)" % (len(ASCII_TOKENS), len(rows)))
    path = os.path.join(folder, "reading-model.bin")
    with open(path, "wb") as f:
        f.write(bytes(blob))
    return summary, hashlib.sha256(bytes(blob)).hexdigest(), len(blob)


def inputs_digest():
    """How many files were read and a digest of their names and contents."""
    h = hashlib.sha256()
    for path in sorted(sources.READ):
        h.update(("%s %s\n" % (path, sources.READ[path])).encode("utf-8"))
    return len(sources.READ), h.hexdigest()


# INPUTS.txt pins what the models are made from: every file read, by its contents, so that a machine
# whose files are the same makes the same bytes whatever the versions of their packages (a package
# rebuilt for a library it links gets a new version and the same manual pages).
INPUTS = os.path.join(OUT, "INPUTS.txt")
DIGEST_DIGITS = 16


def inputs_text():
    """Every file read, folder by folder, each with the first DIGEST_DIGITS hex digits of its sha256."""
    lines = ["# The files tools/reading-model/generate.py reads for reading-model.bin, folder by folder, each with the",
             "# first %d hex digits of its sha256; generate.py --verify compares this machine's files with them." % DIGEST_DIGITS,
             ""]
    folder = None
    for path in sorted(sources.READ):
        where, name = os.path.split(path)
        if where != folder:
            lines.append(where + "/")
            folder = where
        lines.append("  %s %s" % (sources.READ[path][:DIGEST_DIGITS], name))
    return "\n".join(lines) + "\n"


def wanted_inputs(text):
    """INPUTS.txt read back: digest by path."""
    wanted, folder = {}, ""
    for line in text.split("\n"):
        if not line or line.startswith("#"):
            continue
        if not line.startswith("  "):
            folder = line.rstrip("/")
            continue
        digest, name = line[2:].split(" ", 1)
        wanted[folder + "/" + name] = digest
    return wanted


def input_mismatches(wanted):
    """Every way the files read differ from those wanted, one line each: a file whose contents differ
    (what was found, what is wanted), one that is not there, one read that is not wanted; a package that
    is not installed at all in one line."""
    found = {path: digest[:DIGEST_DIGITS] for path, digest in sources.READ.items()}
    owner = {}
    for package in PACKAGES:
        for path in sources.package_files(package):
            owner.setdefault(path, package)
    absent = collections.defaultdict(list)
    lines = []
    for path in sorted(set(wanted) | set(found)):
        want, have = wanted.get(path), found.get(path)
        if want == have:
            continue
        package = owner.get(path)
        of = " (%s)" % package if package else ""
        if have is None and package is None:
            absent["/".join(path.split("/")[:5])].append(path)
        elif have is None:
            lines.append("%s%s: not there, wants sha256 %s…" % (path, of, want))
        elif want is None:
            lines.append("%s%s: found sha256 %s…, wants no such file" % (path, of, have))
        else:
            lines.append("%s%s: found sha256 %s…, wants %s…" % (path, of, have, want))
    # Files of no installed package: one line per package that is not installed, where its files lie.
    missing = [p for p in PACKAGES if not sources.package_files(p)]
    for where, paths in sorted(absent.items()):
        lines.append("%s: %d wanted file%s not there (%s%s)" % (where, len(paths), " is" if len(paths) == 1 else "s are",
                                                                   paths[0], ", …" if len(paths) > 1 else ""))
    if missing:
        lines.insert(0, "packages not installed: %s (scripts/install-deps.sh installs them)" % ", ".join(missing))
    return lines


def manifest(summary, digest, size):
    lines = ["# Reading models: inputs and outputs of tools/reading-model/generate.py", ""]
    lines += textwrap.wrap("input packages: %s" % ", ".join(PACKAGES), 104, subsequent_indent="  ", break_on_hyphens=False)
    lines.append("input files: %d files of those packages (tools/reading-model/sources.py; each in INPUTS.txt), their" %
                 inputs_digest()[0])
    lines.append("  names and contents sha256 %s" % inputs_digest()[1])
    lines.append("")
    lines += summary
    lines.append("")
    lines.append("output reading-model.bin %d bytes sha256 %s" % (size, digest))
    return "\n".join(lines) + "\n"


def main():
    if "--check-counting" in sys.argv:
        text = check_counting(int(sys.argv[sys.argv.index("--check-counting") + 1]))
        print("the counting differs from the plain loop on %r" % text if text is not None else "same counts")
        return 0 if text is None else 1
    verify = "--verify" in sys.argv
    if verify:
        text = check_counting(300)
        if text is not None:
            print("the counting differs from the plain loop on %r" % text)
            return 1
        want = open(os.path.join(OUT, "MANIFEST.txt"), encoding="utf-8").read()
        wanted = wanted_inputs(open(INPUTS, encoding="utf-8").read())
        with tempfile.TemporaryDirectory() as folder:
            summary, digest, size = write(folder)
            made = manifest(summary, digest, size)
            mismatches = input_mismatches(wanted)
            if mismatches:
                print("the files the models are made from differ on this machine from those INPUTS.txt names "
                      "(%d files read, %d wanted):" % (len(sources.READ), len(wanted)))
                print("\n".join(mismatches))
                return 77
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
    with open(INPUTS, "w", encoding="utf-8") as f:
        f.write(inputs_text())
    print("\n".join(summary))
    print(size, "bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
