#!/usr/bin/python3
"""The reference for the batch benchmark: what the batch's four-step group does to every article (the
six-step group also removes tags and inserts keywords), written plainly with re and codecs. Reads each file under SOURCE, detects its encoding (byte order mark, valid UTF-8, else
GBK), makes line breaks CR LF, replaces the words of the word list (longer hits first), removes blanks
at line ends with a regular expression, drops blank lines, converts full-width forms to half width,
and writes the result in the same encoding, with the same mark, to the same relative path under
TARGET.

usage: batch_reference.py SOURCE TARGET WORDLIST
WORDLIST: UTF-8 lines "word<TAB>replacement".
"""
import codecs
import os
import re
import sys


def detect(data):
    if data.startswith(codecs.BOM_UTF8):
        return "utf-8", codecs.BOM_UTF8
    if data.startswith(codecs.BOM_UTF16_LE):
        return "utf-16-le", codecs.BOM_UTF16_LE
    if data.startswith(codecs.BOM_UTF16_BE):
        return "utf-16-be", codecs.BOM_UTF16_BE
    try:
        data.decode("utf-8")
        return "utf-8", b""
    except UnicodeDecodeError:
        return "gbk", b""


def main():
    source, target, wordlist = sys.argv[1:4]
    table = {}
    with open(wordlist, encoding="utf-8") as f:
        for line in f:
            word, _, replacement = line.rstrip("\n").partition("\t")
            if word:
                table[word] = replacement
    words = re.compile("|".join(re.escape(w) for w in sorted(table, key=len, reverse=True)))
    breaks = re.compile(r"\r\n|\r|\n")
    line_end_blanks = re.compile(r"[ \t]+(?=\r\n)")
    half_width = {0x3000: " ", 0x3002: "."}
    half_width.update({c: chr(c - 0xFEE0) for c in range(0xFF01, 0xFF5F)})
    for folder, _, names in os.walk(source):
        out_folder = os.path.join(target, os.path.relpath(folder, source))
        os.makedirs(out_folder, exist_ok=True)
        for name in names:
            if not name.endswith((".htm", ".html", ".txt")):
                continue
            with open(os.path.join(folder, name), "rb") as f:
                data = f.read()
            encoding, bom = detect(data)
            text = data[len(bom):].decode(encoding, errors="replace")
            text = breaks.sub("\r\n", text)
            text = words.sub(lambda m: table[m.group(0)], text)
            text = line_end_blanks.sub("", text)
            text = "\r\n".join(line for line in text.split("\r\n") if line.strip(" \t\u00a0\u3000"))
            text = text.translate(half_width)
            with open(os.path.join(out_folder, name), "wb") as f:
                f.write(bom + text.encode(encoding, errors="replace"))


if __name__ == "__main__":
    main()
