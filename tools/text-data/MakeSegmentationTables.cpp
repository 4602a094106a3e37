// Run by the build: makes the segmentation tables of the built-in word list and writes them as a C++
// source of constant arrays (segmentation::kBuiltInTables), which the core compiles in. A process
// then reads the tables where the program's file lies instead of making them at its first
// segmentation.
//
//   MakeSegmentationTables WORDLIST OUT.cpp
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "text/SegmentationTables.h"

namespace {

void WriteWords(std::FILE* out, const char* name, const std::vector<uint64_t>& words) {
    std::fprintf(out, "alignas(64) constexpr uint64_t %s[] = {", name);
    for (size_t i = 0; i < words.size(); ++i) {
        if (i % 8 == 0) std::fputs("\n", out);
        if (words[i] == 0)
            std::fputs("0,", out);
        else
            std::fprintf(out, "0x%" PRIx64 ",", words[i]);
    }
    std::fputs("\n};\n", out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s WORDLIST OUT.cpp\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const segmentation::OwnedTables tables(bytes);
    const segmentation::Tables& v = tables.View();
    const std::string temporary = std::string(argv[2]) + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", temporary.c_str());
        return 1;
    }
    std::fputs("// Made by tools/text-data/MakeSegmentationTables.cpp from the built-in word list: its\n"
               "// segmentation tables (see text/SegmentationTables.h). Do not edit.\n"
               "#include \"text/SegmentationTables.h\"\n\nnamespace segmentation {\nnamespace {\n\n",
               out);
    if (!tables.hashSlots.empty()) WriteWords(out, "kHashSlots", tables.hashSlots);
    WriteWords(out, "kWordBits", tables.wordBits);
    WriteWords(out, "kTripleBits", tables.tripleBits);
    std::fputs("alignas(64) constexpr PrefixEntry kPrefixEntries[] = {", out);
    for (size_t i = 0; i < tables.prefixEntries.size(); ++i) {
        const segmentation::PrefixEntry& e = tables.prefixEntries[i];
        if (i % 8 == 0) std::fputs("\n", out);
        if (e.lengths == 0 && e.key == 0)
            std::fputs("{},", out);
        else
            std::fprintf(out, "{0x%" PRIx32 ",0x%" PRIx32 "},", e.key, e.lengths);
    }
    std::fputs("\n};\n", out);
    WriteWords(out, "kPrefixFilter", tables.prefixFilter);
    std::fprintf(out,
                 "\n}  // namespace\n\n"
                 "const Tables kBuiltInTables{\n"
                 "    {%s, %zuu, %zuu, %s},\n"
                 "    {kWordBits, %d},\n"
                 "    {kTripleBits, %d},\n"
                 "    {kPrefixEntries, %zuu, %d, kPrefixFilter},\n"
                 "    %s,\n"
                 "};\n\n}  // namespace segmentation\n",
                 tables.hashSlots.empty() ? "nullptr" : "kHashSlots", v.hashes.mask, v.hashes.size,
                 v.hashes.hasZero ? "true" : "false", v.words.shift, v.triples.shift, v.prefixes.mask,
                 v.prefixes.shift, v.aWordHashesToZero ? "true" : "false");
    const bool written = std::ferror(out) == 0;
    if (std::fclose(out) != 0 || !written || std::rename(temporary.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
