// Makes the reading judge's tables (src/text/ReadingTables.h) from the reading models and ICU's code
// pages. Run by the build; the program compiles in what it writes and reads it in place.
//
//   MakeReadingTables MODEL_BLOB OUT_TABLES OUT_SOURCE
//
// MODEL_BLOB is resources/reading-model/reading-model.bin (made by generate.py). OUT_SOURCE is the C++
// file that compiles OUT_TABLES in (.incbin); it names the tables' digest, so that a compiler cache,
// which does not read the file the assembler takes in, compiles it again whenever the tables change.
#include <unicode/uchar.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/ReadingTables.h"

namespace {

using namespace reading_judge;

// The blob's part of one language, as tools/reading-model/generate.py writes it.
struct LanguagePart {
    std::string_view label;
    const uint8_t* defaults;     // a character's cost within its class where the model does not list it
    const uint8_t* unlisted;     // what an unlisted pair of non-ASCII characters costs more
    const uint8_t* stays;        // staying in ASCII after each ASCII class (1/256 quarter bits, 16 bits each)
    const uint8_t* lengths;      // how much rarer a whole text of 1, 2, … kShortTexts characters is
    uint8_t blocks;              // blocks of code points whose unlisted characters cost their own default:
    const uint8_t* blockData;    // first, last unit (16 bits each), cost
    const uint8_t* transitions;  // a class after a class
    uint32_t singles;            // characters listed: unit (16 bits), cost
    const uint8_t* singleData;
    uint32_t pairs;  // pairs listed: first unit, second unit (16 bits each), cost
    const uint8_t* pairData;
};

// Reads the blob: its languages' parts, and what follows them (the ASCII pairs). False where it is of
// another format or cut short.
bool ReadModelBlob(std::string_view blob, std::vector<LanguagePart>& parts, std::string_view& rest) {
    if (blob.substr(0, 8) != "ZTRM0007") return false;
    size_t at = 8;
    auto take = [&](size_t n) -> const uint8_t* {
        if (at + n > blob.size()) return nullptr;
        const auto* p = reinterpret_cast<const uint8_t*>(blob.data() + at);
        at += n;
        return p;
    };
    auto u32 = [&]() -> uint32_t {
        const uint8_t* p = take(4);
        return p ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24 : 0;
    };
    const uint32_t languages = u32();
    for (uint32_t l = 0; l < languages; ++l) {
        LanguagePart part{};
        const uint8_t* length = take(1);
        if (!length) return false;
        const uint8_t* label = take(*length);
        part.defaults = take(kClassCount);
        part.unlisted = take(1);
        part.stays = take(2 * (kControl + 1));
        part.lengths = take(kShortTexts);
        const uint8_t* blocks = take(1);
        part.blocks = blocks ? *blocks : 0;
        part.blockData = take(size_t(part.blocks) * 5);
        part.transitions = take(kClassCount * kClassCount);
        if (!label || !part.defaults || !part.unlisted || !part.stays || !part.lengths || !blocks ||
            !part.blockData || !part.transitions)
            return false;
        part.label = std::string_view(reinterpret_cast<const char*>(label), *length);
        part.singles = u32();
        part.singleData = take(size_t(part.singles) * 3);
        part.pairs = u32();
        part.pairData = take(size_t(part.pairs) * 5);
        if (!part.singleData || !part.pairData) return false;
        parts.push_back(part);
    }
    rest = blob.substr(at);
    return true;
}

// The tables being made, and what goes after the fixed part (pair slots, pairs of bytes).
struct Maker {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(sizeof(ReadingTables));
    ReadingTables& Fixed() { return *reinterpret_cast<ReadingTables*>(bytes.data()); }
    // Room for n bytes after what is there, aligned to 64: its offset.
    uint64_t Append(size_t n) {
        const size_t at = (bytes.size() + 63) / 64 * 64;
        bytes.resize(at + n);
        return at;
    }
};

void MakeLanguage(Maker& m, const LanguagePart& part, Language language) {
    const uint8_t* classOf = m.Fixed().classOf;
    // Filled in a table of its own first: the fixed part moves while the slots are appended.
    auto l = std::make_unique<LanguageTable>();
    std::memset(l.get(), 0, sizeof(LanguageTable));
    for (unsigned c = 0; c < 0x10000; ++c) l->within[c] = c < 0x80 ? 0 : part.defaults[classOf[c]];
    for (uint8_t k = 0; k < part.blocks; ++k) {
        const uint8_t* p = part.blockData + 5 * k;
        const unsigned first = p[0] | p[1] << 8, last = p[2] | p[3] << 8;
        for (unsigned c = std::max(first, 0x80u); c <= last && c < 0x10000; ++c) l->within[c] = p[4];
    }
    for (uint32_t k = 0; k < part.singles; ++k) {
        const uint8_t* p = part.singleData + 3 * k;
        l->within[size_t(p[0] | p[1] << 8)] = p[2];
    }
    std::memcpy(l->transitions, part.transitions, sizeof l->transitions);
    l->unlisted = *part.unlisted;
    for (size_t a = 0; a <= kControl; ++a) l->stay[a] = double(part.stays[2 * a] | part.stays[2 * a + 1] << 8) / 256;
    std::memcpy(l->shortTexts, part.lengths, sizeof l->shortTexts);
    size_t capacity = 16;
    while (capacity < size_t(part.pairs) * 2) capacity *= 2;
    l->shift = 32 - unsigned(__builtin_ctzll(capacity));
    l->capacity = uint32_t(capacity);
    std::vector<PairSlot> slots(capacity, PairSlot{kEmptyPair, 0});
    for (uint32_t k = 0; k < part.pairs; ++k) {
        const uint8_t* p = part.pairData + 5 * k;
        const uint32_t key = uint32_t(p[0] | p[1] << 8) << 16 | uint32_t(p[2] | p[3] << 8);
        size_t slot = size_t((key * 0x9E3779B1u) >> l->shift);
        while (slots[slot].key != kEmptyPair) slot = (slot + 1) & (capacity - 1);
        slots[slot] = {key, p[4]};
        l->firsts[key >> 22] |= uint64_t(1) << ((key >> 16) & 63);
        l->seconds[(key & 0xFFFF) >> 6] |= uint64_t(1) << (key & 63);
    }
    // The least a non-ASCII character costs after any token: its listed pairs, and its class after
    // the class that leads to it most cheaply (an ASCII one adds no unlisted cost).
    unsigned cheapestInto[kClassCount];
    for (size_t cb = 0; cb < kClassCount; ++cb) {
        cheapestInto[cb] = 255;
        for (size_t ca = 0; ca < kClassCount; ++ca) cheapestInto[cb] = std::min<unsigned>(cheapestInto[cb], l->transitions[ca][cb]);
    }
    for (unsigned c = 0x80; c < 0x10000; ++c) l->least[c] = uint16_t(cheapestInto[classOf[c]] + l->within[c]);
    for (uint32_t k = 0; k < part.pairs; ++k) {
        const uint8_t* p = part.pairData + 5 * k;
        const unsigned second = p[2] | p[3] << 8;
        if (second >= 0x80) l->least[second] = std::min<uint16_t>(l->least[second], p[4]);
    }
    l->loaded = 1;
    l->pairsAt = m.Append(capacity * sizeof(PairSlot));
    std::memcpy(m.bytes.data() + l->pairsAt, slots.data(), capacity * sizeof(PairSlot));
    std::memcpy(&m.Fixed().languages[language], l.get(), sizeof(LanguageTable));
}

// What an ASCII character costs in bits after the one before it, in English as texts of every kind
// write it (prose, manual pages, web pages, code): one table for every reading, so that the ASCII all
// readings in one-byte units share weighs alike in each. The controls, which text does not hold, cost
// what a defect does; an escape (coloured logs) less.
void MakeAscii(ReadingTables& t, std::string_view rest) {
    constexpr double kPairShare = 0.9;  // the pair's share of a cost, beside the character's
    auto& bits = t.ascii;
    for (auto& row : bits)
        for (unsigned c = 0; c < 128; ++c) row[c] = c == 0x1B ? 12.0f : kControlBits;
    if (rest.size() < 2) return;
    const size_t tokens = uint8_t(rest[0]), rows = uint8_t(rest[1]);
    if (tokens != kAsciiAfterOther || rows != kAsciiAfterOther + 1 || rest.size() < 2 + tokens * rows) return;
    for (size_t r = 0; r < rows; ++r) {
        for (unsigned c = 0; c < 128; ++c) {
            const size_t column = AsciiRowOf(uint8_t(c));
            if (column == kAsciiAfterOther) continue;  // a control
            bits[r][c] = float(uint8_t(rest[2 + r * tokens + column])) / 4;
        }
    }
    // A pair seen seldom in a few megabytes is not unheard of: each pair's likelihood is mixed with
    // the character's anywhere, so that a run no English word writes ("aaaa", a name in capitals)
    // costs about what the characters cost, not what a pair never seen costs.
    for (size_t r = 0; r < kAsciiAfterOther; ++r)
        for (unsigned c = 0; c < 128; ++c)
            if (AsciiRowOf(uint8_t(c)) != kAsciiAfterOther)
                bits[r][c] = float(-std::log2(kPairShare * std::exp2(-double(bits[r][c])) +
                                              (1 - kPairShare) * std::exp2(-double(bits[kAsciiAfterOther][c]))));
}

// A code page's characters by their bytes, decoded from ICU in one go: each candidate followed by a
// line feed, so that none runs into the next; it is a character when exactly one unit comes from its
// first byte. False where ICU lacks the code page.
bool MakeCodePage(Maker& m, size_t page) {
    const bool twoBytes = page < kTwoByteCodePages;
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UConverter, decltype(&ucnv_close)> c(ucnv_open(kCodePageNames[page], &err), &ucnv_close);
    if (U_FAILURE(err)) return false;
    ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &err);
    std::array<char16_t, 256> single{};
    for (unsigned b = 0; b < 0x80; ++b) single[b] = char16_t(b);
    std::vector<char16_t> pair;
    std::string codes;
    std::vector<uint16_t> candidates;
    for (unsigned b = 0x80; b < 0x100; ++b) {
        candidates.push_back(uint16_t(b));
        codes += char(b);
        codes += '\n';
    }
    if (twoBytes) {
        pair.assign(0x10000, 0);
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F) continue;
                candidates.push_back(uint16_t(lead << 8 | trail));
                codes += char(lead);
                codes += char(trail);
                codes += '\n';
            }
    }
    std::vector<UChar> units(codes.size() * 2);
    std::vector<int32_t> from(units.size());
    const char* source = codes.data();
    UChar* target = units.data();
    ucnv_toUnicode(c.get(), &target, units.data() + units.size(), &source, codes.data() + codes.size(), from.data(),
                   true, &err);
    if (U_FAILURE(err)) return false;
    const size_t count = size_t(target - units.data());
    std::vector<char16_t> at(codes.size(), 0);
    for (size_t k = 0; k < count; ++k) {
        const bool alone = (k == 0 || from[k - 1] != from[k]) && (k + 1 == count || from[k + 1] != from[k]);
        if (alone && units[k] != '\n' && !U16_IS_SURROGATE(units[k]) && units[k] != 0xFFFD && units[k] != 0x1A &&
            units[k] != 0)
            at[size_t(from[k])] = char16_t(units[k]);
    }
    size_t offset = 0;
    for (uint16_t code : candidates) {
        const char16_t unit = at[offset];
        if (code < 0x100) {
            single[code] = unit;
            offset += 2;
        } else {
            pair[code] = unit;
            offset += 3;
        }
    }
    // A lone 0x80 or 0xFF is no GBK character for the program's decoder (code page 936 maps them to
    // the euro sign and a private-use character): a defect in the judge's reading too.
    if (std::strcmp(kCodePageNames[page], "windows-936") == 0) single[0x80] = single[0xFF] = 0;
    uint64_t pairAt = 0;
    if (twoBytes) {
        // With what its own language's model says of each character (made before the code pages).
        Language own = kEnglish;
        for (const ReadingInfo& info : kReadings)
            if (info.codePages[0] == int8_t(page)) own = info.languages[0];
        const ReadingTables& t = m.Fixed();
        const LanguageTable& model = t.languages[own];
        const auto marked = [](const uint64_t* bits, char16_t u) { return (bits[u >> 6] >> (u & 63)) & 1; };
        std::vector<PageCharacter> characters(kPairLeads * kPairTrails, PageCharacter{0, 0, 0});
        for (unsigned code = 0; code < 0x10000; ++code) {
            const char16_t unit = pair[code];
            if (!unit) continue;
            const uint8_t lead = uint8_t(code >> 8), trail = uint8_t(code);
            if (!IsPairIndex(lead, trail)) {
                std::fprintf(stderr, "%s has a character at %04X, outside the pairs of bytes the tables hold\n",
                             kCodePageNames[page], code);
                std::exit(1);
            }
            characters[PairIndex(lead, trail)] = {
                unit,
                uint8_t(t.classOf[unit] | (marked(model.firsts, unit) ? kPageFirst : 0) |
                        (marked(model.seconds, unit) ? kPageSecond : 0)),
                model.within[unit]};
        }
        pairAt = m.Append(characters.size() * sizeof(PageCharacter));
        std::memcpy(m.bytes.data() + pairAt, characters.data(), characters.size() * sizeof(PageCharacter));
    }
    CodePageTable& p = m.Fixed().pages[page];
    std::copy(single.begin(), single.end(), p.single);
    p.pairAt = pairAt;
    return true;
}

// The least, in bits, non-ASCII unit c costs a walk of the reading after any token: in the cheapest of
// its models (English and the reading's languages).
double LeastBits(const ReadingTables& t, Reading reading, char16_t c) {
    unsigned least = t.languages[kEnglish].loaded ? t.languages[kEnglish].least[c] : 0;
    for (Language l : kReadings[size_t(reading)].languages)
        if (l != kNone && l != kEnglish) least = std::min<unsigned>(least, t.languages[l].loaded ? t.languages[l].least[c] : 0);
    return double(least) / 4;
}

// For a walk in one- or two-byte units, the least, in bits, each byte of 0x80 or more adds to its cost,
// so that the bytes still ahead bound what the walk must still cost. A character's least cost (over
// every token before it, in the cheapest of the walk's models) is shared out among the bytes of 0x80
// or more it takes: a pair's lead and trail half each (a lead with an ASCII trail all of it), a
// four-byte GB18030 sequence's two a half each, a three-byte EUC-JP one's a third each. A byte that
// gives no character is a defect. (A character the end of the bytes cuts short is not bounded here:
// the bound leaves out the last bytes.) The ASCII a pair takes off the shared sum is bounded apart.
void MakeFloors(const std::vector<uint8_t>& bytes, ReadingTables& t, Reading reading, size_t page) {
    const ReadingInfo& info = kReadings[size_t(reading)];
    double f[256];
    auto costOf = [&](char16_t c) { return c < 0x80 ? 0.0 : LeastBits(t, reading, c); };
    const CodePageTable& table = t.pages[size_t(info.codePages[page])];
    for (unsigned b = 0; b < 0x80; ++b) f[b] = 0;
    for (unsigned b = 0x80; b < 0x100; ++b) f[b] = table.single[b] ? costOf(table.single[b]) : kDefectBits;
    if (info.decoder == Decoder::TwoByte) {
        const auto* pair = reinterpret_cast<const PageCharacter*>(bytes.data() + table.pairAt);
        for (unsigned lead = 0x80; lead < 0x100; ++lead)
            for (unsigned trail = 0; trail < 0x100; ++trail) {
                if (!IsPairIndex(uint8_t(lead), uint8_t(trail))) continue;
                const char16_t c = pair[PairIndex(uint8_t(lead), uint8_t(trail))].c;
                if (!c) continue;
                const double cost = costOf(c);
                if (trail < 0x80) {
                    f[lead] = std::min(f[lead], cost);
                } else {
                    f[lead] = std::min(f[lead], cost / 2);
                    f[trail] = std::min(f[trail], cost / 2);
                }
            }
        if (reading == Reading::Gbk) {
            const double four = std::min({costOf(kRareHanUnit), costOf(kRareSignUnit), costOf(0xE000), kDefectBits});
            for (unsigned b = 0x81; b <= 0xFE; ++b) f[b] = std::min(f[b], four / 2);
        }
        if (reading == Reading::EucJp) {
            const double three = costOf(kRareHanUnit) / 3;
            f[0x8F] = std::min(f[0x8F], three);
            for (unsigned b = 0xA1; b <= 0xFE; ++b) f[b] = std::min(f[b], three);
        }
    }
    for (unsigned b = 0; b < 256; ++b) t.floors[size_t(reading)][page][b] = uint8_t(std::min(255.0, std::floor(4 * f[b])));
}

// Writes the bytes to the file through a temporary one, so that a build stopped halfway leaves none.
bool WriteFile(const std::string& path, const void* data, size_t size) {
    std::ofstream file(path + ".tmp", std::ios::binary | std::ios::trunc);
    file.write(static_cast<const char*>(data), std::streamsize(size));
    file.close();
    return file && std::rename((path + ".tmp").c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s MODEL_BLOB OUT_TABLES OUT_SOURCE\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string blob((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<LanguagePart> parts;
    std::string_view rest;
    if (!ReadModelBlob(blob, parts, rest)) {
        std::fprintf(stderr, "%s: not a reading model of this format\n", argv[1]);
        return 1;
    }
    Maker m;
    ReadingTables& fixed = m.Fixed();
    fixed.magic = kTablesMagic;
    for (unsigned c = 0; c < 0x10000; ++c) fixed.classOf[c] = ClassOfUnit(c);
    // Surrogates and private use count as assigned: they are judged otherwise.
    for (UChar32 c = 0; c < 0x10000; ++c)
        if (u_charType(c) == U_UNASSIGNED || (c >= 0xFDD0 && c <= 0xFDEF) || c >= 0xFFFE)
            fixed.unassigned[size_t(c) >> 6] |= uint64_t(1) << (c & 63);
    MakeAscii(fixed, rest);
    for (size_t l = 0; l < kLanguageCount; ++l)
        for (const LanguagePart& part : parts)
            if (part.label == kLanguageNames[l]) MakeLanguage(m, part, Language(l));
    for (unsigned c = 0; c < 0x10000; ++c) {
        unsigned least = 255;
        for (const LanguageTable& l : m.Fixed().languages) least = std::min<unsigned>(least, l.loaded ? l.least[c] : 0);
        m.Fixed().leastOfAny[c] = uint8_t(least);
    }
    for (size_t page = 0; page < kCodePageCount; ++page)
        if (!MakeCodePage(m, page)) {
            std::fprintf(stderr, "ICU has no code page %s\n", kCodePageNames[page]);
            return 1;
        }
    for (size_t r = 0; r < kReadingCount; ++r) {
        const ReadingInfo& info = kReadings[r];
        if (info.decoder != Decoder::OneByte && info.decoder != Decoder::TwoByte) continue;
        for (size_t page = 0; page < kPagesPerReading && info.codePages[page] >= 0; ++page)
            MakeFloors(m.bytes, m.Fixed(), Reading(r), page);
    }
    m.Fixed().size = m.bytes.size();
    uint64_t digest = 0xCBF29CE484222325ull;  // FNV-1a
    for (uint8_t b : m.bytes) digest = (digest ^ b) * 0x100000001B3ull;
    const std::string tables = argv[2];
    char source[1024];
    std::snprintf(source, sizeof source,
                  "// Generated by zt_make_reading_tables: the reading judge's tables, %zu bytes, FNV-1a %016llx.\n"
                  "__asm__(\".section .rodata\\n.balign 64\\n.global zt_reading_tables\\n"
                  ".type zt_reading_tables, @object\\nzt_reading_tables:\\n.incbin \\\"%s\\\"\\n"
                  ".size zt_reading_tables, .-zt_reading_tables\\n.previous\\n\");\n",
                  m.bytes.size(), static_cast<unsigned long long>(digest), tables.c_str());
    if (!WriteFile(tables, m.bytes.data(), m.bytes.size()) || !WriteFile(argv[3], source, std::strlen(source))) {
        std::fprintf(stderr, "cannot write %s or %s\n", argv[2], argv[3]);
        return 1;
    }
    return 0;
}
