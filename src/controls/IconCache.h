// Icon rendering with the process-wide icon render cache.
//
// Every picture rendered from SVG (or image-file) bytes is kept with its key in one byte block, which
// is read from the file "varnix.svgs" in the program folder at the first render and written back when
// it has changed. The block holds records back to back, all words 32-bit little-endian, no header:
//   image length n | source hash | width | height | colour flag | [colour, when not 0] | n image bytes
// The key of a record is the four words after the length, or five with the colour. The source hash is
// ByteBufferHash of the source bytes; width and height are the pixel size rendered, after DPI scaling.
// A decoded image resource (CachedResourceBitmap) has the key of its bytes at 0 x 0 in their own
// colours, and its pixels (ImageToPixelBytes) as the image bytes, which give the bitmap its file gives.
//
// A damaged file (a torn last record, say) is read as far as its records are whole; the rest is
// dropped and the repaired block is written back at the next write.
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <string_view>

#include "base/core/Files.h"
#include "base/core/Text.h"

inline constexpr char16_t kIconCacheFileName[] = u"varnix.svgs";

// The image bytes of the source rendered at width x height (times the DPI factor, at least 1, unless
// noScale), in one colour when colourFlag is set and the colour is not 0 (a colour of 0 means "own
// colours" for the key, as every caller uses it). Empty source bytes are first filled from raw-data
// resource resourceId. Bytes that are not SVG come back unchanged, and are cached like a rendering.
ByteBuffer RenderSvgIconCached(int32_t resourceId, ByteBuffer& source, int32_t width, int32_t height,
                               bool colourFlag, bool noScale, int32_t colour);
// RenderSvgIconCached of a raw-data resource in its own colours.
ByteBuffer RenderSvgResourceIcon(int32_t resourceId, int32_t width, int32_t height, bool noScale);
// The picture of an image resource (a PNG of the banner) as LoadBitmapResource decodes it, kept as
// pixels in the block: a start that finds it there copies it instead of decoding the file.
QImage CachedResourceBitmap(int32_t resourceId);

// Records that a start takes when the cache file gives it none (no file, an empty one, or one without
// a whole record): the program's own first start leaves them (the icons and banner pictures of its
// first paint at a DPI factor of 1), and the build compiles them in, so that a user's first start draws
// none of them either. They count as changed, so the file holds them after the first write, as it
// would after a start that drew them. The bytes must outlive the process's use of the cache.
void SetBuiltInIconCache(std::string_view block);

// Writes the block to the cache file when its hash differs from the one it had when it was read or
// last written (an empty block is never written). True when it wrote; result tells a failed write.
bool WriteIconCacheIfChanged(FileResult* result = nullptr);

// The cache file's path (empty when the program has no folder).
Text IconCacheFilePath();

// For tests: how many renders and hits this process has had, forgetting the block (the next render
// reads the file again, as a new process would), and a renderer in place of the SVG renderer.
struct IconCacheCounts {
    int64_t renders = 0;
    int64_t hits = 0;
};
IconCacheCounts IconCacheCountsNow();
void ForgetIconCacheForTests();
using IconRenderer = std::function<ByteBuffer(const ByteBuffer& source, int32_t width, int32_t height,
                                              int32_t colour, bool oneColour)>;
// Returns the previous renderer; an empty function restores the SVG renderer.
IconRenderer SetIconRendererForTests(IconRenderer renderer);
