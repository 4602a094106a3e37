#include "base/ui/Canvas.h"

#include <gtest/gtest.h>

#include <QFont>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t kBack = 0xFFFFFF;
constexpr int32_t kPen = 0x0000FF;    // red
constexpr int32_t kBrush = 0x00FF00;  // green

// The picture as rows of characters: '.' background, 'P' pen, 'B' brush, '?' anything else.
std::string Ascii(const Canvas& c) {
    const std::map<int32_t, char> names{{kBack, '.'}, {kPen, 'P'}, {kBrush, 'B'}};
    std::string out;
    for (int y = 0; y < c.Height(); ++y) {
        for (int x = 0; x < c.Width(); ++x) {
            auto it = names.find(ColourFromRgb(c.Image().pixel(x, y)));
            out += it == names.end() ? '?' : it->second;
        }
        out += '\n';
    }
    return out;
}

Canvas Blank(int w, int h) {
    Canvas c;
    c.SetBackColour(kBack);
    c.SetSize(w, h);
    c.SetPenColour(kPen);
    c.SetBrushColour(kBrush);
    return c;
}

int32_t At(const Canvas& c, int x, int y) {
    return ColourFromRgb(c.Image().pixel(x, y));
}

TEST(Canvas, RectangleAndFillExcludeRightAndBottomEdge) {
    Canvas c = Blank(8, 6);
    c.Rectangle(1, 1, 6, 5);
    EXPECT_EQ(Ascii(c),
              "........\n"
              ".PPPPP..\n"
              ".PBBBP..\n"
              ".PBBBP..\n"
              ".PPPPP..\n"
              "........\n");

    // (0, 0, 10, 10) covers 0..9 in both directions, nothing at 10.
    Canvas big = Blank(12, 12);
    big.Rectangle(0, 0, 10, 10);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(At(big, i, 0), i < 10 ? kPen : kBack) << i;
        EXPECT_EQ(At(big, 0, i), i < 10 ? kPen : kBack) << i;
        EXPECT_EQ(At(big, 9, i), i < 10 ? kPen : kBack) << i;
        EXPECT_EQ(At(big, i, 9), i < 10 ? kPen : kBack) << i;
        EXPECT_EQ(At(big, 10, i), kBack) << i;
    }
    EXPECT_EQ(At(big, 5, 5), kBrush);

    // A fill is the brush alone; reversed corners are the same rectangle.
    Canvas fill = Blank(6, 4);
    fill.FillRect(4, 3, 1, 1);
    EXPECT_EQ(Ascii(fill),
              "......\n"
              ".BBB..\n"
              ".BBB..\n"
              "......\n");

    // A hollow brush leaves the inside alone; one pixel wide rectangles are pen only.
    Canvas hollow = Blank(6, 5);
    hollow.SetBrushStyle(kBrushHollow);
    hollow.Rectangle(0, 0, 4, 4);
    hollow.Rectangle(5, 0, 6, 3);
    hollow.FillRect(0, 0, 6, 5);
    EXPECT_EQ(Ascii(hollow),
              "PPPP.P\n"
              "P..P.P\n"
              "P..P.P\n"
              "PPPP..\n"
              "......\n");
}

TEST(Canvas, ProgressFillCoversItsShare) {
    // A bar at 50 % of a 102-pixel button: from x = 1 to 1 + 50 * 100 / 100, the end excluded.
    Canvas c = Blank(102, 20);
    c.FillRect(1, 1, 1 + 50 * (102 - 2) / 100, 19);
    EXPECT_EQ(At(c, 0, 10), kBack);
    EXPECT_EQ(At(c, 1, 10), kBrush);
    EXPECT_EQ(At(c, 50, 10), kBrush);
    EXPECT_EQ(At(c, 51, 10), kBack);
    EXPECT_EQ(At(c, 10, 0), kBack);
    EXPECT_EQ(At(c, 10, 18), kBrush);
    EXPECT_EQ(At(c, 10, 19), kBack);
}

TEST(Canvas, LinesLeaveOutTheirEndPoint) {
    Canvas c = Blank(6, 6);
    c.DrawLine(0, 0, 5, 0);  // right
    c.DrawLine(5, 5, 5, 1);  // up
    c.DrawLine(0, 2, 3, 5);  // diagonal
    c.DrawLine(2, 2, 2, 2);  // a line to its own start draws nothing
    EXPECT_EQ(Ascii(c),
              "PPPPP.\n"
              "......\n"
              "P....P\n"
              ".P...P\n"
              "..P..P\n"
              ".....P\n");
}

// Level and upright lines either way, partly or wholly off the picture: from the start point up to,
// not including, the end point, and only what lies on the picture.
TEST(Canvas, LevelAndUprightLinesClipAndLeaveOutTheirEndPoint) {
    const struct {
        int x1, y1, x2, y2;
    } lines[] = {{-3, 1, 4, 1}, {5, 2, 1, 2}, {8, 3, -2, 3}, {2, 4, 9, 4}, {1, -4, 1, 3}, {3, 5, 3, 0},
                 {4, 9, 4, -1}, {0, 2, 0, 2},  {9, 0, 2, 0},  {-1, 0, -1, 5}, {2, 6, 5, 6}};
    for (const auto& l : lines) {
        Canvas c = Blank(6, 6);
        c.DrawLine(l.x1, l.y1, l.x2, l.y2);
        std::string expected;
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 6; ++x) {
                const bool level = l.y1 == l.y2 && y == l.y1 && (l.x1 < l.x2 ? x >= l.x1 && x < l.x2 : x <= l.x1 && x > l.x2);
                const bool upright = l.x1 == l.x2 && x == l.x1 && (l.y1 < l.y2 ? y >= l.y1 && y < l.y2 : y <= l.y1 && y > l.y2);
                expected += level || upright ? 'P' : '.';
            }
            expected += '\n';
        }
        EXPECT_EQ(Ascii(c), expected) << l.x1 << "," << l.y1 << " -> " << l.x2 << "," << l.y2;
    }
}

TEST(Canvas, PenStylesRunTheirPatterns) {
    const struct {
        int32_t style;
        const char* row;
    } cases[] = {
        {kPenSolid, "PPPPPPPPPPPPPPPPPPPPPPPPPPPP."},   {kPenInsideFrame, "PPPPPPPPPPPPPPPPPPPPPPPPPPPP."},
        {kPenDot, "PPP...PPP...PPP...PPP...PPP.."},     {kPenDash, "PPPPPPPPPPPPPPPPPP......PPPP."},
        {kPenDashDot, "PPPPPPPPP......PPP......PPPP."}, {kPenDashDotDot, "PPPPPPPPP...PPP...PPP...PPPP."},
    };
    for (const auto& k : cases) {
        Canvas c = Blank(29, 1);
        c.SetPenStyle(k.style);
        c.DrawLine(0, 0, 28, 0);
        EXPECT_EQ(Ascii(c), std::string(k.row) + "\n") << k.style;
    }
    // A dotted rectangle runs its pattern on round the corners.
    Canvas r = Blank(5, 4);
    r.SetPenStyle(kPenDot);
    r.SetBrushStyle(kBrushHollow);
    r.Rectangle(0, 0, 5, 4);
    EXPECT_EQ(Ascii(r),
              "PPP..\n"
              "P....\n"
              "P...P\n"
              "...PP\n");
}

TEST(Canvas, HatchedBrushesDrawOnAnEightPixelGrid) {
    const struct {
        int32_t style;
        bool (*covers)(int x, int y);
    } cases[] = {
        {kBrushSolid, [](int, int) { return true; }},
        {kBrushHorizontal, [](int, int y) { return y % 8 == 0; }},
        {kBrushVertical, [](int x, int) { return x % 8 == 0; }},
        {kBrushForwardDiagonal, [](int x, int y) { return (x - y + 16) % 8 == 0; }},
        {kBrushBackwardDiagonal, [](int x, int y) { return (x + y) % 8 == 0; }},
        {kBrushCross, [](int x, int y) { return x % 8 == 0 || y % 8 == 0; }},
        {kBrushDiagonalCross, [](int x, int y) { return (x - y + 16) % 8 == 0 || (x + y) % 8 == 0; }},
        {kBrushHollow, [](int, int) { return false; }},
    };
    for (const auto& k : cases) {
        Canvas c = Blank(16, 16);
        c.SetBrushStyle(k.style);
        c.FillRect(0, 0, 16, 16);
        int wrong = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) wrong += (At(c, x, y) == kBrush) != k.covers(x, y);
        EXPECT_EQ(wrong, 0) << "brush style " << k.style;
    }
}

TEST(Canvas, PolygonFillsAndOutlines) {
    Canvas c = Blank(7, 6);
    c.Polygon({{1, 1}, {1, 5}, {5, 5}});
    const std::string a = Ascii(c);
    EXPECT_EQ(At(c, 1, 1), kPen);
    EXPECT_EQ(At(c, 1, 4), kPen);
    EXPECT_EQ(At(c, 3, 5), kPen);
    EXPECT_EQ(At(c, 2, 4), kBrush) << a;
    EXPECT_EQ(At(c, 4, 2), kBack) << a;
    EXPECT_EQ(At(c, 6, 5), kBack) << a;
}

TEST(Canvas, TextOpaqueOrTransparent) {
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(14);
    for (bool opaque : {true, false}) {
        Canvas c = Blank(60, 20);
        c.SetFont(font);
        c.SetTextColour(kPen);
        c.SetTextBackColour(opaque ? kBrush : kNoColour);
        c.DrawText(2, 2, u"中aA文");
        int text = 0, box = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 60; ++x) {
                text += At(c, x, y) != kBack && At(c, x, y) != kBrush;
                box += At(c, x, y) == kBrush;
            }
        EXPECT_GT(text, 10) << opaque;
        EXPECT_EQ(box > 0, opaque);
        // The box starts at the text's origin and is as high as a line.
        if (opaque) {
            const Size size = c.MeasureText(u"中aA文");
            EXPECT_EQ(At(c, 1, 2), kBack);
            EXPECT_NE(At(c, 2, 2), kBack);
            EXPECT_EQ(At(c, 2, 2 + size.height), kBack);
            EXPECT_NE(At(c, 2, 1 + size.height), kBack);
        }
    }
    // Mode 3 never draws the box; a second line starts one line height lower.
    Canvas c = Blank(60, 40);
    c.SetFont(font);
    c.SetTextColour(kPen);
    c.SetTextBackColour(kBrush);
    c.DrawText(0, 0, u"中\r\n中", kTextTransparent);
    int box = 0, lower = 0;
    const int lineHeight = c.MeasureText(u"中").height;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            box += At(c, x, y) == kBrush;
            lower += y >= lineHeight && At(c, x, y) != kBack;
        }
    EXPECT_EQ(box, 0);
    EXPECT_GT(lower, 5);
}

TEST(Canvas, BitmapModes) {
    QImage source(3, 1, QImage::Format_RGB32);
    source.setPixel(0, 0, RgbFromColour(0x00FFFF));  // yellow: the key below
    source.setPixel(1, 0, RgbFromColour(0x0000FF));
    source.setPixel(2, 0, RgbFromColour(0x00FFFF));
    const struct {
        int32_t mode;
        int32_t expected[3];  // onto a background of 0x808080
    } cases[] = {
        {kBitmapCopy, {0x00FFFF, 0x0000FF, 0x00FFFF}},
        {kBitmapInvertedCopy, {0xFF0000, 0xFFFF00, 0xFF0000}},
        {kBitmapInvert, {0x7F7F7F, 0x7F7F7F, 0x7F7F7F}},
        {kBitmapPaint, {0x80FFFF, 0x8080FF, 0x80FFFF}},
        {kBitmapAnd, {0x008080, 0x000080, 0x008080}},
        {-0x00FFFF, {0x808080, 0x0000FF, 0x808080}},
    };
    for (const auto& k : cases) {
        Canvas c;
        c.SetBackColour(0x808080);
        c.SetSize(4, 1);
        c.DrawBitmap(source, 1, 0, -1, -1, k.mode);
        EXPECT_EQ(At(c, 0, 0), 0x808080) << k.mode;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(At(c, 1 + i, 0), k.expected[i]) << k.mode << " pixel " << i;
    }

    // Stretched, and pictures with an alpha channel blended in copy mode.
    QImage clear(1, 1, QImage::Format_ARGB32);
    clear.setPixel(0, 0, qRgba(0, 0, 255, 0));
    QImage solid(1, 1, QImage::Format_ARGB32);
    solid.setPixel(0, 0, qRgba(255, 0, 0, 255));
    Canvas c;
    c.SetBackColour(kBack);
    c.SetSize(4, 2);
    c.DrawBitmap(clear, 0, 0, 2, 2);
    c.DrawBitmap(solid, 2, 0, 2, 2);
    EXPECT_EQ(At(c, 1, 1), kBack);
    EXPECT_EQ(At(c, 2, 0), 0x0000FF);
    EXPECT_EQ(At(c, 3, 1), 0x0000FF);
}

TEST(Canvas, BackColourCopyAndResize) {
    Canvas c = Blank(4, 3);
    c.FillRect(0, 0, 2, 2);
    // Setting the same colour keeps the picture; a new one refills it.
    c.SetBackColour(kBack);
    EXPECT_EQ(At(c, 0, 0), kBrush);
    c.SetBackColour(kButtonFaceColour);
    EXPECT_EQ(At(c, 0, 0), kButtonFaceRgb);
    c.FillRect(0, 0, 1, 1);

    // Growing keeps the top-left part and fills the rest with the background.
    c.SetSize(6, 4);
    EXPECT_EQ(At(c, 0, 0), kBrush);
    EXPECT_EQ(At(c, 5, 3), kButtonFaceRgb);

    Canvas visible = Blank(8, 5);
    c.CopyTo(visible);
    EXPECT_EQ(At(visible, 0, 0), kBrush);
    EXPECT_EQ(At(visible, 5, 3), kButtonFaceRgb);
    EXPECT_EQ(At(visible, 7, 4), kBack);

    const QImage copy = c.GetBitmap();
    c.Clear();
    EXPECT_EQ(ColourFromRgb(copy.pixel(0, 0)), kBrush);
    EXPECT_EQ(At(c, 0, 0), kButtonFaceRgb);

    // Narrower and taller at once: the kept corner stays, the new rows get the background.
    c.SetBackColour(kBack);
    c.FillRect(0, 0, 3, 4);
    c.SetSize(2, 7);
    EXPECT_EQ(c.Width(), 2);
    EXPECT_EQ(At(c, 1, 3), kBrush);
    EXPECT_EQ(At(c, 1, 4), kBack);
    EXPECT_EQ(At(c, 0, 6), kBack);
}

// Sizes noted before a draw take effect at the next SetSize, as if each had been taken at once:
// the picture keeps only what the smallest of them kept.
TEST(Canvas, NotedSizesKeepWhatTheSmallestKept) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> noted;
        int width, height;
        std::string expected;
    };
    const Case cases[] = {
        {"nothing noted", {}, 4, 2, "BBB.\nBBB.\n"},
        {"grown in two steps", {{5, 3}, {6, 3}}, 6, 3, "BBB...\nBBB...\n......\n"},
        {"shrunk then back", {{2, 1}, {4, 2}}, 4, 2, "BB..\n....\n"},
        {"narrower, then wider", {{1, 2}, {6, 2}}, 6, 2, "B.....\nB.....\n"},
        {"shrunk to nothing", {{0, 0}}, 4, 2, "....\n....\n"},
    };
    for (const Case& k : cases) {
        Canvas c = Blank(4, 2);
        c.SetBrushColour(kBrush);
        c.FillRect(0, 0, 3, 2);
        for (const auto& [w, h] : k.noted) c.NoteSize(w, h);
        c.SetSize(k.width, k.height);
        EXPECT_EQ(Ascii(c), k.expected) << k.name;
        // The limits are spent: a later resize keeps the whole picture again.
        c.SetSize(k.width + 1, k.height);
        EXPECT_EQ(Ascii(c).substr(0, size_t(k.width)), k.expected.substr(0, size_t(k.width))) << k.name;
    }
}


// Clearing at a size gives what taking the size and then clearing gives, whatever the picture held,
// shared or noted before: random steps on two canvases, one cleared each way, the same after each.
TEST(Canvas, ClearingAtASizeIsTakingTheSizeThenClearing) {
    std::mt19937 random(8641);
    const auto below = [&](int n) { return int(random() % uint32_t(n)); };
    const int32_t backs[] = {kBack, kButtonFaceColour, 0x123456};
    for (int round = 0; round < 200; ++round) {
        Canvas tried = Blank(below(9), below(9)), model = Blank(tried.Width(), tried.Height());
        Canvas shown = Blank(5, 4);
        shown.FillRect(0, 0, 3, 3);
        const std::string shownBefore = Ascii(shown);
        for (int step = 0; step < 40; ++step) {
            const int w = below(10) - 1, h = below(10) - 1;  // -1 stands for nothing
            switch (below(6)) {
                case 0:
                    tried.ClearAtSize(w, h);
                    model.SetSize(w, h);
                    model.Clear();
                    break;
                case 1:
                    tried.SetSize(w, h);
                    model.SetSize(w, h);
                    break;
                case 2:
                    tried.NoteSize(w, h);
                    model.NoteSize(w, h);
                    break;
                case 3: {
                    const int x = below(8), y = below(8);
                    const int r = x + 1 + below(4), b = y + 1 + below(4);
                    tried.FillRect(x, y, r, b);
                    model.FillRect(x, y, r, b);
                    break;
                }
                case 4: {
                    const int32_t back = backs[below(3)];
                    tried.SetBackColour(back);
                    model.SetBackColour(back);
                    break;
                }
                default:
                    tried.ShowPictureOf(shown);
                    model.ShowPictureOf(shown);
                    break;
            }
            ASSERT_EQ(tried.Width(), model.Width()) << "round " << round << " step " << step;
            ASSERT_EQ(tried.Height(), model.Height()) << "round " << round << " step " << step;
            ASSERT_TRUE(tried.Image() == model.Image()) << "round " << round << " step " << step;
        }
        // A picture shown by another is never cleared through it.
        EXPECT_EQ(Ascii(shown), shownBefore) << "round " << round;
    }
}

}  // namespace
