#include "functions/ConversionFunction.h"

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
constexpr char kScriptMagic[8] = {'Z', 'T', 'S', 'C', 'R', 'I', 'P', '2'};
constexpr uint32_t kScriptDirections = 2;
constexpr size_t kScriptHeaderBytes = 12, kScriptDirectionBytes = 32;
constexpr uint32_t kLengthBits = 6;
constexpr uint32_t kLengthMask = (1u << kLengthBits) - 1;
constexpr uint32_t kKeyItself = kLengthMask;  // the candidate is the key: it stays as it is

// One direction's tree, read where it is embedded: nothing is copied or built, so the first call
// costs no more than the next. Every index read from the data is bounded where it is used, so
// damaged data can give a wrong result but never a read outside it.
struct ScriptTree {
    const uint16_t* root = nullptr;  // by the first code unit: the node it leads to, 0 for none
    // Node n's edges are first[n] .. first[n + 1] - 1, and edge e leads to node e + 1.
    const uint32_t* first = nullptr;
    const uint16_t* labels = nullptr;
    const uint32_t* refs = nullptr;
    const char16_t* values = nullptr;
    uint32_t nodes = 0, edges = 0, valueUnits = 0;

    uint32_t Child(uint32_t node, char16_t unit) const {
        const uint32_t end = std::min(first[node + 1], edges), begin = std::min(first[node], end);
        const uint16_t* at = std::lower_bound(labels + begin, labels + end, uint16_t(unit));
        return at != labels + end && *at == unit ? uint32_t(at - labels) + 1 : 0;
    }

    // The longest key at the start of s[0, n): its length in code units (0 for none) and its node.
    size_t LongestKey(const char16_t* s, size_t n, uint32_t& node) const {
        size_t best = 0;
        uint32_t at = root[s[0]];
        if (at >= nodes) return 0;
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

    // Writes the candidate of `node` over s[0, units) when it has that many code units.
    void PutCandidate(uint32_t node, char16_t* s, size_t units) const {
        const uint32_t ref = refs[node], length = ref & kLengthMask, offset = ref >> kLengthBits;
        if (length == units && offset <= valueUnits && length <= valueUnits - offset)
            std::copy_n(values + offset, units, s);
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
    const uint64_t rootAt = ReadWord(data, entry + 8), firstAt = ReadWord(data, entry + 12);
    const uint64_t labelAt = ReadWord(data, entry + 16), refAt = ReadWord(data, entry + 20);
    const uint64_t valueAt = ReadWord(data, entry + 24), valueUnits = ReadWord(data, entry + 28);
    const auto fits = [&](uint64_t at, uint64_t bytes, size_t alignment) {
        return at + bytes <= data.size() && reinterpret_cast<uintptr_t>(data.data() + at) % alignment == 0;
    };
    if (nodes == 0 || edges != nodes - 1 || !fits(rootAt, 2 * 65536, alignof(uint16_t)) ||
        !fits(firstAt, 4 * (nodes + 1), alignof(uint32_t)) || !fits(labelAt, 2 * edges, alignof(uint16_t)) ||
        !fits(refAt, 4 * nodes, alignof(uint32_t)) || !fits(valueAt, 2 * valueUnits, alignof(char16_t)))
        return false;
    tree.root = reinterpret_cast<const uint16_t*>(data.data() + rootAt);
    tree.first = reinterpret_cast<const uint32_t*>(data.data() + firstAt);
    tree.labels = reinterpret_cast<const uint16_t*>(data.data() + labelAt);
    tree.refs = reinterpret_cast<const uint32_t*>(data.data() + refAt);
    tree.values = reinterpret_cast<const char16_t*>(data.data() + valueAt);
    tree.nodes = uint32_t(nodes);
    tree.edges = uint32_t(edges);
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
            tree->PutCandidate(node, s + i, length);
        } else {
            // A phrase whose candidate has another length: its characters convert one by one, so
            // that the text keeps its length.
            for (size_t k = i; k < i + length;) {
                const size_t units = CharacterUnits(s, k, i + length);
                uint32_t single = 0;
                if (tree->LongestKey(s + k, units, single) == units) tree->PutCandidate(single, s + k, units);
                k += units;
            }
        }
        i += length;
    }
    return true;
}
