// Dictionary-based segmentation of Chinese text: the dictionary words in a text by longest match at
// every position, ranked by length plus number of occurrences. The dictionary is a process-wide set
// of word hashes, made at first use from the user's "分词词库.txt" or, when there is none, the
// built-in word list's, made when the program is built (text/SegmentationTables.h). A stretch of text
// is a word when a word of its length starts with its first two code units and its hash is a word's
// hash.
#pragma once

#include <cstdint>

#include "base/core/Containers.h"
#include "base/core/ObjectBase.h"
#include "base/core/Text.h"

// A named unit without fields; the work is done by the free functions below.
class rg_VarnixFenCiLei : public Object<rg_VarnixFenCiLei> {
  public:
    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixFenCiLei)
    // Same class, null flag and tag.
    bool Equals(const ObjectBase& other) const override;
};

// The name of the user's dictionary file: words in UTF-16LE without a byte order mark, separated by
// single spaces. Looked for in the folder above the program folder, then in the program folder.
inline constexpr char16_t kSegmentationDictionaryName[] = u"分词词库.txt";
constexpr int32_t kSegmentationWordListResource = 516;

// Empties the dictionary and fills it from the dictionary file or the built-in list.
void LoadSegmentationDictionary();

// Segments text (HTML tags removed first) and writes the top count words (0 or less: all) into result,
// joined by separator. words (may be nullptr) receives every word found, in text order.
void ExtractTopWords(const Text& text, Text& result, int32_t count, const Text& separator,
                     TextArray* words = nullptr);

// Ranks the words by length in code units plus number of occurrences (ties: the greater text first)
// and writes the first count of them (0 or less: all) into result, joined by separator.
int32_t RankWordsByFrequency(const TextArray& words, Text& result, int32_t count, const Text& separator);

// The keywords of an article: count / 2 from the title and the rest from the content, repeats
// removed (the result is split at ","); for a count of 1 or less, the title and content together.
void ExtractKeywordsFromTitleAndContent(const Text& title, const Text& content, Text& result, int32_t count,
                                        const Text& separator, TextArray* words = nullptr);

// True when the word (two code units or more) is one of the built-in word list, whatever dictionary
// file the user keeps: detection asks it of short texts and must read a file alike on every machine.
bool IsBuiltInWord(TextView word);

// Empties the dictionary, so the next segmentation loads it again (tests change the dictionary file).
void ResetSegmentationDictionaryForTests();
// The number of distinct word hashes loaded (0 before the first segmentation).
int64_t SegmentationDictionarySize();
