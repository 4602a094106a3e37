#include "engine/ArticleReader.h"

#include <sys/stat.h>

#include <chrono>

#include "base/core/MessagePump.h"
#include "base/core/NativePath.h"
#include "engine/BatchOptions.h"
#include "text/Encoding.h"
#include "text/TextHelpers.h"

namespace {

// How far the worker reads ahead: a few files, and not much memory for very large ones.
constexpr size_t kFilesAhead = 4;
constexpr size_t kBytesAhead = 64u << 20;

}  // namespace

std::optional<FileIdentity> IdentityOf(const Text& path) {
    struct stat st {};
    if (::stat(PathToNative(path).c_str(), &st) != 0) return std::nullopt;
    FileIdentity id;
    id.device = uint64_t(st.st_dev);
    id.inode = uint64_t(st.st_ino);
    id.size = int64_t(st.st_size);
    id.modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.changed = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return id;
}

Article ReadArticle(const Text& path, int32_t inputEncoding, bool normalizeLineBreaks) {
    Article a;
    a.inputEncoding = inputEncoding;
    a.normalizeLineBreaks = normalizeLineBreaks;
    // Taken before the bytes: a change during the read shows at the article's turn.
    if (auto id = IdentityOf(path)) a.identity = *id;
    // Decoded straight into the article's text, the file's bytes given back as they are read.
    FileBytes file;
    a.read = file.Read(path);
    if (!a.read) return a;
    a.encodingName = BatchEncodingName(inputEncoding);
    BoolBox bom;
    a.content = DecodeTextFile(file.View(), a.encodingName, &bom, Text(), &file);
    a.hadBom = bom.value;
    if (normalizeLineBreaks) NormalizeLineBreaks(a.content, u"\r\n");
    return a;
}

void ArticleReader::Start(std::vector<Text> paths, int32_t inputEncoding, bool normalizeLineBreaks) {
    Stop();
    std::lock_guard<std::mutex> guard(lock_);
    paths_ = std::move(paths);
    nextToRead_ = nextToTake_ = 0;
    ready_.clear();
    readyBytes_ = 0;
    stopping_ = false;
    inputEncoding_ = inputEncoding;
    normalizeLineBreaks_ = normalizeLineBreaks;
    if (!paths_.empty()) worker_ = std::thread([this] { Work(); });
}

void ArticleReader::Work() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        changed_.wait(guard, [&] {
            return stopping_ || (nextToRead_ < paths_.size() &&
                                 (ready_.empty() || (ready_.size() < kFilesAhead && readyBytes_ < kBytesAhead)));
        });
        if (stopping_) return;
        const size_t index = nextToRead_++;
        const Text path = paths_[index];
        const int32_t encoding = inputEncoding_;
        const bool normalize = normalizeLineBreaks_;
        guard.unlock();
        Article article = ReadArticle(path, encoding, normalize);
        guard.lock();
        if (stopping_) return;
        if (index < nextToTake_) continue;  // passed over meanwhile
        readyBytes_ += article.content.size() * 2;
        ready_.push_back({index, std::move(article)});
        changed_.notify_all();
    }
}

void ArticleReader::DropBefore(size_t index) {
    while (!ready_.empty() && ready_.front().first < index) {
        readyBytes_ -= ready_.front().second.content.size() * 2;
        ready_.pop_front();
    }
}

std::optional<Article> ArticleReader::Take(const Text& path) {
    std::unique_lock<std::mutex> guard(lock_);
    if (!worker_.joinable()) return std::nullopt;
    // Usually the next path; files the conversion passed over (gone, or after a stop) are skipped.
    size_t index = nextToTake_;
    while (index < paths_.size() && paths_[index] != path) ++index;
    if (index == paths_.size()) return std::nullopt;
    nextToTake_ = index;
    DropBefore(index);
    if (nextToRead_ < index) nextToRead_ = index;
    changed_.notify_all();
    // The worker is at most a file away; the wait keeps the window's messages flowing.
    auto arrived = [&] { return stopping_ || (!ready_.empty() && ready_.front().first == index); };
    while (!arrived()) {
        if (changed_.wait_for(guard, std::chrono::milliseconds(1), arrived)) break;
        guard.unlock();
        ProcessPendingMessages();
        guard.lock();
        if (nextToTake_ != index) return std::nullopt;  // taken by a call made while messages ran
    }
    if (ready_.empty() || ready_.front().first != index) return std::nullopt;
    Article article = std::move(ready_.front().second);
    readyBytes_ -= article.content.size() * 2;
    ready_.pop_front();
    nextToTake_ = index + 1;
    changed_.notify_all();
    return article;
}

void ArticleReader::Stop() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
    std::lock_guard<std::mutex> guard(lock_);
    ready_.clear();
    readyBytes_ = 0;
    paths_.clear();
}
