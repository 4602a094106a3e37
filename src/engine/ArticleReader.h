// Reading the articles of a batch: the bytes of a file decoded with the chosen input encoding, and a
// worker thread that does this a few files ahead of the conversion, so reading and decoding the next
// articles overlaps with running the function group over the current one.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "base/core/Files.h"
#include "base/core/Text.h"

// What a file was when it was read: a file changed since (another size, another modification or
// change time, another file under the name) is read again at its turn.
struct FileIdentity {
    uint64_t device = 0, inode = 0;
    int64_t size = -1;
    int64_t modified = 0, changed = 0;  // nanoseconds
    bool operator==(const FileIdentity&) const = default;
};
// The identity of the file a path names now (links followed); nullopt when there is none.
std::optional<FileIdentity> IdentityOf(const Text& path);

struct Article {
    FileResult read;  // the read's failure, if any
    Text content;
    Text encodingName;  // as given, or detected
    bool hadBom = false;
    FileIdentity identity;
    // The options it was read with.
    int32_t inputEncoding = 0;
    bool normalizeLineBreaks = false;
};

// Reads and decodes one file: inputEncoding as the batch options give it (0 detects), line breaks
// made CR LF when asked.
Article ReadArticle(const Text& path, int32_t inputEncoding, bool normalizeLineBreaks);

class ArticleReader {
  public:
    ArticleReader() = default;
    ~ArticleReader() { Stop(); }
    ArticleReader(const ArticleReader&) = delete;
    ArticleReader& operator=(const ArticleReader&) = delete;

    // Starts reading the paths in order on a worker, at most a few files ahead of Take.
    void Start(std::vector<Text> paths, int32_t inputEncoding, bool normalizeLineBreaks);
    // The article of the path when it is the next one read ahead (waiting for the worker, with the
    // message pump running); nullopt when the path is not next, or nothing is read ahead.
    std::optional<Article> Take(const Text& path);
    // Ends the worker and forgets what it read.
    void Stop();

  private:
    void Work();
    void DropBefore(size_t index);

    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Text> paths_;
    size_t nextToRead_ = 0;   // worker's position in paths_
    size_t nextToTake_ = 0;   // consumer's position in paths_
    std::deque<std::pair<size_t, Article>> ready_;  // read ahead, by index in paths_
    size_t readyBytes_ = 0;
    bool stopping_ = false;
    int32_t inputEncoding_ = 0;
    bool normalizeLineBreaks_ = false;
    std::thread worker_;
};
