// Pictures: image-file bytes to bitmaps and back, SVG rendering, and the bitmap as an object.
//
// A bitmap is a QImage. QImage shares its pixels between copies until one of them changes them, so a
// copy behaves as a shared handle; and unlike a pixmap it needs no display, so globals may hold one.
#pragma once

#include <QImage>
#include <cstdint>
#include <string_view>

#include "base/core/ObjectBase.h"
#include "base/core/Text.h"

// Image-file bytes (PNG, BMP, JPEG, GIF, ICO, SVG, or the pixel bytes below) to a bitmap; a null image
// when they are none.
QImage BitmapFromImageBytes(std::string_view bytes);
// The bitmap as the bytes of a PNG or BMP file; empty for a null image.
ByteBuffer ImageToPngBytes(const QImage& image);
ByteBuffer ImageToBmpBytes(const QImage& image);
// The bitmap as this program's uncompressed picture bytes: an 8-byte signature, the width and the
// height as 32-bit little-endian words, then each pixel as a 32-bit word 0xAARRGGBB (not premultiplied),
// row by row. They turn back into the same bitmap as a PNG of it would, without inflating anything;
// empty for a null image.
ByteBuffer ImageToPixelBytes(const QImage& image);

// True when the bytes hold an SVG document (an <svg element near the start).
bool IsSvgDocument(std::string_view bytes);

// The SVG document drawn at width x height pixels, as pixel bytes (ImageToPixelBytes). With oneColour every pixel takes the
// colour (0x00BBGGRR) and keeps its own transparency. Bytes that are not an SVG document come back
// unchanged; a document that cannot be drawn, or a size below 1, gives empty bytes.
ByteBuffer SvgRenderToImage(const ByteBuffer& source, int32_t width, int32_t height, int32_t colour = 0,
                            bool oneColour = false);

// The bytes of raw-data resource `id` (empty when the program has none).
ByteBuffer LoadResourceData(int32_t id);
// A bitmap resource: its image-file bytes as a bitmap.
QImage LoadBitmapResource(int32_t id);

// A bitmap as an object, for lists that own their pictures. Copies share the pixels; equality is
// identity; the stream form is a 0 in place of the picture, which a read does not restore.
class Bitmap : public Object<Bitmap> {
  public:
    Bitmap() = default;
    explicit Bitmap(QImage picture) : image(std::move(picture)) {}

    int32_t Width() const { return image.width(); }
    int32_t Height() const { return image.height(); }

    QImage image;

    ZT_OBJECT(, Bitmap, image)
};

// Stream form of a picture member: 4 bytes of 0, nothing restored.
void StreamWrite(BinaryStream& s, const QImage& image);
void StreamRead(BinaryStream& s, QImage& image);
