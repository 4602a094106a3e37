#include "base/ui/Pictures.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <cstring>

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

constexpr std::string_view kPixelSignature("\x89ZTPX\r\n\x1a", 8);
constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr size_t kPixelHeaderBytes = 16;

uint32_t LittleEndianWord(std::string_view bytes, size_t at) {
    const auto b = [&](size_t i) { return uint32_t(uint8_t(bytes[at + i])); };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

// Pixel bytes whose size matches their header, as a bitmap; a null image otherwise.
QImage BitmapFromPixelBytes(std::string_view bytes) {
    if (bytes.size() < kPixelHeaderBytes) return QImage();
    const uint64_t width = LittleEndianWord(bytes, 8), height = LittleEndianWord(bytes, 12);
    if (width == 0 || height == 0 || width > 32767 || height > 32767 ||
        bytes.size() - kPixelHeaderBytes != width * height * 4)
        return QImage();
    QImage image(int(width), int(height), QImage::Format_ARGB32);
    if (image.isNull()) return image;
    const size_t rowBytes = size_t(width) * 4;
    for (int y = 0; y < int(height); ++y)  // the program runs on little-endian machines only
        std::memcpy(image.scanLine(y), bytes.data() + kPixelHeaderBytes + size_t(y) * rowBytes, rowBytes);
    return image;
}

}  // namespace

QImage BitmapFromImageBytes(std::string_view bytes) {
    QImage image;
    if (bytes.empty()) return image;
    if (bytes.substr(0, kPixelSignature.size()) == kPixelSignature) return BitmapFromPixelBytes(bytes);
    const QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    if (bytes.substr(0, kPngSignature.size()) == kPngSignature) {
        // Straight to the built-in PNG reader: detecting the format would first load every image
        // format plugin and ask each whether it knows the bytes.
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "png");
        reader.setAutoDetectImageFormat(false);
        if (reader.read(&image)) return image;
    }
    image.loadFromData(data);
    return image;
}

ByteBuffer ImageToPixelBytes(const QImage& image) {
    if (image.isNull()) return {};
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const size_t rowBytes = size_t(argb.width()) * 4;
    ByteBuffer out;
    out.reserve(kPixelHeaderBytes + rowBytes * size_t(argb.height()));
    out.append(kPixelSignature);
    for (const uint32_t v : {uint32_t(argb.width()), uint32_t(argb.height())}) {
        const char word[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
        out.append(word, 4);
    }
    for (int y = 0; y < argb.height(); ++y) out.append(reinterpret_cast<const char*>(argb.constScanLine(y)), rowBytes);
    return out;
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
    // Drawn by Qt's SVG image plug-in, which loads the SVG library when the first picture is drawn
    // (the icon cache serves most starts without it) and draws as its renderer does, antialiased
    // onto a transparent image of the size asked for.
    QBuffer device;
    device.setData(QByteArray::fromRawData(source.data(), qsizetype(source.size())));
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, "svg");
    reader.setScaledSize(QSize(width, height));
    QImage image = reader.read();
    if (image.isNull()) return {};
    if (image.format() != QImage::Format_ARGB32_Premultiplied) image.convertTo(QImage::Format_ARGB32_Premultiplied);
    if (oneColour) {
        // Keeps each pixel's coverage and replaces its colour.
        const uint32_t c = uint32_t(colour);
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    }
    return ImageToPixelBytes(image);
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
