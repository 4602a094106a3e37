#include "text/ChineseScript.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "base/core/Resources.h"

// The simplified/traditional conversion on its own, so that what needs only it (the keyword tools'
// "繁" variants) does not link the conversion function and the run engine behind it.

namespace {

static_assert(std::endian::native == std::endian::little, "the embedded tables are little-endian");

// Two prefix trees, made by tools/script-data/generate.py from the phrase and character
// dictionaries (the layout is described there).
constexpr int32_t kChineseScriptResource = 601;
constexpr char kScriptMagic[8] = {'Z', 'T', 'S', 'C', 'R', 'I', 'P', '4'};
constexpr uint32_t kScriptDirections = 2;
constexpr size_t kScriptHeaderBytes = 12, kScriptDirectionBytes = 44;
constexpr uint32_t kPairFilterMinBits = 10, kPairFilterMaxBits = 20;
constexpr uint32_t kPairTableHash = 0x85EBCA6Bu;
constexpr uint32_t kLengthBits = 6;
constexpr uint32_t kLengthMask = (1u << kLengthBits) - 1;
constexpr uint32_t kKeyItself = kLengthMask;  // the candidate is the key: it stays as it is

// One direction's tree, read where it is embedded: nothing is copied or built, so the first call
// costs no more than the next. Every index read from the data is bounded where it is used, so
// damaged data can give a wrong result but never a read outside it.
struct ScriptTree {
    struct Node {
        uint32_t
            firstEdge;  // its edges: firstEdge .. the next node's firstEdge - 1; edge e leads to node e + 1
        uint32_t ref;   // its candidate; 0 when no key ends here
    };
    // By code unit: bits 0-15 what the unit becomes standing alone, bits 16-31 the node it leads to
    // from the root when a longer key begins with it (0 for none).
    const uint32_t* units = nullptr;
    // Bit set of the first two code units of the keys, hashed to pairShift = 32 - its log2 size.
    const uint32_t* pairs = nullptr;
    // The nodes the first two code units of the keys lead to, by their hash to pairTableShift = 32 -
    // log2 pairSlots (open addressing, 0 for a free slot).
    const uint32_t* pairTable = nullptr;
    const Node* nodes = nullptr;      // nodeCount + 1 records
    const uint16_t* labels = nullptr;
    const char16_t* values = nullptr;
    uint32_t nodeCount = 0, edgeCount = 0, valueUnits = 0;
    uint32_t pairShift = 32 - kPairFilterMinBits, pairSlots = 1, pairTableShift = 32;

    // Whether a key of two or more code units may begin with a, b, where `entry` is a's: false when
    // a begins none or the pair filter rules the pair out. The filter is read whatever a is, so that
    // its address does not wait for the entry, and one branch decides.
    bool MayContinue(uint32_t entry, char16_t a, char16_t b) const {
        const uint32_t h = ((uint32_t(a) << 16 | b) * 0x9E3779B1u) >> pairShift;
        return ((entry >> 16 != 0) & (pairs[h >> 5] >> (h & 31))) != 0;
    }

    // The child of `at`, a node of the first level that the code unit a leads to, by the unit b.
    uint32_t SecondNode(uint32_t at, char16_t a, char16_t b) const {
        const uint32_t end = std::min(nodes[at + 1].firstEdge, edgeCount);
        const uint32_t begin = std::min(nodes[at].firstEdge, end);
        const uint32_t mask = pairSlots - 1;
        uint32_t slot = uint32_t(uint64_t((uint32_t(a) << 16 | b) * kPairTableHash) >> pairTableShift);
        for (uint32_t probes = 0; probes < pairSlots; ++probes, slot = (slot + 1) & mask) {
            const uint32_t node = pairTable[slot];
            if (node == 0) break;
            if (node - 1 >= begin && node - 1 < end && labels[node - 1] == b) return node;
        }
        return 0;
    }

    // A binary search whose steps depend on the number of edges only, not on the labels, so that it
    // costs no mispredicted branches.
    uint32_t Child(uint32_t node, char16_t unit) const {
        const uint32_t end = std::min(nodes[node + 1].firstEdge, edgeCount);
        const uint32_t begin = std::min(nodes[node].firstEdge, end);
        if (begin == end) return 0;
        const uint16_t* at = labels + begin;
        for (uint32_t count = end - begin; count > 1;) {
            const uint32_t half = count / 2;
            at = at[half] <= unit ? at + half : at;
            count -= half;
        }
        return *at == unit ? uint32_t(at - labels) + 1 : 0;
    }

    // The node a key of two or more code units at s[0, n) may continue in, 0 when none can: the
    // unit alone decides then.
    uint32_t FirstNode(const char16_t* s, size_t n) const {
        const uint32_t entry = units[s[0]];
        return n > 1 && MayContinue(entry, s[0], s[1]) ? entry >> 16 : 0;
    }

    // The longest key at the start of s[0, n) whose first unit leads to `at`, a FirstNode: its
    // length in code units (0 for none) and its node.
    [[gnu::always_inline]] size_t LongestKey(const char16_t* s, size_t n, uint32_t at, uint32_t& node) const {
        if (at == 0 || at >= nodeCount) return 0;
        size_t best = 0;
        if (nodes[at].ref != 0) {
            best = 1;
            node = at;
        }
        for (size_t k = 1; k < n && (at = k == 1 ? SecondNode(at, s[0], s[1]) : Child(at, s[k])) != 0;) {
            ++k;
            if (nodes[at].ref != 0) {
                best = k;
                node = at;
            }
        }
        return best;
    }

    // Writes the candidate of `node` over s[0, units) when it has that many code units.
    void PutCandidate(uint32_t node, char16_t* s, size_t units) const {
        const uint32_t ref = nodes[node].ref, length = ref & kLengthMask, offset = ref >> kLengthBits;
        if (length == units && offset <= valueUnits && length <= valueUnits - offset)
            for (size_t k = 0; k < units; ++k) s[k] = values[offset + k];
    }
};

uint32_t ReadWord(std::string_view data, size_t at) {
    uint32_t v = 0;
    if (at + 4 <= data.size()) std::memcpy(&v, data.data() + at, 4);
    return v;
}

// Points the tree at its part of the data; false when the data does not hold its parts.
bool ReadScriptTree(std::string_view data, uint32_t direction, ScriptTree& tree) {
    if (data.size() < kScriptHeaderBytes || std::memcmp(data.data(), kScriptMagic, 8) != 0 ||
        ReadWord(data, 8) != kScriptDirections)
        return false;
    const size_t entry = kScriptHeaderBytes + size_t(direction) * kScriptDirectionBytes;
    if (entry + kScriptDirectionBytes > data.size()) return false;
    const uint64_t nodes = ReadWord(data, entry), edges = ReadWord(data, entry + 4);
    const uint64_t filterBits = ReadWord(data, entry + 8), pairSlots = ReadWord(data, entry + 12);
    const uint64_t unitAt = ReadWord(data, entry + 16), pairAt = ReadWord(data, entry + 20);
    const uint64_t pairTableAt = ReadWord(data, entry + 24), nodeAt = ReadWord(data, entry + 28);
    const uint64_t labelAt = ReadWord(data, entry + 32), valueAt = ReadWord(data, entry + 36);
    const uint64_t valueUnits = ReadWord(data, entry + 40);
    const auto fits = [&](uint64_t at, uint64_t bytes, size_t alignment) {
        return at + bytes <= data.size() && reinterpret_cast<uintptr_t>(data.data() + at) % alignment == 0;
    };
    if (nodes == 0 || edges != nodes - 1 || !fits(unitAt, 4 * 65536, alignof(uint32_t)) ||
        filterBits < kPairFilterMinBits || filterBits > kPairFilterMaxBits ||
        !fits(pairAt, (uint64_t(1) << filterBits) / 8, alignof(uint32_t)) || !std::has_single_bit(pairSlots) ||
        !fits(pairTableAt, 4 * pairSlots, alignof(uint32_t)) ||
        !fits(nodeAt, sizeof(ScriptTree::Node) * (nodes + 1), alignof(ScriptTree::Node)) ||
        !fits(labelAt, 2 * edges, alignof(uint16_t)) || !fits(valueAt, 2 * valueUnits, alignof(char16_t)))
        return false;
    tree.units = reinterpret_cast<const uint32_t*>(data.data() + unitAt);
    tree.pairs = reinterpret_cast<const uint32_t*>(data.data() + pairAt);
    tree.pairShift = 32 - uint32_t(filterBits);
    tree.pairTable = reinterpret_cast<const uint32_t*>(data.data() + pairTableAt);
    tree.pairSlots = uint32_t(pairSlots);
    tree.pairTableShift = 32 - uint32_t(std::countr_zero(pairSlots));
    tree.nodes = reinterpret_cast<const ScriptTree::Node*>(data.data() + nodeAt);
    tree.labels = reinterpret_cast<const uint16_t*>(data.data() + labelAt);
    tree.values = reinterpret_cast<const char16_t*>(data.data() + valueAt);
    tree.nodeCount = uint32_t(nodes);
    tree.edgeCount = uint32_t(edges);
    tree.valueUnits = uint32_t(valueUnits);
    return true;
}

// The tree of one direction, nullptr when the data is damaged. Only read once made, so one serves
// every thread.
const ScriptTree* ScriptTreeFor(bool toTraditional) {
    static const auto read = [](uint32_t direction) {
        std::pair<ScriptTree, bool> tree;
        tree.second = ReadScriptTree(GetResourceData(kChineseScriptResource), direction, tree.first);
        return tree;
    };
    static const std::pair<ScriptTree, bool> traditional = read(0), simplified = read(1);
    const auto& tree = toTraditional ? traditional : simplified;
    return tree.second ? &tree.first : nullptr;
}

// The code units of the character at s[i]: 2 for a surrogate pair ending before `end`, else 1.
size_t CharacterUnits(const char16_t* s, size_t i, size_t end) {
    const bool pair =
        s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < end && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF;
    return pair ? 2 : 1;
}

// Converts the longest key at s[i, n) whose first unit leads to `first`, a FirstNode; returns the
// code units it covers. Out of line: most characters never come here, and the loop over them keeps
// its registers.
[[gnu::noinline]] size_t ConvertKeyAt(const ScriptTree& tree, char16_t* s, size_t i, size_t n, uint32_t first) {
    uint32_t node = 0;
    const size_t length = tree.LongestKey(s + i, n - i, first, node);
    if (length == 0) return CharacterUnits(s, i, n);
    const uint32_t candidate = tree.nodes[node].ref & kLengthMask;
    if (candidate == length || candidate == kKeyItself || length == CharacterUnits(s, i, n)) {
        tree.PutCandidate(node, s + i, length);
        return length;
    }
    // A phrase whose candidate has another length: its characters convert one by one, so that the
    // text keeps its length.
    for (size_t k = i; k < i + length;) {
        const size_t units = CharacterUnits(s, k, i + length);
        uint32_t single = 0;
        if (units == 1)
            s[k] = char16_t(tree.units[s[k]]);
        else if (tree.LongestKey(s + k, units, tree.FirstNode(s + k, units), single) == units)
            tree.PutCandidate(single, s + k, units);
        k += units;
    }
    return length;
}

}  // namespace

bool ConvertChineseScript(Text& text, int32_t toTraditional) {
    const ScriptTree* tree = ScriptTreeFor(toTraditional != 0);
    if (!tree) return false;
    const ScriptTree& t = *tree;
    char16_t* s = text.data();
    const size_t n = text.size();
    size_t i = 0;
    while (i + 1 < n) {
        const uint32_t entry = t.units[s[i]];
        if (t.MayContinue(entry, s[i], s[i + 1])) {
            i += ConvertKeyAt(t, s, i, n, entry >> 16);
        } else {
            // No longer key: the unit on its own (no key begins inside a surrogate pair).
            s[i] = char16_t(entry);
            ++i;
        }
    }
    if (i < n) s[i] = char16_t(t.units[s[i]]);
    return true;
}
