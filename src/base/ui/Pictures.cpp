#include "base/ui/Pictures.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgRenderer>

#include "base/core/Resources.h"

namespace {

ByteBuffer Encode(const QImage& image, const char* format) {
    if (image.isNull()) return {};
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format)) return {};
    return ByteBuffer(out.constData(), size_t(out.size()));
}

}  // namespace

QImage BitmapFromImageBytes(std::string_view bytes) {
    QImage image;
    if (bytes.empty()) return image;
    image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), qsizetype(bytes.size()));
    return image;
}

ByteBuffer ImageToPngBytes(const QImage& image) {
    return Encode(image, "PNG");
}

ByteBuffer ImageToBmpBytes(const QImage& image) {
    return Encode(image, "BMP");
}

bool IsSvgDocument(std::string_view bytes) {
    // A document may open with a byte order mark, an XML declaration, comments or a doctype.
    const std::string_view head = bytes.substr(0, 4096);
    return head.find("<svg") != std::string_view::npos;
}

ByteBuffer SvgRenderToImage(const ByteBuffer& source, int32_t width, int32_t height, int32_t colour,
                            bool oneColour) {
    if (!IsSvgDocument(source)) return source;
    if (width < 1 || height < 1) return {};
    QSvgRenderer renderer(QByteArray::fromRawData(source.data(), qsizetype(source.size())));
    if (!renderer.isValid()) return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p);
        if (oneColour) {
            // Keeps each pixel's coverage and replaces its colour.
            const uint32_t c = uint32_t(colour);
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(image.rect(), QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
        }
    }
    return ImageToPngBytes(image.convertToFormat(QImage::Format_ARGB32));
}

ByteBuffer LoadResourceData(int32_t id) {
    return ByteBuffer(GetResourceData(id));
}

QImage LoadBitmapResource(int32_t id) {
    return BitmapFromImageBytes(GetResourceData(id));
}

void StreamWrite(BinaryStream& s, const QImage&) {
    s.WriteInt32(0);
}

void StreamRead(BinaryStream& s, QImage&) {
    s.ReadInt32();
}
