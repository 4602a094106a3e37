// The committed word list and pinyin tables are what tools/text-data/generate.py makes from the Debian
// packages named in their MANIFEST.txt.
#include "support/GeneratorCheck.h"

namespace {

TEST(TextData, RegeneratingGivesTheCommittedFiles) {
    // 77: the source packages are not installed, or are other versions than the data was made from.
    ExpectRegeneratingGivesTheCommittedFiles("tools/text-data/generate.py");
}

}  // namespace
