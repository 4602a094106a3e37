// Finds the top words of one UTF-8 file in a fresh process and writes them as UTF-8, one a line, so
// that scripts/speed-rows.py can time the whole process (its start and the word list made ready
// included) beside python3-jieba doing the same. Prints to standard error how long the segmentation
// took in process.
//
//   TopWordsOnce FILE COUNT OUT     the COUNT top words (0: all of them) of FILE, into OUT
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "base/core/Files.h"
#include "text/Segmentation.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FILE COUNT OUT\n", argv[0]);
        return 2;
    }
    ByteBuffer bytes;
    if (!ReadWholeFile(ToText(argv[1]), bytes)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const Text text = ToText(bytes);
    const auto start = std::chrono::steady_clock::now();
    Text words;
    ExtractTopWords(text, words, std::atoi(argv[2]), u"\n");
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "top words: %.1f ms\n", took.count());
    words += u'\n';
    const Utf8Text out = ToUtf8(words);
    std::FILE* file = std::fopen(argv[3], "wb");
    if (!file) return 1;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    return std::fclose(file) == 0 && written ? 0 : 1;
}
