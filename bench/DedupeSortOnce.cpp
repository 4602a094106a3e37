// Dedupes and sorts the lines of one UTF-8 file once in a fresh process, the way the dedupe-and-sort
// function does on an article ("删除重复", then "按文本" or "按拼音" ascending), and writes the result.
// scripts/bench-dedupe-sort.sh times it beside LC_ALL=C sort -u on the same lines.
//
//   DedupeSortOnce IN OUT [text|pinyin]
#include <cstdio>
#include <cstring>

#include "base/core/Files.h"
#include "engine/FunctionSettings.h"
#include "functions/DedupeSort.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s IN OUT [text|pinyin]\n", argv[0]);
        return 2;
    }
    ByteBuffer bytes;
    if (!ReadWholeFile(ToText(argv[1]), bytes)) return 1;
    Text content = ToText(bytes);
    rg_QuChongPaiXuGongNeng s;
    s.去重类型 = 1;  // "删除重复", as the preparation leaves it
    s.排序类型 = 3;
    s.SortKeyKind = (argc >= 4 && std::strcmp(argv[3], "pinyin") == 0) ? 8 : 0;
    s.排序方向 = 1;
    s.排序分隔符 = u"\r\n";
    DedupeAndSortItems(s, content);
    const Utf8Text out = ToUtf8(content);
    std::FILE* f = std::fopen(argv[2], "wb");
    if (!f) return 1;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    ok = std::fclose(f) == 0 && ok;
    std::fprintf(stderr, "%zu code units written\n", content.size());
    return ok ? 0 : 1;
}
