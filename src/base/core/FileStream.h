// FileStream: a file reader and writer shared by its copies (copies use the same open file).
#pragma once

#include <cstdio>
#include <memory>

#include "base/core/Text.h"

class FileStream {
  public:
    // mode as for fopen ("rb", "wb", "ab", "r+b").
    bool Open(const Text& path, const char* mode);
    void Close() { file_.reset(); }
    bool IsOpen() const { return file_ != nullptr; }
    std::FILE* Handle() const { return file_.get(); }

    size_t Read(void* data, size_t size);
    bool Write(const void* data, size_t size);
    bool Seek(int64_t offset, int origin = SEEK_SET);
    int64_t Tell() const;
    int64_t Length() const;
    bool Flush();

  private:
    std::shared_ptr<std::FILE> file_;
};
