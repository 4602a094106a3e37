"""Texts of Debian packages by language, in two named sets. "Model" texts build the reading models: the
files of the packages MODEL_PACKAGES names (scripts/install-deps.sh installs them; MANIFEST.txt has
their versions), so that any machine with those versions reads the same texts. "Held-out" texts are
only ever used to measure the models: those of any package of this machine. The line between the two
is drawn by a digest of each catalogue's domain, manual page's name and document's package, and a model
text is always on the model side of it, so no held-out text was read to build the models. Shared by
tools/reading-model/generate.py and tools/reader-corpus/make-heldout-corpus.py.
"""

import collections
import functools
import gettext
import io
import gzip
import hashlib
import os
import re
import subprocess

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

# The packages whose files the models are made from, all of Debian 12's main archive and of versions
# its current release still serves.
MODEL_PACKAGES = (
    # Translation catalogues in many languages: the messages of desktop libraries and tools, country,
    # language and keyboard names.
    "libgtk2.0-common", "git", "binutils-common", "gsettings-desktop-schemas", "iso-codes", "gettext",
    "xkb-data", "procps", "man-db", "diffutils", "psmisc", "grep", "at-spi2-common",
    # Translated manual pages.
    "manpages-zh", "manpages-ja", "manpages-de", "manpages-fr", "manpages-es", "manpages-it", "manpages-pl",
    "manpages-ru",
    # English: manual pages, and manuals whose prose writes dashes, curly quotes and accented names; C++
    # sources (ASCII as code writes it).
    "manpages", "manpages-dev", "git-man", "debian-policy", "developers-reference", "debian-reference-en",
    "googletest",
    # English: the change logs and documents of a few libraries and tools, which name their authors.
    "libuv1", "libgmp10", "libpixman-1-0", "libidn2-0", "dosfstools", "libx11-6", "libacl1", "libattr1",
    "libcryptsetup12", "libxml2",
    # Chinese word frequencies, and OpenCC's tables that turn them traditional.
    "python3-jieba", "opencc", "libopencc-data",
)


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


# The manual pages' names of the signs they write most, and the signs: the models read them as signs.
ROFF_SIGNS = {"em": "\u2014", "en": "\u2013", "bu": "\u2022", "lq": "\u201c", "rq": "\u201d", "oq": "\u2018",
              "cq": "\u2019", "co": "\u00a9", "de": "\u00b0", "mu": "\u00d7", "aq": "'", "dq": '"', "hy": "-"}
ROFF_SIGN = re.compile(r"\\\((%s)|\\\[(%s)\]" % ("|".join(ROFF_SIGNS), "|".join(ROFF_SIGNS)))
COMMENT_LINE = re.compile(r"^(?:\.\\\"|'\\\").*(?:\n|$)", re.M)
REQUEST = re.compile(r"^\.[A-Za-z]+ ?", re.M)


def model_readable(text):
    """readable() for the models, the whole text at once, with the signs of manual pages written out."""
    text = REQUEST.sub("", COMMENT_LINE.sub("", text))
    text = ROFF_SIGN.sub(lambda m: ROFF_SIGNS[m.group(1) or m.group(2)], text)
    return ROFF.sub("", text).replace("\\-", "-").replace("\\e", "\\")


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


# ---- The model side: files of the model packages only ---------------------------------------------

@functools.lru_cache(maxsize=None)
def package_files(package):
    """The files of an installed package, as dpkg lists them, in sorted order (none when it is not
    installed)."""
    for name in (package, package + ":" + ARCHITECTURE):
        try:
            listed = open("/var/lib/dpkg/info/%s.list" % name, encoding="utf-8").read().split("\n")
        except OSError:
            continue
        return tuple(sorted(line for line in listed if line.startswith("/")))
    r = subprocess.run(["dpkg-query", "-L", package], capture_output=True, text=True)
    return tuple(sorted(line for line in r.stdout.split("\n") if line.startswith("/")))


ARCHITECTURE = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()


@functools.lru_cache(maxsize=None)
def model_files_by_folder():
    """The model packages' files that are files (not links, not folders), by folder."""
    found = collections.defaultdict(list)
    for f in sorted({f for p in MODEL_PACKAGES for f in package_files(p)}):
        if not os.path.islink(f) and os.path.isfile(f):
            found[os.path.dirname(f)].append(f)
    return found


# Every file read for the models, with its digest: generate.py names them all in MANIFEST.txt.
READ = {}


def read_model_file(path):
    """The bytes of a file of the model packages, decompressed where its name ends in .gz."""
    data = open(path, "rb").read()
    READ[path] = hashlib.sha256(data).hexdigest()
    return gzip.decompress(data) if path.endswith(".gz") else data


def model_files_in(folder):
    """The model packages' files in a folder, in sorted order, without links."""
    return model_files_by_folder().get(folder, [])


@functools.lru_cache(maxsize=None)
def model_catalogue(path):
    """A translation catalogue's messages, as gettext reads them (None where it cannot)."""
    try:
        return gettext.GNUTranslations(io.BytesIO(read_model_file(path)))._catalog
    except Exception:
        return None


def model_catalogue_texts(locale, originals=False):
    """(domain, [texts]) per translation catalogue of the locale among the model files, in sorted
    order, each read as it is asked for: the translations, or with originals the English messages they
    translate."""
    for path in model_files_in(os.path.join("/usr/share/locale", locale, "LC_MESSAGES")):
        domain = os.path.basename(path)[:-3]
        if not path.endswith(".mo") or held_out(domain):
            continue
        catalogue = model_catalogue(path)
        if catalogue is None:
            continue
        texts = [k if originals else v for k, v in sorted(catalogue.items(), key=lambda kv: str(kv[0]))
                 if k and isinstance(v, str) and (isinstance(k, str) or not originals)]
        if texts:
            yield domain, texts


def model_man_texts(locale, sections=("man1", "man5", "man7", "man8")):
    """(page, text) per manual page of the locale among the model files, decompressed, in sorted order,
    each read as it is asked for."""
    folder = os.path.join("/usr/share/man", locale) if locale else "/usr/share/man"
    for section in sections:
        for path in model_files_in(os.path.join(folder, section)):
            page = os.path.basename(path)[:-3]
            if not path.endswith(".gz") or held_out(page):
                continue
            try:
                text = read_model_file(path).decode("utf-8")
            except (OSError, UnicodeDecodeError, EOFError):
                continue
            yield page, text.replace("\r", "")


def model_doc_texts(most=None):
    """(package/file, text) of the documents of the model packages (those of the model half) that are
    UTF-8 and hold a non-ASCII character, each once: what their /usr/share/doc holds, with its plain-text
    manuals (*.txt.gz), and the reStructuredText sources of manuals (*.rst.txt)."""
    found = []
    seen = set()
    for package in MODEL_PACKAGES:
        if held_out(package):
            continue
        for path in package_files(package):
            name = os.path.basename(path)
            if not name.endswith(".rst.txt") and not (path.startswith("/usr/share/doc/") and (
                    name.endswith((".md", ".txt", ".rst", ".txt.gz")) or
                    name.startswith(("README", "NEWS", "AUTHORS", "THANKS", "changelog")))):
                continue
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            try:
                text = read_model_file(path).decode("utf-8")
            except Exception:
                continue
            if text.isascii() or "\0" in text or READ[path] in seen:
                continue
            seen.add(READ[path])
            found.append(("%s/%s" % (package, name), text[: 400 << 10].replace("\r", "")))
            if most and len(found) >= most:
                return found
    return found


# Manual pages about character sets list every letter of a code page, which English text never holds.
CHARSET_PAGE = re.compile(r"(iso_8859|iso-8859|latin|koi8|cp125|armscii|charsets|ascii|unicode|utf-?8)", re.I)


def texts_by_locale(language, held):
    """The texts of the language in one set (held True: held-out), as (source name, text), per locale
    (for the English model: its documents and its manual pages), the model's each read as it is asked
    for."""
    if held:
        if language == "english":
            return {"doc": [("doc/" + name, text) for name, text in doc_texts(True)]}
        found = {}
        for locale in LANGUAGES[language]:
            found[locale] = [("%s/%s.mo" % (locale, domain), "\n".join(texts))
                             for domain, texts in catalogue_texts(locale) if held_out(domain)]
            found[locale] += [("%s/man/%s" % (locale, page), text) for page, text in man_texts(locale) if held_out(page)]
        return found
    if language == "english":
        return {"doc": (("doc/" + name, text) for name, text in model_doc_texts()),
                "man": (("man/" + page, text) for page, text in model_man_texts("", tuple("man%d" % k for k in range(1, 9)))
                        if not CHARSET_PAGE.match(page))}

    def of_locale(locale):
        for domain, texts in model_catalogue_texts(locale):
            yield "%s/%s.mo" % (locale, domain), "\n".join(texts)
        for page, text in model_man_texts(locale):
            yield "%s/man/%s" % (locale, page), text

    return {locale: of_locale(locale) for locale in LANGUAGES[language]}


def language_texts(language, held):
    """The texts of the language in one set (held True: held-out), as (source name, text)."""
    return [t for texts in texts_by_locale(language, held).values() for t in texts]
