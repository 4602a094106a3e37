#include "functions/ConversionFunction.h"

#include <opencc/Config.hpp>
#include <opencc/Conversion.hpp>
#include <opencc/ConversionChain.hpp>
#include <opencc/Converter.hpp>
#include <opencc/Dict.hpp>
#include <opencc/Lexicon.hpp>
#include <opencc/Segmentation.hpp>
#include <opencc/Segments.hpp>

#include <mutex>
#include <vector>

// The simplified/traditional conversion on its own, so that what needs only it (the keyword tools'
// "繁" variants) does not link the conversion function and the run engine behind it.

namespace {

// Where Debian's OpenCC data lives.
constexpr const char* kOpenCcDataFolder = "/usr/share/opencc/";

// One code unit for another; identity where the table has nothing.
using ScriptTable = std::vector<char16_t>;

// Loads a character table through an OpenCC converter configured with that one table (no phrase
// dictionary, so every conversion maps one character to one character).
bool LoadScriptTable(const char* dictFile, ScriptTable& table) {
    table.resize(65536);
    for (size_t u = 0; u < table.size(); ++u) table[u] = char16_t(u);
    const std::string json = std::string(R"({"name":"characters only","segmentation":{"type":"mmseg","dict":)") +
                             R"({"type":"ocd2","file":")" + dictFile + R"("}},"conversion_chain":[{"dict":)" +
                             R"({"type":"ocd2","file":")" + dictFile + R"("}}]})";
    try {
        opencc::Config config;
        const opencc::ConverterPtr converter = config.NewFromString(json, kOpenCcDataFolder);
        for (const opencc::ConversionPtr& conversion : converter->GetConversionChain()->GetConversions()) {
            const opencc::LexiconPtr lexicon = conversion->GetDict()->GetLexicon();
            for (const auto& entry : *lexicon) {
                const Text key = ToText(entry->Key());
                const Text value = ToText(entry->GetDefault());
                auto surrogate = [](char16_t c) { return c >= 0xD800 && c <= 0xDFFF; };
                if (key.size() == 1 && value.size() == 1 && !surrogate(key[0]) && !surrogate(value[0]))
                    table[key[0]] = value[0];
            }
        }
        return true;
    } catch (...) {
        table.clear();
        return false;
    }
}

const ScriptTable* ScriptTableFor(bool toTraditional) {
    static std::once_flag once;
    static ScriptTable toTraditionalTable, toSimplifiedTable;
    static bool loaded = false;
    std::call_once(once, [] {
        loaded = LoadScriptTable("STCharacters.ocd2", toTraditionalTable) &&
                 LoadScriptTable("TSCharacters.ocd2", toSimplifiedTable);
    });
    if (!loaded) return nullptr;
    return toTraditional ? &toTraditionalTable : &toSimplifiedTable;
}

}  // namespace

namespace {

// OpenCC's phrase-aware converters (s2t, t2s), loaded once; their dictionaries are only read
// afterwards, so one converter serves every thread. nullptr when they cannot be loaded.
const opencc::Converter* PhraseConverterFor(bool toTraditional) {
    static std::once_flag once;
    static opencc::ConverterPtr toTraditionalConverter, toSimplifiedConverter;
    std::call_once(once, [] {
        try {
            opencc::Config config;
            toTraditionalConverter = config.NewFromFile(std::string(kOpenCcDataFolder) + "s2t.json");
            toSimplifiedConverter = config.NewFromFile(std::string(kOpenCcDataFolder) + "t2s.json");
        } catch (...) {
            toTraditionalConverter.reset();
            toSimplifiedConverter.reset();
        }
    });
    return (toTraditional ? toTraditionalConverter : toSimplifiedConverter).get();
}

// One run of code units without surrogates or NUL, converted phrase by phrase: a phrase of the
// converter's dictionary whose result has its own length takes that result (杂志 → 雜誌); every other
// character takes the table's.
void ConvertRunByPhrases(const opencc::Converter& converter, const char16_t* table, Text& run) {
    const opencc::SegmentsPtr segments = converter.GetSegmentation()->Segment(ToUtf8(run));
    const opencc::SegmentsPtr converted = converter.GetConversionChain()->Convert(segments);
    if (segments->Length() != converted->Length()) {
        for (char16_t& c : run) c = table[c];
        return;
    }
    size_t at = 0;
    for (size_t i = 0; i < segments->Length(); ++i) {
        const Text source = ToText(std::string_view(segments->At(i)));
        const Text result = ToText(std::string_view(converted->At(i)));
        if (at + source.size() > run.size()) break;
        if (source.size() > 1 && result.size() == source.size())
            run.replace(at, source.size(), result);
        else
            for (size_t k = at; k < at + source.size(); ++k) run[k] = table[run[k]];
        at += source.size();
    }
    for (; at < run.size(); ++at) run[at] = table[run[at]];
}

}  // namespace

bool ConvertChineseScript(Text& text, int32_t toTraditional) {
    const ScriptTable* table = ScriptTableFor(toTraditional != 0);
    if (!table) return false;
    const char16_t* map = table->data();
    const opencc::Converter* converter = PhraseConverterFor(toTraditional != 0);
    if (!converter) {
        for (char16_t& c : text) c = map[c];
        return true;
    }
    // Surrogates and NUL stay as they are and split the text into runs converted on their own.
    auto plain = [](char16_t c) { return c != 0 && (c < 0xD800 || c > 0xDFFF); };
    Text run;
    for (size_t from = 0; from < text.size();) {
        if (!plain(text[from])) {
            ++from;
            continue;
        }
        size_t to = from;
        while (to < text.size() && plain(text[to])) ++to;
        run.assign(text, from, to - from);
        try {
            ConvertRunByPhrases(*converter, map, run);
        } catch (...) {
            for (char16_t& c : run) c = map[c];
        }
        text.replace(from, run.size(), run);
        from = to;
    }
    return true;
}
