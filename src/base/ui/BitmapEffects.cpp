/*
 * Computes each effect on a 32-bit ARGB version of the picture and leaves the caller's picture as
 * it was. The median and the mean share one neighbourhood walk and differ only in the function
 * that reduces the gathered values; the other effects treat pixels singly or hand the turn to Qt.
 */
#include "base/ui/BitmapEffects.h"

#include <QTransform>
#include <algorithm>
#include <array>

namespace {

QImage Argb(const QImage& bitmap) {
    return bitmap.convertToFormat(QImage::Format_ARGB32);
}

// Calls `combine` once per colour channel with the values in the first n slots; the rest of the
// array is not part of the neighbourhood. n is 9 inside a large picture, 6 along an edge and 4 in
// a corner, and at least 1, as the pixel itself counts.
template <class Combine>
QImage Filter3x3(const QImage& bitmap, Combine combine) {
    const QImage in = Argb(bitmap);
    // Results go to a second picture, so that later pixels still read unfiltered neighbours.
    QImage out = in.copy();
    const int w = in.width(), h = in.height();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::array<std::array<int, 9>, 3> channels{};
            int n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int sx = x + dx, sy = y + dy;
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                    const QRgb p = in.pixel(sx, sy);
                    channels[0][n] = qRed(p);
                    channels[1][n] = qGreen(p);
                    channels[2][n] = qBlue(p);
                    ++n;
                }
            out.setPixel(x, y,
                         qRgba(combine(channels[0], n), combine(channels[1], n), combine(channels[2], n),
                               qAlpha(in.pixel(x, y))));
        }
    }
    return out;
}

}  // namespace

QImage EnhancedBitmapBrightness(const QImage& bitmap, int32_t amount) {
    QImage out = Argb(bitmap);
    auto add = [amount](int c) { return std::clamp(c + amount, 0, 255); };
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = out.pixel(x, y);
            out.setPixel(x, y, qRgba(add(qRed(p)), add(qGreen(p)), add(qBlue(p)), qAlpha(p)));
        }
    return out;
}

QImage EnhancedBitmapRotate(const QImage& bitmap, int32_t degrees) {
    if (degrees != 90 && degrees != 180 && degrees != 270) return Argb(bitmap);
    return Argb(bitmap).transformed(QTransform().rotate(degrees));
}

QImage EnhancedBitmapMedian(const QImage& bitmap) {
    return Filter3x3(bitmap, [](std::array<int, 9>& v, int n) {
        // Only the middle element has to land in its place, so no full sort is needed. With an
        // even n the upper of the two middle values is taken: 1, 3, 5, 9 gives 5.
        std::nth_element(v.begin(), v.begin() + n / 2, v.begin() + n);
        return v[size_t(n / 2)];
    });
}

QImage EnhancedBitmapSmooth(const QImage& bitmap) {
    return Filter3x3(bitmap, [](std::array<int, 9>& v, int n) {
        int sum = 0;
        for (int i = 0; i < n; ++i) sum += v[size_t(i)];
        // Whole-number division drops the fraction: a sum of 11 over 4 values gives 2.
        return sum / n;
    });
}

QImage GreyedBitmap(const QImage& bitmap) {
    QImage out = Argb(bitmap);
    // Row by row: every button with a picture gets its greyed one as the window is made.
    for (int y = 0; y < out.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = row[x];
            // The grey of the colour, halfway to white.
            const int grey = (qRed(p) * 30 + qGreen(p) * 59 + qBlue(p) * 11) / 100;
            // Red 200, green 100, blue 50 give grey 124 and pale 189. Black becomes 127 and white
            // stays 255, so the result lies in the lighter half.
            const int pale = (grey + 255 * 1) / 2;
            row[x] = qRgba(pale, pale, pale, qAlpha(p));
        }
    }
    return out;
}
