#!/usr/bin/python3
"""Builds the program's built-in word list and pinyin tables from Debian packages.

Outputs (in --out, default resources/text-data):
  segmentation-words.bin  raw data 516: UTF-16LE words, each followed by one space and the first
                          one preceded by one; no byte order mark, no line breaks.
  pinyin-chars.bin        raw data 517: one UTF-16LE code unit per character, U+3007 first, then the
                          others in ascending order; nothing between them.
  pinyin-readings.bin     raw data 518: one little-endian uint32 per character of 517: bits 0-15 the
                          index of its toneless syllable, bits 16-31 that of its toned syllable.
  pinyin-syllables.inc    the two syllable tables as C++ arrays; a syllable takes the next free
                          index the first time it occurs while walking 517 in stored order.
  MANIFEST.txt            input packages and versions, sha256 of every input and output, counts.

Inputs:
  python3-jieba                          /usr/lib/python3/dist-packages/jieba/dict.txt (MIT)
  golang-github-mozillazg-go-pinyin-dev  .../go-pinyin/pinyin_dict.go (MIT; pinyin-data readings)
  extra_words.txt, pinyin_overrides.txt  beside this script, written by the project

The same inputs always give byte-identical outputs. --verify regenerates into a temporary folder
and compares with the committed files: exit 0 when equal, 1 when they differ, 77 when the inputs
are missing or are not the ones the committed files were made from.
"""
import argparse
import collections
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
DEFAULT_OUT = os.path.join(REPO, 'resources', 'text-data')

JIEBA_PACKAGE = 'python3-jieba'
JIEBA_DICT = '/usr/lib/python3/dist-packages/jieba/dict.txt'
PINYIN_PACKAGE = 'golang-github-mozillazg-go-pinyin-dev'
PINYIN_DICT = '/usr/share/gocode/src/github.com/mozillazg/go-pinyin/pinyin_dict.go'
EXTRA_WORDS = os.path.join(HERE, 'extra_words.txt')
OVERRIDES = os.path.join(HERE, 'pinyin_overrides.txt')

OUTPUTS = ['segmentation-words.bin', 'pinyin-chars.bin', 'pinyin-readings.bin', 'pinyin-syllables.inc',
           'MANIFEST.txt']

# Words taken per length in code units, most frequent first, and how many longer ones (5 to 8).
LENGTH_QUOTAS = {2: 24787, 3: 5649, 4: 10043}
LONG_QUOTA = 75
LONG_MAX = 8

WORD_RE = re.compile(r'[\u3400-\u4dbf\u4e00-\u9fffA-Za-z0-9]+')
TONE_MARKS = '\u0300\u0301\u0304\u030c'


def units(word):
    return len(word.encode('utf-16-le')) // 2


def sha256(path):
    with open(path, 'rb') as f:
        return hashlib.sha256(f.read()).hexdigest()


def package_version(name):
    try:
        out = subprocess.run(['dpkg-query', '-W', '-f=${Version}', name], capture_output=True, text=True)
        return out.stdout.strip() if out.returncode == 0 and out.stdout.strip() else 'unknown'
    except OSError:
        return 'unknown'


def read_word_file(path):
    words = []
    with open(path, encoding='utf-8') as f:
        for line in f:
            words += line.split('#', 1)[0].split()
    return words


# ---- word list --------------------------------------------------------------------------------

def build_word_list(dict_path, extra_path):
    freq = {}
    with open(dict_path, encoding='utf-8') as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2 and WORD_RE.fullmatch(parts[0]):
                freq[parts[0]] = max(freq.get(parts[0], 0), int(parts[1]))
    ranked = sorted(freq, key=lambda w: (-freq[w], w))
    chosen = set()
    for length, quota in LENGTH_QUOTAS.items():
        chosen.update([w for w in ranked if units(w) == length][:quota])
    chosen.update([w for w in ranked if max(LENGTH_QUOTAS) < units(w) <= LONG_MAX][:LONG_QUOTA])
    extra = [w for w in read_word_file(extra_path) if w not in chosen]
    for w in extra:
        if not 2 <= units(w) <= 15:
            sys.exit('extra word of a length that can never match: %r' % w)
        chosen.add(w)
    words = sorted(chosen, key=lambda w: (-units(w), -freq.get(w, 0), w))
    data = (' ' + ''.join(w + ' ' for w in words)).encode('utf-16-le')
    # The loader splits at the byte pair 20 00 wherever it stands; a word must not hold it at an
    # odd offset (a unit U+20xx followed by one whose low byte is 0).
    for w in words:
        b = w.encode('utf-16-le')
        if b.find(b'\x20\x00') >= 0:
            sys.exit('word would be split by the loader: %r' % w)
    return words, data, len(extra)


# ---- pinyin ----------------------------------------------------------------------------------

def toneless(toned):
    plain = ''.join(c for c in unicodedata.normalize('NFD', toned) if c not in TONE_MARKS)
    plain = unicodedata.normalize('NFC', plain).replace('ü', 'v')
    if not re.fullmatch('[a-z]+', plain):
        sys.exit('reading without a toneless ASCII form: %r' % toned)
    return plain


def wanted(cp):
    return cp == 0x3007 or 0x3400 <= cp <= 0x4DBF or 0x4E00 <= cp <= 0x9FFF


def read_overrides(path):
    out = {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            parts = line.split('#', 1)[0].split()
            if not parts:
                continue
            cp = int(parts[0][2:], 16) if parts[0].upper().startswith('U+') else ord(parts[0])
            toned = unicodedata.normalize('NFC', parts[1])
            out[cp] = (toned, parts[2] if len(parts) > 2 else toneless(toned))
    return out


def build_pinyin(dict_path, overrides_path):
    with open(dict_path, encoding='utf-8') as f:
        source = f.read()
    readings = {}
    for m in re.finditer(r'0x([0-9A-Fa-f]+): "([^"]*)"', source):
        cp = int(m.group(1), 16)
        first = m.group(2).split(',')[0]
        if wanted(cp) and first:
            # The source lists a character's readings most common first; one reading per character.
            toned = unicodedata.normalize('NFC', first)
            readings[cp] = (toned, toneless(toned))
    overrides = read_overrides(overrides_path)
    readings.update(overrides)
    chars = sorted(readings)
    if 0x3007 in readings:  # U+3007 comes first, so its reading is index 0 of both tables
        chars.remove(0x3007)
        chars.insert(0, 0x3007)
    toneless_index, toned_index = {}, {}
    values = []
    for cp in chars:
        toned, plain = readings[cp]
        toneless_index.setdefault(plain, len(toneless_index))
        toned_index.setdefault(toned, len(toned_index))
        values.append(toneless_index[plain] | toned_index[toned] << 16)
    if len(toneless_index) > 0xFFFF or len(toned_index) > 0xFFFF:
        sys.exit('too many syllables for 16-bit indexes')
    chars_data = ''.join(chr(c) for c in chars).encode('utf-16-le')
    readings_data = struct.pack('<%dI' % len(values), *values)
    return chars, readings, list(toneless_index), list(toned_index), chars_data, readings_data, len(overrides)


def cxx_literal(text):
    out = []
    for ch in text:
        o = ord(ch)
        out.append(ch if 0x20 <= o < 0x7F and ch not in '"\\' else '\\u%04X' % o)
    return 'u"' + ''.join(out) + '"'


def syllable_source(toneless_table, toned_table):
    lines = ['// Generated by tools/text-data/generate.py from the pinyin readings; do not edit.',
             '// Index order: first occurrence while walking the character list in stored order.', '']
    for name, table in (('kToneless', toneless_table), ('kToned', toned_table)):
        lines.append('static const char16_t* const %sSyllables[%d] = {' % (name, len(table)))
        for i in range(0, len(table), 8):
            lines.append('    ' + ', '.join(cxx_literal(s) for s in table[i:i + 8]) + ',')
        lines.append('};')
        lines.append('')
    return '\n'.join(lines)


# ---- main ------------------------------------------------------------------------------------

def generate(out, jieba_dict, pinyin_dict):
    os.makedirs(out, exist_ok=True)
    words, words_data, extra_count = build_word_list(jieba_dict, EXTRA_WORDS)
    chars, readings, toneless_table, toned_table, chars_data, readings_data, override_count = \
        build_pinyin(pinyin_dict, OVERRIDES)
    files = {
        'segmentation-words.bin': words_data,
        'pinyin-chars.bin': chars_data,
        'pinyin-readings.bin': readings_data,
        'pinyin-syllables.inc': syllable_source(toneless_table, toned_table).encode('ascii'),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)

    lengths = collections.Counter(units(w) for w in words)
    in_range = lambda lo, hi: sum(1 for c in chars if lo <= c <= hi)
    missing = ''.join(chr(c) for c in range(0x4E00, 0x9FA6) if c not in readings)
    manifest = [
        '# Built-in text data: inputs and outputs of tools/text-data/generate.py',
        '',
        'input package %s %s' % (JIEBA_PACKAGE, package_version(JIEBA_PACKAGE)),
        'input file %s sha256 %s' % (jieba_dict, sha256(jieba_dict)),
        'input package %s %s' % (PINYIN_PACKAGE, package_version(PINYIN_PACKAGE)),
        'input file %s sha256 %s' % (pinyin_dict, sha256(pinyin_dict)),
        'project file tools/text-data/extra_words.txt sha256 %s' % sha256(EXTRA_WORDS),
        'project file tools/text-data/pinyin_overrides.txt sha256 %s' % sha256(OVERRIDES),
        '',
        'segmentation-words.bin (raw data 516): %d bytes, %d words; by length %s; %d added by the project'
        % (len(words_data), len(words), ', '.join('%d: %d' % kv for kv in sorted(lengths.items())),
           extra_count),
        'pinyin-chars.bin (raw data 517): %d bytes, %d characters: U+3007 %d, U+3400-U+4DBF %d, '
        'U+4E00-U+9FA5 %d of 20902, U+9FA6-U+9FFF %d; %d readings added by the project'
        % (len(chars_data), len(chars), in_range(0x3007, 0x3007), in_range(0x3400, 0x4DBF),
           in_range(0x4E00, 0x9FA5), in_range(0x9FA6, 0x9FFF), override_count),
        'pinyin-readings.bin (raw data 518): %d bytes' % len(readings_data),
        'pinyin-syllables.inc: %d toneless and %d toned syllables' % (len(toneless_table), len(toned_table)),
        'without a reading in U+4E00-U+9FA5: %s' % ' '.join('%s U+%04X' % (c, ord(c)) for c in missing),
        '',
    ]
    manifest += ['output %s sha256 %s' % (name, hashlib.sha256(data).hexdigest()) for name, data in files.items()]
    with open(os.path.join(out, 'MANIFEST.txt'), 'w', encoding='utf-8', newline='\n') as f:
        f.write('\n'.join(manifest) + '\n')


def recorded_input_hashes(manifest_path):
    hashes = {}
    with open(manifest_path, encoding='utf-8') as f:
        for line in f:
            m = re.match(r'input file (\S+) sha256 ([0-9a-f]+)$', line.strip())
            if m:
                hashes[m.group(1)] = m.group(2)
    return hashes


def verify(committed, jieba_dict, pinyin_dict):
    for path, package in ((jieba_dict, JIEBA_PACKAGE), (pinyin_dict, PINYIN_PACKAGE)):
        if not os.path.isfile(path):
            print('skipped: %s is missing (install %s to check the generated data)' % (path, package))
            return 77
    recorded = recorded_input_hashes(os.path.join(committed, 'MANIFEST.txt'))
    for path in (jieba_dict, pinyin_dict):
        if recorded.get(path) != sha256(path):
            print('skipped: the installed %s is not the one the committed data was made from '
                  '(sha256 differs from MANIFEST.txt)' % path)
            return 77
    scratch = tempfile.mkdtemp(prefix='zt-text-data-')
    try:
        generate(scratch, jieba_dict, pinyin_dict)
        differing = []
        for name in OUTPUTS:
            with open(os.path.join(scratch, name), 'rb') as a, open(os.path.join(committed, name), 'rb') as b:
                if a.read() != b.read():
                    differing.append(name)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if differing:
        print('regenerated files differ from the committed ones: ' + ', '.join(differing))
        return 1
    print('regenerated files equal the committed ones: ' + ', '.join(OUTPUTS))
    return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--out', default=DEFAULT_OUT)
    ap.add_argument('--jieba-dict', default=JIEBA_DICT)
    ap.add_argument('--pinyin-dict', default=PINYIN_DICT)
    ap.add_argument('--verify', action='store_true', help='regenerate and compare with the files in --out')
    a = ap.parse_args()
    if a.verify:
        return verify(a.out, a.jieba_dict, a.pinyin_dict)
    generate(a.out, a.jieba_dict, a.pinyin_dict)
    with open(os.path.join(a.out, 'MANIFEST.txt'), encoding='utf-8') as f:
        print(f.read(), end='')
    return 0


if __name__ == '__main__':
    sys.exit(main())
