#!/usr/bin/python3
"""Builds the article reader's corpus from files of this machine into a folder.

    /usr/bin/python3 tools/reader-corpus/make-corpus.py OUT_FOLDER

One folder per kind, every file named ....txt as a folder of articles may hold them by mistake:

- real texts (manual pages, message catalogues, logs, data files under /usr/share), in UTF-8 with and
  without a mark, GBK, GB18030 (also with characters only its four-byte sequences hold), Big5, UTF-16LE
  and UTF-16BE with and without a mark, UTF-32LE with its mark; multi-line and one line (a Chinese title,
  and a title with Latin letters after it, no line break);
- texts with stray NUL bytes: one NUL just before a line feed at an even offset (even and odd length),
  a copy of /usr/share/mime/treemagic, UTF-8 and GBK Chinese with a NUL;
- real binaries: ELF programs, shared and static libraries, gzip, xz, PNG, JPEG, fonts, message
  catalogues, Python byte code, Debian packages, zip and jar archives, PDF, SQLite.

PER_KIND (default 8) files per kind, each of at most MAX_BYTES (default 2 MB), taken in sorted order so
that the same machine gives the same corpus. A kind whose inputs the machine lacks is left out (its
folder is not made). Only the Python standard library is used; one process does it all.
"""

import gzip
import os
import sqlite3
import struct
import sys
import tempfile

PER_KIND = int(os.environ.get("PER_KIND", "8"))
MAX_BYTES = int(os.environ.get("MAX_BYTES", str(2 << 20)))
OUT = sys.argv[1]


def put(kind, name, data):
    """Writes data as OUT/kind/name.txt when it is neither empty nor too large."""
    if not data or len(data) > MAX_BYTES:
        return False
    folder = os.path.join(OUT, kind)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".txt"), "wb") as f:
        f.write(data)
    return True


def files(*roots, suffixes=(), depth=None):
    """The regular files under the roots (sorted, walked in sorted order), by name suffix."""
    for root in roots:
        if os.path.isfile(root):
            yield root
            continue
        base = root.rstrip("/").count("/")
        for folder, subfolders, names in os.walk(root):
            subfolders.sort()
            if depth is not None and folder.count("/") - base >= depth:
                subfolders[:] = []
            for name in sorted(names):
                if not suffixes or name.endswith(suffixes):
                    path = os.path.join(folder, name)
                    if os.path.isfile(path) and not os.path.islink(path):
                        yield path


def read(path, limit=MAX_BYTES):
    try:
        with open(path, "rb") as f:
            data = f.read(limit + 1)
        return data if 0 < len(data) <= limit else None
    except OSError:
        return None


def copies(kind, paths, magic=None, offset=0):
    """PER_KIND of the files as they are (those that begin with magic, when given)."""
    count = 0
    for path in paths:
        if count >= PER_KIND:
            break
        data = read(path)
        if data is None or (magic is not None and data[offset:offset + len(magic)] != magic):
            continue
        count += put(kind, "%d-%s" % (count, os.path.basename(path)), data)


# ---- source texts ---------------------------------------------------------------------------

def man_pages(folder, want, test):
    """Decompressed manual pages of a folder that pass test (their text), as (name, text)."""
    found = []
    for path in files(folder, suffixes=(".gz",)):
        if len(found) >= want:
            break
        try:
            text = gzip.decompress(open(path, "rb").read()).decode("utf-8")
        except (OSError, UnicodeDecodeError, EOFError):
            continue
        if text and test(text):
            found.append((os.path.basename(path)[:-3], text))
    return found


def encodable(encoding):
    def test(text):
        try:
            text.encode(encoding)
            return True
        except UnicodeEncodeError:
            return False
    return test


def catalogue_texts(folder, want):
    """The translations of message catalogues (.mo), one text per catalogue."""
    found = []
    for path in files(folder, suffixes=(".mo",)):
        if len(found) >= want:
            break
        data = read(path, 8 << 20)
        if not data or len(data) < 28:
            continue
        magic = struct.unpack("<I", data[:4])[0]
        order = "<" if magic == 0x950412DE else ">" if magic == 0xDE120495 else None
        if order is None:
            continue
        count, _, translations = struct.unpack(order + "III", data[8:20])
        lines = []
        for i in range(1, count):  # entry 0 is the catalogue's header
            length, at = struct.unpack(order + "II", data[translations + 8 * i:translations + 8 * i + 8])
            try:
                lines.append(data[at:at + length].decode("utf-8").replace("\0", "\n"))
            except UnicodeDecodeError:
                continue
        text = "\n".join(lines)
        if text:
            found.append(("mo-" + os.path.basename(path)[:-3], text + "\n"))
    return found


ascii_pages = man_pages("/usr/share/man/man1", PER_KIND, lambda t: t.isascii())
zh = man_pages("/usr/share/man/zh_CN/man1", PER_KIND, encodable("gbk"))
zh += catalogue_texts("/usr/share/locale/zh_CN/LC_MESSAGES", PER_KIND)
tw = man_pages("/usr/share/man/zh_TW/man1", PER_KIND, encodable("big5"))

# ---- texts in every encoding ------------------------------------------------------------------

BOMS = {"utf-8": b"\xEF\xBB\xBF", "utf-16-le": b"\xFF\xFE", "utf-16-be": b"\xFE\xFF", "utf-32-le": b"\xFF\xFE\0\0"}


def encode(kind, name, text, encoding, mark=False):
    try:
        data = text.encode(encoding)
    except UnicodeEncodeError:
        return
    put(kind, name, (BOMS[encoding] if mark else b"") + data)


def unicode_forms(prefix, name, text):
    for encoding, label in (("utf-8", "utf8"), ("utf-16-le", "utf16le"), ("utf-16-be", "utf16be")):
        encode("%s-%s" % (prefix, label), name, text, encoding)
        encode("%s-%s-bom" % (prefix, label), name, text, encoding, True)


for name, text in ascii_pages:
    unicode_forms("text-ascii", name, text)
for name, text in zh:
    unicode_forms("text-zh", name, text)
    encode("text-zh-gbk", name, text, "gbk")
    encode("text-zh-gb18030", name, text, "gb18030")
    # Characters GBK lacks, which only GB18030's four-byte sequences hold.
    encode("text-zh-gb18030-ext", name, text + "\n扩展字符：𠮷𡈽𤭢 😀\n", "gb18030")
for name, text in tw:
    unicode_forms("text-tw", name, text)
    encode("text-tw-big5", name, text, "big5")
for name, text in zh[:2]:
    encode("text-zh-utf32le-bom", name, text, "utf-32-le", True)

# One line without a line break: the first line of a text that is not plain ASCII (a Chinese title,
# roff's marks taken off), and a title with Latin letters after it.
for group, texts, narrow in (("zh", zh, "gbk"), ("tw", tw, "big5")):
    for name, text in texts:
        line = next((l for l in text.splitlines() if not l.isascii()), "")
        line = line.lstrip('.\\" \t').strip()[:240]
        if not line:
            continue
        for label, title in (("%s-%s" % (group, name), line), ("title-%s-%s" % (group, name), line[:21] + "1 Title")):
            unicode_forms("line", label, title)
            encode("line-" + narrow, label, title, narrow)

# ---- logs and data files as they are --------------------------------------------------------------

copies("logs", files("/var/log", suffixes=(".log",), depth=2))
copies("data", files("/usr/share/mime/globs2", "/usr/share/mime/types", "/etc/services", "/etc/protocols",
                     "/usr/share/common-licenses", "/usr/share/misc", depth=1))

# ---- texts with stray NUL bytes -----------------------------------------------------------------


def nul_before_lf(data, odd):
    """One NUL byte just before the first line feed that stands at an even offset, which "\\0\\n" reads as a
    big-endian line feed; the length made even, or odd by a final "!"."""
    at = next((i for i in range(0, len(data), 2) if data[i] == 0x0A), None)
    if at is None:
        return None
    data = data[:at] + b"\0" + data[at:]
    if len(data) % 2:
        data += b"\n"
    return data + (b"!" if odd else b"")


count = 0
for path in list(files("/var/log", suffixes=(".log",), depth=2)) + ["ascii:" + n for n, _ in ascii_pages]:
    if count >= PER_KIND:
        break
    if path.startswith("ascii:"):
        data = dict(ascii_pages)[path[6:]].encode()[:200000]
    else:
        data = read(path, 1 << 30)
        data = data[:200000] if data else None
    if not data or b"\0" in data:
        continue
    for odd in (False, True):
        changed = nul_before_lf(data, odd)
        if changed:
            put("stray-nul", "%d-%s-%s" % (count, "odd" if odd else "even", os.path.basename(path)), changed)
    count += 1
if os.path.isfile("/usr/share/mime/treemagic"):
    put("stray-nul", "treemagic", read("/usr/share/mime/treemagic"))
for name, text in zh[:3]:
    for encoding in ("utf-8", "gbk"):
        changed = nul_before_lf(text.encode(encoding), False)
        if changed:
            put("stray-nul", "%s-%s" % (encoding, name), changed)

# ---- real binaries ----------------------------------------------------------------------------------

LIB = "/usr/lib/x86_64-linux-gnu"
copies("elf", files("/usr/bin", depth=1), magic=b"\x7fELF")
copies("so", (p for p in files(LIB, depth=1) if ".so." in os.path.basename(p)), magic=b"\x7fELF")
copies("static-lib", files(LIB, suffixes=(".a",), depth=1), magic=b"!<arch>\n")
copies("gz", files("/usr/share/doc", suffixes=(".gz",)), magic=b"\x1f\x8b")
copies("xz", files("/var/log", "/usr/share/doc", suffixes=(".xz",)), magic=b"\xfd7zXZ\0")
copies("png", files("/usr/share/icons", "/usr/share/pixmaps", suffixes=(".png",)), magic=b"\x89PNG")
copies("jpg", files("/usr/share/doc", "/usr/share/qt6", "/usr/share/pixmaps", "/usr/share/backgrounds",
                    suffixes=(".jpg", ".jpeg")), magic=b"\xff\xd8")
copies("font", files("/usr/share/fonts", suffixes=(".ttf", ".otf", ".pfb", ".ttc")))
copies("mo", files("/usr/share/locale", suffixes=(".mo",)))
copies("pyc", files("/usr/lib/python3", suffixes=(".pyc",)))
copies("deb", files("/var/cache/apt/archives", suffixes=(".deb",), depth=1), magic=b"!<arch>\n")
copies("zip", files("/usr/share/java", suffixes=(".jar", ".zip")), magic=b"PK\x03\x04")
copies("pdf", files("/usr/share/doc", suffixes=(".pdf",)), magic=b"%PDF")
copies("sqlite", files("/var/lib", "/usr/share", suffixes=(".db", ".sqlite", ".sqlite3")), magic=b"SQLite format 3\0")
if not os.path.isdir(os.path.join(OUT, "sqlite")):
    # None on this machine: databases made of its own tables.
    for count, table in enumerate(p for p in ("/etc/services", "/etc/protocols", "/usr/share/mime/globs2")
                                  if os.path.isfile(p)):
        with tempfile.TemporaryDirectory() as scratch:
            db = os.path.join(scratch, "t.sqlite")
            connection = sqlite3.connect(db)
            connection.execute("CREATE TABLE t(line TEXT)")
            with open(table, encoding="utf-8", errors="replace") as f:
                connection.executemany("INSERT INTO t VALUES(?)", ((line,) for line in f))
            connection.commit()
            connection.close()
            put("sqlite", "%d-%s" % (count, os.path.basename(table)), read(db))
