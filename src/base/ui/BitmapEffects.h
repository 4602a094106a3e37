// Effects on bitmaps: brightness, rotation by quarter turns, and the 3 x 3 median and mean filters.
// Each returns a new picture in 32-bit ARGB; the alpha channel is kept (rotated with the picture, and
// left out of the filters, which work on the colour channels only).
#pragma once

#include <QImage>
#include <cstdint>

// Adds amount (negative darkens) to each colour channel, clamped to 0..255.
QImage EnhancedBitmapBrightness(const QImage& bitmap, int32_t amount);
// Rotates clockwise by 90, 180 or 270 degrees; other angles give a copy.
QImage EnhancedBitmapRotate(const QImage& bitmap, int32_t degrees);
// Each channel becomes the median (or the mean) of the 3 x 3 neighbourhood; at the edges the
// neighbourhood is what lies inside the picture.
QImage EnhancedBitmapMedian(const QImage& bitmap);
QImage EnhancedBitmapSmooth(const QImage& bitmap);
// The picture as a disabled control shows it: grey, and paler, its shape (alpha) kept.
QImage GreyedBitmap(const QImage& bitmap);
