/*
 * Holds a C stdio file through a shared pointer whose deleter closes it once the last holder lets
 * go. With no file open, the calls return 0, false or -1.
 */
#include "base/core/FileStream.h"

#include <sys/stat.h>

bool FileStream::Open(const Text& path, const char* mode) {
    std::FILE* f = std::fopen(ToUtf8(path).c_str(), mode);
    if (!f) {
        // A failed open also drops the file held before.
        file_.reset();
        return false;
    }
    file_ = std::shared_ptr<std::FILE>(f, [](std::FILE* p) { std::fclose(p); });
    return true;
}

size_t FileStream::Read(void* data, size_t size) {
    return file_ ? std::fread(data, 1, size, file_.get()) : 0;
}

bool FileStream::Write(const void* data, size_t size) {
    return file_ && std::fwrite(data, 1, size, file_.get()) == size;
}

bool FileStream::Seek(int64_t offset, int origin) {
    return file_ && fseeko(file_.get(), offset, origin) == 0;
}

int64_t FileStream::Tell() const {
    return file_ ? int64_t(ftello(file_.get())) : -1;
}

int64_t FileStream::Length() const {
    if (!file_) return -1;
    struct stat st {};
    // fstat does not count bytes still in the stdio buffer.
    std::fflush(file_.get());
    return ::fstat(::fileno(file_.get()), &st) == 0 ? int64_t(st.st_size) : -1;
}

bool FileStream::Flush() {
    return file_ && std::fflush(file_.get()) == 0;
}
