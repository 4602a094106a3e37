"""Texts of this machine's Debian packages by language, split into two named sets by package (or
manual page): "model" texts build the reading models, "held-out" texts are only ever used to measure
them. Shared by tools/reading-model/generate.py and tools/reader-corpus/make-heldout-corpus.py, so
that both sides draw the line in the same place.
"""

import gettext
import gzip
import hashlib
import os
import re

# The languages the program's reader tells apart, each with the locales whose texts it reads.
LANGUAGES = {
    "zh_hans": ("zh_CN", "zh_SG"),
    "zh_hant": ("zh_TW", "zh_HK"),
    "ja": ("ja",),
    "ko": ("ko",),
    "western": ("de", "fr", "es", "it", "pt", "pt_BR", "nl", "sv", "da", "nb", "ca", "gl", "eu", "fi", "af"),
    "central": ("pl", "cs", "sk", "hu", "sl", "hr", "ro", "bs"),
    "cyrillic": ("ru", "uk", "bg", "be", "sr", "mk"),
    "greek": ("el",),
    "hebrew": ("he",),
    "arabic": ("ar", "fa"),
    "thai": ("th",),
    "vietnamese": ("vi",),
    # English with typographic punctuation (dashes, quotes, signs) and a few accented names: what a
    # mostly-ASCII text holds in any code page.
    "english": (),
}


ROFF = re.compile(r"\\f[BIRP]|\\f\(..|\\\(..|\\[&|^]|\\s[-+]?\d")


def readable(text):
    """A manual page's text without its markup (comments, requests, font changes); other texts as they are."""
    lines = []
    for line in text.split("\n"):
        if line.startswith(('.\\"', "'\\\"")):
            continue
        if line.startswith("."):
            line = re.sub(r"^\.[A-Za-z]+ ?", "", line)
        lines.append(ROFF.sub("", line).replace("\\-", "-").replace("\\e", "\\"))
    return "\n".join(lines)


def held_out(name):
    """Whether the package or page of this name belongs to the held-out set (half of them, by a digest
    of the name, so that every machine draws the same line)."""
    return hashlib.md5(name.encode("utf-8")).digest()[0] % 2 == 1


def catalogue_texts(locale, originals=False):
    """(domain, [texts]) per translation catalogue of the locale, in sorted order: the translations, or
    with originals the English messages they translate."""
    found = []
    folder = os.path.join("/usr/share/locale", locale, "LC_MESSAGES")
    if not os.path.isdir(folder):
        return found
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".mo"):
            continue
        path = os.path.join(folder, name)
        try:
            with open(path, "rb") as f:
                catalogue = gettext.GNUTranslations(f)._catalog
        except Exception:
            continue
        texts = [k if originals else v for k, v in sorted(catalogue.items(), key=lambda kv: str(kv[0]))
                 if k and isinstance(v, str) and (isinstance(k, str) or not originals)]
        if texts:
            found.append((name[:-3], texts))
    return found


def man_texts(locale, sections=("man1", "man5", "man7", "man8")):
    """(page, text) per manual page of the locale, decompressed, in sorted order."""
    found = []
    for section in sections:
        folder = os.path.join("/usr/share/man", locale, section)
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            if not name.endswith(".gz"):
                continue
            try:
                text = gzip.decompress(open(os.path.join(folder, name), "rb").read()).decode("utf-8")
            except (OSError, UnicodeDecodeError, EOFError):
                continue
            found.append((name[:-3], text.replace("\r", "")))
    return found


def doc_texts(held, most=None):
    """(package/file, text) of the UTF-8 texts of /usr/share/doc that hold a non-ASCII character, in
    sorted order, of the packages of one set."""
    found = []
    for package in sorted(os.listdir("/usr/share/doc")):
        if held_out(package) != held:
            continue
        for folder, subfolders, names in os.walk(os.path.join("/usr/share/doc", package)):
            subfolders.sort()
            for name in sorted(names):
                if not name.endswith((".md", ".txt", ".rst", ".gz")) and not name.startswith(("README", "NEWS", "AUTHORS", "THANKS")):
                    continue
                if name.endswith(".gz") and not name.startswith(("NEWS", "changelog", "README")):
                    continue
                path = os.path.join(folder, name)
                if os.path.islink(path):
                    continue
                try:
                    data = open(path, "rb").read(400 << 10)
                    if name.endswith(".gz"):
                        data = gzip.decompress(data)[: 400 << 10]
                    text = data.decode("utf-8")
                except (OSError, UnicodeDecodeError, EOFError, gzip.BadGzipFile, Exception):
                    continue
                if text.isascii() or "\0" in text:
                    continue
                found.append(("%s/%s" % (package, name), text.replace("\r", "")))
                if most and len(found) >= most:
                    return found
    return found


def language_texts(language, held):
    """The texts of the language in one set (held True: held-out), as (source name, text)."""
    if language == "english":
        return [("doc/" + name, text) for name, text in doc_texts(held)]
    out = []
    for locale in LANGUAGES[language]:
        for domain, texts in catalogue_texts(locale):
            if held_out(domain) == held:
                out.append(("%s/%s.mo" % (locale, domain), "\n".join(texts)))
        for page, text in man_texts(locale):
            if held_out(page) == held:
                out.append(("%s/man/%s" % (locale, page), text))
    return out
