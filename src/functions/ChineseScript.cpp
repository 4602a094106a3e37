#include "functions/ConversionFunction.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "base/core/Resources.h"

// The simplified/traditional conversion on its own, so that what needs only it (the keyword tools'
// "繁" variants) does not link the conversion function and the run engine behind it.

namespace {

static_assert(std::endian::native == std::endian::little, "the embedded tables are little-endian");

// Two prefix trees, made by tools/script-data/generate.py from the phrase and character
// dictionaries (the layout is described there).
constexpr int32_t kChineseScriptResource = 601;
constexpr char kScriptMagic[8] = {'Z', 'T', 'S', 'C', 'R', 'I', 'P', '1'};
constexpr uint32_t kScriptDirections = 2;
constexpr uint32_t kLengthBits = 6;
constexpr uint32_t kLengthMask = (1u << kLengthBits) - 1;
constexpr uint32_t kKeyItself = kLengthMask;  // the candidate is the key: it stays as it is

// One direction's tree, read where it is embedded. Each key ends in a node whose reference names its
// candidate; a phrase's node and a character's node alike, so that one walk finds the longest key.
struct ScriptTree {
    // Node n's edges are first[n] .. first[n + 1] - 1, and edge e leads to node e + 1.
    const uint32_t* first = nullptr;
    const uint16_t* labels = nullptr;
    const uint32_t* refs = nullptr;
    const char16_t* values = nullptr;
    std::vector<uint32_t> root;  // by the first code unit: the node it leads to, 0 for none

    uint32_t Child(uint32_t node, char16_t unit) const {
        const uint16_t* begin = labels + first[node];
        const uint16_t* end = labels + first[node + 1];
        const uint16_t* at = std::lower_bound(begin, end, uint16_t(unit));
        return at != end && *at == unit ? uint32_t(at - labels) + 1 : 0;
    }

    // The longest key at the start of s[0, n): its length in code units (0 for none) and its node.
    size_t LongestKey(const char16_t* s, size_t n, uint32_t& node) const {
        size_t best = 0;
        uint32_t at = root[s[0]];
        for (size_t k = 1; at != 0; ++k) {
            if (refs[at] != 0) {
                best = k;
                node = at;
            }
            if (k == n) break;
            at = Child(at, s[k]);
        }
        return best;
    }
};

uint32_t ReadWord(std::string_view data, size_t at) {
    uint32_t v = 0;
    if (at + 4 <= data.size()) std::memcpy(&v, data.data() + at, 4);
    return v;
}

// Points the tree at its part of the data after checking that every index stays inside it; false
// for data that does not hold a whole, well-formed tree.
bool ReadScriptTree(std::string_view data, uint32_t direction, ScriptTree& tree) {
    if (data.size() < 12 || std::memcmp(data.data(), kScriptMagic, 8) != 0 ||
        ReadWord(data, 8) != kScriptDirections)
        return false;
    const size_t entry = 12 + size_t(direction) * 28;
    if (entry + 28 > data.size()) return false;
    const uint64_t nodes = ReadWord(data, entry), edges = ReadWord(data, entry + 4);
    const uint64_t firstAt = ReadWord(data, entry + 8), labelAt = ReadWord(data, entry + 12);
    const uint64_t refAt = ReadWord(data, entry + 16), valueAt = ReadWord(data, entry + 20);
    const uint64_t valueUnits = ReadWord(data, entry + 24);
    const auto fits = [&](uint64_t at, uint64_t bytes, size_t alignment) {
        return at + bytes <= data.size() && reinterpret_cast<uintptr_t>(data.data() + at) % alignment == 0;
    };
    if (nodes == 0 || edges != nodes - 1 || !fits(firstAt, 4 * (nodes + 1), alignof(uint32_t)) ||
        !fits(labelAt, 2 * edges, alignof(uint16_t)) || !fits(refAt, 4 * nodes, alignof(uint32_t)) ||
        !fits(valueAt, 2 * valueUnits, alignof(char16_t)))
        return false;
    tree.first = reinterpret_cast<const uint32_t*>(data.data() + firstAt);
    tree.labels = reinterpret_cast<const uint16_t*>(data.data() + labelAt);
    tree.refs = reinterpret_cast<const uint32_t*>(data.data() + refAt);
    tree.values = reinterpret_cast<const char16_t*>(data.data() + valueAt);
    if (tree.first[0] != 0 || tree.first[nodes] != edges) return false;
    for (uint64_t n = 0; n < nodes; ++n) {
        if (tree.first[n] > tree.first[n + 1]) return false;
        const uint32_t ref = tree.refs[n], length = ref & kLengthMask;
        if (ref != 0 &&
            (length == 0 || (length != kKeyItself && (ref >> kLengthBits) + uint64_t(length) > valueUnits)))
            return false;
    }
    tree.root.assign(65536, 0);
    for (uint32_t e = tree.first[0]; e < tree.first[1]; ++e) tree.root[tree.labels[e]] = e + 1;
    return true;
}

struct ScriptTrees {
    ScriptTree trees[kScriptDirections];
    bool loaded = false;
    ScriptTrees() {
        const std::string_view data = GetResourceData(kChineseScriptResource);
        loaded = ReadScriptTree(data, 0, trees[0]) && ReadScriptTree(data, 1, trees[1]);
    }
};

const ScriptTree* ScriptTreeFor(bool toTraditional) {
    static const ScriptTrees trees;  // only read once made, so one serves every thread
    if (!trees.loaded) return nullptr;
    return &trees.trees[toTraditional ? 0 : 1];
}

// The code units of the character at s[i]: 2 for a surrogate pair ending before `end`, else 1.
size_t CharacterUnits(const char16_t* s, size_t i, size_t end) {
    return s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < end && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF ? 2
                                                                                                       : 1;
}

// Writes the candidate of `node` over s[0, units) when it has that many code units.
void PutCandidate(const ScriptTree& tree, uint32_t node, char16_t* s, size_t units) {
    const uint32_t ref = tree.refs[node], length = ref & kLengthMask;
    if (length == units) std::copy_n(tree.values + (ref >> kLengthBits), units, s);
}

}  // namespace

bool ConvertChineseScript(Text& text, int32_t toTraditional) {
    const ScriptTree* tree = ScriptTreeFor(toTraditional != 0);
    if (!tree) return false;
    char16_t* s = text.data();
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        uint32_t node = 0;
        const size_t length = tree->LongestKey(s + i, n - i, node);
        if (length == 0) {
            i += CharacterUnits(s, i, n);
            continue;
        }
        const uint32_t candidate = tree->refs[node] & kLengthMask;
        if (candidate == length || candidate == kKeyItself || length == CharacterUnits(s, i, n)) {
            PutCandidate(*tree, node, s + i, length);
        } else {
            // A phrase whose candidate has another length: its characters convert one by one, so
            // that the text keeps its length.
            for (size_t k = i; k < i + length;) {
                const size_t units = CharacterUnits(s, k, i + length);
                uint32_t single = 0;
                if (tree->LongestKey(s + k, units, single) == units)
                    PutCandidate(*tree, single, s + k, units);
                k += units;
            }
        }
        i += length;
    }
    return true;
}
