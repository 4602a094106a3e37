/*
 * Keeps a list of pictures together with the source bytes they were drawn from, so that the whole
 * group can be drawn again at another size. SetImage stores and renders one entry through the icon
 * cache, and RenderAll repeats it for all entries from the kept sources. Bitmaps, Marks and
 * Sources run in parallel by index and must grow together.
 */
#include "controls/PictureGroup.h"

#include "controls/IconCache.h"

int32_t rg_VarnixTuPianZu::SetImage(int32_t index, int32_t resourceId, const ByteBuffer& source,
                                    int32_t width, int32_t height, bool noScale, bool noRecompute) {
    if ((width == 0 && height == 0) || index < 0) return -1;
    while (Bitmaps.Count() <= index) Bitmaps.Add(Bitmap());
    Marks.resize(size_t(Bitmaps.Count()), 0);
    Sources.resize(size_t(Bitmaps.Count()));
    const size_t i = size_t(index);
    // A size of 0 takes the other one: 0 x 24 renders 24 x 24.
    const int32_t w = width != 0 ? width : height;
    const int32_t h = height != 0 ? height : width;
    ByteBuffer bytes = source;
    // A size of -1 keeps the source for a later RenderAll and draws nothing now.
    if (w == -1 || h == -1) {
        if (bytes.empty()) bytes = LoadResourceData(resourceId);
        Sources[i] = bytes;
        return index;
    }
    if (resourceId == 0 && bytes.empty()) {
        if (Sources[i].empty()) return index;
        bytes = Sources[i];
    }
    const ByteBuffer image = RenderSvgIconCached(resourceId, bytes, w, h, false, noScale, 0);
    Bitmaps[index] = Bitmap(BitmapFromImageBytes(image));
    Marks[i] = 0;
    // Stored after rendering, which fills empty bytes from the resource.
    Sources[i] = bytes;
    if (!noRecompute) RecomputeMaxSize();
    return index;
}

void rg_VarnixTuPianZu::RenderAll(int32_t width, int32_t height, bool noScale) {
    // No resource and no bytes make SetImage use the kept source; entries without one are skipped.
    // The maximum is computed once at the end.
    for (size_t i = 0; i < Sources.size(); ++i) SetImage(int32_t(i), 0, {}, width, height, noScale, true);
    RecomputeMaxSize();
}

void rg_VarnixTuPianZu::RecomputeMaxSize() {
    LargestWidth = LargestHeight = 0;
    for (int32_t i = 0; i < Bitmaps.Count(); ++i) {
        LargestHeight = std::max(LargestHeight, GetHeight(i));
        LargestWidth = std::max(LargestWidth, GetWidth(i));
    }
}

int32_t rg_VarnixTuPianZu::GetWidth(int32_t index) const {
    if (FixedWidth != 0) return FixedWidth;
    const Bitmap* b = Bitmaps.At(index);
    return b ? b->Width() : 0;
}

int32_t rg_VarnixTuPianZu::GetHeight(int32_t index) const {
    if (FixedHeight != 0) return FixedHeight;
    const Bitmap* b = Bitmaps.At(index);
    return b ? b->Height() : 0;
}

QImage rg_VarnixTuPianZu::GetBitmap(int32_t index) const {
    const Bitmap* b = Bitmaps.At(index);
    return b ? b->image : QImage();
}
