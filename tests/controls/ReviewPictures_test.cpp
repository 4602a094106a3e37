// Renders every artwork resource and a set of canvas drawings into PNG files beside the test program
// (folder "review-pictures"), so that they can be looked at, and checks that each one draws.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <filesystem>

#include "ReviewFolder.h"
#include "base/ui/Canvas.h"
#include "base/ui/Pictures.h"
#include "controls/FontText.h"
#include "base/ui/Fonts.h"

namespace {

// These are 16 + 28 = 44 numbers. Each one has to load as an SVG document, or the icon test below
// stops at its first assertion, so a number of another kind must stay out of these ranges.
std::vector<int32_t> SvgIcons() {
    std::vector<int32_t> ids;
    for (int32_t id = 500; id <= 515; ++id) ids.push_back(id);
    for (int32_t id = 519; id <= 546; ++id) ids.push_back(id);
    return ids;
}

// Counts the pixels with an alpha above 128, so that the faint edge pixels of smoothed artwork do
// not count as drawn.
int OpaquePixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 128;
    return n;
}

TEST(ReviewPictures, EveryIconAt16And32Pixels) {
    const QString folder = ReviewFolder();
    const std::vector<int32_t> ids = SvgIcons();
    // A sheet of all icons, each at 16 and 32 pixels, shown twice their size.
    const int cell = 80;
    // The row count is rounded up so that a last, partly filled row still fits: 44 icons give (44
    // + 7) / 8 = 6 rows, a sheet of 640 x 480.
    QImage sheet(cell * 8, cell * int((ids.size() + 7) / 8), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter sheetPainter(&sheet);
    sheetPainter.setFont(ControlFontFromText(u"微软雅黑, 9, 0, 0, 0, 0, 0"));
    for (size_t i = 0; i < ids.size(); ++i) {
        const ByteBuffer svg = LoadResourceData(ids[i]);
        ASSERT_TRUE(IsSvgDocument(svg)) << ids[i];
        // Eight icons to a row: icon 10 lands in column 2 of row 1, at 160, 80.
        const QPoint at(int(i % 8) * cell, int(i / 8) * cell);
        for (int size : {16, 32}) {
            const QImage icon = BitmapFromImageBytes(SvgRenderToImage(svg, size, size));
            ASSERT_FALSE(icon.isNull()) << ids[i] << " at " << size;
            EXPECT_EQ(icon.size(), QSize(size, size));
            // Something to see, and not a filled square: the artwork leaves some of the corner area clear.
            EXPECT_GT(OpaquePixels(icon), size * size / 8) << ids[i] << " at " << size;
            // For 16 pixels the two limits mean more than 32 and fewer than 256 opaque pixels, for
            // 32 pixels more than 128 and fewer than 1024.
            EXPECT_LT(OpaquePixels(icon), size * size) << ids[i] << " at " << size;
            icon.save(folder + QStringLiteral("/icon-%1-%2.png").arg(ids[i]).arg(size));
            // The small icon is doubled and the large one drawn as it is, so both fill 32 pixels
            // side by side, from 4 and from 38, and can be compared.
            sheetPainter.drawImage(at + (size == 16 ? QPoint(4, 4) : QPoint(38, 4)),
                                   size == 16 ? icon.scaled(32, 32) : icon);
        }
        sheetPainter.setPen(Qt::black);
        // The text's baseline is at 60, below the icons, which end at 36.
        sheetPainter.drawText(at + QPoint(4, 60), QString::number(ids[i]));
    }
    sheetPainter.end();
    EXPECT_TRUE(sheet.save(folder + QStringLiteral("/icons.png")));
}

TEST(ReviewPictures, RoundCheckMarksAsDrawn) {
    // On a 17.09 unit square: a white circle of radius 8.29 with a thin ring, grey or red, and for the
    // checked marks a red disc of radius 6.33.
    const struct {
        int32_t id;
        QRgb ring;
        bool disc;
    } marks[] = {{528, qRgb(0xbf, 0xb0, 0xbc), false},
                 {529, qRgb(0xff, 0x66, 0x66), false},
                 {530, qRgb(0xbf, 0xb0, 0xbc), true},
                 {531, qRgb(0xff, 0x66, 0x66), true}};
    for (const auto& m : marks) {
        // At 171 pixels one unit of the drawing is about 10 pixels, which puts the centre near 85,
        // 85 and gives the distances used below.
        const QImage big = BitmapFromImageBytes(SvgRenderToImage(LoadResourceData(m.id), 171, 171));
        ASSERT_FALSE(big.isNull());
        EXPECT_EQ(qAlpha(big.pixel(0, 0)), 0) << m.id << ": the corners stay clear";
        // The mask drops the alpha byte, so that the colour alone is compared.
        EXPECT_EQ(big.pixel(85, 85) & 0xFFFFFF,
                  (m.disc ? qRgb(0xff, 0x66, 0x66) : qRgb(255, 255, 255)) & 0xFFFFFF)
            << m.id;
        // Between the disc (63 px) and the ring (about 83 px) the circle is white.
        EXPECT_EQ(big.pixel(85 + 73, 85) & 0xFFFFFF, 0xFFFFFFu) << m.id;
        // The ring at radius 82.9.
        const QRgb ring = big.pixel(85 + 83, 85);
        EXPECT_NEAR(qRed(ring), qRed(m.ring), 40) << m.id;
        EXPECT_NEAR(qGreen(ring), qGreen(m.ring), 40) << m.id;
        // The tolerance leaves room for a thin line blended with its surroundings. Blue still
        // tells the rings apart: grey allows 148 to 228, red 62 to 142.
        EXPECT_NEAR(qBlue(ring), qBlue(m.ring), 40) << m.id;
    }
}

TEST(ReviewPictures, BannerBitmapsInFiveSteps) {
    const QString folder = ReviewFolder();
    const struct {
        // The number of the first of five consecutive resources and the size at factor 1.0; the
        // set from 547 runs to 551.
        int32_t first, width, height;
    } sets[] = {{547, 200, 60}, {552, 48, 48}, {557, 48, 48}, {562, 48, 48}};
    const double steps[] = {1.0, 1.25, 1.5, 1.75, 2.0};
    for (const auto& set : sets)
        for (int step = 0; step < 5; ++step) {
            const QImage bitmap = LoadBitmapResource(set.first + step);
            ASSERT_FALSE(bitmap.isNull()) << set.first + step;
            // The products are whole numbers, so the conversion cuts nothing off: 200 x 60 at 1.25
            // is 250 x 75, and 48 at 1.75 is 84.
            EXPECT_EQ(bitmap.size(), QSize(int(set.width * steps[step]), int(set.height * steps[step])))
                << set.first + step;
            bitmap.save(folder + QStringLiteral("/bitmap-%1.png").arg(set.first + step));
        }
}

// These drawings are meant for the eye: the test itself checks that icons and files are produced,
// not what the pixels look like.
TEST(ReviewPictures, CanvasCases) {
    const QString folder = ReviewFolder();
    const int32_t back = 0xFFFFFF, pen = 0xDB8417, brush = 0xFBF1E5;
    // Gives each drawing the same colours and font to start from, so that a case sets just what it
    // wants to show.
    auto fresh = [&](int w, int h) {
        Canvas c;
        c.SetBackColour(back);
        c.SetSize(w, h);
        c.SetPenColour(pen);
        c.SetBrushColour(brush);
        c.SetFont(ControlFontFromText(kDefaultFontText));
        return c;
    };
    // QImage scales without smoothing by default, so a pixel becomes a plain block of 4 x 4.
    auto save = [&](const Canvas& c, const char* name) {
        // Shown four times their size, so that single pixels can be seen.
        EXPECT_TRUE(
            c.Image().scaled(c.Width() * 4, c.Height() * 4).save(folder + "/canvas-" + name + ".png"));
    };

    Canvas rect = fresh(14, 14);
    rect.Rectangle(2, 2, 12, 12);
    save(rect, "rectangle-2-2-12-12");

    Canvas lines = fresh(30, 30);
    // The value of the style also places its line, four pixels apart: style 2 is drawn at y = 9.
    for (int32_t style = kPenSolid; style <= kPenInsideFrame; ++style) {
        lines.SetPenStyle(style);
        lines.DrawLine(1, 1 + 4 * style, 29, 1 + 4 * style);
    }
    lines.SetPenStyle(kPenSolid);
    lines.DrawLine(1, 28, 10, 19);
    save(lines, "pen-styles");

    Canvas hatches = fresh(8 * 20, 20);
    // The value of the style picks a field 20 pixels wide, so the canvas has room for the values 0
    // to 7.
    for (int32_t style = kBrushHollow; style <= kBrushDiagonalCross; ++style) {
        hatches.SetBrushStyle(style);
        hatches.Rectangle(style * 20 + 1, 1, style * 20 + 19, 19);
    }
    save(hatches, "brush-styles");

    Canvas progress = fresh(102, 24);
    progress.SetBackColour(0xECECEC);
    progress.SetBrushColour(0x00C000);
    // The inside of the bar is 102 - 2 = 100 pixels wide, so 50 percent fills from 1 to 51 and
    // leaves a pixel on the left for the frame.
    progress.FillRect(1, 1, 1 + 50 * (102 - 2) / 100, 23);
    progress.SetPenColour(0xC0C0C0);
    // The frame is drawn after the filling, so its rectangle needs a hollow brush or it would
    // paint over the progress.
    progress.SetBrushStyle(kBrushHollow);
    progress.Rectangle(0, 0, 102, 24);
    progress.SetTextColour(0);
    progress.DrawText(30, 3, u"批量处理", kTextTransparent);
    save(progress, "progress-50");

    Canvas text = fresh(120, 44);
    text.SetTextColour(0x0000FF);
    text.SetTextBackColour(0x00FFFF);
    text.DrawText(2, 2, u"预览原文");
    text.DrawText(62, 2, u"预览\r\n结果", kTextTransparent);
    save(text, "text-opaque-transparent");

    Canvas keyed = fresh(56, 20);
    const QImage icon = BitmapFromImageBytes(SvgRenderToImage(LoadResourceData(524), 16, 16));
    QImage square(16, 16, QImage::Format_RGB32);
    square.fill(QColor(0xFF, 0x00, 0xFF));
    // The unnamed painter is destroyed at the end of this statement, so painting on the square has
    // ended before the canvas reads it.
    QPainter(&square).fillRect(4, 4, 8, 8, Qt::blue);
    keyed.DrawBitmap(icon, 2, 2);
    keyed.DrawBitmap(square, 20, 2);
    // The plain copy comes first and the keyed one next to it, so that the effect on the magenta
    // border around the blue middle can be compared.
    keyed.DrawBitmap(square, 38, 2, -1, -1, -0xFF00FF);
    save(keyed, "bitmaps-copy-and-colour-key");

    Canvas marks = fresh(4 * 20, 20);
    // The four round marks, 528 to 531, in the same order as in the table of the test above.
    for (int32_t i = 0; i < 4; ++i)
        marks.DrawBitmap(BitmapFromImageBytes(SvgRenderToImage(LoadResourceData(528 + i), 17, 17)),
                         i * 20 + 1, 1);
    save(marks, "check-marks-17");
}

}  // namespace
