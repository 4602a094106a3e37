// Reads or writes one text file once in a fresh process, the way the program does for each file
// of a batch, so that start-up, fresh memory and page faults count as they do in a real run.
// scripts/bench-text-files.sh runs it under /usr/bin/time beside iconv.
//
//   ReadTextOnce read PATH [ENCODING]      read with detection (or the given encoding)
//   ReadTextOnce write PATH ENCODING OUT   read a UTF-16LE file, encode it, write OUT
#include <cstdio>
#include <cstring>

#include "base/core/Files.h"
#include "text/Encoding.h"

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "read") == 0) {
        Text name = argc >= 4 ? ToText(argv[3]) : Text();
        Text text = ReadTextFile(ToText(argv[2]), name);
        std::fprintf(stderr, "%s: %zu code units\n", ToUtf8(name).c_str(), text.size());
        return 0;
    }
    if (argc >= 5 && std::strcmp(argv[1], "write") == 0) {
        ByteBuffer bytes;
        if (!ReadWholeFile(ToText(argv[2]), bytes)) return 1;
        ConvertTextEncoding(bytes, u"UTF-16", ToText(argv[3]), 0);
        std::FILE* out = std::fopen(argv[4], "wb");
        if (!out) return 1;
        bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        ok = std::fclose(out) == 0 && ok;
        std::fprintf(stderr, "%zu bytes\n", bytes.size());
        return ok ? 0 : 1;
    }
    std::fprintf(stderr, "usage: %s read PATH [ENCODING] | write PATH ENCODING OUT\n", argv[0]);
    return 2;
}
