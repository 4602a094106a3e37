/*
 * Replaces Chinese characters in a text with their pinyin, using a map built once from two
 * built-in resources. LoadPinyinMap pairs each character with an entry holding two indexes, one
 * into the toneless and one into the toned syllable table. Lookups go through Map, which loads on
 * first use, so callers need not load anything beforehand. After loading, the map is only read, so
 * threads can share it without a lock. ConvertToPinyin then walks the source one code unit at a
 * time.
 */
#include "text/Pinyin.h"

#include <bitset>
#include <memory>
#include <mutex>

#include "base/core/Random.h"
#include "base/core/Resources.h"

namespace {

#include "text-data/pinyin-syllables.inc"

std::vector<Text> MakeTable(const char16_t* const* items, size_t n) {
    std::vector<Text> table;
    table.reserve(n);
    for (size_t i = 0; i < n; ++i) table.emplace_back(items[i]);
    return table;
}

// Code unit -> reading entry, for the whole Basic Multilingual Plane.
struct PinyinMap {
    // One slot for each possible char16_t, so a code unit can index it without a range check.
    std::vector<uint32_t> entries = std::vector<uint32_t>(0x10000, 0);
    // Needed beside the entries because 0 is itself a valid entry: the first syllable of both
    // tables.
    std::bitset<0x10000> present;
};

std::once_flag g_loadOnce;
std::unique_ptr<PinyinMap> g_map;

const PinyinMap& Map() {
    LoadPinyinMap();
    return *g_map;
}

inline bool KeptInFilterMode(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'-';
}

}  // namespace

// Entries refer to syllables by position, so reordering this table or the toned one changes the
// readings unless the reading data changes with it.
const std::vector<Text>& PinyinTonelessSyllables() {
    static const std::vector<Text> table = MakeTable(kTonelessSyllables, std::size(kTonelessSyllables));
    return table;
}

const std::vector<Text>& PinyinTonedSyllables() {
    static const std::vector<Text> table = MakeTable(kTonedSyllables, std::size(kTonedSyllables));
    return table;
}

void LoadPinyinMap() {
    std::call_once(g_loadOnce, [] {
        auto map = std::make_unique<PinyinMap>();
        const std::string_view chars = GetResourceData(kPinyinCharacterResource);
        const std::string_view readings = GetResourceData(kPinyinReadingResource);
        const size_t toneless = PinyinTonelessSyllables().size(), toned = PinyinTonedSyllables().size();
        for (size_t i = 0; i < chars.size() / 2; ++i) {
            // Two bytes per character, low byte first: 2D 4E is U+4E2D. The uint8_t casts keep
            // bytes from 0x80 up from being sign-extended into the other bits. An odd last byte is
            // ignored by the loop's limit.
            const char16_t unit = char16_t(uint8_t(chars[2 * i]) | uint8_t(chars[2 * i + 1]) << 8);
            uint32_t value = 0;  // bytes beyond the end of the entries read as 0
            for (size_t b = 0; b < 4; ++b)
                if (4 * i + b < readings.size()) value |= uint32_t(uint8_t(readings[4 * i + b])) << (8 * b);
            // An entry that points outside the tables gives the character no reading.
            if ((value & 0xFFFF) >= toneless || (value >> 16) >= toned) {
                // Clearing the bit, not just skipping the entry, means that an invalid later
                // duplicate also removes the reading an earlier one set.
                map->present.reset(unit);
                continue;
            }
            map->entries[unit] = value;  // a later equal key replaces an earlier one
            map->present.set(unit);
        }
        // Published only when complete: if loading throws, g_map stays empty and call_once lets
        // the next caller try again.
        g_map = std::move(map);
    });
}

// When there is no reading, entry is left untouched, so use it only after a true result.
bool FindPinyinEntry(char16_t unit, uint32_t& entry) {
    const PinyinMap& map = Map();
    if (!map.present.test(unit)) return false;
    entry = map.entries[unit];
    return true;
}

Text CapitalizeFirstLetter(const Text& text) {
    Text out = text;
    if (!out.empty() && out[0] >= u'a' && out[0] <= u'z') out[0] = char16_t(out[0] - 32);
    return out;
}

Text ConvertToPinyin(const Text& source, bool capitalise, bool toned, const Text& separator, int32_t mode,
                     const Text& format, int32_t percentage) {
    const PinyinMap& map = Map();
    const std::vector<Text>& syllables = toned ? PinyinTonedSyllables() : PinyinTonelessSyllables();
    Text out;
    out.reserve(source.size() * 2);
    bool afterSyllable = false;
    for (const char16_t c : source) {
        if (!map.present.test(c)) {
            if (mode == kPinyinCopyOthers || mode == kPinyinAnnotate ||
                (mode == kPinyinFilterOthers && KeptInFilterMode(c)))
                out += c;
            // Reset even when the character was dropped, so syllables on either side of a removed
            // comma are joined without a separator.
            afterSyllable = false;
            continue;
        }
        // At 100 no random number is drawn. Characters passed over here are copied in all modes,
        // including those that drop characters without a reading.
        if (percentage != 100 && RandomInRange(1, 100) > percentage) {
            out += c;
            afterSyllable = false;
            continue;
        }
        // Written before a syllable, not after it, so the output cannot start or end with a
        // separator that belongs to no pair.
        if (!separator.empty() && afterSyllable && mode != kPinyinAnnotate) out += separator;
        const uint32_t entry = map.entries[c];
        const Text& syllable = syllables[toned ? entry >> 16 : entry & 0xFFFF];
        if (mode == kPinyinAnnotate) {
            // A fresh copy for each character, as filling it in uses up the placeholders.
            Text piece = format;
            TextReplace(piece, u"汉字", Text(1, c), 0, 1);
            TextReplace(piece, u"拼音", capitalise ? CapitalizeFirstLetter(syllable) : syllable, 0, 1);
            out += piece;
        } else {
            const size_t at = out.size();
            out += syllable;
            // Only a plain a-z is raised, so a toned syllable that starts with ā keeps its lower
            // case. The size test covers an empty syllable.
            if (capitalise && at < out.size() && out[at] >= u'a' && out[at] <= u'z')
                out[at] = char16_t(out[at] - 32);
        }
        afterSyllable = true;
    }
    return out;
}
