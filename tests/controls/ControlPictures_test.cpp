// Draws the buttons, check boxes, captions and scroll bars in each of their states at 96 and 144 dpi
// and saves every picture, and one sheet per dpi with all of them side by side, as PNG files in the
// folder "review-pictures" beside the test program, so that they can be looked at. It checks that
// each caption fits inside its control.
#include <gtest/gtest.h>

#include <QPainter>
#include <functional>
#include <string>
#include <vector>

#include "ControlHost.h"
#include "ReviewFolder.h"
#include "base/ui/Dpi.h"
#include "base/ui/Fonts.h"
#include "controls/CaptionLabel.h"
#include "controls/CheckBox.h"
#include "controls/ControlHelpers.h"
#include "controls/ScrollBar.h"
#include "support/ScopedDpi.h"

namespace {

// The name becomes the file name, and its part after the first hyphen becomes the label on the
// sheet.
struct Picture {
    std::string name;
    QImage image;
};

// Columns and rows of pixels that hold something other than the picture's edge colours: where the
// caption's ink is.
QRect InkBounds(const QImage& p, int32_t background, int32_t border) {
    // Starts as a null rectangle, which a union ignores, so the first ink pixel sets the bounds. A
    // picture without ink returns it unchanged, and since QRect::contains refuses a null
    // rectangle, a missing caption fails the caller's check as well.
    QRect ink;
    // The outermost pixel on every side is skipped, as the control's edge is drawn there.
    for (int y = 1; y < p.height() - 1; ++y)
        for (int x = 1; x < p.width() - 1; ++x) {
            const int32_t c = PixelColour(p, x, y);
            // The comparison is exact, so the blended pixels at the edge of smoothed letters count
            // as ink too.
            if (c != background && c != border) ink |= QRect(x, y, 1, 1);
        }
    return ink;
}

// The parameter is the DPI factor; the whole set of pictures is drawn once for each factor.
class ControlPictures : public ::testing::TestWithParam<double> {
  protected:
    // As a member it is set up before the test body runs and torn down after it, so the icons come
    // from a cache that is fresh for each factor.
    IconCacheFolder cache_;
};

TEST_P(ControlPictures, EachControlInEachState) {
    const double factor = GetParam();
    ScopedDpiFactor dpi(factor);
    // Measurements are kept by font text and text, with no DPI in the key, so results from another
    // factor must go before anything is drawn. The factor itself is set first, since the sizes
    // below depend on it.
    ClearRoundCheckMarks();
    ClearTextMeasureCache();
    // Used in file names and messages; adding 0.5 rounds to the nearest whole number, so 1.5 gives
    // 144.
    const int dpiValue = int(96 * factor + 0.5);
    auto px = [](int32_t units) { return ScaleDesignValue(units); };
    ControlHost host(px(900), px(700));
    // One inner list for each button kind, for each mark shape, for all captions and for all
    // scroll bars; each becomes a row of the sheet.
    std::vector<std::vector<Picture>> rows;

    // Buttons: a caption, a picture with a caption, two lines, a progress bar, a theme colour.
    struct ButtonKind {
        std::string name;
        std::function<void(rg_VarnixAnNiu1&)> setUp;
        int32_t width, height;
    };
    const std::vector<ButtonKind> buttons = {
        {"caption", [](rg_VarnixAnNiu1& b) { b.SetCaption(u"确定"); }, 90, 30},
        {"picture",
         [](rg_VarnixAnNiu1& b) {
             b.SourceNormal = LoadResourceData(524);
             b.ReloadStateImages(true);
             b.SetCaption(u"导入路径");
         },
         110, 30},
        {"two-lines", [](rg_VarnixAnNiu1& b) { b.SetCaption(u"批量\r\n处理文件"); }, 90, 48},
        {"progress",
         [](rg_VarnixAnNiu1& b) {
             // The progress fields are plain values; the Redraw in the state loop below makes them
             // visible.
             b.ProgressColour = 0x9AE29A;
             b.Progress = 60;
             b.SetCaption(u"正在处理 60%");
         },
         120, 30},
        {"theme",
         [](rg_VarnixAnNiu1& b) {
             b.SetCaption(u"添加");
             b.SetThemeColour(0x004488);
         },
         90, 30},
    };
    const char* stateNames[] = {"normal", "hover", "pressed", "disabled"};
    for (const ButtonKind& kind : buttons) {
        std::vector<Picture> row;
        rg_VarnixAnNiu1 b;
        // The button is local to this pass of the loop, so each kind can take the same place in
        // the window after the one before it is gone. The setup runs on a control that already has
        // its window.
        ASSERT_TRUE(host.Add(b, px(10), px(10), px(kind.width), px(kind.height)));
        kind.setUp(b);
        // The state number is also the index into stateNames, so the two orders must agree.
        for (int32_t state = 0; state < 4; ++state) {
            b.State = state;
            b.Redraw();
            const QImage p = b.DisplayBox.CanvasGetBitmap();
            row.push_back({"button-" + kind.name + "-" + stateNames[state], p});
            // A progress bar or an icon brings colours of its own, which InkBounds would take for
            // caption ink, so these two kinds are drawn but not checked.
            if (kind.name != "progress" && kind.name != "picture") {
                // The corner pixel stands for the border and the one diagonally inside it for the
                // background. This holds as long as nothing else is drawn at (1, 1).
                const QRect ink = InkBounds(p, PixelColour(p, 1, 1), PixelColour(p, 0, 0));
                // InkBounds looks from pixel 1 on, while the caption must keep 2 pixels clear. In
                // a picture of 90 x 30 the scan covers columns 1 to 88 and the caption may use 2
                // to 87, so ink touching the inner edge is noticed.
                EXPECT_TRUE(QRect(2, 2, p.width() - 4, p.height() - 4).contains(ink))
                    << kind.name << " " << stateNames[state] << " at " << dpiValue << " dpi: caption clipped";
            }
        }
        rows.push_back(std::move(row));
    }

    // Check boxes: square and round marks, unchecked and checked, normal, hover and disabled.
    for (bool round : {false, true}) {
        std::vector<Picture> row;
        for (bool checked : {false, true}) {
            rg_VarnixXuanZhongKuang1 box;
            box.RadioStyle = round ? 1 : 0;
            box.Checked = checked ? 1 : 0;
            // Unlike the buttons, the boxes get their style, mark and caption before they have a
            // window.
            box.SetCaption(round ? u"按段落处理" : u"自动换行");
            ASSERT_TRUE(host.Add(box, px(10), px(60), px(120), px(24)));
            // The pressed state, 2, is left out; 3 still finds "disabled" in stateNames.
            for (int32_t state : {0, 1, 3}) {
                box.State = state;
                box.Redraw();
                const QImage p = box.DisplayBox.CanvasGetBitmap();
                // Gives names such as "checkbox-round-checked-hover".
                row.push_back({std::string("checkbox-") + (round ? "round" : "square") +
                                   (checked ? "-checked-" : "-") + stateNames[state],
                               p});
                // A copy, because MeasureTextWidth takes the font text by reference and replaces
                // an empty one with the default.
                Text font = box.FontText;
                const int32_t h = MeasureTextHeight(box.CanvasBox, box.GetCaption(), font);
                const int32_t w = MeasureTextWidth(box.CanvasBox, box.GetCaption(), font);
                // The mark is reckoned as wide as the text is high, followed by a gap and the
                // caption. The gap is 5 pixels at factor 1 and 7 at 1.5, as ScaleByDpi truncates.
                EXPECT_LE(h + ScaleByDpi(5) + w, p.width()) << "caption fits at " << dpiValue << " dpi";
                EXPECT_LE(h, p.height());
            }
        }
        rows.push_back(std::move(row));
    }

    // Captions as the windows use them.
    {
        std::vector<Picture> row;
        struct LabelKind {
            std::string name;
            std::function<void(rg_VarnixBiaoQian13&)> setUp;
        };
        // The loop below takes the picture without calling Redraw, so each setup sets its fields
        // first and ends with SetCaption.
        const std::vector<LabelKind> labels = {
            {"default", [](rg_VarnixBiaoQian13& l) { l.SetCaption(u"选项"); }},
            {"main-window",
             [](rg_VarnixBiaoQian13& l) {
                 l.Colour = 0x000080;
                 l.SetCaption(u"预览结果");
             }},
            {"tool-window",
             [](rg_VarnixBiaoQian13& l) {
                 l.Colour = 0xE03058;
                 l.LineMode = -1;
                 l.SetCaption(u"替换设置");
             }},
            {"group",
             [](rg_VarnixBiaoQian13& l) {
                 l.LineMode = -1;
                 l.VerticalLine = 0;
                 l.SetCaption(u"关键词插入");
             }},
            {"both-lines-fitted",
             [](rg_VarnixBiaoQian13& l) {
                 l.LineMode = 2;
                 l.TopLineFitsText = 1;
                 l.VerticalLine = 1;
                 l.SetFontText(u"微软雅黑, 13, 1, 0, 0, 0, 0");
                 l.SetCaption(u"段落设置");
             }},
        };
        for (const LabelKind& kind : labels) {
            rg_VarnixBiaoQian13 label;
            ASSERT_TRUE(host.Add(label, px(10), px(100), px(140), px(50)));
            kind.setUp(label);
            const QImage p = label.VisibleBox.CanvasGetBitmap();
            row.push_back({"label-" + kind.name, p});
            Text font = label.FontText;
            const int32_t fh = label.FontHeight;
            // The caption's left inset is taken from the font height with whole-number division
            // first: a height of 18 gives 18 / 5 * 2 = 6, not 7.
            EXPECT_LE(fh / 5 * 2 + MeasureTextWidth(label.DrawingBox, label.GetCaption(), font), p.width());
        }
        rows.push_back(std::move(row));
    }

    // Scroll bars: positions, pressed parts, and a vertical one.
    {
        std::vector<Picture> row;
        struct BarKind {
            std::string name;
            // The part is 1 or 2 for the end boxes and 3 for the thumb, 0 for none; the flag tells
            // pressed (1) from merely hot (0).
            int32_t position, maximum, total, pressedPart, pressedFlag, orientation;
        };
        // Where a total is given, the maximum counts scroll positions, not rows: 50 rows with 10
        // in view have 50 - 10 + 1 = 41.
        const std::vector<BarKind> bars = {
            {"first", 1, 100, 0, 0, 0, 0},
            {"middle", 50, 100, 0, 0, 0, 0},
            {"last", 100, 100, 0, 0, 0, 0},
            {"rows-50-of-10", 20, 41, 50, 0, 0, 0},
            {"first-box-pressed", 1, 100, 0, 1, 1, 0},
            {"second-box-hot", 1, 100, 0, 2, 0, 0},
            {"thumb-dragged", 30, 41, 50, 3, 1, 0},
            {"one-position", 1, 1, 0, 0, 0, 0},
            {"vertical", 30, 41, 50, 0, 0, 1},
        };
        for (const BarKind& kind : bars) {
            rg_VarnixGunDongTiao1 bar;
            bar.Orientation = kind.orientation;
            bar.Maximum = kind.maximum;
            bar.TotalCount = kind.total;
            // Length and thickness in pixels; a vertical bar swaps them when it is created.
            const int32_t along = px(200), across = px(17);
            ASSERT_TRUE(host.Add(bar, px(10), px(160), kind.orientation ? across : along,
                                 kind.orientation ? along : across));
            bar.Position = kind.position;
            // The pressed part is handed straight to the drawing, so no mouse events are needed.
            bar.Redraw(kind.pressedPart, kind.pressedFlag);
            row.push_back({"scrollbar-" + kind.name, bar.VisibleBox.CanvasGetBitmap()});
        }
        rows.push_back(std::move(row));
    }

    // Every picture alone, and the sheet: one row per control, each picture with its name under it.
    const QString folder = ReviewFolder();
    const QFont nameFont = ControlFontFromText(u"微软雅黑, 8, 0, 0, 0, 0, 0");
    const int gap = px(8), nameHeight = px(14);
    int sheetWidth = 0, sheetHeight = gap;
    // The first pass saves the single pictures and adds up the sheet size, which must be known
    // before the image can be made. The second pass has to use the same column and row formulas,
    // or pictures would run off the sheet.
    for (const auto& row : rows) {
        int w = gap, h = 0;
        for (const Picture& p : row) {
            // A column is at least 110 units wide, so that the name has room under a narrow
            // picture such as the vertical scroll bar.
            w += std::max(p.image.width(), px(110)) + gap;
            h = std::max(h, p.image.height());
            EXPECT_TRUE(p.image.save(
                folder + QStringLiteral("/%1-%2dpi.png").arg(QString::fromStdString(p.name)).arg(dpiValue)));
        }
        sheetWidth = std::max(sheetWidth, w);
        sheetHeight += h + nameHeight + gap;
    }
    QImage sheet(sheetWidth, sheetHeight, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the gaps need a fill.
    sheet.fill(RgbFromColour(kButtonFaceColour));
    QPainter painter(&sheet);
    painter.setFont(nameFont);
    int y = gap;
    for (const auto& row : rows) {
        int x = gap, h = 0;
        for (const Picture& p : row) {
            painter.drawImage(x, y, p.image);
            h = std::max(h, p.image.height());
            x += std::max(p.image.width(), px(110)) + gap;
        }
        // The names need a second run along the row: they stand below its tallest picture, whose
        // height is known only now.
        x = gap;
        for (const Picture& p : row) {
            // Drops the control's kind: "button-caption-normal" becomes "caption-normal".
            const QString name = QString::fromStdString(p.name).section('-', 1);
            painter.drawText(QRect(x, y + h + 1, std::max(p.image.width(), px(110)), nameHeight),
                             Qt::AlignLeft, name);
            x += std::max(p.image.width(), px(110)) + gap;
        }
        y += h + nameHeight + gap;
    }
    // Painting is finished before the sheet is written out.
    painter.end();
    EXPECT_TRUE(sheet.save(folder + QStringLiteral("/controls-%1dpi.png").arg(dpiValue)));
    // A failed ASSERT_TRUE leaves the body early and skips these calls, which is why the same ones
    // also stand at the start.
    ClearRoundCheckMarks();
    ClearTextMeasureCache();
}

INSTANTIATE_TEST_SUITE_P(At96And144Dpi, ControlPictures, ::testing::Values(1.0, 1.5));

}  // namespace
