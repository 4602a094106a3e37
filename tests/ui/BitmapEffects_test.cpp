#include "base/ui/BitmapEffects.h"

#include <gtest/gtest.h>

#include <QImage>
#include <random>

namespace {

// The greyed picture pixel by pixel as the rule says: each colour's grey, halfway to white, its
// alpha kept.
QImage GreyedOnePixelAtATime(const QImage& bitmap) {
    QImage out = bitmap.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = out.pixel(x, y);
            const int pale = ((qRed(p) * 30 + qGreen(p) * 59 + qBlue(p) * 11) / 100 + 255) / 2;
            out.setPixel(x, y, qRgba(pale, pale, pale, qAlpha(p)));
        }
    return out;
}

// Random pictures of the formats pictures come in (decoded files, renderings, canvases): the greyed
// picture is the rule's, and the picture given stays as it was.
TEST(BitmapEffects, AGreyedPictureIsEachPixelsGreyHalfwayToWhite) {
    std::mt19937 random(7311);
    const QImage::Format formats[] = {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied,
                                      QImage::Format_RGB32, QImage::Format_RGB888};
    for (int round = 0; round < 60; ++round) {
        const QImage::Format format = formats[round % 4];
        QImage picture(1 + int(random() % 40), 1 + int(random() % 40), QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, random());
        picture = picture.convertToFormat(format);
        const QImage before = picture.copy();
        const QImage greyed = GreyedBitmap(picture);
        EXPECT_TRUE(greyed == GreyedOnePixelAtATime(picture)) << "round " << round << " format " << int(format);
        EXPECT_TRUE(picture == before) << "round " << round;
    }
    EXPECT_TRUE(GreyedBitmap(QImage()).isNull());
}

}  // namespace
