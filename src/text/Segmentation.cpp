#include "text/Segmentation.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "base/core/Files.h"
#include "base/core/Resources.h"
#include "base/core/Sync.h"
#include "functions/DedupeSort.h"
#include "services/PathHelpers.h"
#include "text/HtmlText.h"
#include "text/MatchRanges.h"
#include "text/TextHelpers.h"

bool rg_VarnixFenCiLei::Equals(const ObjectBase& other) const {
    return other.GetClassInfo().SameAs(GetClassInfo()) && other.IsNull() == IsNull() && other.tag == tag;
}

namespace {

// Words of 2 to 15 code units can match.
constexpr int32_t kMinWordUnits = 2;
constexpr int32_t kMaxWordUnits = 15;

// An open-addressing set of 64-bit hashes: the dictionary keeps only the hash of each word.
class HashSet64 {
  public:
    void Insert(uint64_t v) {
        if (v == 0) {
            size_ += hasZero_ ? 0 : 1;
            hasZero_ = true;
            return;
        }
        if ((size_ + 1) * 2 > slots_.size()) Grow();
        if (Place(slots_, v)) ++size_;
    }
    bool Contains(uint64_t v) const {
        if (v == 0) return hasZero_;
        if (slots_.empty()) return false;
        for (size_t i = Mix(v) & mask_;; i = (i + 1) & mask_) {
            if (slots_[i] == v) return true;
            if (slots_[i] == 0) return false;
        }
    }
    size_t Size() const { return size_; }

  private:
    static uint64_t Mix(uint64_t v) {
        v ^= v >> 33;
        v *= 0xFF51AFD7ED558CCDull;
        v ^= v >> 33;
        return v;
    }
    bool Place(std::vector<uint64_t>& slots, uint64_t v) {
        const size_t mask = slots.size() - 1;
        for (size_t i = Mix(v) & mask;; i = (i + 1) & mask) {
            if (slots[i] == v) return false;
            if (slots[i] == 0) {
                slots[i] = v;
                return true;
            }
        }
    }
    void Grow() {
        std::vector<uint64_t> bigger(std::max<size_t>(64, slots_.size() * 2), 0);
        for (uint64_t v : slots_)
            if (v) Place(bigger, v);
        slots_.swap(bigger);
        mask_ = slots_.size() - 1;
    }

    std::vector<uint64_t> slots_;
    size_t mask_ = 0;
    size_t size_ = 0;
    bool hasZero_ = false;  // the hash of the empty word (a leading space adds it)
};

struct Dictionary {
    HashSet64 hashes;
};

// Shared by every thread: loaded under the lock, then only read through a snapshot.
Mutex& DictionaryLock() {
    static Mutex lock;
    return lock;
}
std::shared_ptr<const Dictionary>& DictionarySlot() {
    static std::shared_ptr<const Dictionary> slot;
    return slot;
}

// The folder above the program folder first, then the program folder; empty when neither holds the file.
Text FindDictionaryFile() {
    const Text folder = RemoveTrailingBackslash(ProgramFolder());
    const Text above = GetFolderPart(folder);
    for (const Text& candidate : {EnsureTrailingBackslash(above) + kSegmentationDictionaryName,
                                  EnsureTrailingBackslash(folder) + kSegmentationDictionaryName}) {
        if (FileExists(candidate) || FolderExists(candidate)) return candidate;
    }
    return {};
}

std::shared_ptr<const Dictionary> BuildDictionary() {
    ByteBuffer fileBytes;
    std::string_view bytes;
    const Text file = FindDictionaryFile();
    if (!file.empty()) {
        if (!ReadWholeFile(file, fileBytes)) fileBytes.clear();  // an unreadable file gives no bytes
        bytes = fileBytes;
    } else {
        bytes = GetResourceData(kSegmentationWordListResource);
    }
    auto dictionary = std::make_shared<Dictionary>();
    // Words end at the byte pair 20 00 (a UTF-16LE space), found by a plain byte search.
    const std::string_view space("\x20\x00", 2);
    size_t p = 0;
    while (p < bytes.size()) {
        size_t f = bytes.find(space, p);
        if (f == std::string_view::npos) f = bytes.size();
        dictionary->hashes.Insert(uint64_t(HashBytes64(bytes.substr(p, f - p))));
        p = f + 2;
    }
    return dictionary;
}

// The current dictionary, loaded when it is empty.
std::shared_ptr<const Dictionary> CurrentDictionary() {
    std::lock_guard lock(DictionaryLock());
    auto& slot = DictionarySlot();
    if (!slot || slot->hashes.Size() == 0) LoadSegmentationDictionary();
    return slot;
}

// White space of the regular expression "[\s　]+": tab, line feed, vertical tab, form feed, carriage
// return, space and U+3000.
inline bool IsSegmentBreak(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x3000;
}

void ReplaceWhiteRunsByComma(Text& text) {
    size_t w = 0;
    for (size_t r = 0; r < text.size();) {
        if (IsSegmentBreak(text[r])) {
            while (r < text.size() && IsSegmentBreak(text[r])) ++r;
            text[w++] = u',';
        } else {
            text[w++] = text[r++];
        }
    }
    text.resize(w);
}

// HashBytes64 of the UTF-16LE bytes of units[0..m) for every m from 2 to maxUnits, built up one unit
// at a time: H takes two bytes per unit; the 31-bit word hash is n * 5^(words + rest) + the word
// polynomial * 5^rest + the leftover bytes, where a 4-byte little-endian word is two code units.
class WindowHasher {
  public:
    WindowHasher() {
        uint32_t p = 1;
        for (auto& v : pow5_) {
            v = p;
            p *= 5;
        }
    }
    // Calls found(m) for the longest window length m (2..maxUnits) whose hash is in the set; 0 when none.
    int32_t LongestMatch(const char16_t* units, int32_t maxUnits, const HashSet64& set) const {
        uint64_t h = 0;
        uint32_t words = 0;  // polynomial over complete 4-byte words
        int32_t best = 0;
        for (int32_t m = 1; m <= maxUnits; ++m) {
            const uint32_t u = units[m - 1];
            const uint64_t k = uint64_t(2 * m - 1);
            h = h * 31 + (u & 0xFF) * k;
            h = h * 31 + (u >> 8) * (k + 1);
            if (m % 2 == 0) words = words * 5 + (uint32_t(units[m - 2]) | u << 16);
            if (m < kMinWordUnits) continue;
            const uint32_t n = uint32_t(2 * m);
            uint32_t x;
            if (m % 2 == 0) {
                x = n * pow5_[m / 2] + words;
            } else {
                x = n * pow5_[m / 2 + 2] + words * 25 + (u & 0xFF) * 5 + (u >> 8);
            }
            const uint64_t hash = uint64_t(n) * h + uint64_t(x & 0x7FFFFFFFu);
            if (set.Contains(hash)) best = m;
        }
        return best;
    }

  private:
    uint32_t pow5_[kMaxWordUnits + 3];
};

}  // namespace

void LoadSegmentationDictionary() {
    std::lock_guard lock(DictionaryLock());
    DictionarySlot() = BuildDictionary();
}

void ResetSegmentationDictionaryForTests() {
    std::lock_guard lock(DictionaryLock());
    DictionarySlot().reset();
}

int64_t SegmentationDictionarySize() {
    std::lock_guard lock(DictionaryLock());
    return DictionarySlot() ? int64_t(DictionarySlot()->hashes.Size()) : 0;
}

void ExtractTopWords(const Text& text, Text& result, int32_t count, const Text& separator, TextArray* words) {
    const std::shared_ptr<const Dictionary> dictionary = CurrentDictionary();
    Text clean = text;
    RemoveHtmlTags(clean, {}, {}, {}, u" ");  // each run of adjacent tags becomes one space
    ReplaceWhiteRunsByComma(clean);

    // Longest match at every code unit; the scan moves on by one unit, so matches overlap.
    IntArray starts, lengths;
    const int32_t length = int32_t(clean.size());
    static const WindowHasher hasher;
    for (int32_t u = 0; u + kMinWordUnits <= length; ++u) {
        const int32_t m =
            hasher.LongestMatch(clean.data() + u, std::min(kMaxWordUnits, length - u), dictionary->hashes);
        if (m) {
            starts.push_back(2 * u);  // the arrays count bytes of the UTF-16LE form
            lengths.push_back(2 * m);
        }
    }
    ResolveMatchRanges(starts, lengths, 1, 1, nullptr);

    TextArray found;
    TextArray& list = words ? *words : found;
    list.clear();
    list.reserve(starts.size());
    for (size_t i = 0; i < starts.size(); ++i)
        list.push_back(clean.substr(size_t(starts[i] / 2), size_t(lengths[i] / 2)));
    RankWordsByFrequency(list, result, count, separator);
}

int32_t RankWordsByFrequency(const TextArray& words, Text& result, int32_t count, const Text& separator) {
    std::unordered_map<TextView, int32_t> occurrences;
    occurrences.reserve(words.size());
    for (const Text& w : words) ++occurrences[TextView(w)];
    struct Ranked {
        TextView word;
        int64_t score;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(occurrences.size());
    for (const auto& [word, n] : occurrences) ranked.push_back({word, int64_t(word.size()) + n});
    // Descending score; of equal scores the greater text (in code-unit order) first.
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        return a.score != b.score ? a.score > b.score : a.word > b.word;
    });
    result.clear();
    int32_t written = 0;
    for (const Ranked& r : ranked) {
        if (count > 0 && written >= count) break;
        if (!result.empty()) result += separator;
        result += r.word;
        ++written;
    }
    return 0;
}

void ExtractKeywordsFromTitleAndContent(const Text& title, const Text& content, Text& result, int32_t count,
                                        const Text& separator, TextArray* words) {
    if (count <= 1) {
        ExtractTopWords(title + u"\r\n" + content, result, count, separator, words);
        return;
    }
    Text fromTitle, fromContent;
    ExtractTopWords(title, fromTitle, count / 2, separator, words);
    ExtractTopWords(content, fromContent, count - count / 2, separator, words);
    result = fromTitle;
    if (!fromTitle.empty() && !fromContent.empty()) result += separator;
    result += fromContent;

    Text comma = u",";
    DedupeTextItems(result, comma, 0, Text(), 0, false, false);
    TextList pieces = TextSplit(result, u",", true, true);
    if (pieces.size() > size_t(count)) {
        pieces.resize(size_t(count));
        result = JoinTextArray(pieces, u",");
    }
}
