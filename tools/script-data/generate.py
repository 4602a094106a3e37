#!/usr/bin/python3
"""Builds the program's simplified/traditional Chinese tables from the OpenCC dictionaries of Debian.

Output (in --out, default resources/script-data):
  chinese-script.bin  raw data 601: two prefix trees, one per direction, walked once per text.
  MANIFEST.txt        input packages and versions, sha256 of every input and output, counts.
  NOTICE.txt          written by hand: where the data comes from and its licence.

Inputs (package libopencc-data, read with opencc_dict of package opencc):
  to traditional  STPhrases.ocd2, then STCharacters.ocd2
  to simplified   TSPhrases.ocd2, then TSCharacters.ocd2

Each direction's tree holds the keys of both of its dictionaries; a key ends in a node that holds the
first candidate of its entry. A phrase takes precedence over a character of the same key, so the
longest key that starts at a position is the phrase OpenCC's converter takes there, or failing any
phrase the character.

Layout (little-endian; offsets in bytes from the start of the file, every part 4-byte aligned):
  header     "ZTSCRIP4", uint32 direction count (2), then per direction (0 to traditional,
             1 to simplified) eleven uint32: node count, edge count, pair filter bits (log 2),
             pair table slot count, the offsets of its unit table, pair filter, pair table, nodes,
             labels and values, and its number of value units
  unit table  65536 x uint32, by code unit u: bits 0-15 what u becomes standing alone (the
             one-unit candidate of the key u, else u itself), bits 16-31 the node the edge u from the
             root leads to when a longer key begins with u (else 0). Most characters begin no longer
             key, or the pair filter rules one out: one read converts them, without the tree. No key
             begins with a low surrogate, so a walk never starts inside a surrogate pair
  pair filter  2^k bits (k 10-20: at least 16 bits for each pair of first units) as 2^(k-5) x
             uint32: bit h (bit h & 31 of word h >> 5) is set when a key begins with the code units
             a, b, where h = ((a << 16 | b) * 0x9E3779B1 mod 2^32) >> (32 - k); a clear bit spares
             the search among the children of a key's first unit, which mostly fails. It is read
             for every unit whatever the unit's kind, so it is kept small
  pair table  2^k x uint32 (at most two thirds of them used): the node that the code units a, b lead
             to from the root, for each such node, in slot ((a << 16 | b) * 0x85EBCA6B mod 2^32) >>
             (32 - k) or, when that is taken, the next free one after it (the last slot wraps to
             the first); 0 for a free slot. A first unit may have hundreds of children: this finds
             the second without searching among them
  nodes      (node count + 1) x {uint32 first edge, uint32 value reference}: node n's edges are
             first[n] .. first[n + 1] - 1; nodes are numbered breadth first from the root 0, so edge
             e always leads to node e + 1; the last record only ends the edges of the node before.
             Value reference 0: no key ends in the node; else bits 0-5 the length of the candidate
             in code units (1-62), or 63 when the candidate is the key itself, and bits 6-31 its
             offset in the values in code units
  labels     edge count x uint16: the code unit of each edge, a node's edges in ascending order
  values     UTF-16LE code units of the candidates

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

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
DEFAULT_OUT = os.path.join(REPO, 'resources', 'script-data')

DATA_PACKAGE = 'libopencc-data'
TOOL_PACKAGE = 'opencc'
DICT_FOLDER = '/usr/share/opencc'
DICT_TOOL = '/usr/bin/opencc_dict'
DIRECTIONS = [('to traditional', 'STPhrases.ocd2', 'STCharacters.ocd2'),
              ('to simplified', 'TSPhrases.ocd2', 'TSCharacters.ocd2')]
OUTPUT = 'chinese-script.bin'
OUTPUTS = [OUTPUT, 'MANIFEST.txt']
MAGIC = b'ZTSCRIP4'
PAIR_FILTER_MAX_BITS = 20
PAIR_TABLE_HASH = 0x85EBCA6B
IDENTITY = 63  # value length meaning: the key itself


def sha256(path):
    with open(path, 'rb') as f:
        return hashlib.sha256(f.read()).hexdigest()


def package_version(name):
    try:
        out = subprocess.run(['dpkg-query', '-W', '-f=${Version}', name], capture_output=True, text=True)
        return out.stdout.strip() if out.returncode == 0 and out.stdout.strip() else 'unknown'
    except OSError:
        return 'unknown'


def units(text):
    return text.encode('utf-16-le')


def read_dictionary(folder, name, scratch):
    """The entries of one .ocd2 file as (key, first candidate), in the file's order."""
    text_path = os.path.join(scratch, name + '.txt')
    subprocess.run([DICT_TOOL, '-i', os.path.join(folder, name), '-o', text_path, '-f', 'ocd2', '-t', 'text'],
                   check=True, stdout=subprocess.DEVNULL)
    entries = []
    with open(text_path, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if not line:
                continue
            key, _, candidates = line.partition('\t')
            first = candidates.split(' ')[0]
            if not key or not first or '\0' in key:
                sys.exit('%s: an entry without key or candidate: %r' % (name, line))
            entries.append((key, first))
    return entries


class Tree:
    def __init__(self):
        self.children = [{}]  # per node: code unit -> node
        self.value = [None]

    def insert(self, key, value, replace):
        node = 0
        data = units(key)
        for i in range(0, len(data), 2):
            unit = data[i] | data[i + 1] << 8
            nxt = self.children[node].get(unit)
            if nxt is None:
                nxt = len(self.children)
                self.children[node][unit] = nxt
                self.children.append({})
                self.value.append(None)
            node = nxt
        if replace or self.value[node] is None:
            self.value[node] = (key, value)

    def pack(self):
        """Nodes numbered breadth first from the root 0, children in ascending order of their unit:
        every node but the root is the target of one edge, and edges in the same order lead to
        nodes 1, 2, 3 and so on."""
        order = [0]
        for old in order:
            order += [self.children[old][unit] for unit in sorted(self.children[old])]
        first, labels, refs, values = [], [], [], bytearray()
        value_at = {}
        for old in order:
            first.append(len(labels))
            labels += sorted(self.children[old])
            key_value = self.value[old]
            if key_value is None:
                refs.append(0)
                continue
            key, value = key_value
            if value == key:
                refs.append(IDENTITY)
                continue
            data = units(value)
            length = len(data) // 2
            if not 1 <= length < IDENTITY:
                sys.exit('candidate of a length the table cannot hold: %r' % value)
            if value not in value_at:
                value_at[value] = len(values) // 2
                values += data
            refs.append(value_at[value] << 6 | length)
        first.append(len(labels))
        if len(values) // 2 >= 1 << 26:
            sys.exit('too many value units')
        if first[1] >= 1 << 16:
            sys.exit('too many first code units for 16-bit node numbers in the unit table')
        unit_table = list(range(65536))
        pair_count = first[first[1] + 1] - first[1]
        filter_bits = 10
        while filter_bits < PAIR_FILTER_MAX_BITS and (1 << filter_bits) < 16 * pair_count:
            filter_bits += 1
        pairs = [0] * (1 << (filter_bits - 5))
        for edge in range(first[0], first[1]):
            unit, node = labels[edge], edge + 1
            if 0xDC00 <= unit <= 0xDFFF:
                sys.exit('a key begins with a low surrogate')
            ref = refs[node]
            if ref != 0 and ref != IDENTITY and ref & 63 == 1:
                offset = (ref >> 6) * 2
                unit_table[unit] = values[offset] | values[offset + 1] << 8
            if first[node + 1] > first[node]:
                unit_table[unit] |= node << 16
            for child in range(first[edge + 1], first[edge + 2]):
                h = (((labels[edge] << 16 | labels[child]) * 0x9E3779B1) & 0xFFFFFFFF) >> (32 - filter_bits)
                pairs[h >> 5] |= 1 << (h & 31)
        second = [(labels[edge], labels[child], child + 1) for edge in range(first[0], first[1])
                  for child in range(first[edge + 1], first[edge + 2])]
        bits = 4
        while 2 * (1 << bits) < 3 * len(second):
            bits += 1
        pair_table = [0] * (1 << bits)
        for a, b, node in second:
            slot = (((a << 16 | b) * PAIR_TABLE_HASH) & 0xFFFFFFFF) >> (32 - bits)
            while pair_table[slot]:
                slot = (slot + 1) & ((1 << bits) - 1)
            pair_table[slot] = node
        return unit_table, filter_bits, pairs, pair_table, first, labels, refs, bytes(values)


def align(data):
    return data + b'\0' * (-len(data) % 4)


def build(folder, scratch):
    parts, counts = [], []
    for title, phrases_file, chars_file in DIRECTIONS:
        tree = Tree()
        phrases = read_dictionary(folder, phrases_file, scratch)
        chars = read_dictionary(folder, chars_file, scratch)
        for key, value in chars:
            tree.insert(key, value, replace=False)
        for key, value in phrases:
            tree.insert(key, value, replace=True)
        part = tree.pack()
        parts.append(part)
        refs, values = part[-2], part[-1]
        same = sum(1 for k, v in phrases + chars if len(units(k)) == len(units(v)))
        longest = max(len(units(k)) // 2 for k, _ in phrases + chars)
        counts.append('%s: %s %d entries, %s %d entries; %d nodes, %d value units; '
                      '%d entries keep their length in code units; longest key %d units'
                      % (title, phrases_file, len(phrases), chars_file, len(chars), len(refs),
                         len(values) // 2, same, longest))
    header_size = len(MAGIC) + 4 + 44 * len(parts)
    body, table = b'', []
    for unit_table, filter_bits, pairs, pair_table, first, labels, refs, values in parts:
        offsets = []
        nodes = struct.pack('<%dI' % (2 * len(first)), *[v for n, f in enumerate(first)
                                                           for v in (f, refs[n] if n < len(refs) else 0)])
        for data in (struct.pack('<65536I', *unit_table), struct.pack('<%dI' % len(pairs), *pairs),
                     struct.pack('<%dI' % len(pair_table), *pair_table), nodes,
                     struct.pack('<%dH' % len(labels), *labels), values):
            offsets.append(header_size + len(body))
            body += align(data)
        table.append(struct.pack('<11I', len(refs), len(labels), filter_bits, len(pair_table), *offsets,
                                 len(values) // 2))
    data = MAGIC + struct.pack('<I', len(parts)) + b''.join(table) + body
    return data, counts


def generate(out, folder):
    os.makedirs(out, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix='zt-script-data-')
    try:
        data, counts = build(folder, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    with open(os.path.join(out, OUTPUT), 'wb') as f:
        f.write(data)
    manifest = ['# Built-in simplified/traditional Chinese tables: inputs and outputs of tools/script-data/generate.py',
                '',
                'input package %s %s' % (DATA_PACKAGE, package_version(DATA_PACKAGE)),
                'tool package %s %s (%s)' % (TOOL_PACKAGE, package_version(TOOL_PACKAGE), DICT_TOOL)]
    for _, phrases_file, chars_file in DIRECTIONS:
        for name in (phrases_file, chars_file):
            path = os.path.join(folder, name)
            manifest.append('input file %s sha256 %s' % (path, sha256(path)))
    manifest += ['', '%s (raw data 601): %d bytes' % (OUTPUT, len(data))] + counts
    manifest += ['', 'output %s sha256 %s' % (OUTPUT, hashlib.sha256(data).hexdigest())]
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


def verify(committed, folder):
    if not os.access(DICT_TOOL, os.X_OK):
        print('skipped: %s is missing (install %s to check the generated data)' % (DICT_TOOL, TOOL_PACKAGE))
        return 77
    recorded = recorded_input_hashes(os.path.join(committed, 'MANIFEST.txt'))
    for _, phrases_file, chars_file in DIRECTIONS:
        for name in (phrases_file, chars_file):
            path = os.path.join(folder, name)
            if not os.path.isfile(path):
                print('skipped: %s is missing (install %s to check the generated data)' % (path, DATA_PACKAGE))
                return 77
            if recorded.get(path) != sha256(path):
                print('skipped: the installed %s is not the one the committed data was made from '
                      '(sha256 differs from MANIFEST.txt)' % path)
                return 77
    scratch = tempfile.mkdtemp(prefix='zt-script-data-out-')
    try:
        generate(scratch, folder)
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
    ap.add_argument('--dictionaries', default=DICT_FOLDER)
    ap.add_argument('--verify', action='store_true', help='regenerate and compare with the files in --out')
    a = ap.parse_args()
    if a.verify:
        return verify(a.out, a.dictionaries)
    generate(a.out, a.dictionaries)
    with open(os.path.join(a.out, 'MANIFEST.txt'), encoding='utf-8') as f:
        print(f.read(), end='')
    return 0


if __name__ == '__main__':
    sys.exit(main())
