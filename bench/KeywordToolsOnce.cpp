// Runs one keyword tool over UTF-8 files in a fresh process and writes the result as UTF-8, so that
// scripts/bench-keyword-tools.sh can time it beside the commands a user would otherwise run.
//
//   KeywordToolsOnce product GROUP1 GROUP2 GROUP3 OUT   every combination, "-" between keywords
//   KeywordToolsOnce dedupe LINES OUT                   the first occurrence of each line
//   KeywordToolsOnce filter LINES KEYWORDS OUT          the lines holding none of the keywords
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "base/core/Charset.h"
#include "base/core/LargeBuffer.h"
#include "functions/KeywordTools.h"

namespace {

// A regular file opened for reading, and its size; -1 when it cannot be.
int OpenFile(const char* path, size_t& size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    size = size_t(st.st_size);
    return fd;
}

// The file mapped, not copied: its pages come straight from the page cache.
bool ReadUtf8(const char* path, Text& text) {
    size_t size = 0;
    const int fd = OpenFile(path, size);
    if (fd < 0) return false;
    void* map = size > 0 ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0) : nullptr;
    ::close(fd);
    if (map == MAP_FAILED) return false;
    text = ToText(std::string_view(static_cast<const char*>(map), size));
    if (map) ::munmap(map, size);
    return true;
}

// With line breaks as the tool windows' editors give them: every LF without a CR before it becomes
// CR LF while decoding, so the text is written once. The file is read a piece at a time into one
// small buffer, each piece up to its last LF (a CR LF or a character is never cut), rather than
// mapped whole: mapping megabytes costs more than copying them through a buffer that stays in the
// cache.
bool ReadUtf8CrLf(const char* path, Text& text) {
    size_t size = 0;
    const int fd = OpenFile(path, size);
    if (fd < 0) return false;
    text.clear();
    Utf16Writer out(text);
    out.Reserve(2 * size);  // a unit per byte at most, and a CR per LF
    std::string buffer(1 << 16, '\0');
    size_t held = 0;  // bytes in the buffer not decoded yet
    size_t total = 0;  // bytes read so far
    bool ok = true, end = false;
    while (!end) {
        if (held == buffer.size()) buffer.resize(2 * buffer.size());  // a line longer than the buffer
        const ssize_t got = ::read(fd, buffer.data() + held, buffer.size() - held);
        if (got < 0) {
            ok = false;
            break;
        }
        end = got == 0;
        held += size_t(got);
        total += size_t(got);
        // Up to the last LF; the rest waits for the next piece (or is the end).
        const std::string_view bytes(buffer.data(), held);
        const size_t lastLf = bytes.rfind('\n');
        const size_t take = end ? held : lastLf == std::string_view::npos ? 0 : lastLf + 1;
        if (take == 0) continue;
        out.AtLeast((std::max(size, total) - total + held) / 3);  // see Utf16Writer
        DecodeUtf8CrLf(bytes.substr(0, take), out);
        std::memmove(buffer.data(), buffer.data() + take, held - take);
        held -= take;
    }
    ::close(fd);
    return ok;
}

// The time of the tool itself, without start-up and file reading, on standard error.
struct ToolTimer {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    ~ToolTimer() {
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        std::fprintf(stderr, "tool: %.1f ms\n", us.count() / 1000.0);
    }
};

// The result as UTF-8, encoded a slice at a time into one reused buffer and written plainly (as a
// command's output is): no copy of the whole result, and no flush to the disk.
int Write(const char* path, const Text& text) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return 1;
    constexpr size_t kSlice = 1 << 14;
    ByteBuffer bytes;
    bool ok = true;
    for (size_t at = 0; ok && at < text.size();) {
        size_t end = std::min(text.size(), at + kSlice);
        if (end < text.size() && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF) ++end;  // keep a pair whole
        Utf16Reader slice(TextView(text).substr(at, end - at));
        bytes.clear();
        EncodeUtf8(slice, bytes);
        ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        at = end;
    }
    return std::fclose(file) == 0 && ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    Text a, b, c;
    if (mode == "product" && argc == 6 && ReadUtf8(argv[2], a) && ReadUtf8(argv[3], b) && ReadUtf8(argv[4], c)) {
        Text out;
        {
            ToolTimer timer;
            CombineByTraversal(CollectKeywordGroups({a, b, c}, false), {u"-"}, out);
        }
        return Write(argv[5], out);
    }
    if (mode == "dedupe" && argc == 4 && ReadUtf8CrLf(argv[2], a)) {
        {
            ToolTimer timer;
            DedupeResultLines(a);
        }
        return Write(argv[3], a);
    }
    if (mode == "filter" && argc == 5 && ReadUtf8CrLf(argv[2], a) && ReadUtf8CrLf(argv[3], b)) {
        Text kept;
        {
            ToolTimer timer;
            kept = FilterLinesByKeywords(std::move(a), b, Text(), kLineFilterDelete);
        }
        return Write(argv[4], kept);
    }
    std::fprintf(stderr, "usage: %s product G1 G2 G3 OUT | dedupe LINES OUT | filter LINES KEYWORDS OUT\n", argv[0]);
    return 2;
}
