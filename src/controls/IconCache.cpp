#include "controls/IconCache.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "base/core/PathHelpers.h"
#include "base/core/Resources.h"
#include "base/ui/Dpi.h"
#include "base/ui/Pictures.h"
#include "text/TextHelpers.h"

namespace {

struct IconCache {
    bool loaded = false;
    ByteBuffer block;
    int32_t storedHash = 0;
    // Key bytes -> offset of the image bytes of the first record with that key (the record's length
    // word stands just before the key).
    std::unordered_map<ByteBuffer, size_t> index;
    IconCacheCounts counts;
    IconRenderer renderer;
};

IconCache& Cache() {
    static IconCache cache;
    return cache;
}

std::string_view& BuiltInBlock() {
    static std::string_view block;
    return block;
}

uint32_t WordAt(const ByteBuffer& b, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);  // the program runs on little-endian machines only
    return v;
}

void AppendWord(ByteBuffer& b, uint32_t v) {
    const char bytes[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    b.append(bytes, 4);
}

// Indexes the whole records of the block and cuts off whatever follows the last of them.
void IndexRecords(IconCache& cache) {
    ByteBuffer& b = cache.block;
    size_t at = 0;
    while (at + 20 <= b.size()) {
        const uint64_t length = WordAt(b, at);
        const size_t keyBytes = WordAt(b, at + 16) != 0 ? 20 : 16;
        const uint64_t end = uint64_t(at) + 4 + keyBytes + length;
        if (end > b.size()) break;
        cache.index.emplace(b.substr(at + 4, keyBytes), at + 4 + keyBytes);
        at = size_t(end);
    }
    b.resize(at);
}

void LoadOnce(IconCache& cache) {
    if (cache.loaded) return;
    cache.loaded = true;
    cache.block.clear();
    cache.index.clear();
    const Text path = IconCacheFilePath();
    if (!path.empty() && !ReadWholeFile(path, cache.block)) cache.block.clear();
    // The hash of the file as it is, so that a repaired block counts as changed.
    cache.storedHash = ByteBufferHash(cache.block);
    IndexRecords(cache);
    if (cache.block.empty() && !BuiltInBlock().empty()) {
        cache.block.assign(BuiltInBlock());
        IndexRecords(cache);
    }
}

// A record's key: the source's hash, the size it is drawn at, and the colour when one is given.
ByteBuffer RecordKey(std::string_view source, int32_t width, int32_t height, bool colourFlag, uint32_t colour) {
    ByteBuffer key;
    AppendWord(key, uint32_t(ByteBufferHash(source)));
    AppendWord(key, uint32_t(width));
    AppendWord(key, uint32_t(height));
    AppendWord(key, colourFlag ? 1 : 0);
    if (colourFlag) AppendWord(key, colour);
    return key;
}

// The bytes kept under key, or none.
std::optional<std::string_view> FindRecord(const IconCache& cache, const ByteBuffer& key) {
    const auto hit = cache.index.find(key);
    if (hit == cache.index.end()) return std::nullopt;
    const size_t length = WordAt(cache.block, hit->second - key.size() - 4);
    return std::string_view(cache.block).substr(hit->second, length);
}

void AddRecord(IconCache& cache, const ByteBuffer& key, const ByteBuffer& bytes) {
    AppendWord(cache.block, uint32_t(bytes.size()));
    cache.block += key;
    cache.index.emplace(key, cache.block.size());
    cache.block += bytes;
}

}  // namespace

Text IconCacheFilePath() {
    const Text folder = ProgramFolder();
    return folder.empty() ? Text() : folder + u"/" + kIconCacheFileName;
}

void SetBuiltInIconCache(std::string_view block) {
    BuiltInBlock() = block;
}

ByteBuffer RenderSvgIconCached(int32_t resourceId, ByteBuffer& source, int32_t width, int32_t height,
                               bool colourFlag, bool noScale, int32_t colour) {
    IconCache& cache = Cache();
    LoadOnce(cache);
    if (source.empty()) source = LoadResourceData(resourceId);
    if (colour == 0) colourFlag = false;
    if (!noScale) {
        const double f = std::max(1.0, DpiFactor());
        width = int32_t(width * f);
        height = int32_t(height * f);
    }
    const ByteBuffer key = RecordKey(source, width, height, colourFlag, uint32_t(colour));
    if (const auto kept = FindRecord(cache, key)) {
        ++cache.counts.hits;
        return ByteBuffer(*kept);
    }
    ++cache.counts.renders;
    const ByteBuffer image = cache.renderer ? cache.renderer(source, width, height, colour, colourFlag)
                                            : SvgRenderToImage(source, width, height, colour, colourFlag);
    AddRecord(cache, key, image);
    return image;
}

ByteBuffer RenderSvgResourceIcon(int32_t resourceId, int32_t width, int32_t height, bool noScale) {
    ByteBuffer source;
    return RenderSvgIconCached(resourceId, source, width, height, false, noScale, 0);
}

QImage CachedResourceBitmap(int32_t resourceId) {
    IconCache& cache = Cache();
    LoadOnce(cache);
    const std::string_view source = GetResourceData(resourceId);
    // The key of the source "rendered" at 0 x 0 in its own colours: a rendering gives back bytes that
    // are no SVG as they are, and the pixels kept here give the very picture those bytes give.
    const ByteBuffer key = RecordKey(source, 0, 0, false, 0);
    if (const auto pixels = FindRecord(cache, key)) {
        QImage kept = BitmapFromImageBytes(*pixels);
        if (!kept.isNull()) {
            ++cache.counts.hits;
            return kept;
        }
    }
    ++cache.counts.renders;
    QImage decoded = BitmapFromImageBytes(source);
    // Kept only where the pixels give back the same picture (its format included).
    if (decoded.format() == QImage::Format_ARGB32 && !cache.index.contains(key)) {
        AddRecord(cache, key, ImageToPixelBytes(decoded));
    }
    return decoded;
}

bool WriteIconCacheIfChanged(FileResult* result) {
    IconCache& cache = Cache();
    if (!cache.loaded) return false;
    const int32_t hash = ByteBufferHash(cache.block);
    if (hash == cache.storedHash) return false;
    cache.storedHash = hash;
    const Text path = IconCacheFilePath();
    if (cache.block.empty() || path.empty()) return false;
    FileResult written = WriteBytesToFile(path, cache.block);
    if (result) *result = written;
    return written.ok;
}

IconCacheCounts IconCacheCountsNow() {
    return Cache().counts;
}

void ForgetIconCacheForTests() {
    IconCache& cache = Cache();
    cache.loaded = false;
    cache.block.clear();
    cache.index.clear();
    cache.storedHash = 0;
}

IconRenderer SetIconRendererForTests(IconRenderer renderer) {
    IconRenderer old = std::move(Cache().renderer);
    Cache().renderer = std::move(renderer);
    return old;
}
