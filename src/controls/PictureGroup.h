// rg_VarnixTuPianZu: an indexed list of pictures, each kept as its source bytes (an SVG document or an
// image file) and the bitmap rendered from them through the icon render cache.
#pragma once

#include <cstdint>
#include <vector>

#include "base/core/Containers.h"
#include "base/core/ObjectBase.h"
#include "base/ui/Pictures.h"

class rg_VarnixTuPianZu : public Object<rg_VarnixTuPianZu> {
  public:
    int32_t LargestWidth = 0;
    int32_t LargestHeight = 0;
    ObjectArray<Bitmap> Bitmaps;
    IntArray Marks;          // one per picture, 0 whenever the picture is rendered
    int32_t FixedWidth = 0;  // non-zero: the width every picture reports
    int32_t FixedHeight = 0;
    std::vector<ByteBuffer> Sources;

    // Sets picture `index` (the lists grow with empty entries up to it) from the source bytes, or from
    // raw-data resource resourceId when they are empty. A width or height of 0 takes the other; -1
    // keeps the source only, unrendered. Resource 0 with no bytes renders the stored source again.
    // Returns the index, or -1 for a size of 0 x 0 or a negative index.
    int32_t SetImage(int32_t index, int32_t resourceId, const ByteBuffer& source, int32_t width,
                     int32_t height, bool noScale, bool noRecompute);
    // Renders every picture again from its stored source.
    void RenderAll(int32_t width, int32_t height, bool noScale);
    void RecomputeMaxSize();
    // The fixed size when set, else the bitmap's; 0 for an index outside the list.
    int32_t GetWidth(int32_t index) const;
    int32_t GetHeight(int32_t index) const;
    // Shares the pixels of bitmap `index`; a null image outside the list.
    QImage GetBitmap(int32_t index) const;
    int32_t Count() const { return Bitmaps.Count(); }

    ZT_OBJECT(rg_VarnixMingLingJi_ChuangKouZuJian, rg_VarnixTuPianZu, LargestWidth, LargestHeight, Bitmaps,
              Marks, FixedWidth, FixedHeight, Sources)
};
