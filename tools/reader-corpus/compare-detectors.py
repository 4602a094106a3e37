#!/usr/bin/python3
"""Reads a labelled corpus (make-labelled-corpus.py) with the program's reader and with two other
detectors, and prints a table per kind.

    /usr/bin/python3 tools/reader-corpus/compare-detectors.py CORPUS READER_BATCH_ONCE

READER_BATCH_ONCE is the bench program bench_reader_batch_once (its "judge" mode reads each file as a
batch does and adds ICU's best guess); uchardet is the command of the Debian package uchardet.

Per kind, for the program: files taken as their own text (the encoding it named reads the bytes as the
text they are), skipped (left alone with a reason: for an encoding the program does not read, that is
what it should do), taken as another text. For uchardet and ICU: right, no answer, wrong. A name is
right when decoding the bytes with it gives the text they were made from (GB18030 for GBK bytes, UHC for
EUC-KR, windows-1252 for Latin-1 text that holds no C1 byte all count). Files labelled "mixed" hold
bytes of two encodings (a stray Latin-1 byte in UTF-8, a GBK line in Windows-1252): no name is right
for them, and leaving them alone is what the program should do.
"""

import codecs
import collections
import os
import subprocess
import sys

CORPUS, TOOL = sys.argv[1], sys.argv[2]
rows = [line.rstrip("\n").split("\t") for line in open(os.path.join(CORPUS, "labels.tsv"), encoding="utf-8")]
paths = [os.path.join(CORPUS, r[0]) for r in rows]

program = {}
out = subprocess.run([TOOL, "judge"], input="\n".join(paths) + "\n", capture_output=True, text=True).stdout
# Lines by line feeds only: a reason may hold a line or paragraph separator of the file's reading.
for line in out.split("\n"):
    if not line:
        continue
    # The reason may hold a tab (a line of the file shown as it reads): the path first, ICU's guess last.
    path, outcome, rest = line.split("\t", 2)
    said, _, icu = rest.rpartition("\t")
    program[path] = (outcome, said, icu)

uchardet = {}
for start in range(0, len(paths), 200):
    chunk = paths[start:start + 200]
    result = subprocess.run(["uchardet"] + chunk, capture_output=True, text=True).stdout.splitlines()
    if len(chunk) == 1:
        result = ["%s: %s" % (chunk[0], result[0])]
    for line in result:
        path, _, name = line.rpartition(": ")
        uchardet[path] = name.strip()

ALIASES = {"ansi": "gbk", "utf-16": "utf-16-le", "utf-16le": "utf-16-le", "utf-16be": "utf-16-be",
           "uhc": "cp949", "windows-1252": "cp1252", "iso-8859-1": "latin-1", "iso-2022-jp": "iso2022_jp",
           "ascii": "ascii", "shift_jis": "shift_jis", "euc-jp": "euc_jp", "euc-kr": "euc_kr"}


def decodes_as(data, name, text):
    """Whether the bytes decoded with the name (marks taken off) are the text."""
    if not name or name in ("-", "unknown", "None"):
        return None
    if text is None:
        return False
    name = ALIASES.get(name.lower(), name.lower())
    try:
        codecs.lookup(name)
    except LookupError:
        return False
    for bom in (codecs.BOM_UTF8, codecs.BOM_UTF16_LE, codecs.BOM_UTF16_BE):
        if data.startswith(bom) and (name.startswith("utf-16") == (bom != codecs.BOM_UTF8)) and name.startswith("utf"):
            data = data[len(bom):]
            break
    # Big5 as Python names it lacks code page 950's additions (裏 F9D8, 碁 F9D6…) and reads a few codes
    # otherwise: either reading counts.
    for candidate in (name, "cp950") if name == "big5" else (name,):
        try:
            if data.decode(candidate) == text:
                return True
        except (UnicodeDecodeError, LookupError):
            pass
    return False


READS = ("utf", "gbk", "gb18030", "big5", "cp950")
table = collections.OrderedDict()
details = []
for (relative, kind, encoding), path in zip(rows, paths):
    data = open(path, "rb").read()
    # "mixed": bytes of two encodings, which no one encoding reads as their text.
    text = None if encoding == "mixed" or kind.endswith("-cut") else data.decode(encoding)
    if text and text.startswith("\ufeff"):
        text = text[1:]
    claimed = encoding.startswith(READS) and encoding != "big5hkscs" and not kind.endswith("-cut")
    t = table.setdefault(kind, collections.Counter())
    t["files"] += 1
    outcome, said, icu = program.get(path, ("not-read", "", "-"))
    if outcome == "taken":
        right = decodes_as(data, said, text)
        t["own" if right else "other"] += 1
        if not right:
            details.append("taken as another text\t%s\t%s" % (relative, said))
    else:
        t["skipped"] += 1
        if claimed and text is not None:
            details.append("left alone\t%s\t%s" % (relative, said))
    for peer, name in (("uchardet", uchardet.get(path)), ("icu", icu)):
        right = decodes_as(data, name, text)
        t[peer + ("-right" if right else "-none" if right is None else "-wrong")] += 1
    t["claimed"] = claimed

print("| kind | files | program: own | skipped | other | uchardet: right | none | wrong | ICU: right | wrong |")
print("|---|---|---|---|---|---|---|---|---|---|")
totals = collections.Counter()
for kind, t in table.items():
    print("| %s%s | %d | %d | %d | %d | %d | %d | %d | %d | %d |" % (
        kind, "" if t["claimed"] else " (not read)", t["files"], t["own"], t["skipped"], t["other"],
        t["uchardet-right"], t["uchardet-none"], t["uchardet-wrong"], t["icu-right"], t["icu-wrong"] + t["icu-none"]))
    for key, value in t.items():
        if key != "claimed":
            totals[key] += value
print("| all | %d | %d | %d | %d | %d | %d | %d | %d | %d |" % (
    totals["files"], totals["own"], totals["skipped"], totals["other"], totals["uchardet-right"],
    totals["uchardet-none"], totals["uchardet-wrong"], totals["icu-right"], totals["icu-wrong"] + totals["icu-none"]))

if os.environ.get("DETAILS"):
    with open(os.environ["DETAILS"], "w", encoding="utf-8") as f:
        f.write("\n".join(details) + "\n")
